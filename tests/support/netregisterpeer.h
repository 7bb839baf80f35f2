#ifndef NETREGISTERPEER_H
#define NETREGISTERPEER_H

// Loopback peers for the network links: a register behind a TCP port and a UDP port (with
// the serial-to-Ethernet module's greeting when asked for) and a module locator responder.
// Each runs on its own thread, so a blocking client on the test's thread is answered.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QThread>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

struct NetRegisterConfig
{
    QByteArray frNumber = "00000042";
    QByteArray name = "TALVIR-01F";
    QByteArray identifier = "00000042"; // text value of parameter 10
    quint16 ecrStatus = 0;
    quint16 aboutResult = 0;
    quint16 identifierResult = 0;
    QByteArray greeting;  // sent to every new TCP connection
    int splitAt = 0;      // > 0: every answer goes out in two pieces cut after this many bytes
    int splitPauseMs = 0; // pause between the two pieces
    bool silent = false;  // takes everything, answers nothing
};

class NetRegisterWorker;

class NetRegisterPeer
{
public:
    explicit NetRegisterPeer(const NetRegisterConfig& config,
                             const QHostAddress& address = QHostAddress::LocalHost, quint16 tcpPort = 0);
    ~NetRegisterPeer();

    bool isListening() const;
    quint16 tcpPort() const;
    quint16 udpPort() const;
    // Every byte received over TCP and UDP, in arrival order.
    QByteArray received() const;
    // Command codes of the frames received.
    QList<quint8> commands() const;
    int connections() const;
    // Sends bytes to every open TCP connection and to the last UDP sender.
    void push(const QByteArray& bytes);

    // An answer frame as the register builds it.
    static QByteArray answerFrame(quint8 command, quint16 ecrStatus, quint16 result, const QByteArray& data);
    static QByteArray identificationData(const QByteArray& frNumber, const QByteArray& name);
    static QByteArray parameterData(quint16 number, const QByteArray& value);
    // The answer a register gives to a whole command frame.
    static QByteArray answerFor(const NetRegisterConfig& config, const QByteArray& frame);

private:
    QThread thread_;
    NetRegisterWorker* worker_;
};

class LocatorWorker;

class LocatorPeer
{
public:
    // replies: source address and the datagrams sent from it, in order, for every request.
    using Replies = QList<QPair<QHostAddress, QList<QByteArray>>>;
    explicit LocatorPeer(const Replies& replies);
    ~LocatorPeer();

    quint16 port() const;
    QList<QByteArray> requests() const;

    // A locator reply of the given length (at least 4) carrying the title, with a good
    // checksum unless told otherwise.
    static QByteArray reply(const QByteArray& title, int length = 89, bool goodChecksum = true);

private:
    QThread thread_;
    LocatorWorker* worker_;
};

#endif // NETREGISTERPEER_H
