/*
 * Reads and writes tag lists, in which an item's value may itself be a list. parseTagDocument
 * takes the header, has parseTagItems cut the body into items and lets checkNested test the
 * list-valued ones; the make functions produce the same layout. Nested values stay raw bytes in
 * the result, so a caller parses them again when it needs their items.
 */
#include "regsimtags.h"

#include "regsimcodec.h"

namespace regsim
{

bool parseTagItems(const QByteArray& bytes, QList<TagItem>* items)
{
    int offset = 0;
    while (offset < bytes.size())
    {
        if (bytes.size() - offset < 4)
            return false;
        TagItem item;
        item.tag = readU16(bytes, offset);
        const int length = readU16(bytes, offset + 2);
        if (bytes.size() - offset - 4 < length)
            return false;
        item.value = bytes.mid(offset + 4, length);
        // Items go behind what the list already holds, and those read before a failure stay in it.
        items->append(item);
        offset += 4 + length;
    }
    return true;
}

namespace
{

bool isNestedList(quint16 tag)
{
    return tag == 1059 || tag == 1174 || tag == 1223 || tag == 1224;
}

bool checkNested(const QList<TagItem>& items, int depth)
{
    // The document's own items are depth 0, so a ninth nested level is refused and the recursion
    // stays bounded.
    if (depth > 8)
        return false;
    for (const TagItem& item : items)
    {
        if (!isNestedList(item.tag))
            continue;
        QList<TagItem> inner;
        if (!parseTagItems(item.value, &inner) || !checkNested(inner, depth + 1))
            return false;
    }
    return true;
}

} // namespace

bool parseTagDocument(const QByteArray& data, TagDocument* document)
{
    if (data.size() < 4)
        return false;
    document->type = readU16(data, 0);
    document->declaredLength = readU16(data, 2);
    // Only a shortage fails; bytes beyond the declared length are ignored.
    if (document->declaredLength > data.size() - 4)
        return false;
    document->items.clear();
    if (!parseTagItems(data.mid(4, document->declaredLength), &document->items))
        return false;
    return checkNested(document->items, 0);
}

QByteArray makeTagItem(quint16 tag, const QByteArray& value)
{
    QByteArray out;
    appendU16(out, tag);
    // The length field has 16 bits, so a value must not exceed 65535 bytes.
    appendU16(out, quint16(value.size()));
    out.append(value);
    return out;
}

QByteArray makeTagItemU32(quint16 tag, quint32 value)
{
    QByteArray bytes;
    appendU32(bytes, value);
    return makeTagItem(tag, bytes);
}

QByteArray makeTagItemU8(quint16 tag, quint8 value)
{
    return makeTagItem(tag, QByteArray(1, char(value)));
}

QByteArray makeTagDocument(quint16 type, const QByteArray& items)
{
    QByteArray out;
    appendU16(out, type);
    appendU16(out, quint16(items.size()));
    out.append(items);
    return out;
}

const TagItem* findTag(const QList<TagItem>& items, quint16 tag)
{
    // The pointer leads into the list and lasts only while the list is alive and unchanged.
    for (const TagItem& item : items)
        if (item.tag == tag)
            return &item;
    return nullptr;
}

} // namespace regsim
