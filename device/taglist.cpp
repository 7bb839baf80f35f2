/*
 * Builds tag lists and keeps the length in a list's header in step with its items. The value
 * functions encode, the make functions put a header in front, and the append functions enlarge the
 * header's length before adding. A list must be started with beginList(), since appending to an
 * empty QList fails; join() then gives the bytes in order.
 */
#include "taglist.h"

#include "lmathf.h"

#include <cstring>

namespace TagList
{
namespace
{
void writeU16(char* p, quint16 value)
{
    // Low byte first whatever the host's byte order: 1059 is 0x0423 and is written as 23 04.
    p[0] = char(value & 0xFF);
    p[1] = char(value >> 8);
}
} // namespace

QByteArray makeItem(quint16 tag, const char* value, int length)
{
    if (length < 0 || length > MaxValueLength)
        return QByteArray();
    QByteArray item(ItemHeaderSize + length, '\0');
    writeU16(item.data(), tag);
    writeU16(item.data() + 2, quint16(length));
    // memcpy() must not get a null pointer even for zero bytes, and beginList() passes one.
    if (length > 0)
        std::memcpy(item.data() + ItemHeaderSize, value, size_t(length));
    return item;
}

QByteArray makeItem(quint16 tag, const QByteArray& value)
{
    return makeItem(tag, value.constData(), value.size());
}

QByteArray textValue(const QString& text)
{
    return toIbm866(text);
}

QByteArray uint32Value(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray moneyValue(double amount)
{
    quint8 bytes[16] = {};
    const quint8 n = encodeVLNMoney(bytes, amount);
    return QByteArray(reinterpret_cast<const char*>(bytes), n);
}

QByteArray quantityValue(double quantity)
{
    quint8 bytes[16] = {};
    const quint8 n = encodeFVLNQuantity(bytes, quantity);
    return QByteArray(reinterpret_cast<const char*>(bytes), n);
}

QByteArray makeTextItem(quint16 tag, const QString& text)
{
    return makeItem(tag, textValue(text));
}

QByteArray makeByteItem(quint16 tag, quint8 value)
{
    const char byte = char(value);
    return makeItem(tag, &byte, 1);
}

QByteArray makeUInt32Item(quint16 tag, quint32 value)
{
    return makeItem(tag, uint32Value(value));
}

QByteArray makeMoneyItem(quint16 tag, double amount)
{
    return makeItem(tag, moneyValue(amount));
}

QByteArray makeQuantityItem(quint16 tag, double quantity)
{
    return makeItem(tag, quantityValue(quantity));
}

void beginList(QList<QByteArray>& list, quint16 tag)
{
    list.clear();
    list.append(makeItem(tag, nullptr, 0));
}

quint16 listLength(const QList<QByteArray>& list)
{
    if (list.isEmpty() || list.first().size() < ItemHeaderSize)
        return 0;
    return readU16(list.first().constData() + 2);
}

namespace
{
// Only the header changes here, so a caller must then append exactly size bytes.
bool addToLength(QList<QByteArray>& list, int size)
{
    if (list.isEmpty() || list.first().size() < ItemHeaderSize)
        return false;
    // Summed as int so that an excess shows: 65530 + 10 is 65540 and is refused, where 16 bits
    // would wrap to 4.
    const int sum = int(listLength(list)) + size;
    if (sum > MaxValueLength)
        return false;
    writeU16(list.first().data() + 2, quint16(sum));
    return true;
}
} // namespace

bool appendItem(QList<QByteArray>& list, const QByteArray& item)
{
    // Also catches the null array of a failed make function, so its failure surfaces here.
    if (item.size() < ItemHeaderSize)
        return false;
    if (!addToLength(list, item.size()))
        return false;
    list.append(item);
    return true;
}

// Flattens nested into target, its header included: a nested list of length 12 adds 16 bytes.
bool appendList(QList<QByteArray>& target, const QList<QByteArray>& nested)
{
    int size = 0;
    for (const QByteArray& item : nested)
        size += item.size();
    if (size > MaxValueLength + ItemHeaderSize || !addToLength(target, size))
        return false;
    target.append(nested);
    return true;
}

QByteArray join(const QList<QByteArray>& list)
{
    QByteArray bytes;
    int size = 0;
    for (const QByteArray& item : list)
        size += item.size();
    bytes.reserve(size);
    for (const QByteArray& item : list)
        bytes.append(item);
    return bytes;
}

QStringList splitPhones(const QString& text)
{
    QStringList phones;
    const QStringList parts = text.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    // Splitting removes the "+", so it is put back: "+111+222" gives "+111" and "+222". A text
    // without a leading "+" gains one.
    for (const QString& part : parts)
        phones.append(QLatin1Char('+') + part);
    return phones;
}
} // namespace TagList
