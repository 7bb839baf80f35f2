#ifndef TAGLIST_H
#define TAGLIST_H

// The fiscal document tag list: items of 16-bit tag, 16-bit length and value, little-endian.
// A list (the document or a nested item such as 1059) is a QList whose item 0 is its header
// (type or tag, and the summed size of the items after it).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace TagList
{
constexpr int ItemHeaderSize = 4;
constexpr int MaxValueLength = 0xFFFF;

// Value encodings: text in IBM-866 with one byte per UTF-16 unit, zero-padded; money as the
// VLN of kopecks; quantity as FVLN with three places; numbers little-endian.
QByteArray textValue(const QString& text);
QByteArray uint32Value(quint32 value);
QByteArray moneyValue(double amount);
QByteArray quantityValue(double quantity);

// The make functions return a null array when the value does not fit a 16-bit length.
QByteArray makeItem(quint16 tag, const char* value, int length);
QByteArray makeItem(quint16 tag, const QByteArray& value);
QByteArray makeTextItem(quint16 tag, const QString& text);
QByteArray makeByteItem(quint16 tag, quint8 value);
QByteArray makeUInt32Item(quint16 tag, quint32 value);
QByteArray makeMoneyItem(quint16 tag, double amount);
QByteArray makeQuantityItem(quint16 tag, double quantity);

void beginList(QList<QByteArray>& list, quint16 tag);
// Both return false and leave the list as it was when its length would pass 65535.
bool appendItem(QList<QByteArray>& list, const QByteArray& item);
bool appendList(QList<QByteArray>& target, const QList<QByteArray>& nested);
quint16 listLength(const QList<QByteArray>& list);
QByteArray join(const QList<QByteArray>& list);

// A phone field holds numbers one after the other, each starting with "+".
QStringList splitPhones(const QString& text);

inline quint16 readU16(const char* p)
{
    return quint16(quint8(p[0]) | (quint8(p[1]) << 8));
}
} // namespace TagList

#endif // TAGLIST_H
