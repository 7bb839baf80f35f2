#ifndef QUDPCLIENT_H
#define QUDPCLIENT_H

// Synchronous UDP client of the Wi-Fi link: connecting fixes the peer, so every frame goes
// to the module as a datagram and only its datagrams are read. A port the system reports
// unreachable leaves the client unconnected, as a closed TCP connection would.

#include "qnetclient.h"

class QUdpSocket;

class QUDPClient : public QNetClient
{
    Q_OBJECT
public:
    explicit QUDPClient(QObject* parent = nullptr);
    ~QUDPClient() override;

    qint64 bytesAvailable() const override;
    // A port reported unreachable wakes nobody once Qt has peeked at the socket: an idle loop
    // looks for it now and then.
    int idleLookMs() const override { return 250; }

protected:
    // Whether a datagram waits.
    bool hasIncoming() const override;
    void writeFailed() override;

private:
    void noticeRefusal() const;

    QUdpSocket* const qudpSocket;
};

#endif // QUDPCLIENT_H
