#include "binaryjson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
// The form, as Qt 5 writes it: the tag "qbjs" and version 1, then the top object or array.
// An object or array starts with its size, its length and object flag, and where its table
// stands; the table follows its data. An array's table holds its values, an object's the
// offsets of its entries (a value, then the key). A value's low bits give its type and its upper
// 27 bits either the value itself (a small number, a bool) or where its data stands, counted
// from the start of the object or array that holds it.
// Qt's own reader trusts too much of this: a crafted file made it read outside the bytes, and a
// table naming one array over and over made it build a billion values. Every offset and length
// is checked here against the room its container has, and nesting is bounded.
// What is built is bounded by what is decoded: each value is charged the bytes it takes in the
// file (its table slot, its data, a container's header) every time it is read. A file as Qt
// writes it holds each value once, so its charges stay within its size; a file whose tables
// name the same long string or key again and again is refused once they pass it, before the
// document grows with the square of the file.
constexpr quint32 HeaderSize = 8;
constexpr quint32 BaseSize = 12;
constexpr quint32 SlotSize = 4;
constexpr int MaxDepth = 64;

enum Type : quint32
{
    Null = 0,
    Bool = 1,
    Double = 2,
    String = 3,
    Array = 4,
    Object = 5
};

class Reader
{
public:
    explicit Reader(const QByteArray& bytes)
        : data(reinterpret_cast<const uchar*>(bytes.constData())), total(quint64(bytes.size())),
          budget(qint64(bytes.size()) - HeaderSize)
    {
    }

    // The object or array at `at` that may take `room` bytes (the root: that fills them); false
    // when it is not sound. The table ends a container, and an empty one is its header alone.
    bool container(quint64 at, quint64 room, bool fills, int depth, QJsonValue& out)
    {
        if (depth > MaxDepth || room < BaseSize || at + BaseSize > total || !charge(BaseSize))
            return false;
        const quint32 size = u32(at);
        const quint32 word = u32(at + 4);
        const quint32 tableOffset = u32(at + 8);
        const bool isObject = word & 1;
        const quint64 length = word >> 1;
        // A header that disagrees with the bytes (a length of 0 over a full table) is damage.
        if (fills ? size != room : size > room)
            return false;
        if (length == 0 ? size != BaseSize
                        : (tableOffset < BaseSize || tableOffset + SlotSize * length != size))
            return false;
        if (!charge(SlotSize * length))
            return false;
        if (!isObject)
        {
            QJsonArray array;
            for (quint64 i = 0; i < length; ++i)
            {
                QJsonValue value;
                if (!valueOf(u32(at + tableOffset + SlotSize * i), at, tableOffset, depth, value))
                    return false;
                array.append(value);
            }
            out = array;
            return true;
        }
        std::vector<std::pair<QString, QJsonValue>> entries;
        entries.reserve(size_t(length));
        for (quint64 i = 0; i < length; ++i)
        {
            // An entry and its key lie in the data, before the table.
            const quint64 entry = u32(at + tableOffset + SlotSize * i);
            if (entry < BaseSize || entry + 4 > tableOffset || !charge(4))
                return false;
            const quint32 word = u32(at + entry);
            QString key;
            if (!text(at + entry + 4, tableOffset - entry - 4, (word >> 4) & 1, key))
                return false;
            QJsonValue value;
            if (!valueOf(word, at, tableOffset, depth, value))
                return false;
            entries.emplace_back(std::move(key), std::move(value));
        }
        out = objectOf(entries);
        return true;
    }

private:
    quint32 u32(quint64 at) const { return qFromLittleEndian<quint32>(data + at); }

    // Takes n bytes from what may still be decoded; false once the file's bytes are spent.
    bool charge(quint64 n)
    {
        if (n > quint64(budget))
            return false;
        budget -= qint64(n);
        return true;
    }

    // The object of the entries, a later one of the same key winning as in the file's order.
    // Put in key order, each goes to the end of the object: in the file's order a crafted table
    // would make every one move the others.
    static QJsonObject objectOf(std::vector<std::pair<QString, QJsonValue>>& entries)
    {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QJsonObject object;
        for (size_t i = 0; i < entries.size(); ++i)
            if (i + 1 == entries.size() || entries[i + 1].first != entries[i].first)
                object.insert(entries[i].first, entries[i].second);
        return object;
    }

    // A key or a string at `at` with `room` bytes: Latin-1 with a 16-bit length, or UTF-16 with
    // a 32-bit one. Its bytes are charged.
    bool text(quint64 at, quint64 room, bool latin1, QString& out)
    {
        if (latin1)
        {
            if (room < 2)
                return false;
            const quint64 length = qFromLittleEndian<quint16>(data + at);
            if (2 + length > room || !charge(2 + length))
                return false;
            out = QString::fromLatin1(reinterpret_cast<const char*>(data + at + 2), int(length));
            return true;
        }
        if (room < 4)
            return false;
        const quint64 length = u32(at);
        if (4 + 2 * length > room || !charge(4 + 2 * length))
            return false;
        out.resize(int(length));
        qFromLittleEndian<quint16>(data + at + 4, qsizetype(length), out.data());
        return true;
    }

    // A value of the container at `base` whose data ends where its table starts.
    bool valueOf(quint32 word, quint64 base, quint64 tableOffset, int depth, QJsonValue& out)
    {
        const quint32 type = word & 7;
        const bool inPlace = (word >> 3) & 1;
        const quint64 offset = word >> 5;
        // Data in place of the value needs no room; data elsewhere lies between the container's
        // header and its table.
        const bool inData = offset >= BaseSize && offset < tableOffset;
        const quint64 room = inData ? tableOffset - offset : 0;
        switch (type)
        {
        case Null:
            out = QJsonValue(QJsonValue::Null);
            return true;
        case Bool:
            out = QJsonValue(offset != 0);
            return true;
        case Double:
        {
            if (inPlace)
            {
                // The 27 bits are a signed number.
                out = QJsonValue(double(qint32(word) >> 5));
                return true;
            }
            if (room < 8 || !charge(8))
                return false;
            const quint64 bits = qFromLittleEndian<quint64>(data + base + offset);
            double number;
            std::memcpy(&number, &bits, sizeof number);
            out = QJsonValue(number);
            return true;
        }
        case String:
        {
            QString value;
            if (!inData || !text(base + offset, room, inPlace, value))
                return false;
            out = QJsonValue(value);
            return true;
        }
        case Array:
        case Object:
        {
            if (!inData || !container(base + offset, room, false, depth + 1, out))
                return false;
            // The type in the value and the flag in the container say the same.
            return out.isObject() == (type == Object);
        }
        default:
            return false;
        }
    }

    const uchar* data;
    const quint64 total;
    // The bytes that may still be decoded.
    qint64 budget;
};
} // namespace

namespace BinaryJson
{
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

QByteArray bytes(const QJsonDocument& document)
{
    return document.toBinaryData();
}

QT_WARNING_POP

QJsonDocument document(const QByteArray& bytes)
{
    if (quint64(bytes.size()) < HeaderSize + BaseSize || !bytes.startsWith("qbjs") ||
        qFromLittleEndian<quint32>(bytes.constData() + 4) != 1)
        return QJsonDocument();
    Reader reader(bytes);
    QJsonValue root;
    // The root fills the file: a size in its header that says otherwise is damage.
    if (!reader.container(HeaderSize, quint64(bytes.size()) - HeaderSize, true, 0, root))
        return QJsonDocument();
    return root.isObject() ? QJsonDocument(root.toObject()) : QJsonDocument(root.toArray());
}
} // namespace BinaryJson
