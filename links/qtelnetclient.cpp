#include "qtelnetclient.h"

#include <QTcpSocket>

#include "netprobe.h"

QTelnetClient::QTelnetClient(QObject* parent) : QNetClient(new QTcpSocket, parent)
{
    // Holds the socket's own buffer to what one read may take; the peer waits for the rest.
    qabstractSocket->setReadBufferSize(NetProbe::MaxReadBytes);
}

QTelnetClient::~QTelnetClient() = default;

void QTelnetClient::connectionStarting()
{
    int64Consumed = 0;
}

void QTelnetClient::bytesTaken(qint64 count)
{
    int64Consumed += count;
}

QByteArray QTelnetClient::readLeadingBytes()
{
    qbaBuffer.clear();
    const qint64 left = NetProbe::LeadingByteCount - int64Consumed;
    if (left > 0)
    {
        NetProbe::collectLeadingBytes(*qabstractSocket, qbaBuffer, int(left), intAnswerWait);
        int64Consumed += qbaBuffer.size();
    }
    return qbaBuffer;
}
