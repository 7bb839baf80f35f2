/*
 * Moves the registration parameters between the record's fields and a JSON object. read() passes
 * each value through one of four small converters, which check the JSON type first and fall back
 * to zero, false or an empty text, so it never fails part way. write() puts the fields back under
 * the same keys and in the types that those converters accept, so a written object can be read
 * again.
 */
#include "tregistrationparameters.h"

#include <QJsonValue>

#include <cmath>

namespace
{
// A whole number kept in its low eight bits; 0 for anything else (a fraction, a text).
quint8 byteOf(const QJsonValue& value)
{
    // An absent key arrives as an undefined value, which is not a double either, so it ends here
    // too.
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // Infinity equals its own floor, so the first test alone would let it through.
    if (number != std::floor(number) || !std::isfinite(number))
        return 0;
    // The remainder is taken while the number is still a double, because converting one beyond the
    // range of qint64 is undefined. 300 gives 44, and -1 gives 255 through the mask.
    return quint8(qint64(std::fmod(number, 256.0)) & 0xFF);
}

// Rounded to the nearest whole number, a half upwards (2.5 to 3, -2.5 to -2).
qint32 roundedOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double rounded = std::floor(value.toDouble() + 0.5);
    // The range is checked after rounding and before the cast, which would be undefined outside
    // it. 2147483647.4 rounds to 2147483647 and is kept; 2147483647.5 rounds to 2147483648 and
    // gives 0.
    if (!std::isfinite(rounded) || rounded > 2147483647.0 || rounded < -2147483648.0)
        return 0;
    return qint32(rounded);
}

// Strict on the type: a number 1 or a text "true" counts as false.
bool flagOf(const QJsonValue& value)
{
    return value.isBool() && value.toBool();
}

// A number is not turned into text: an "inn" stored as a JSON number gives an empty string.
QString textOf(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}
} // namespace

TRegistrationParameters::TRegistrationParameters() = default;

// Every field is assigned without a condition, so nothing from an earlier object survives. A new
// field needs a line here and one in write() under the same key; without the line here it would
// keep its old value.
void TRegistrationParameters::read(const QJsonObject& json)
{
    m_ffd = roundedOf(json.value(QStringLiteral("ffd")));
    m_mode = byteOf(json.value(QStringLiteral("mode")));
    m_fe = flagOf(json.value(QStringLiteral("fe")));
    m_fg = flagOf(json.value(QStringLiteral("fg")));
    m_fl = flagOf(json.value(QStringLiteral("fl")));
    m_fsa = flagOf(json.value(QStringLiteral("fsa")));
    m_fmt = flagOf(json.value(QStringLiteral("fmt")));
    m_machine = textOf(json.value(QStringLiteral("machine")));
    m_taxation = byteOf(json.value(QStringLiteral("taxation")));
    m_agent = byteOf(json.value(QStringLiteral("agent")));
    m_user1 = textOf(json.value(QStringLiteral("user1")));
    m_user2 = textOf(json.value(QStringLiteral("user2")));
    m_user3 = textOf(json.value(QStringLiteral("user3")));
    m_user4 = textOf(json.value(QStringLiteral("user4")));
    m_user5 = textOf(json.value(QStringLiteral("user5")));
    m_user6 = textOf(json.value(QStringLiteral("user6")));
    m_address1 = textOf(json.value(QStringLiteral("address1")));
    m_address2 = textOf(json.value(QStringLiteral("address2")));
    m_address3 = textOf(json.value(QStringLiteral("address3")));
    m_address4 = textOf(json.value(QStringLiteral("address4")));
    m_address5 = textOf(json.value(QStringLiteral("address5")));
    m_address6 = textOf(json.value(QStringLiteral("address6")));
    m_place1 = textOf(json.value(QStringLiteral("place1")));
    m_place2 = textOf(json.value(QStringLiteral("place2")));
    m_place3 = textOf(json.value(QStringLiteral("place3")));
    m_place4 = textOf(json.value(QStringLiteral("place4")));
    m_place5 = textOf(json.value(QStringLiteral("place5")));
    m_place6 = textOf(json.value(QStringLiteral("place6")));
    m_rn = textOf(json.value(QStringLiteral("rn")));
    m_inn = textOf(json.value(QStringLiteral("inn")));
    m_sn = textOf(json.value(QStringLiteral("sn")));
    m_site = textOf(json.value(QStringLiteral("site")));
    m_ofd = textOf(json.value(QStringLiteral("ofd")));
    m_innofd = textOf(json.value(QStringLiteral("innofd")));
    m_email = textOf(json.value(QStringLiteral("email")));
    m_operator1 = textOf(json.value(QStringLiteral("operator1")));
    m_operator2 = textOf(json.value(QStringLiteral("operator2")));
    m_operator3 = textOf(json.value(QStringLiteral("operator3")));
    m_operator4 = textOf(json.value(QStringLiteral("operator4")));
    m_oinn = textOf(json.value(QStringLiteral("oinn")));
}

// Keys already in the object are overwritten and other keys are left in place. The order of the
// lines has no effect, since QJsonObject looks its values up by key.
void TRegistrationParameters::write(QJsonObject& json) const
{
    // JSON numbers are doubles, which hold every qint32 exactly, so the value comes back unchanged
    // through roundedOf().
    json.insert(QStringLiteral("ffd"), m_ffd);
    json.insert(QStringLiteral("mode"), int(m_mode));
    // The flags are stored as JSON booleans, the one type that flagOf() accepts as true.
    json.insert(QStringLiteral("fe"), m_fe);
    json.insert(QStringLiteral("fg"), m_fg);
    json.insert(QStringLiteral("fl"), m_fl);
    json.insert(QStringLiteral("fsa"), m_fsa);
    json.insert(QStringLiteral("fmt"), m_fmt);
    json.insert(QStringLiteral("machine"), m_machine);
    json.insert(QStringLiteral("taxation"), int(m_taxation));
    json.insert(QStringLiteral("agent"), int(m_agent));
    json.insert(QStringLiteral("user1"), m_user1);
    json.insert(QStringLiteral("user2"), m_user2);
    json.insert(QStringLiteral("user3"), m_user3);
    json.insert(QStringLiteral("user4"), m_user4);
    json.insert(QStringLiteral("user5"), m_user5);
    json.insert(QStringLiteral("user6"), m_user6);
    json.insert(QStringLiteral("address1"), m_address1);
    json.insert(QStringLiteral("address2"), m_address2);
    json.insert(QStringLiteral("address3"), m_address3);
    json.insert(QStringLiteral("address4"), m_address4);
    json.insert(QStringLiteral("address5"), m_address5);
    json.insert(QStringLiteral("address6"), m_address6);
    json.insert(QStringLiteral("place1"), m_place1);
    json.insert(QStringLiteral("place2"), m_place2);
    json.insert(QStringLiteral("place3"), m_place3);
    json.insert(QStringLiteral("place4"), m_place4);
    json.insert(QStringLiteral("place5"), m_place5);
    json.insert(QStringLiteral("place6"), m_place6);
    json.insert(QStringLiteral("inn"), m_inn);
    json.insert(QStringLiteral("rn"), m_rn);
    json.insert(QStringLiteral("sn"), m_sn);
    json.insert(QStringLiteral("site"), m_site);
    json.insert(QStringLiteral("innofd"), m_innofd);
    json.insert(QStringLiteral("ofd"), m_ofd);
    json.insert(QStringLiteral("email"), m_email);
    json.insert(QStringLiteral("operator1"), m_operator1);
    json.insert(QStringLiteral("operator2"), m_operator2);
    json.insert(QStringLiteral("operator3"), m_operator3);
    json.insert(QStringLiteral("operator4"), m_operator4);
    json.insert(QStringLiteral("oinn"), m_oinn);
}
