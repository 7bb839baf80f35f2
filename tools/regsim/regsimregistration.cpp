// The register's registration and re-registration reports (0x53 types 1 and 18): what the
// register checks before it takes one, and what it keeps of an accepted one.
#include "registersimulator.h"
#include "regsimcodec.h"

namespace regsim
{

namespace
{

QByteArray padded(const QByteArray& text, int width)
{
    return QByteArray(qMax(0, width - text.size()), '0') + text;
}

// The last six digits of a registration number: CRC-16/CCITT over the first ten digits, the
// INN and the factory number, each padded on the left with zeros.
bool registrationNumberHolds(const QByteArray& rn, const QByteArray& inn, const QByteArray& factory)
{
    if (rn.size() != 16)
        return false;
    const QByteArray buffer =
        padded(rn.left(10), 10) + padded(inn.left(12), 12) + padded(factory.left(8), 20);
    return rn.mid(10) == QByteArray::number(crc16(buffer)).rightJustified(6, '0');
}

QByteArray valueOf(const QList<TagItem>& items, quint16 tag)
{
    const TagItem* item = findTag(items, tag);
    return item ? item->value : QByteArray();
}

quint8 byteOf(const QList<TagItem>& items, quint16 tag)
{
    const QByteArray value = valueOf(items, tag);
    return value.isEmpty() ? 0 : quint8(value[0]);
}

} // namespace

quint16 RegisterSimulator::registrationLocked(quint16 type, const QList<TagItem>& items,
                                              const QByteArray& raw)
{
    RegisterState& s = m_state;
    bool newFn = false;
    for (const TagItem& item : items)
        if (item.tag == 1101 && item.value.size() == 1 && item.value[0] == 1)
            newFn = true;
    if (s.shiftOpen)
        return Result::ShiftOpen;
    // A registration needs a ФН ready for it; a re-registration a fiscal one, or a new ФН.
    const bool phaseFits = type == 1 ? s.phase == 1 : (s.phase == 3 || (newFn && s.phase == 1));
    if (!phaseFits)
        return Result::FnWrongState;
    if (type == 18 && s.reregistrationsLeft == 0)
        return Result::FnResourceExhausted;

    const TagItem* rn = findTag(items, 1037);
    if (rn)
    {
        const QByteArray factory = valueOf(items, 1013);
        if (fromIbm866(factory) != s.factoryNumber ||
            !registrationNumberHolds(rn->value, valueOf(items, 1018), factory))
            return Result::RegistrationData;
        s.rn = fromIbm866(rn->value);
        s.inn = fromIbm866(valueOf(items, 1018));
    }

    s.phase = 3;
    s.registrationTime = quint32(nowLocked());
    s.taxSystems = byteOf(items, 1062);
    s.workModes = byteOf(items, 900);
    s.agentKinds = byteOf(items, 1057);
    // Bits 0 to 2 follow the report's flags; bit 3 (a printer in an automat) is not in it.
    s.extendedModes = quint8((s.extendedModes & 0x08) | (byteOf(items, 1207) ? 0x01 : 0) |
                             (byteOf(items, 1193) ? 0x02 : 0) | (byteOf(items, 1126) ? 0x04 : 0));
    const QList<QPair<quint16, quint16>> texts = {{207, 1048}, {208, 1009}, {216, 1187}, {209, 1017},
                                                  {210, 1046}, {65, 1060},  {75, 1117},  {211, 1021},
                                                  {217, 1203}, {212, 1036}};
    for (const auto& text : texts)
        s.parameters.insert(text.first, valueOf(items, text.second));
    ++s.registrationsMade;
    if (s.reregistrationsLeft > 0)
        --s.reregistrationsLeft;
    const ArchiveDocument& d = addDocument(type == 1 ? 1 : 11, type, raw);
    s.registrationDocument = d.number;
    return Result::Ok;
}

} // namespace regsim
