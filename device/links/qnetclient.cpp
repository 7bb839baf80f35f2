/*
 * Wraps one Qt socket, TCP or UDP, in blocking calls to connect, write and collect answers. Both
 * read paths fill the same member buffer, and subclasses can redefine what counts as incoming data
 * and what a failed write does.
 */
#include "qnetclient.h"

#include <QAbstractSocket>

#include "netprobe.h"

QNetClient::QNetClient(QAbstractSocket* socket, QObject* parent)
    : QObject(parent), qabstractSocket(socket), intAnswerWait(NetProbe::DefaultAnswerWait)
{
    // As a child, the socket is deleted with the client and follows it when the client is moved to
    // another thread.
    qabstractSocket->setParent(this);
}

QNetClient::~QNetClient() = default;

void QNetClient::connectToHost(const QString& host, quint16 port)
{
    // A socket that is connecting or connected is left alone, so another host takes effect only
    // after disconnectFromHost.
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
    // An empty frame or a lost connection also gives -1, but only an error from the socket itself
    // reaches writeFailed.
    if (qba.isEmpty() || !isConnected())
        return -1;
    const qint64 written = qabstractSocket->write(qba);
    qabstractSocket->flush();
    if (written < 0)
        writeFailed();
    return written;
}

QByteArray QNetClient::readAvailable()
{
    if (hasIncoming())
    {
        qbaBuffer.clear();
        NetProbe::appendAvailable(*qabstractSocket, qbaBuffer);
        bytesTaken(qbaBuffer.size());
    }
    return qbaBuffer;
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
    // Bytes already buffered must be noticed first: Qt's wait is for new data and could time out
    // with the answer already here.
    if (hasIncoming())
        return true;
    return isConnected() && qabstractSocket->waitForReadyRead(ms);
}

bool QNetClient::hasIncoming() const
{
    return qabstractSocket->bytesAvailable() > 0;
}
