#ifndef QTCPCLIENT_H
#define QTCPCLIENT_H

// Synchronous TCP client of the Wi-Fi link; the ОФД exchange also uses its signals and its
// fixed-time read.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QTcpSocket;

class QTCPClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultReadWithWait = 5000;

    explicit QTCPClient(QObject* parent = nullptr);
    ~QTCPClient() override;

    void connectToHost(const QString& host, quint16 port);
    bool waitForConnected(int ms);
    bool isConnected() const;
    qint64 bytesAvailable() const;
    qint64 write(const QByteArray& qba);
    QByteArray readAvailable();
    // Reads until the answer parser would see a complete frame, or the answer wait ends.
    QByteArray readAnswer();
    // Collects for the whole wait, however early the answer is complete.
    QByteArray readWithWait();
    QHostAddress localAddress() const;
    void disconnectFromHost();

    // Blocks on the socket for at most ms; true when bytes are waiting.
    bool waitForReadyRead(int ms);
    void setAnswerWait(int ms) { intAnswerWait = ms; }
    void setReadWithWait(int ms) { intReadWithWait = ms; }

signals:
    void signalConnected();
    void signalReadyRead();

public slots:
    void slotConnected();
    void slotReadyRead();

private:
    QByteArray qbaBuffer;
    QTcpSocket* qtcpSocket;
    int intAnswerWait;
    int intReadWithWait = DefaultReadWithWait;
};

#endif // QTCPCLIENT_H
