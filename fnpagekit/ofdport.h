#ifndef OFDPORT_H
#define OFDPORT_H

// A port cell's text as the directory stores it: a decimal number from 0 to 65535, anything
// else (an empty cell included) 0.

#include <QString>

namespace OfdPort
{
inline quint16 fromText(const QString& qstrText)
{
    bool boolOk = false;
    const quint16 quint16Port = qstrText.toUShort(&boolOk, 10);
    return boolOk ? quint16Port : 0;
}
} // namespace OfdPort

#endif // OFDPORT_H
