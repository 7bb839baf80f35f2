#include "qnetclient.h"

#include <QAbstractSocket>

#ifdef Q_OS_LINUX
#include <sys/socket.h>

#include <cerrno>
#endif

#include "netprobe.h"

QNetClient::QNetClient(QAbstractSocket* socket, QObject* parent)
    : QObject(parent), qabstractSocket(socket), intAnswerWait(NetProbe::DefaultAnswerWait)
{
    qabstractSocket->setParent(this);
}

QNetClient::~QNetClient() = default;

void QNetClient::connectToHost(const QString& host, quint16 port)
{
    if (qabstractSocket->state() != QAbstractSocket::UnconnectedState)
        return;
    connectionStarting();
    qabstractSocket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

bool QNetClient::waitForConnected(int ms)
{
    return qabstractSocket->waitForConnected(ms);
}

bool QNetClient::isConnected() const
{
    return qabstractSocket->state() == QAbstractSocket::ConnectedState;
}

qint64 QNetClient::bytesAvailable() const
{
    return qabstractSocket->bytesAvailable();
}

qint64 QNetClient::write(const QByteArray& qba)
{
    if (qba.isEmpty() || !isConnected())
        return -1;
#ifdef Q_OS_LINUX
    // Straight to a TCP socket while Qt holds nothing unwritten: Qt's own write turns its write
    // notifier on and off around each frame, which wakes this thread twice for nothing. What the
    // system does not take at once, or an error, goes the usual way after it, in order.
    qint64 sent = 0;
    if (qabstractSocket->socketType() == QAbstractSocket::TcpSocket && qabstractSocket->bytesToWrite() == 0)
    {
        const int fd = int(qabstractSocket->socketDescriptor());
        ssize_t n;
        do
            n = ::send(fd, qba.constData(), size_t(qba.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        while (n < 0 && errno == EINTR);
        if (n == qba.size())
            return n;
        sent = qMax<qint64>(0, n);
    }
    const qint64 rest = qabstractSocket->write(qba.constData() + sent, qba.size() - sent);
    qabstractSocket->flush();
    if (rest < 0)
    {
        writeFailed();
        return -1;
    }
    return sent + rest;
#else
    const qint64 written = qabstractSocket->write(qba);
    qabstractSocket->flush();
    if (written < 0)
        writeFailed();
    return written;
#endif
}

QByteArray QNetClient::readAvailable()
{
    if (readIncoming(qbaBuffer))
        bytesTaken(qbaBuffer.size());
    return qbaBuffer;
}

bool QNetClient::readIncoming(QByteArray& into)
{
    if (!hasIncoming())
        return false;
    into.clear();
    NetProbe::appendAvailable(*qabstractSocket, into);
    return true;
}

QByteArray QNetClient::readAnswer()
{
    NetProbe::collectAnswer(*qabstractSocket, qbaBuffer, intAnswerWait);
    bytesTaken(qbaBuffer.size());
    return qbaBuffer;
}

QHostAddress QNetClient::localAddress() const
{
    return qabstractSocket->localAddress();
}

void QNetClient::disconnectFromHost()
{
    qabstractSocket->disconnectFromHost();
    // A socket left closing would refuse the next connectToHost.
    if (qabstractSocket->state() != QAbstractSocket::UnconnectedState)
        qabstractSocket->abort();
}

bool QNetClient::waitForReadyRead(int ms)
{
    if (hasIncoming())
        return true;
    return isConnected() && qabstractSocket->waitForReadyRead(ms);
}

bool QNetClient::hasIncoming() const
{
    return qabstractSocket->bytesAvailable() > 0;
}
