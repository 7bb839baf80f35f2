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
    // A port reported unreachable wakes nobody once Qt has peeked at the socket: a loop waiting
    // for an answer looks for it now and then.
    int idleLookMs() const override { return 250; }

protected:
    // Whether a datagram waits.
    bool hasIncoming() const override;
    void writeFailed() override;
#ifdef Q_OS_LINUX
    bool readIncoming(QByteArray& into) override;
#endif

private:
#ifdef Q_OS_LINUX
    // Size of the datagram that waits, -1 when none does; a reported refusal ends the connection.
    qint64 peekDatagram() const;
#else
    void noticeRefusal() const;
#endif

    QUdpSocket* const qudpSocket;
};

#endif // QUDPCLIENT_H
