#include "qnetclient.h"

#include <QAbstractSocket>
#include <QElapsedTimer>

#include <sys/socket.h>

#include <cerrno>
#include <poll.h>

#include "netprobe.h"
#include "wakeablepoll.h"

QNetClient::QNetClient(QAbstractSocket* socket, QObject* parent)
    : QObject(parent), qabstractSocket(socket), intAnswerWait(NetProbe::DefaultAnswerWait)
{
    qabstractSocket->setParent(this);
}

QNetClient::~QNetClient() = default;

void QNetClient::connectToHost(const QString& host, quint16 port)
{
    if (qabstractSocket->state() != QAbstractSocket::UnconnectedState)
        return;
    connectionStarting();
    // A new socket wakes for every byte until told otherwise.
    intLowWater = 1;
    lowWaterSocket = -1;
    qabstractSocket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

bool QNetClient::waitForConnected(int ms)
{
    return qabstractSocket->waitForConnected(ms);
}

bool QNetClient::isConnected() const
{
    return qabstractSocket->state() == QAbstractSocket::ConnectedState;
}

qint64 QNetClient::bytesAvailable() const
{
    return qabstractSocket->bytesAvailable();
}

qint64 QNetClient::write(const QByteArray& qba)
{
    if (qba.isEmpty() || !isConnected())
        return -1;
#ifdef Q_OS_LINUX
    // Straight to a TCP socket while Qt holds nothing unwritten: Qt's own write turns its write
    // notifier on and off around each frame, which wakes this thread twice for nothing. What the
    // system does not take at once, or an error, goes the usual way after it, in order.
    qint64 sent = 0;
    if (qabstractSocket->socketType() == QAbstractSocket::TcpSocket && qabstractSocket->bytesToWrite() == 0)
    {
        const int fd = int(qabstractSocket->socketDescriptor());
        ssize_t n;
        do
            n = ::send(fd, qba.constData(), size_t(qba.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        while (n < 0 && errno == EINTR);
        if (n == qba.size())
            return n;
        sent = qMax<qint64>(0, n);
    }
    const qint64 rest = qabstractSocket->write(qba.constData() + sent, qba.size() - sent);
    qabstractSocket->flush();
    if (rest < 0)
    {
        writeFailed();
        return -1;
    }
    return sent + rest;
#else
    const qint64 written = qabstractSocket->write(qba);
    qabstractSocket->flush();
    if (written < 0)
        writeFailed();
    return written;
#endif
}

QByteArray QNetClient::readAvailable()
{
    if (readIncoming(qbaBuffer))
        bytesTaken(qbaBuffer.size());
    return qbaBuffer;
}

bool QNetClient::readIncoming(QByteArray& into)
{
    if (!hasIncoming())
        return false;
    into.clear();
    NetProbe::appendAvailable(*qabstractSocket, into);
    return true;
}

QByteArray QNetClient::readAnswer()
{
    NetProbe::collectAnswer(*qabstractSocket, qbaBuffer, intAnswerWait);
    bytesTaken(qbaBuffer.size());
    return qbaBuffer;
}

QHostAddress QNetClient::localAddress() const
{
    return qabstractSocket->localAddress();
}

void QNetClient::disconnectFromHost()
{
    qabstractSocket->disconnectFromHost();
    // A socket left closing would refuse the next connectToHost.
    if (qabstractSocket->state() != QAbstractSocket::UnconnectedState)
        qabstractSocket->abort();
}

bool QNetClient::waitForReadyRead(int ms)
{
    if (hasIncoming())
        return true;
    return isConnected() && qabstractSocket->waitForReadyRead(ms);
}

bool QNetClient::hasIncoming() const
{
    return qabstractSocket->bytesAvailable() > 0;
}

QNetClient::Waited QNetClient::waitForIncoming(WakeablePoll& wake, int ms)
{
    // What Qt read for itself (a probe's wait) is there already.
    if (qabstractSocket->socketType() == QAbstractSocket::TcpSocket && qabstractSocket->bytesAvailable() > 0)
        return Waited::Readable;
    QElapsedTimer clock;
    clock.start();
    for (;;)
    {
        const int fd = isConnected() ? int(qabstractSocket->socketDescriptor()) : -1;
        const bool unwritten = qabstractSocket->bytesToWrite() > 0;
        const int left = ms < 0 ? -1 : int(qMax<qint64>(0, ms - clock.elapsed()));
        const WakeablePoll::Seen seen = wake.wait(fd, short(POLLIN | (unwritten ? POLLOUT : 0)), left);
        if (seen.revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL))
            return Waited::Readable;
        if (seen.woken)
            return Waited::Woken;
        if ((seen.revents & POLLOUT) == 0 || (ms >= 0 && clock.elapsed() >= ms))
            return Waited::TimedOut;
        // Room for what the system did not take of a frame: it goes on, and the wait too.
        qabstractSocket->flush();
    }
}

bool QNetClient::datagrams() const
{
    return qabstractSocket->socketType() == QAbstractSocket::UdpSocket;
}

void QNetClient::expectBytes(int count)
{
    const qintptr fd = qabstractSocket->socketDescriptor();
    if (qabstractSocket->socketType() != QAbstractSocket::TcpSocket || fd < 0)
        return;
    if (fd != lowWaterSocket)
    {
        lowWaterSocket = fd;
        intLowWater = 1;
    }
    count = qBound(1, count, NetProbe::MaxReadBytes);
    if (count == intLowWater)
        return;
    // Linux's poll wakes for a TCP socket only once that many bytes are in (or on its close or
    // failure); a refusal leaves the mark as it was, and the wait wakes for each piece as before.
    if (::setsockopt(int(fd), SOL_SOCKET, SO_RCVLOWAT, &count, sizeof count) == 0)
        intLowWater = count;
}

QByteArray QNetClient::takeIncoming()
{
    QByteArray bytes;
    const bool stream = qabstractSocket->socketType() == QAbstractSocket::TcpSocket;
    if (stream && qabstractSocket->bytesAvailable() > 0)
    {
        NetProbe::appendAvailable(*qabstractSocket, bytes);
        bytesTaken(bytes.size());
        return bytes;
    }
    const qintptr fd = qabstractSocket->socketDescriptor();
    if (fd < 0 || !isConnected())
        return bytes;
    if (vecRoom.empty())
        vecRoom.resize(size_t(NetProbe::MaxReadBytes));
    // One call of the system's, where Qt's read of a stream makes two (its size query and the
    // read) and that of a datagram three; a datagram comes whole, an empty one is taken away.
    ssize_t n;
    do
        n = ::recv(int(fd), vecRoom.data(), vecRoom.size(), MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n > 0)
    {
        bytes = QByteArray(vecRoom.data(), int(n));
        bytesTaken(n);
        return bytes;
    }
    // The peer closed the stream or reset it; UDP has no connection, but the system reports a
    // port where nothing listens (the register is gone). Any other error of a datagram's passes.
    const bool gone =
        stream ? (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) : (n < 0 && errno == ECONNREFUSED);
    if (gone)
        qabstractSocket->abort();
    return bytes;
}
