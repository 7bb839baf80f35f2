/*
 * Turns a RegisterState into JSON and back, and builds the state of a fresh register. Both
 * directions walk the same field tables for the plain members, so an entry added to a table is
 * saved and loaded at once; parameters, archive and ОФД queue have their own code. Byte strings
 * travel as spaced hex text and wide integers as JSON doubles. mergeJson works on a copy and
 * assigns it at the very end, so a refused object leaves the state as it was. Nothing here locks:
 * the caller guards the state.
 */
#include "registerstate.h"

#include "regsimcodec.h"
#include "regsimparams.h"
#include "regsimtags.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>

namespace regsim
{

namespace
{

// Gives the readable JSON form only where the exact bytes can be rebuilt from it. A value that
// doesn't fit its encoding, an amount, or a number without a ParameterInfo drops out of the switch
// and is kept as {"hex": ...}.
QJsonValue parameterToJson(quint16 number, const QByteArray& value)
{
    const ParameterInfo* info = parameterInfo(number);
    const ParameterEncoding encoding = info ? info->encoding : ParameterEncoding::Bytes;
    switch (encoding)
    {
    case ParameterEncoding::U16:
        // The size check keeps odd lengths intact: a one-byte value under a U16 number goes out as
        // hex, since a plain number would come back as two bytes.
        if (value.size() == 2)
            return int(readU16(value, 0));
        break;
    case ParameterEncoding::U8:
        if (value.size() == 1)
            return int(quint8(value[0]));
        break;
    case ParameterEncoding::U32:
    case ParameterEncoding::Time:
        // A double holds all 32-bit values exactly, while int would turn those above 2147483647
        // negative.
        if (value.size() == 4)
            return double(readU32(value, 0));
        break;
    case ParameterEncoding::Text:
        // The round trip proves that the text form loses nothing. A value padded with NULs fails
        // it, because fromIbm866 stops at the first NUL, and so it goes to hex with its padding.
        if (toIbm866(fromIbm866(value)) == value)
            return fromIbm866(value);
        break;
    default:
        break;
    }
    QJsonObject raw;
    raw.insert(QStringLiteral("hex"), toHex(value));
    return raw;
}

// Reverse of parameterToJson. Both pointers must be valid; error is written only when the result
// is false.
bool parameterFromJson(quint16 number, const QJsonValue& json, QByteArray* value, QString* error)
{
    const ParameterInfo* info = parameterInfo(number);
    // The hex form is taken first and for every parameter number, known or not, because it needs
    // no encoding to be understood.
    if (json.isObject())
    {
        *value = fromHex(json.toObject().value(QStringLiteral("hex")).toString());
        return true;
    }
    const ParameterEncoding encoding = info ? info->encoding : ParameterEncoding::Bytes;
    value->clear();
    if (json.isString())
    {
        // Only a Text parameter may be given as a string. An unknown number counts as Bytes, so it
        // is refused here and needs the hex form.
        if (encoding != ParameterEncoding::Text)
        {
            *error = QStringLiteral("parameter %1 is not a text").arg(number);
            return false;
        }
        *value = toIbm866(json.toString());
        return true;
    }
    if (!json.isDouble())
    {
        *error = QStringLiteral("parameter %1: unexpected value").arg(number);
        return false;
    }
    const qint64 n = qint64(json.toDouble());
    switch (encoding)
    {
    case ParameterEncoding::U16:
        appendU16(*value, quint16(n));
        return true;
    case ParameterEncoding::U8:
        appendU8(*value, quint8(n));
        return true;
    case ParameterEncoding::U32:
    case ParameterEncoding::Time:
        appendU32(*value, quint32(n));
        return true;
    // Amounts are saved as hex, yet a plain number is taken as well: 1000 becomes the bytes E8 03.
    case ParameterEncoding::Amount:
        *value = encodeVln(quint64(n));
        return true;
    default:
        *error = QStringLiteral("parameter %1 needs {\"hex\": ...}").arg(number);
        return false;
    }
}

// The quint32 members are cast to double because QJsonValue has no unsigned constructor and the
// bare type would be ambiguous. The key names must match those in documentFromJson.
QJsonObject documentToJson(const ArchiveDocument& d)
{
    QJsonObject o;
    o.insert(QStringLiteral("ffdType"), d.ffdType);
    o.insert(QStringLiteral("sourceType"), d.sourceType);
    o.insert(QStringLiteral("number"), double(d.number));
    o.insert(QStringLiteral("time"), double(d.time));
    o.insert(QStringLiteral("fiscalSign"), double(d.fiscalSign));
    o.insert(QStringLiteral("shift"), double(d.shift));
    o.insert(QStringLiteral("tags"), toHex(d.tags));
    o.insert(QStringLiteral("confirmed"), d.confirmed);
    o.insert(QStringLiteral("confirmationTime"), double(d.confirmationTime));
    o.insert(QStringLiteral("confirmationSign"), toHex(d.confirmationSign));
    return o;
}

// Checks nothing: a missing key, or one of another type, leaves zero, false or empty bytes in that
// member, and the document is still added.
ArchiveDocument documentFromJson(const QJsonObject& o)
{
    ArchiveDocument d;
    d.ffdType = quint16(o.value(QStringLiteral("ffdType")).toInt());
    d.sourceType = quint16(o.value(QStringLiteral("sourceType")).toInt());
    d.number = quint32(o.value(QStringLiteral("number")).toDouble());
    d.time = quint32(o.value(QStringLiteral("time")).toDouble());
    d.fiscalSign = quint32(o.value(QStringLiteral("fiscalSign")).toDouble());
    d.shift = quint32(o.value(QStringLiteral("shift")).toDouble());
    d.tags = fromHex(o.value(QStringLiteral("tags")).toString());
    d.confirmed = o.value(QStringLiteral("confirmed")).toBool();
    d.confirmationTime = quint32(o.value(QStringLiteral("confirmationTime")).toDouble());
    d.confirmationSign = fromHex(o.value(QStringLiteral("confirmationSign")).toString());
    return d;
}

// Field tables keep the JSON names and the members together.
template <typename T> struct Field
{
    // Also the key in saved files. After a rename the old key is no longer looked up, so mergeJson
    // treats the member as missing and keeps its current value.
    const char* name;
    // A pointer to member, applied as state.*f.member, which lets one loop read or write all
    // members of type T.
    T RegisterState::*member;
};

const Field<QString> kTexts[] = {
    {"factoryNumber", &RegisterState::factoryNumber},
    {"storedNumber", &RegisterState::storedNumber},
    {"model", &RegisterState::model},
    {"maker", &RegisterState::maker},
    {"fnNumber", &RegisterState::fnNumber},
    {"fnVersion", &RegisterState::fnVersion},
    {"inn", &RegisterState::inn},
    {"rn", &RegisterState::rn},
};
// Each table holds one C++ type, and the loop over it in mergeJson casts to that type. A member
// whose type changes has to move to the matching table.
const Field<quint8> kBytes[] = {
    {"printerStatus", &RegisterState::printerStatus},
    {"phase", &RegisterState::phase},
    {"openDocument", &RegisterState::openDocument},
    {"warnings", &RegisterState::warnings},
    {"fnFirmwareType", &RegisterState::fnFirmwareType},
    {"reregistrationsLeft", &RegisterState::reregistrationsLeft},
    {"registrationsMade", &RegisterState::registrationsMade},
    {"exchangeState", &RegisterState::exchangeState},
    {"messageReadState", &RegisterState::messageReadState},
    {"taxSystems", &RegisterState::taxSystems},
    {"workModes", &RegisterState::workModes},
    {"agentKinds", &RegisterState::agentKinds},
    {"extendedModes", &RegisterState::extendedModes},
};
const Field<quint16> kWords[] = {
    {"version", &RegisterState::version},
    {"build", &RegisterState::build},
    {"ecrStatus", &RegisterState::ecrStatus},
    {"shiftNumber", &RegisterState::shiftNumber},
    {"receiptNumber", &RegisterState::receiptNumber},
    {"pendingType", &RegisterState::pendingType},
};
const Field<quint32> kLongs[] = {
    {"documentCounter", &RegisterState::documentCounter},
    {"fiscalSignSeed", &RegisterState::fiscalSignSeed},
    {"validityEnd", &RegisterState::validityEnd},
    {"shiftTime", &RegisterState::shiftTime},
    {"shiftDocument", &RegisterState::shiftDocument},
    {"registrationTime", &RegisterState::registrationTime},
    {"registrationDocument", &RegisterState::registrationDocument},
    {"depositCount", &RegisterState::depositCount},
    {"withdrawalCount", &RegisterState::withdrawalCount},
};
// The signed 64-bit members, the clock in seconds among them. They pass through a double, which is
// exact up to 2^53.
const Field<qint64> kMoney[] = {
    {"clock", &RegisterState::clock},
    {"depositSum", &RegisterState::depositSum},
    {"withdrawalSum", &RegisterState::withdrawalSum},
    {"shiftStartCash", &RegisterState::shiftStartCash},
    {"drawerCash", &RegisterState::drawerCash},
};
const Field<bool> kFlags[] = {
    {"clockRunning", &RegisterState::clockRunning},
    {"shiftOpen", &RegisterState::shiftOpen},
};

} // namespace

// Writes the whole state. The members in the tables come first, then the ones that need a
// conversion of their own.
QJsonObject RegisterState::toJson() const
{
    QJsonObject o;
    for (const auto& f : kTexts)
        o.insert(QLatin1String(f.name), this->*f.member);
    for (const auto& f : kBytes)
        o.insert(QLatin1String(f.name), int(this->*f.member));
    for (const auto& f : kWords)
        o.insert(QLatin1String(f.name), int(this->*f.member));
    for (const auto& f : kLongs)
        o.insert(QLatin1String(f.name), double(this->*f.member));
    for (const auto& f : kMoney)
        o.insert(QLatin1String(f.name), double(this->*f.member));
    for (const auto& f : kFlags)
        o.insert(QLatin1String(f.name), this->*f.member);
    o.insert(QStringLiteral("pendingItems"), toHex(pendingItems));
    // Host time of the save, from which mergeJson works out how long the state lay unused. It is
    // written for a stopped clock too; the reader looks at clockRunning.
    o.insert(QStringLiteral("clockSavedAt"), double(QDateTime::currentSecsSinceEpoch()));

    QJsonObject params;
    // JSON keys are strings, so parameter numbers are written in decimal, and mergeJson parses
    // them back the same way.
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it)
        params.insert(QString::number(it.key()), parameterToJson(it.key(), it.value()));
    o.insert(QStringLiteral("parameters"), params);

    QJsonArray docs;
    for (const ArchiveDocument& d : archive)
        docs.append(documentToJson(d));
    o.insert(QStringLiteral("archive"), docs);

    QJsonArray queue;
    for (const OfdMessage& m : ofdQueue)
    {
        QJsonObject mo;
        mo.insert(QStringLiteral("number"), double(m.number));
        mo.insert(QStringLiteral("time"), double(m.time));
        mo.insert(QStringLiteral("message"), toHex(m.message));
        queue.append(mo);
    }
    o.insert(QStringLiteral("ofdQueue"), queue);
    return o;
}

// Lays the given keys over the current state. error must not be null, since each refusal writes
// its message there.
bool RegisterState::mergeJson(const QJsonObject& o, QString* error)
{
    // All changes go into this copy, so a return halfway through cannot leave some members new and
    // others old.
    RegisterState next = *this;
    // Leaves *out alone when the key is absent. The loops below rely on this: they load n with the
    // current value first and store n back either way.
    auto number = [&](const char* name, double* out)
    {
        const QJsonValue v = o.value(QLatin1String(name));
        if (v.isUndefined())
            return true;
        if (!v.isDouble())
        {
            *error = QStringLiteral("%1 must be a number").arg(QLatin1String(name));
            return false;
        }
        *out = v.toDouble();
        return true;
    };
    for (const auto& f : kTexts)
    {
        const QJsonValue v = o.value(QLatin1String(f.name));
        if (v.isUndefined())
            continue;
        if (!v.isString())
        {
            *error = QStringLiteral("%1 must be a text").arg(QLatin1String(f.name));
            return false;
        }
        next.*f.member = v.toString();
    }
    double n = 0;
    for (const auto& f : kBytes)
    {
        n = next.*f.member;
        if (!number(f.name, &n))
            return false;
        next.*f.member = quint8(n);
    }
    for (const auto& f : kWords)
    {
        n = next.*f.member;
        if (!number(f.name, &n))
            return false;
        next.*f.member = quint16(n);
    }
    for (const auto& f : kLongs)
    {
        n = next.*f.member;
        if (!number(f.name, &n))
            return false;
        next.*f.member = quint32(n);
    }
    for (const auto& f : kMoney)
    {
        n = double(next.*f.member);
        if (!number(f.name, &n))
            return false;
        next.*f.member = qint64(n);
    }
    // The flags have to be merged before the clock is moved on below, which depends on the new
    // clockRunning.
    for (const auto& f : kFlags)
    {
        const QJsonValue v = o.value(QLatin1String(f.name));
        if (!v.isUndefined())
            next.*f.member = v.toBool();
    }
    // A running clock kept on while the file lay on disk, as the register's does.
    const QJsonValue savedAt = o.value(QStringLiteral("clockSavedAt"));
    // Without a clock in the object, the current clock stays and must not be advanced by the age
    // of the file. With clock 1000 saved 60 seconds ago and running, the result is 1060.
    if (o.contains(QStringLiteral("clock")) && savedAt.isDouble() && next.clockRunning)
    {
        const qint64 away = QDateTime::currentSecsSinceEpoch() - qint64(savedAt.toDouble());
        // If the host's clock now stands before the time of the save, the difference is negative
        // and the register's clock is left at its saved value.
        if (away > 0)
            next.clock += away;
    }
    if (o.contains(QStringLiteral("pendingItems")))
        next.pendingItems = fromHex(o.value(QStringLiteral("pendingItems")).toString());

    // Parameters are merged one by one: those not named keep their bytes, and an absent
    // "parameters" key gives an empty object and no change.
    const QJsonObject params = o.value(QStringLiteral("parameters")).toObject();
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
    {
        bool ok = false;
        const uint key = it.key().toUInt(&ok);
        // The range is checked before the cast to quint16, which would otherwise turn 65541 into
        // parameter 5.
        if (!ok || key > 0xFFFF)
        {
            *error = QStringLiteral("bad parameter number %1").arg(it.key());
            return false;
        }
        QByteArray value;
        if (!parameterFromJson(quint16(key), it.value(), &value, error))
            return false;
        next.parameters.insert(quint16(key), value);
    }
    // Unlike the parameters, the archive is replaced as a whole: an empty array empties it, and an
    // absent key keeps it. Documents stay in the order of the array.
    if (o.contains(QStringLiteral("archive")))
    {
        next.archive.clear();
        for (const QJsonValue& v : o.value(QStringLiteral("archive")).toArray())
            next.archive.append(documentFromJson(v.toObject()));
    }
    // Replaced as a whole too, in the order of the array.
    if (o.contains(QStringLiteral("ofdQueue")))
    {
        next.ofdQueue.clear();
        for (const QJsonValue& v : o.value(QStringLiteral("ofdQueue")).toArray())
        {
            const QJsonObject mo = v.toObject();
            OfdMessage m;
            m.number = quint32(mo.value(QStringLiteral("number")).toDouble());
            m.time = quint32(mo.value(QStringLiteral("time")).toDouble());
            m.message = fromHex(mo.value(QStringLiteral("message")).toString());
            next.ofdQueue.append(m);
        }
    }
    *this = next;
    return true;
}

// Starts from the member defaults in the header and adds what they can't hold: the parameter
// values and the first archive document.
RegisterState RegisterState::fiscalDefaults()
{
    RegisterState state;
    for (quint16 number : knownParameters())
    {
        const ParameterInfo* info = parameterInfo(number);
        // Derived parameters are computed on read, so no bytes are stored for them.
        if (info && !info->derived)
            state.parameters.insert(number, defaultParameterValue(number));
    }
    ArchiveDocument registration;
    // Type 1 is the registration report. sourceType stays 0, as no 0x53 command made this
    // document.
    registration.ffdType = 1;
    registration.number = 1;
    registration.time = state.registrationTime;
    registration.fiscalSign = 0x0A1B2C3D;
    // The tags are built from the state's own members, so the report agrees with the registration
    // data. Items simply follow one another, without a header, as ArchiveDocument keeps them.
    registration.tags = makeTagItem(1018, toIbm866(state.inn)) + makeTagItem(1037, toIbm866(state.rn)) +
                        makeTagItemU8(1062, state.taxSystems) + makeTagItemU8(900, state.workModes);
    state.archive.append(registration);
    // The counter and registrationDocument both have to match the number given to the report
    // above.
    state.documentCounter = 1;
    state.registrationDocument = 1;
    return state;
}

} // namespace regsim
