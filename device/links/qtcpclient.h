#ifndef QTCPCLIENT_H
#define QTCPCLIENT_H

// Synchronous TCP client of the Wi-Fi link; the ОФД exchange also uses its signals and its
// fixed-time read. Every socket error is told by signalError(), whatever its kind; kassadesk's
// users leave it unconnected. The socket is closed, silently, when the client goes.

#include <QAbstractSocket>
#include <QByteArray>

#include "qnetclient.h"

class QTCPClient : public QNetClient
{
    Q_OBJECT
public:
    static constexpr int DefaultReadWithWait = 5000;

    explicit QTCPClient(QObject* parent = nullptr);
    ~QTCPClient() override;

    // Collects for the whole wait, however early the answer is complete.
    QByteArray readWithWait();
    void setReadWithWait(int ms) { intReadWithWait = ms; }

signals:
    void signalConnected();
    void signalReadyRead();
    void signalError();

public slots:
    void slotConnected();
    void slotReadyRead();
    void displayError(QAbstractSocket::SocketError socketError);

private:
    int intReadWithWait = DefaultReadWithWait;
};

#endif // QTCPCLIENT_H
