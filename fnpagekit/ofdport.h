#ifndef OFDPORT_H
#define OFDPORT_H

// A port cell's text as the directory stores it: a decimal number from 0 to 65535, anything
// else (an empty cell included) 0.

#include <QString>
#include <QValidator>
#include <QVariant>

namespace OfdPort
{
inline quint16 fromText(const QString& qstrText)
{
    bool boolOk = false;
    const quint16 quint16Port = qstrText.toUShort(&boolOk, 10);
    return boolOk ? quint16Port : 0;
}

// A port cell's editor opens with a number: a cell that holds none opens as 0.
inline QString opening(const QVariant& value)
{
    return QString::number(value.toUInt());
}

// Digits up to 65535 and nothing else. A key that would pass 65535 is refused at once: a plain
// integer validator would keep 65536 on screen as unfinished input.
class Validator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        if (input.isEmpty())
            return Intermediate;
        for (const QChar c : input)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        bool boolOk = false;
        const uint uintPort = input.toUInt(&boolOk, 10);
        return boolOk && uintPort <= 65535 ? Acceptable : Invalid;
    }
};
} // namespace OfdPort

#endif // OFDPORT_H
