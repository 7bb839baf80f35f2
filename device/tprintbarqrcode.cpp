/*
 * Sends either a coded text behind a four-byte header or a two-byte request for the stored logo,
 * both under one command code. Data too long for a frame ends in signalError() from sendRequest().
 */
#include "tprintbarqrcode.h"

#include "lmathf.h"

TPrintBarQRCode::TPrintBarQRCode(QObject* parent) : TProtocol(parent)
{
    setCommand(Command);
}

TPrintBarQRCode::~TPrintBarQRCode() = default;

QByteArray TPrintBarQRCode::buildRequest(quint16 type, const QString& code)
{
    // The length is that of the bytes sent, whatever the characters were.
    const QByteArray text = toIbm866(code);
    const int length = text.size();
    QByteArray request(4, '\0');
    // Both fields go low byte first: a 13-byte text of type 0 gives 0, 0, 13, 0.
    request[0] = char(type & 0xFF);
    request[1] = char(type >> 8);
    request[2] = char(length & 0xFF);
    request[3] = char((length >> 8) & 0xFF);
    return request + text;
}

void TPrintBarQRCode::slotPrintBarQRCode(quint16 quint16Type, QString& qstrCode)
{
    qbaRequest = buildRequest(quint16Type, qstrCode);
    sendRequest();
}

void TPrintBarQRCode::slotPrintLogo()
{
    qbaRequest.clear();
    // The logo request is the type alone, low byte first (5, 0), with no length or text.
    qbaRequest.append(char(StoredLogo));
    qbaRequest.append(char(0));
    sendRequest();
}
