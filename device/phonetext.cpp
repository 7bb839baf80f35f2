/*
 * Cuts at "+", which split removes, then restores it: "+71+82" gives "+71", "+82".
 */
#include "phonetext.h"

QStringList splitPhoneText(const QString& text)
{
    QStringList numbers;
    const QStringList pieces = text.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    for (const QString& piece : pieces)
        numbers << QLatin1Char('+') + piece;
    return numbers;
}
