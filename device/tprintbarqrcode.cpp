#include "tprintbarqrcode.h"

#include "lmathf.h"

TPrintBarQRCode::TPrintBarQRCode(QObject* parent) : TProtocol(parent)
{
    setCommand(Command);
}

TPrintBarQRCode::~TPrintBarQRCode() = default;

QByteArray TPrintBarQRCode::buildRequest(quint16 type, const QString& code)
{
    const int length = code.size();
    // One more byte for the terminator that the encoder always writes; dropped below.
    QByteArray request(4 + length + 1, '\0');
    request[0] = char(type & 0xFF);
    request[1] = char(type >> 8);
    request[2] = char(length & 0xFF);
    request[3] = char((length >> 8) & 0xFF);
    toIbm866Buffer(request.data() + 4, code, length);
    request.chop(1);
    return request;
}

void TPrintBarQRCode::slotPrintBarQRCode(quint16 quint16Type, QString& qstrCode)
{
    qbaRequest = buildRequest(quint16Type, qstrCode);
    sendRequest();
}

void TPrintBarQRCode::slotPrintLogo()
{
    qbaRequest.clear();
    qbaRequest.append(char(StoredLogo));
    qbaRequest.append(char(0));
    sendRequest();
}
