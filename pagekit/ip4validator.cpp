/*
 * Judges the text part by part between the dots, so a wrong part is refused as it is typed while
 * an unfinished one only delays acceptance.
 */
#include "ip4validator.h"

#include <QStringList>

IP4Validator::IP4Validator(QObject* parent) : QValidator(parent) {}

QValidator::State IP4Validator::validate(QString& input, int&) const
{
    // An empty field counts as a finished answer, not as an unfinished address.
    if (input.isEmpty())
        return Acceptable;
    const QStringList parts = input.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() > 4)
        return Invalid;
    bool empty = false;
    for (const QString& part : parts)
    {
        if (part.isEmpty())
        {
            empty = true;
            continue;
        }
        // Digits only: toUInt alone would take "+1" or " 1".
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        bool ok = false;
        const uint value = part.toUInt(&ok);
        // ok is false when the number overflows uint.
        if (!ok || value > 255)
            return Invalid;
    }
    if (parts.size() < 4 || empty)
        return Intermediate;
    return Acceptable;
}

void IP4Validator::fixup(QString&) const {}
