#ifndef QTELNETCLIENT_H
#define QTELNETCLIENT_H

// Synchronous TCP client for a serial-to-Ethernet module. Bytes pass unchanged both ways:
// nothing is escaped or taken for telnet commands. The module greets each new connection
// with six bytes, which the probes discard by count (readLeadingBytes).

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QTcpSocket;

class QTelnetClient : public QObject
{
    Q_OBJECT
public:
    explicit QTelnetClient(QObject* parent = nullptr);
    ~QTelnetClient() override;

    void connectToHost(const QString& host, quint16 port);
    bool waitForConnected(int ms);
    bool isConnected() const;
    qint64 bytesAvailable() const;
    qint64 write(const QByteArray& qba);
    QByteArray readAvailable();
    // Reads until the answer parser would see a complete frame, or the answer wait ends.
    QByteArray readAnswer();
    // Discards what is left of the connection's first six bytes (the module's greeting),
    // waiting up to the answer wait for them.
    QByteArray readLeadingBytes();
    QHostAddress localAddress() const;
    void disconnectFromHost();

    // Blocks on the socket for at most ms; true when new bytes came in.
    bool waitForReadyRead(int ms);
    void setAnswerWait(int ms) { intAnswerWait = ms; }

private:
    QTcpSocket* qtcpSocket;
    QByteArray qbaBuffer;
    // Bytes taken from the socket since the connection was made.
    qint64 int64Consumed = 0;
    int intAnswerWait;
};

#endif // QTELNETCLIENT_H
