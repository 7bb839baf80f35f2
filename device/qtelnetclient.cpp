/*
 * Wraps one QTcpSocket in blocking calls and counts the bytes taken from each connection.
 * connectToHost sets the count to zero, and the read calls add to it what they took.
 * readLeadingBytes uses the count to tell how much of the greeting is still to come, so a read
 * that bypassed the count would make it discard bytes of a real answer.
 */
#include "qtelnetclient.h"

#include <QTcpSocket>

#include "netprobe.h"

QTelnetClient::QTelnetClient(QObject* parent)
    : QObject(parent), qtcpSocket(new QTcpSocket(this)), intAnswerWait(NetProbe::DefaultAnswerWait)
{
    // Holds the socket's own buffer to what one read may take; the peer waits for the rest.
    qtcpSocket->setReadBufferSize(NetProbe::MaxReadBytes);
}

QTelnetClient::~QTelnetClient() = default;

void QTelnetClient::connectToHost(const QString& host, quint16 port)
{
    if (qtcpSocket->state() != QAbstractSocket::UnconnectedState)
        return;
    // The greeting comes once per connection, so the count starts again here; a count kept from
    // the last connection would leave the new greeting in front of the first answer.
    int64Consumed = 0;
    qtcpSocket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

bool QTelnetClient::waitForConnected(int ms)
{
    return qtcpSocket->waitForConnected(ms);
}

bool QTelnetClient::isConnected() const
{
    return qtcpSocket->state() == QAbstractSocket::ConnectedState;
}

qint64 QTelnetClient::bytesAvailable() const
{
    return qtcpSocket->bytesAvailable();
}

qint64 QTelnetClient::write(const QByteArray& qba)
{
    if (qba.isEmpty() || !isConnected())
        return -1;
    const qint64 written = qtcpSocket->write(qba);
    qtcpSocket->flush();
    return written;
}

QByteArray QTelnetClient::readAvailable()
{
    if (qtcpSocket->bytesAvailable() > 0)
    {
        // Cleared first so that size() below is this call's bytes alone; older bytes left in the
        // buffer would be counted a second time.
        qbaBuffer.clear();
        NetProbe::appendAvailable(*qtcpSocket, qbaBuffer);
        int64Consumed += qbaBuffer.size();
    }
    return qbaBuffer;
}

QByteArray QTelnetClient::readAnswer()
{
    NetProbe::collectAnswer(*qtcpSocket, qbaBuffer, intAnswerWait);
    int64Consumed += qbaBuffer.size();
    return qbaBuffer;
}

QByteArray QTelnetClient::readLeadingBytes()
{
    qbaBuffer.clear();
    // With a greeting of six bytes and four already read, left is 2 and only those two are
    // collected. Once six or more have been read, left is zero or less: the socket is not touched
    // and the result is empty. So a second call on the same connection does not eat into an
    // answer.
    const qint64 left = NetProbe::LeadingByteCount - int64Consumed;
    if (left > 0)
    {
        NetProbe::collectLeadingBytes(*qtcpSocket, qbaBuffer, int(left), intAnswerWait);
        int64Consumed += qbaBuffer.size();
    }
    return qbaBuffer;
}

QHostAddress QTelnetClient::localAddress() const
{
    return qtcpSocket->localAddress();
}

void QTelnetClient::disconnectFromHost()
{
    qtcpSocket->disconnectFromHost();
    // A socket left closing would refuse the next connectToHost.
    if (qtcpSocket->state() != QAbstractSocket::UnconnectedState)
        qtcpSocket->abort();
}

bool QTelnetClient::waitForReadyRead(int ms)
{
    // Buffered bytes answer at once; the socket's wait is for new data and could run to its end
    // although an answer had already arrived.
    if (qtcpSocket->bytesAvailable() > 0)
        return true;
    return isConnected() && qtcpSocket->waitForReadyRead(ms);
}
