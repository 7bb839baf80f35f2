/*
 * Carries one directory row to and from a JSON object. On reading, a key that is missing or holds
 * another type gives an empty text or port 0.
 */
#include "tofdentry.h"

void TOfdEntry::read(const QJsonObject& json)
{
    qstrName = json.value(QStringLiteral("name")).toString();
    qstrId = json.value(QStringLiteral("id")).toString();
    qstrAddress = json.value(QStringLiteral("address")).toString();
    // Truncated toward zero, then its low 16 bits: 443.9 is 443, 65536 is 0, -1 is 65535.
    const double doublePort = json.value(QStringLiteral("port")).toDouble();
    qint32 qint32Port = 0;
    // Converting a double outside the qint32 range is undefined in C++, so such a port stays 0.
    if (doublePort > -2147483649.0 && doublePort < 2147483648.0)
        qint32Port = static_cast<qint32>(doublePort);
    quint16Port = static_cast<quint16>(static_cast<quint32>(qint32Port) & 0xFFFFu);
}

void TOfdEntry::write(QJsonObject& json) const
{
    json[QStringLiteral("name")] = qstrName;
    json[QStringLiteral("id")] = qstrId;
    json[QStringLiteral("address")] = qstrAddress;
    json[QStringLiteral("port")] = static_cast<int>(quint16Port);
}
