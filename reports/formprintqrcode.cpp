/*
 * Sends the typed text as type 4 when OK is pressed and the request lock is free, starting from a
 * sample address that other pages can also read.
 */
#include "formprintqrcode.h"

#include <QDialogButtonBox>

namespace
{
// Plain ASCII, so the Latin-1 and UTF-8 conversions give the same text; it is shorter than the 256
// limit and stays whole.
const char* const SampleAddress =
    "http://check.example.org/?id=00000000-0000-0000-0000-000000000000&dt=2001011200&cn=Shop";
}

FormPrintQRCode::FormPrintQRCode(QWidget* parent)
    : FormPrintCode({"lineEditQR", "QR код", nullptr, 256, SampleAddress, 4, false}, parent)
{
    connect(buttonBox(), &QDialogButtonBox::accepted, this, &FormPrintQRCode::slotPrintQRCode);
}

QString FormPrintQRCode::sampleAddress()
{
    return QString::fromLatin1(SampleAddress);
}

void FormPrintQRCode::slotPrintQRCode()
{
    QString qstrNumber;
    if (takeCode(qstrNumber))
        emit signalPrintQRCode(codeType(), qstrNumber);
}
