/*
 * Wraps one QUdpSocket in blocking calls with the same order of use as a stream: connect, write a
 * frame, read the answer. Incoming data is checked for by pending datagrams and not by byte count
 * alone, since a datagram may be empty. The read calls share qbaBuffer and each returns it.
 */
#include "qudpclient.h"

#include <QUdpSocket>

#include "netprobe.h"

QUDPClient::QUDPClient(QObject* parent)
    : QObject(parent), qudpSocket(new QUdpSocket(this)), intAnswerWait(NetProbe::DefaultAnswerWait)
{
}

QUDPClient::~QUDPClient() = default;

void QUDPClient::connectToHost(const QString& host, quint16 port)
{
    if (qudpSocket->state() != QAbstractSocket::UnconnectedState)
        return;
    qudpSocket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

bool QUDPClient::waitForConnected(int ms)
{
    // UDP has no handshake, so success means that the peer's address is set and not that the
    // module is there; only an answer shows that.
    return qudpSocket->waitForConnected(ms);
}

bool QUDPClient::isConnected() const
{
    return qudpSocket->state() == QAbstractSocket::ConnectedState;
}

qint64 QUDPClient::bytesAvailable() const
{
    // An empty datagram counts as no bytes, yet Qt reports nothing more until it is read:
    // take it away so that it cannot stall the link.
    while (qudpSocket->isValid() && qudpSocket->hasPendingDatagrams() && qudpSocket->pendingDatagramSize() == 0)
    {
        // readDatagram drops whatever part of a datagram does not fit, so a size of 0 takes the
        // empty one off the queue and writes nothing to none.
        char none;
        qudpSocket->readDatagram(&none, 0);
    }
    return qudpSocket->bytesAvailable();
}

qint64 QUDPClient::write(const QByteArray& qba)
{
    if (qba.isEmpty() || !isConnected())
        return -1;
    // On a connected UDP socket each write leaves as a datagram of its own, so a frame has to be
    // passed whole in one call.
    const qint64 written = qudpSocket->write(qba);
    qudpSocket->flush();
    return written;
}

QByteArray QUDPClient::readAvailable()
{
    // isValid comes first so that a socket not yet opened is not asked for datagrams. With none
    // pending, the previous content of the buffer is returned again.
    if (qudpSocket->isValid() && qudpSocket->hasPendingDatagrams())
    {
        qbaBuffer.clear();
        NetProbe::appendAvailable(*qudpSocket, qbaBuffer);
    }
    return qbaBuffer;
}

QByteArray QUDPClient::readAnswer()
{
    NetProbe::collectAnswer(*qudpSocket, qbaBuffer, intAnswerWait);
    return qbaBuffer;
}

QHostAddress QUDPClient::localAddress() const
{
    return qudpSocket->localAddress();
}

void QUDPClient::disconnectFromHost()
{
    qudpSocket->disconnectFromHost();
    if (qudpSocket->state() != QAbstractSocket::UnconnectedState)
        qudpSocket->abort();
}

bool QUDPClient::waitForReadyRead(int ms)
{
    // An empty datagram gives true here as well, while bytesAvailable takes it away and may then
    // report 0, so true does not promise bytes to read.
    if (qudpSocket->isValid() && qudpSocket->hasPendingDatagrams())
        return true;
    return isConnected() && qudpSocket->waitForReadyRead(ms);
}
