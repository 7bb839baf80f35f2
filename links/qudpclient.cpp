#include "qudpclient.h"

#include <QUdpSocket>

#include "netprobe.h"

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

#ifdef Q_OS_LINUX
qint64 QUDPClient::peekDatagram() const
{
    // One call tells what Qt's peeks and the size query tell in four: the size of the datagram
    // that waits (MSG_TRUNC gives its whole length), none (EAGAIN), or the refusal the system
    // reports for a port where nothing listens, which this call takes away with it.
    const qintptr fd = qudpSocket->socketDescriptor();
    if (fd < 0 || !isConnected())
        return -1;
    for (;;)
    {
        char probe;
        const ssize_t size = ::recv(int(fd), &probe, 1, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC);
        if (size >= 0)
            return size;
        if (errno == EINTR)
            continue;
        if (errno == ECONNREFUSED)
            qudpSocket->abort();
        return -1;
    }
}

bool QUDPClient::readIncoming(QByteArray& into)
{
    // One datagram a read, with one look for its size instead of Qt's two (one for whether a
    // datagram waits, one for its size); whether another waits is the next read's look, so the
    // answer is handed on without a look that finds nothing.
    const qint64 size = peekDatagram();
    if (size < 0)
        return false;
    into.resize(int(size));
    const qint64 got = qudpSocket->readDatagram(into.data(), size);
    // A datagram past the read limit is dropped whole, as the shared read drops it.
    into.resize(got < 0 || got > NetProbe::MaxReadBytes ? 0 : int(got));
    return true;
}
#else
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
#endif

void QUDPClient::writeFailed()
{
    // A datagram the system refuses to send (the port was reported unreachable): the peer is gone.
    qudpSocket->abort();
}

qint64 QUDPClient::bytesAvailable() const
{
#ifdef Q_OS_LINUX
    // An empty datagram counts as no bytes, yet it hides the next one until it is read: take it
    // away so that it cannot stall the link.
    qint64 size = peekDatagram();
    while (size == 0)
    {
        char none;
        qudpSocket->readDatagram(&none, 0);
        size = peekDatagram();
    }
    return qMax<qint64>(0, size);
#else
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
#endif
}

bool QUDPClient::hasIncoming() const
{
#ifdef Q_OS_LINUX
    return peekDatagram() >= 0;
#else
    noticeRefusal();
    return qudpSocket->isValid() && qudpSocket->hasPendingDatagrams();
#endif
}
