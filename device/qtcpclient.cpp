/*
 * Wraps one QTcpSocket in blocking calls. connectToHost only starts the connection,
 * waitForConnected waits for it, and then write sends a frame and one of the read calls collects
 * what comes back. The read calls share qbaBuffer and each returns it, so a later read can replace
 * what an earlier one left there. The socket's connected and readyRead signals are passed on as
 * the class's own.
 */
#include "qtcpclient.h"

#include <QTcpSocket>

#include "netprobe.h"

QTCPClient::QTCPClient(QObject* parent)
    : QObject(parent), qtcpSocket(new QTcpSocket(this)), intAnswerWait(NetProbe::DefaultAnswerWait)
{
    // Holds the socket's own buffer to what one read may take; the peer waits for the rest.
    qtcpSocket->setReadBufferSize(NetProbe::MaxReadBytes);
    // Qt emits these signals from inside its waiting calls too, so both slots can run before
    // waitForConnected or waitForReadyRead has returned to the caller.
    connect(qtcpSocket, &QTcpSocket::connected, this, &QTCPClient::slotConnected);
    connect(qtcpSocket, &QTcpSocket::readyRead, this, &QTCPClient::slotReadyRead);
}

QTCPClient::~QTCPClient() = default;

void QTCPClient::connectToHost(const QString& host, quint16 port)
{
    // An open link or an attempt under way is left as it is, so another host or port takes effect
    // only after disconnectFromHost.
    if (qtcpSocket->state() != QAbstractSocket::UnconnectedState)
        return;
    qtcpSocket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

bool QTCPClient::waitForConnected(int ms)
{
    return qtcpSocket->waitForConnected(ms);
}

bool QTCPClient::isConnected() const
{
    return qtcpSocket->state() == QAbstractSocket::ConnectedState;
}

qint64 QTCPClient::bytesAvailable() const
{
    return qtcpSocket->bytesAvailable();
}

qint64 QTCPClient::write(const QByteArray& qba)
{
    if (qba.isEmpty() || !isConnected())
        return -1;
    const qint64 written = qtcpSocket->write(qba);
    // write only queues the bytes; flush passes on what the system will take now, without waiting
    // for an event loop to run.
    qtcpSocket->flush();
    return written;
}

QByteArray QTCPClient::readAvailable()
{
    // With nothing waiting, the buffer is not cleared, and the result of the previous read is
    // returned again.
    if (qtcpSocket->bytesAvailable() > 0)
    {
        qbaBuffer.clear();
        NetProbe::appendAvailable(*qtcpSocket, qbaBuffer);
    }
    return qbaBuffer;
}

QByteArray QTCPClient::readAnswer()
{
    NetProbe::collectAnswer(*qtcpSocket, qbaBuffer, intAnswerWait);
    return qbaBuffer;
}

QByteArray QTCPClient::readWithWait()
{
    NetProbe::collectFor(*qtcpSocket, qbaBuffer, intReadWithWait);
    return qbaBuffer;
}

QHostAddress QTCPClient::localAddress() const
{
    return qtcpSocket->localAddress();
}

void QTCPClient::disconnectFromHost()
{
    qtcpSocket->disconnectFromHost();
    // A socket left closing would refuse the next connectToHost.
    if (qtcpSocket->state() != QAbstractSocket::UnconnectedState)
        qtcpSocket->abort();
}

bool QTCPClient::waitForReadyRead(int ms)
{
    // Bytes already buffered are checked first, because the socket's own wait looks for new data
    // and could last the full ms with an answer at hand.
    if (qtcpSocket->bytesAvailable() > 0)
        return true;
    return isConnected() && qtcpSocket->waitForReadyRead(ms);
}

void QTCPClient::slotConnected()
{
    emit signalConnected();
}

void QTCPClient::slotReadyRead()
{
    emit signalReadyRead();
}
