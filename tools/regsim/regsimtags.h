#ifndef REGSIMTAGS_H
#define REGSIMTAGS_H

// Tag lists of command 0x53 (and of the register's own answers): a header of
// document type and total length, then items of tag, length and value.

#include <QByteArray>
#include <QList>

namespace regsim
{

struct TagItem
{
    quint16 tag = 0;
    QByteArray value;
};

// Splits bytes into items; false when an item's length runs past the bytes or a
// partial item header is left over. Nested lists are not opened.
bool parseTagItems(const QByteArray& bytes, QList<TagItem>* items);

struct TagDocument
{
    quint16 type = 0;
    quint16 declaredLength = 0;
    QList<TagItem> items;
};
// Header and top-level items; false when the data is shorter than the header, the
// declared length runs past the data or an item runs past the declared length.
// Nested lists that the register opens (1059, 1174, 1223, 1224) are checked too.
bool parseTagDocument(const QByteArray& data, TagDocument* document);

QByteArray makeTagItem(quint16 tag, const QByteArray& value);
QByteArray makeTagItemU32(quint16 tag, quint32 value);
QByteArray makeTagItemU8(quint16 tag, quint8 value);
QByteArray makeTagDocument(quint16 type, const QByteArray& items);

// First item with the tag, or nullptr.
const TagItem* findTag(const QList<TagItem>& items, quint16 tag);

} // namespace regsim

#endif
