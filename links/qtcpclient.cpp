/*
 * Turns a TCP socket's events into signals or, while boolCollecting is set, gathers one answer in
 * qbaBuffer. Starting a collection, new bytes and a disconnect all lead to collectAvailable, which
 * ends it when the message is whole, the connection is gone or the read bound is reached;
 * otherwise the timer does. finishCollecting emits the answer at most once per collection.
 */
#include "qtcpclient.h"

#include <QTcpSocket>

#include "netprobe.h"

QTCPClient::QTCPClient(QObject* parent) : QNetClient(new QTcpSocket, parent), pCollectTimer(new QTimer(this))
{
    // Holds the socket's own buffer to what one read may take; the peer waits for the rest.
    qabstractSocket->setReadBufferSize(NetProbe::MaxReadBytes);
    connect(qabstractSocket, &QAbstractSocket::connected, this, &QTCPClient::slotConnected);
    connect(qabstractSocket, &QAbstractSocket::readyRead, this, &QTCPClient::slotReadyRead);
    connect(qabstractSocket, &QAbstractSocket::errorOccurred, this, &QTCPClient::displayError);
    // A server that closes after its answer has said all it will.
    connect(qabstractSocket, &QAbstractSocket::disconnected, this,
            [this]()
            {
                if (boolCollecting)
                    collectAvailable();
            });
    pCollectTimer->setSingleShot(true);
    pCollectTimer->setInterval(DefaultCollectWait);
    connect(pCollectTimer, &QTimer::timeout, this, &QTCPClient::finishCollecting);
}

QTCPClient::~QTCPClient()
{
    // Whoever listens may be going too: the closing is told to no one.
    qabstractSocket->disconnect(this);
    qabstractSocket->abort();
}

int QTCPClient::ofdMessageLength(const QByteArray& bytes)
{
    static const char signature[] = {'\x2A', '\x08', '\x41', '\x0A'};
    if (bytes.size() < OfdHeaderBytes || !bytes.startsWith(QByteArray::fromRawData(signature, 4)))
        return -1;
    // The length is stored low byte first: 0x10 0x01 gives 16 + 256 = 272, so the whole message is
    // 30 + 272 = 302 bytes. The quint8 casts keep bytes above 0x7F from counting as negative.
    const int body = quint8(bytes.at(OfdBodyLengthOffset)) | (quint8(bytes.at(OfdBodyLengthOffset + 1)) << 8);
    return OfdHeaderBytes + body;
}

QAbstractSocket::SocketError QTCPClient::lastError() const
{
    return qabstractSocket->error();
}

void QTCPClient::startCollecting()
{
    qbaBuffer.clear();
    boolCollecting = true;
    pCollectTimer->start();
    // An answer already waiting can finish here, so signalAnswer may come before this returns; the
    // timer is started first so that such a finish also stops it.
    collectAvailable();
}

void QTCPClient::stopCollecting()
{
    boolCollecting = false;
    pCollectTimer->stop();
}

void QTCPClient::collectAvailable()
{
    NetProbe::appendAvailable(*qabstractSocket, qbaBuffer);
    const int whole = ofdMessageLength(qbaBuffer);
    const bool closed =
        qabstractSocket->state() != QAbstractSocket::ConnectedState && qabstractSocket->bytesAvailable() == 0;
    if ((whole >= 0 && qbaBuffer.size() >= whole) || closed || qbaBuffer.size() >= NetProbe::MaxReadBytes)
        finishCollecting();
}

void QTCPClient::finishCollecting()
{
    if (!boolCollecting)
        return;
    // Done before the signal, so that a slot may start a new collection without this call ending
    // it.
    stopCollecting();
    emit signalAnswer(qbaBuffer);
}

void QTCPClient::slotConnected()
{
    emit signalConnected();
}

void QTCPClient::slotReadyRead()
{
    if (boolCollecting)
    {
        collectAvailable();
        return;
    }
    emit signalReadyRead();
}

void QTCPClient::displayError(QAbstractSocket::SocketError socketError)
{
    Q_UNUSED(socketError)
    emit signalError();
}
