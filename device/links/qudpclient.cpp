#include "qudpclient.h"

#include <QUdpSocket>

QUDPClient::QUDPClient(QObject* parent)
    : QNetClient(new QUdpSocket, parent), qudpSocket(static_cast<QUdpSocket*>(qabstractSocket))
{
}

QUDPClient::~QUDPClient() = default;

qint64 QUDPClient::bytesAvailable() const
{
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
    return qudpSocket->isValid() && qudpSocket->hasPendingDatagrams();
}
