#ifndef FORMPRINTQRCODE_H
#define FORMPRINTQRCODE_H

// Prints a QR code of up to 256 characters; it starts with a sample EGAIS receipt-check address.

#include "formprintcode.h"

class FormPrintQRCode : public FormPrintCode
{
    Q_OBJECT

public:
    explicit FormPrintQRCode(QWidget* parent = nullptr);

    // The sample receipt-check address, also the EGAIS page's first URL.
    static QString sampleAddress();

signals:
    void signalPrintQRCode(quint16 quint16Type, QString& qstrNumber);

public slots:
    void slotPrintQRCode();
};

#endif // FORMPRINTQRCODE_H
