#ifndef QUDPCLIENT_H
#define QUDPCLIENT_H

// Synchronous UDP client of the Wi-Fi link: connecting fixes the peer, so every frame goes
// to the module as a datagram and only its datagrams are read.

#include "qnetclient.h"

class QUdpSocket;

class QUDPClient : public QNetClient
{
    Q_OBJECT
public:
    explicit QUDPClient(QObject* parent = nullptr);
    ~QUDPClient() override;

    qint64 bytesAvailable() const override;

protected:
    // Whether a datagram waits.
    bool hasIncoming() const override;

private:
    QUdpSocket* const qudpSocket;
};

#endif // QUDPCLIENT_H
