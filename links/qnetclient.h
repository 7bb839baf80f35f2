#ifndef QNETCLIENT_H
#define QNETCLIENT_H

// What the synchronous clients of the network links share: one socket connected to one
// peer, a frame written at a time, and reads of what is there or of a whole answer frame
// within the answer wait. The clients differ in their socket and in how they see that
// something waits to be read.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <vector>

class QAbstractSocket;
class WakeablePoll;

class QNetClient : public QObject
{
    Q_OBJECT
public:
    ~QNetClient() override;

    void connectToHost(const QString& host, quint16 port);
    bool waitForConnected(int ms);
    bool isConnected() const;
    virtual qint64 bytesAvailable() const;
    qint64 write(const QByteArray& qba);
    QByteArray readAvailable();
    // Reads until the answer parser would see a complete frame, or the answer wait ends.
    QByteArray readAnswer();
    QHostAddress localAddress() const;
    void disconnectFromHost();

    // How often an idle loop must look at the socket for what its events do not tell;
    // negative: never, the socket's events are enough.
    virtual int idleLookMs() const { return -1; }

    // Blocks on the socket for at most ms; true when something waits to be read.
    bool waitForReadyRead(int ms);

    // A link's loop waits on the socket itself and on `wake`, not in the thread's event loop,
    // and reads what is there straight from the system. The wait ends once something waits to be
    // read (bytes, a datagram, the peer's close or a refusal the system reports, which the next
    // takeIncoming takes), when `wake` is woken, or after ms (negative: no bound). Bytes Qt still
    // holds for a write go out meanwhile.
    enum class Waited
    {
        Readable,
        Woken,
        TimedOut
    };
    Waited waitForIncoming(WakeablePoll& wake, int ms);
    // One read of what waits, what Qt holds of the stream first; empty when nothing does. A peer
    // that closed or reset the connection, or a port the system reports unreachable, leaves the
    // client unconnected.
    QByteArray takeIncoming();
    void setAnswerWait(int ms) { intAnswerWait = ms; }
    // Whether the socket carries datagrams, which come as their sender cut them and have no
    // low-water mark to wait for.
    bool datagrams() const;
    // A stream's wait for something to read (waitForIncoming) ends only once `count` bytes are
    // there, or the peer closes or fails; 1 is the usual. A datagram socket is left as it is.
    void expectBytes(int count);

protected:
    // Takes the socket as its child, so that it moves with the client between threads.
    QNetClient(QAbstractSocket* socket, QObject* parent);

    // Whether a read would take anything; the default asks the socket for bytes.
    virtual bool hasIncoming() const;
    // What waits now, in place of `into`'s content; false, and `into` untouched, when nothing
    // waits.
    virtual bool readIncoming(QByteArray& into);
    // Told before each new connection and of the bytes each read takes. Defaults do nothing.
    virtual void connectionStarting() {}
    virtual void bytesTaken(qint64 count) { Q_UNUSED(count) }
    // A write the socket refused while connected. The default does nothing.
    virtual void writeFailed() {}

    QAbstractSocket* const qabstractSocket;
    QByteArray qbaBuffer;
    int intAnswerWait;

private:
    // Where takeIncoming reads; made once, the size of the largest read.
    std::vector<char> vecRoom;
    // The low-water mark set on the socket with this descriptor; a new connection starts at 1.
    int intLowWater = 1;
    qintptr lowWaterSocket = -1;
};

#endif // QNETCLIENT_H
