/*
 * Validates an INN by its weighted check digits and a registration number by rebuilding it:
 * checkRN gives the number's own first ten characters to fullRegistrationNumber and compares the
 * whole strings. Cutting and padding to fixed widths keep the CRC input at 42 characters whatever
 * lengths come in. The functions share no state, so the order of calls is free.
 */
#include "registrationchecks.h"

#include "framecodec.h"
#include "lmathf.h"

#include <QByteArray>

namespace
{
constexpr int RnPartLength = 10;
constexpr int InnLength = 12;
constexpr int NumberCRLength = 8;
constexpr int NumberCRField = 20;
constexpr int RnLength = 16;

// Gives -1 for anything but ASCII 0 to 9; i must lie within the text.
int digitAt(const QString& text, int i)
{
    const QChar c = text.at(i);
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : -1;
}

// The weighted sum's remainder modulo 11, 10 taken as 0.
int controlValue(const QString& text, const int* weights, int count)
{
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += weights[i] * digitAt(text, i);
    return sum % 11 % 10;
}

QString padLeft(const QString& text, int width)
{
    return text.rightJustified(width, QLatin1Char('0'));
}
} // namespace

bool checkINN(const QString& inn)
{
    if (inn.size() != 10 && inn.size() != 12)
        return false;
    // A letter counted as -1 could still meet its check digit; an INN is digits only.
    for (int i = 0; i < inn.size(); ++i)
        if (digitAt(inn, i) < 0)
            return false;
    if (inn.size() == 10)
    {
        // For 123456789 the sum is 279 and 279 % 11 is 4, so 1234567894 passes.
        static const int weights[] = {2, 4, 10, 3, 5, 9, 4, 6, 8};
        return controlValue(inn, weights, 9) == digitAt(inn, 9);
    }
    static const int first[] = {7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
    // One weight more than the first set, because this sum also covers the first check digit.
    static const int second[] = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
    return controlValue(inn, first, 10) == digitAt(inn, 10) &&
           controlValue(inn, second, 11) == digitAt(inn, 11);
}

QString fullRegistrationNumber(const QString& rnPart, const QString& inn, const QString& numberCR)
{
    const QString part = padLeft(rnPart.left(RnPartLength), RnPartLength);
    const QString text = part + padLeft(inn.left(InnLength), InnLength) +
                         padLeft(numberCR.left(NumberCRLength), NumberCRField);
    const QByteArray bytes = toIbm866(text);
    const quint16 crc = crc16Ccitt(reinterpret_cast<const quint8*>(bytes.constData()), quint16(bytes.size()));
    // A quint16 has at most five digits, so the sixth place is a leading zero: 4660 gives
    // "004660".
    return part + QString::number(crc).rightJustified(6, QLatin1Char('0'));
}

bool checkRN(const QString& rn, const QString& inn, const QString& numberCR)
{
    return rn.size() == RnLength && rn == fullRegistrationNumber(rn.left(RnPartLength), inn, numberCR);
}

bool checkEmail(const QString& email)
{
    return email.size() >= 3 && email.count(QLatin1Char('@')) == 1 && !email.startsWith(QLatin1Char('@')) &&
           !email.endsWith(QLatin1Char('@'));
}
