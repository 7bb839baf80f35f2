#ifndef TPRINTBARQRCODE_H
#define TPRINTBARQRCODE_H

// Prints a bar code, a QR code or the logo stored in the register (command 0xA0).

#include "tprotocol.h"

#include <QString>

class TPrintBarQRCode : public TProtocol
{
    Q_OBJECT
public:
    static constexpr quint8 Command = 0xA0;
    // Symbologies as the printing pages send them; the logo only through slotPrintLogo().
    enum Symbology : quint16
    {
        EAN13 = 0,
        EAN8 = 1,
        UPCA = 2,
        Code39 = 3,
        QRCode = 4,
        StoredLogo = 5
    };

    explicit TPrintBarQRCode(QObject* parent = nullptr);
    ~TPrintBarQRCode() override;

    // [u16 type][u16 number of characters][the code as IBM-866, one byte per character]
    static QByteArray buildRequest(quint16 type, const QString& code);

public slots:
    void slotPrintBarQRCode(quint16 quint16Type, QString& qstrCode);
    void slotPrintLogo();
};

#endif // TPRINTBARQRCODE_H
