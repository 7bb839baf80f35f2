#include "qudpclient.h"

#include <QUdpSocket>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#endif

QUDPClient::QUDPClient(QObject* parent)
    : QNetClient(new QUdpSocket, parent), qudpSocket(static_cast<QUdpSocket*>(qabstractSocket))
{
}

QUDPClient::~QUDPClient() = default;

void QUDPClient::noticeRefusal() const
{
#ifdef Q_OS_UNIX
    // UDP has no connection to lose, but the system reports a port where nothing listens (the
    // register is gone). Looked at before Qt peeks for a datagram, which would swallow the report.
    const qintptr fd = qudpSocket->socketDescriptor();
    if (fd < 0 || !isConnected())
        return;
    pollfd one{int(fd), 0, 0};
    if (::poll(&one, 1, 0) <= 0 || (one.revents & POLLERR) == 0)
        return;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(int(fd), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == ECONNREFUSED)
        qudpSocket->abort();
#endif
}

void QUDPClient::writeFailed()
{
    // A datagram the system refuses to send (the port was reported unreachable): the peer is gone.
    qudpSocket->abort();
}

qint64 QUDPClient::bytesAvailable() const
{
    noticeRefusal();
    // An empty datagram counts as no bytes, yet Qt reports nothing more until it is read:
    // take it away so that it cannot stall the link.
    while (qudpSocket->isValid() && qudpSocket->hasPendingDatagrams() &&
           qudpSocket->pendingDatagramSize() == 0)
    {
        char none;
        qudpSocket->readDatagram(&none, 0);
    }
    return qudpSocket->bytesAvailable();
}

bool QUDPClient::hasIncoming() const
{
    noticeRefusal();
    return qudpSocket->isValid() && qudpSocket->hasPendingDatagrams();
}
