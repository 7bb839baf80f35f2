#ifndef QUDPCLIENT_H
#define QUDPCLIENT_H

// Synchronous UDP client of the Wi-Fi link: connecting fixes the peer, so every frame goes
// to the module as a datagram and only its datagrams are read.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QUdpSocket;

class QUDPClient : public QObject
{
    Q_OBJECT
public:
    explicit QUDPClient(QObject* parent = nullptr);
    ~QUDPClient() override;

    void connectToHost(const QString& host, quint16 port);
    bool waitForConnected(int ms);
    bool isConnected() const;
    qint64 bytesAvailable() const;
    qint64 write(const QByteArray& qba);
    QByteArray readAvailable();
    // Reads until the answer parser would see a complete frame, or the answer wait ends.
    QByteArray readAnswer();
    QHostAddress localAddress() const;
    void disconnectFromHost();

    // Blocks on the socket for at most ms; true when a datagram is waiting.
    bool waitForReadyRead(int ms);
    void setAnswerWait(int ms) { intAnswerWait = ms; }

private:
    QUdpSocket* qudpSocket;
    QByteArray qbaBuffer;
    int intAnswerWait;
};

#endif // QUDPCLIENT_H
