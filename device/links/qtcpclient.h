#ifndef QTCPCLIENT_H
#define QTCPCLIENT_H

// Synchronous TCP client of the Wi-Fi link; the ОФД exchange also uses its signals and its
// fixed-time read.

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

public slots:
    void slotConnected();
    void slotReadyRead();

private:
    int intReadWithWait = DefaultReadWithWait;
};

#endif // QTCPCLIENT_H
