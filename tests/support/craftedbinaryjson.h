#ifndef CRAFTEDBINARYJSON_H
#define CRAFTEDBINARYJSON_H

// Binary JSON files made to blow up a reader: every slot of a table names the same long string
// or the same entry with a long key, so that a reader that builds what the slots name grows with
// the square of the file. And, to hold them against, files of the same size as Qt writes them.
// Shared by the reader's tests, its bench and the fuzz regression inputs.

#include "binaryjson.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QtEndian>

namespace CraftedBinaryJson
{
enum class Shape
{
    SharedLatin1String, // an array whose slots all name one Latin-1 string
    SharedUtf16String,  // the same with a UTF-16 string
    SharedKey,          // an object whose slots all name one entry: a long key, a null value
    SharedNestedString  // an object {"provider": array} whose array's slots name one string
};

inline QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A container: header, data, then `count` slots that all hold `slot`.
inline QByteArray container(bool isObject, const QByteArray& data, quint32 slot, quint32 count)
{
    const quint32 tableOffset = 12 + quint32(data.size());
    QByteArray table;
    table.reserve(int(4 * count));
    for (quint32 i = 0; i < count; ++i)
        table += le32(slot);
    return le32(tableOffset + 4 * count) + le32((count << 1) | (isObject ? 1u : 0u)) + le32(tableOffset) +
           data + table;
}

// A text taking about `bytes` bytes (64 KiB at most in Latin-1), padded to four.
inline QByteArray latin1Text(int bytes)
{
    const int length = qMin(0xFFFF, qMax(1, bytes - 2));
    return le16(quint16(length)) + QByteArray(length, 'x') + QByteArray((4 - (2 + length) % 4) % 4, '\0');
}

inline QByteArray utf16Text(int bytes)
{
    const int length = qMax(1, (bytes - 4) / 2);
    QByteArray text = le32(quint32(length));
    for (int i = 0; i < length; ++i)
        text += le16(0x0436); // ж
    return text;
}

// A document of about `size` bytes (64 at least): half of it the shared text, half the table
// that names it. A Latin-1 text is at most 64 KiB long, so a larger file names it from more slots.
inline QByteArray crafted(Shape shape, int size)
{
    const int half = size / 2;
    QByteArray root;
    switch (shape)
    {
    case Shape::SharedLatin1String:
    case Shape::SharedUtf16String:
    {
        const QByteArray text = shape == Shape::SharedUtf16String ? utf16Text(half) : latin1Text(half);
        const quint32 count = quint32(size - 8 - 12 - text.size()) / 4;
        const quint32 value = 3u | (shape == Shape::SharedLatin1String ? 8u : 0u) | (12u << 5);
        root = container(false, text, value, count);
        break;
    }
    case Shape::SharedKey:
    {
        // The entry: a null value whose key is Latin-1 (bit 4), then the key.
        const QByteArray entry = le32(0u | (1u << 4)) + latin1Text(half - 4);
        const quint32 count = quint32(size - 8 - 12 - entry.size()) / 4;
        root = container(true, entry, 12, count);
        break;
    }
    case Shape::SharedNestedString:
    {
        // The one entry, "provider", whose value names the array that stands after it.
        const int arrayAt = 12 + 4 + 12;
        const QByteArray entry = le32(4u | (1u << 4) | (quint32(arrayAt) << 5)) + le16(8) +
                                 QByteArray("provider") + QByteArray(2, '\0');
        const QByteArray text = latin1Text(half);
        const quint32 count = quint32(size - 8 - 12 - entry.size() - 4 - 12 - text.size()) / 4;
        root = container(true, entry + container(false, text, 3u | 8u | (12u << 5), count), 12, 1);
        break;
    }
    }
    return QByteArray("qbjs") + le32(1) + root;
}

// A supplier list as Qt writes it, of `size` bytes or a little more.
inline QByteArray valid(int size)
{
    auto document = [](int count)
    {
        QJsonArray providers;
        for (int i = 0; i < count; ++i)
            providers.append(QJsonObject{
                {QStringLiteral("name"), QStringLiteral("ООО «Поставщик %1»").arg(i)},
                {QStringLiteral("id"), QString::number(7707083893LL + i)},
                {QStringLiteral("phone"), QStringLiteral("+7495%1").arg(i, 7, 10, QLatin1Char('0'))}});
        return BinaryJson::bytes(QJsonDocument(QJsonObject{{QStringLiteral("provider"), providers}}));
    };
    const int per = document(100).size() / 100 + 1;
    int count = size / per;
    QByteArray bytes = document(count);
    while (bytes.size() < size)
        bytes = document(count += qMax(1, (size - bytes.size()) / per + 1));
    return bytes;
}
} // namespace CraftedBinaryJson

#endif // CRAFTEDBINARYJSON_H
