/*
 * Plays a register and a module locator on loopback sockets, each served by a worker object on its
 * own thread. The peer classes start the thread, have the worker open its sockets there and block
 * until that is done, so the ports can be read as soon as a constructor returns. Incoming bytes
 * are recorded under the worker's mutex, cut into frames and answered; the getters copy the
 * records under the same mutex. Calls that touch sockets after the start, such as push() and the
 * deletion of a worker, are run on the worker's thread with a blocking call.
 */
#include "netregisterpeer.h"

#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include "fakelink.h"

// The sockets are created in start(), not in the constructor, because the constructor runs on the
// caller's thread and the sockets must belong to the peer's.
class NetRegisterWorker : public QObject
{
public:
    explicit NetRegisterWorker(const NetRegisterConfig& config) : config_(config) {}

    // Port 0 lets the system choose a free one. A fixed TCP port can be taken already; the result
    // of listen() is not checked here but shows in isListening(). The UDP port is chosen by the
    // system in either case.
    void start(const QHostAddress& address, quint16 tcpPort)
    {
        server_ = new QTcpServer(this);
        server_->listen(address, tcpPort);
        QObject::connect(server_, &QTcpServer::newConnection, this, [this] { accept(); });
        udp_ = new QUdpSocket(this);
        udp_->bind(address, 0);
        QObject::connect(udp_, &QUdpSocket::readyRead, this, [this] { readDatagrams(); });
    }

    // Runs on the worker's thread, like everything else that uses sockets_ and lastSender_, so
    // these need no lock. Before the first datagram lastSender_ is null and nothing goes out over
    // UDP.
    void push(const QByteArray& bytes)
    {
        for (QTcpSocket* socket : qAsConst(sockets_))
            socket->write(bytes);
        if (!lastSender_.isNull())
            udp_->writeDatagram(bytes, lastSender_, lastSenderPort_);
    }

    // Guards received, commands and connections, which the test's thread reads while the worker
    // writes them. The two socket pointers are set once in start(), before the peer's constructor
    // returns.
    mutable QMutex mutex;
    QByteArray received;
    QList<quint8> commands;
    int connections = 0;
    QTcpServer* server_ = nullptr;
    QUdpSocket* udp_ = nullptr;

private:
    void accept()
    {
        while (QTcpSocket* socket = server_->nextPendingConnection())
        {
            {
                QMutexLocker lock(&mutex);
                ++connections;
            }
            sockets_.append(socket);
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readStream(socket); });
            // The socket leaves both containers before it is deleted, so that push() cannot write
            // to a dead pointer. Deletion is deferred because this runs inside the socket's own
            // signal.
            QObject::connect(socket, &QTcpSocket::disconnected, this,
                             [this, socket]
                             {
                                 sockets_.removeAll(socket);
                                 pending_.remove(socket);
                                 socket->deleteLater();
                             });
            if (!config_.greeting.isEmpty())
                socket->write(config_.greeting);
        }
    }

    void readStream(QTcpSocket* socket)
    {
        const QByteArray bytes = socket->readAll();
        // A reference into the hash: handle() removes whole frames from it, and the start of an
        // unfinished frame stays for the next read.
        QByteArray& pending = pending_[socket];
        pending.append(bytes);
        // The second piece of a split answer is sent from a timer, when the socket may already be
        // deleted; the guard turns that into no write.
        QPointer<QTcpSocket> guard(socket);
        handle(pending, bytes,
               [guard](const QByteArray& answer)
               {
                   if (guard)
                       guard->write(answer);
               });
    }

    void readDatagrams()
    {
        while (udp_->hasPendingDatagrams())
        {
            QByteArray datagram(int(udp_->pendingDatagramSize()), '\0');
            QHostAddress sender;
            quint16 port = 0;
            udp_->readDatagram(datagram.data(), datagram.size(), &sender, &port);
            lastSender_ = sender;
            lastSenderPort_ = port;
            // Each datagram is cut on its own copy, so a frame has to fit in one datagram; an
            // unfinished rest is dropped.
            QByteArray pending = datagram;
            handle(pending, datagram,
                   [this, sender, port](const QByteArray& answer)
                   { udp_->writeDatagram(answer, sender, port); });
        }
    }

    // Cuts frames of the form 0x02, a two-byte length with the low byte first, then that many
    // bytes. For 02 03 00 45 xx xx the length is 3, the frame 6 bytes and the command 0x45. Bytes
    // ahead of 0x02 are dropped, and an incomplete frame waits in pending. Both records are
    // updated before the answer goes out, so a client that holds its answer finds the command in
    // them.
    template <class Send> void handle(QByteArray& pending, const QByteArray& bytes, Send send)
    {
        {
            QMutexLocker lock(&mutex);
            received.append(bytes);
        }
        for (;;)
        {
            const int start = pending.indexOf('\x02');
            if (start < 0)
            {
                pending.clear();
                return;
            }
            pending.remove(0, start);
            if (pending.size() < 3)
                return;
            const int length = quint8(pending[1]) | (quint8(pending[2]) << 8);
            if (pending.size() < 3 + length)
                return;
            const QByteArray frame = pending.left(3 + length);
            pending.remove(0, 3 + length);
            {
                QMutexLocker lock(&mutex);
                commands.append(quint8(frame[3]));
            }
            if (config_.silent)
                continue;
            const QByteArray answer = NetRegisterPeer::answerFor(config_, frame);
            // With splitAt 5 and an answer of 12 bytes, 5 go now and 7 after the pause. An answer
            // no longer than splitAt goes out whole. The timer is bound to the worker, so deleting
            // the worker cancels the second piece.
            if (config_.splitAt > 0 && config_.splitAt < answer.size())
            {
                send(answer.left(config_.splitAt));
                const QByteArray rest = answer.mid(config_.splitAt);
                QTimer::singleShot(config_.splitPauseMs, this, [send, rest] { send(rest); });
            }
            else
                send(answer);
        }
    }

    NetRegisterConfig config_;
    QList<QTcpSocket*> sockets_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QHostAddress lastSender_;
    quint16 lastSenderPort_ = 0;
};

NetRegisterPeer::NetRegisterPeer(const NetRegisterConfig& config, const QHostAddress& address,
                                 quint16 tcpPort)
    : worker_(new NetRegisterWorker(config))
{
    // The worker has no parent, as an object with one cannot change threads. The thread has to be
    // running before the blocking call, which would otherwise wait forever.
    worker_->moveToThread(&thread_);
    thread_.start();
    QMetaObject::invokeMethod(
        worker_, [this, address, tcpPort] { worker_->start(address, tcpPort); },
        Qt::BlockingQueuedConnection);
}

NetRegisterPeer::~NetRegisterPeer()
{
    // The worker is deleted on its own thread, where its sockets and timers live. This must come
    // before quit(), because the call needs the thread's event loop.
    QMetaObject::invokeMethod(
        worker_, [this] { delete worker_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

bool NetRegisterPeer::isListening() const
{
    return worker_->server_->isListening();
}

quint16 NetRegisterPeer::tcpPort() const
{
    return worker_->server_->serverPort();
}

quint16 NetRegisterPeer::udpPort() const
{
    return worker_->udp_->localPort();
}

QByteArray NetRegisterPeer::received() const
{
    QMutexLocker lock(&worker_->mutex);
    return worker_->received;
}

QList<quint8> NetRegisterPeer::commands() const
{
    QMutexLocker lock(&worker_->mutex);
    return worker_->commands;
}

int NetRegisterPeer::connections() const
{
    QMutexLocker lock(&worker_->mutex);
    return worker_->connections;
}

// Returns once the bytes are handed to the sockets, not when the client has received them.
void NetRegisterPeer::push(const QByteArray& bytes)
{
    QMetaObject::invokeMethod(
        worker_, [this, bytes] { worker_->push(bytes); }, Qt::BlockingQueuedConnection);
}

QByteArray NetRegisterPeer::answerFrame(quint8 command, quint16 ecrStatus, quint16 result,
                                        const QByteArray& data)
{
    return FakeLink::answerFrame(command, ecrStatus, result, 0, data);
}

QByteArray NetRegisterPeer::identificationData(const QByteArray& frNumber, const QByteArray& name)
{
    // A fixed block of 84 bytes: the number from offset 0 (up to 20 bytes), the name from 20 (up
    // to 30) and a constant text from 50. Each replacement is as long as what it replaces, so the
    // size and later offsets hold; short texts leave zeros behind them.
    QByteArray data(84, '\0');
    data.replace(0, qMin(frNumber.size(), 20), frNumber.left(20));
    data.replace(20, qMin(name.size(), 30), name.left(30));
    data.replace(50, 7, QByteArray("Quorvan"));
    data[80] = 12;
    data[82] = 34;
    return data;
}

QByteArray NetRegisterPeer::parameterData(quint16 number, const QByteArray& value)
{
    // Number and value length come first, two bytes each with the low byte first. Parameter 10
    // with "00000042" gives 0A 00 08 00 and the 8 characters, 12 bytes in all.
    QByteArray data(4, '\0');
    qToLittleEndian<quint16>(number, reinterpret_cast<uchar*>(data.data()));
    qToLittleEndian<quint16>(quint16(value.size()), reinterpret_cast<uchar*>(data.data()) + 2);
    return data + value;
}

QByteArray NetRegisterPeer::answerFor(const NetRegisterConfig& config, const QByteArray& frame)
{
    const quint8 command = quint8(frame[3]);
    // Leaves out the 4 bytes up to the command and the 2 at the end, which are not checked. A
    // frame of 8 bytes has 2 bytes of data.
    const QByteArray data = frame.mid(4, frame.size() - 6);
    switch (command)
    {
    case 0x45:
        return answerFrame(command, config.ecrStatus, config.aboutResult,
                           identificationData(config.frNumber, config.name));
    case 0x5C:
    {
        // Data too short for a number is answered as parameter 0.
        const quint16 number = data.size() >= 2 ? qFromLittleEndian<quint16>(data.constData()) : 0;
        if (number == 10)
            return answerFrame(command, config.ecrStatus, config.identifierResult,
                               parameterData(10, config.identifier));
        // Any other parameter: a two-byte value that carries the number back.
        QByteArray value(2, '\0');
        // Parameter 11 gets the value 0B 00, so a test can tell which request an answer belongs
        // to.
        qToLittleEndian<quint16>(number, reinterpret_cast<uchar*>(value.data()));
        return answerFrame(command, config.ecrStatus, 0, parameterData(number, value));
    }
    default:
        return answerFrame(command, config.ecrStatus, 0, QByteArray());
    }
}

// Answers each datagram with the full list of replies, whatever it contains. senders_ and replies_
// run in parallel: the socket at index i is bound to the source address of entry i, so the client
// sees its replies come from that address.
class LocatorWorker : public QObject
{
public:
    explicit LocatorWorker(const LocatorPeer::Replies& replies) : replies_(replies) {}

    void start()
    {
        socket_ = new QUdpSocket(this);
        socket_->bind(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(socket_, &QUdpSocket::readyRead, this, [this] { answer(); });
        for (const auto& entry : qAsConst(replies_))
        {
            auto* sender = new QUdpSocket(this);
            sender->bind(entry.first, 0);
            senders_.append(sender);
        }
    }

    mutable QMutex mutex;
    QList<QByteArray> requests;
    QUdpSocket* socket_ = nullptr;

private:
    void answer()
    {
        while (socket_->hasPendingDatagrams())
        {
            QByteArray datagram(int(socket_->pendingDatagramSize()), '\0');
            QHostAddress from;
            quint16 port = 0;
            socket_->readDatagram(datagram.data(), datagram.size(), &from, &port);
            {
                // Recorded before the replies are sent, so a client that has a reply finds its
                // request in requests().
                QMutexLocker lock(&mutex);
                requests.append(datagram);
            }
            for (int i = 0; i < replies_.size(); ++i)
                for (const QByteArray& reply : replies_.at(i).second)
                    senders_.at(i)->writeDatagram(reply, from, port);
        }
    }

    LocatorPeer::Replies replies_;
    QList<QUdpSocket*> senders_;
};

LocatorPeer::LocatorPeer(const Replies& replies) : worker_(new LocatorWorker(replies))
{
    worker_->moveToThread(&thread_);
    thread_.start();
    QMetaObject::invokeMethod(
        worker_, [this] { worker_->start(); }, Qt::BlockingQueuedConnection);
}

LocatorPeer::~LocatorPeer()
{
    QMetaObject::invokeMethod(
        worker_, [this] { delete worker_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

quint16 LocatorPeer::port() const
{
    return worker_->socket_->localPort();
}

QList<QByteArray> LocatorPeer::requests() const
{
    QMutexLocker lock(&worker_->mutex);
    return worker_->requests;
}

QByteArray LocatorPeer::reply(const QByteArray& title, int length, bool goodChecksum)
{
    // A length below 4 still gives 4 bytes, while the length byte carries the value asked for. The
    // size checks below keep short replies from being written past their end, and at 4 bytes leave
    // the last one to the checksum.
    QByteArray bytes(qMax(length, 4), '\0');
    bytes[0] = char(0xFE);
    bytes[1] = char(quint8(length));
    bytes[2] = 0x02;
    if (bytes.size() > 4)
        bytes[3] = 0x0A;
    if (bytes.size() > 10)
    {
        bytes[5] = char(127);
        bytes[8] = 1;
    }
    if (bytes.size() > 83)
        bytes.replace(19, qMin(title.size(), 63), title.left(63));
    quint8 sum = 0;
    for (int i = 0; i < bytes.size() - 1; ++i)
        sum = quint8(sum + quint8(bytes[i]));
    // A good checksum makes all bytes add up to 0 modulo 256. For length 4, FE 04 02 sum to 04 and
    // the last byte is FC; the bad variant is one higher, FD.
    bytes[bytes.size() - 1] = char(quint8(0 - sum + (goodChecksum ? 0 : 1)));
    return bytes;
}
