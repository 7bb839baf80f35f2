#include "qtcpclient.h"

#include <QTcpSocket>

#include "netprobe.h"

QTCPClient::QTCPClient(QObject* parent) : QNetClient(new QTcpSocket, parent)
{
    // Holds the socket's own buffer to what one read may take; the peer waits for the rest.
    qabstractSocket->setReadBufferSize(NetProbe::MaxReadBytes);
    connect(qabstractSocket, &QAbstractSocket::connected, this, &QTCPClient::slotConnected);
    connect(qabstractSocket, &QAbstractSocket::readyRead, this, &QTCPClient::slotReadyRead);
    connect(qabstractSocket, &QAbstractSocket::errorOccurred, this, &QTCPClient::displayError);
}

QTCPClient::~QTCPClient()
{
    // Whoever listens may be going too: the closing is told to no one.
    qabstractSocket->disconnect(this);
    qabstractSocket->abort();
}

QByteArray QTCPClient::readWithWait()
{
    NetProbe::collectFor(*qabstractSocket, qbaBuffer, intReadWithWait);
    return qbaBuffer;
}

void QTCPClient::slotConnected()
{
    emit signalConnected();
}

void QTCPClient::slotReadyRead()
{
    emit signalReadyRead();
}

void QTCPClient::displayError(QAbstractSocket::SocketError socketError)
{
    Q_UNUSED(socketError)
    emit signalError();
}
