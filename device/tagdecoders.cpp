/*
 * Unpacks tag lists received from the register into plain fields. walkItems() does the bounds
 * checking and hands each complete item to a visitor, which picks the reader by tag: number, text,
 * VLN or raw bytes. An item that is itself a list is walked again over its own value, as goods and
 * the operator's confirmation are. Items only point into the received array, so whatever is kept
 * is copied out during the walk. Unknown tags are passed over, and a tag that does not occur
 * leaves its field at its initial value.
 */
#include "tagdecoders.h"

#include "lmathf.h"
#include "taglist.h"

namespace TagDecoders
{
namespace
{
// A view of one item, owning nothing: value points into the received bytes, is not zero-terminated
// and must not outlive them.
struct Item
{
    quint16 tag;
    quint16 length;
    const char* value;
};

// Walks the items in [begin, end); stops at the first item whose value would run past end.
template <typename Visit> void walkItems(const char* begin, const char* end, Visit visit)
{
    const char* p = begin;
    // Fewer than four bytes left cannot hold a header, so trailing scraps are ignored.
    while (end - p >= TagList::ItemHeaderSize)
    {
        const quint16 tag = TagList::readU16(p);
        const quint16 length = TagList::readU16(p + 2);
        // Compares what remains with the length instead of computing a pointer past the end. With
        // 10 bytes left and a declared length of 8, 10 - 4 = 6 is less than 8: the item is not
        // visited and the walk ends, since the start of the next one is unknown.
        if (end - p - TagList::ItemHeaderSize < length)
            return;
        visit(Item{tag, length, p + TagList::ItemHeaderSize});
        // Moves on by at least the header size, so the loop ends even on a run of empty items.
        // Those are still visited, with length 0, and readers must cope with that.
        p += TagList::ItemHeaderSize + length;
    }
}

quint8 firstByte(const Item& item)
{
    // An empty item reads as 0, the same as a stored zero.
    return item.length > 0 ? quint8(item.value[0]) : 0;
}

// Up to four value bytes, little-endian; fewer bytes read as zero-extended.
quint32 readUInt32(const Item& item)
{
    quint32 value = 0;
    for (int i = 0; i < 4 && i < item.length; ++i)
        value |= quint32(quint8(item.value[i])) << (8 * i);
    // The inner quint8 cast keeps bytes above 0x7F from being sign-extended over the higher ones.
    // Bytes 10 27 give 0x2710, that is 10000; bytes after the fourth are ignored.
    return value;
}

double readVLN(const Item& item)
{
    return decodeVLN(reinterpret_cast<const quint8*>(item.value), item.length);
}

QString readText(const Item& item)
{
    return fromIbm866(item.value, item.length);
}

QString hexText(const char* bytes, int count)
{
    // Two upper-case digits for each byte with no separators: 0A FF becomes "0AFF".
    return QString::fromLatin1(QByteArray(bytes, count).toHex().toUpper());
}
} // namespace

bool readBuyerMessage(const QByteArray& data, QString& qstrEmail, QString& qstrMessage)
{
    // Cleared before any check, so a false result never leaves the previous receipt's texts in the
    // caller's strings.
    qstrEmail.clear();
    qstrMessage.clear();
    // The size test must come first, as readU16() does no checking. A bare header with nothing
    // after it also returns false.
    if (data.size() <= TagList::ItemHeaderSize || TagList::readU16(data.constData()) != TagBuyerMessage)
        return false;
    const char* begin = data.constData() + TagList::ItemHeaderSize;
    const int listLength = TagList::readU16(data.constData() + 2);
    // The smaller of the declared and the received length: a list declaring 50 bytes of which 30
    // arrived is walked over 30, and bytes after a complete list are not read as its items. If a
    // tag is repeated, the later item replaces the earlier.
    const char* end = begin + qMin(listLength, data.size() - TagList::ItemHeaderSize);
    walkItems(begin, end,
              [&](const Item& item)
              {
                  if (item.tag == TagMessageText)
                      qstrMessage = readText(item);
                  else if (item.tag == TagBuyerContact)
                      qstrEmail = readText(item);
              });
    return true;
}

namespace
{
// Tags 1012 and 1040 occur both in the document and in the confirmation nested in it. Here they go
// to the fields ending in OFD, so the operator's date and number do not overwrite the document's
// own.
void readConfirmation(const Item& list, LS::TReadArchiveDocumentData& record)
{
    walkItems(list.value, list.value + list.length,
              [&](const Item& item)
              {
                  switch (item.tag)
                  {
                  case 1012:
                      record.ttDocumentDateTimeOFD = time_t(readUInt32(item));
                      break;
                  case 1040:
                      record.quint32NFDOFD = readUInt32(item);
                      break;
                  case 1078:
                      // The operator's fiscal sign is 16 bytes; a short one shows what is there.
                      record.qstrFPO = hexText(item.value, qMin<int>(item.length, 16));
                      break;
                  default:
                      break;
                  }
              });
}

// Builds one goods entry from the value of a 1059 item; the walk is confined to that value, so a
// damaged entry cannot take in bytes of the next.
LS::TArchiveGoods readGoods(const Item& list)
{
    LS::TArchiveGoods goods;
    walkItems(list.value, list.value + list.length,
              [&](const Item& item)
              {
                  switch (item.tag)
                  {
                  case 1023:
                      // Quantity is an FVLN, which carries its decimal point's position, unlike
                      // the sum below, a plain VLN. The two decoders are not interchangeable.
                      goods.dQuantity = decodeFVLN(reinterpret_cast<const quint8*>(item.value), item.length);
                      break;
                  case 1043:
                      goods.dSum = readVLN(item);
                      break;
                  case 1162:
                      // Appended, not assigned: several 1162 items in one entry are joined in the
                      // order they came.
                      goods.qbaItemCode.append(item.value, item.length);
                      break;
                  case 1212:
                      goods.quint8Subject = firstByte(item);
                      break;
                  case 1214:
                      goods.quint8PaymentMethod = firstByte(item);
                      break;
                  case 1222:
                      goods.quint8AgentSign = firstByte(item);
                      break;
                  case 1226:
                      // An INN has at most 12 digits; a longer value is cut there.
                      goods.qstrSupplierINN = fromIbm866(item.value, qMin<int>(item.length, 12));
                      break;
                  default:
                      break;
                  }
              });
    return goods;
}
} // namespace

ArchiveDocument decodeArchiveDocument(const QByteArray& data, LS::TReadArchiveDocumentData& record)
{
    // Reset even when the data turns out too short, so a record reused in a loop carries nothing
    // over, and the appends below start from fresh fields.
    record = LS::TReadArchiveDocumentData();
    ArchiveDocument document;
    if (data.size() < TagList::ItemHeaderSize)
        return document;
    document.quint16Type = TagList::readU16(data.constData());
    // The first four bytes are the document's own header, from which only the type is taken; the
    // items after it are walked up to the end of the received data.
    walkItems(data.constData() + TagList::ItemHeaderSize, data.constData() + data.size(),
              [&](const Item& item)
              {
                  switch (item.tag)
                  {
                  case 900:
                      record.quint8WorkModes = firstByte(item);
                      break;
                  case 1054:
                      record.quint8CalculationSign = firstByte(item);
                      break;
                  case 1062:
                      record.quint8TaxSystem = firstByte(item);
                      break;
                  case 1101:
                      record.quint8ReasonCode = firstByte(item);
                      break;
                  case 1126:
                      record.quint8Lottery = firstByte(item);
                      // Marks that the tag was present, whatever its value: firstByte() alone
                      // cannot tell a stored 0 from a missing item. Tags 1193, 1207 and 1221 set
                      // the same flag, so it says that at least one of the four was met, not
                      // which.
                      record.quint8ExtraFlags = 1;
                      break;
                  case 1193:
                      record.quint8Gambling = firstByte(item);
                      record.quint8ExtraFlags = 1;
                      break;
                  case 1207:
                      record.quint8Excise = firstByte(item);
                      record.quint8ExtraFlags = 1;
                      break;
                  case 1221:
                      record.quint8PrinterInAutomat = firstByte(item);
                      record.quint8ExtraFlags = 1;
                      break;
                  case 1038:
                      record.quint32NumberShift = readUInt32(item);
                      break;
                  case 1040:
                      record.quint32NFD = readUInt32(item);
                      break;
                  case 1077:
                      record.quint32FP = readUInt32(item);
                      break;
                  case 1097:
                      record.quint32QuantityNotTransmitted = readUInt32(item);
                      break;
                  case 1205:
                      record.quint32Reasons = readUInt32(item);
                      break;
                  case 1012:
                      // The 32-bit count is read as unsigned before widening, so a set top bit
                      // does not make it negative where time_t has 64 bits.
                      record.ttDocumentDateTime = time_t(readUInt32(item));
                      break;
                  case 1098:
                      record.ttDateTimeNotTransmitted = time_t(readUInt32(item));
                      break;
                  case 1017:
                      record.qstrINNOFD = readText(item);
                      break;
                  case 1018:
                      record.qstrINN = readText(item);
                      break;
                  case 1037:
                      record.qstrRN = readText(item);
                      break;
                  case 1020:
                      record.dTotal = readVLN(item);
                      break;
                  case 1031:
                      record.dCash = readVLN(item);
                      break;
                  case 1081:
                      record.dElectronic = readVLN(item);
                      break;
                  case 1215:
                      record.dPrepayment = readVLN(item);
                      break;
                  case 1216:
                      record.dCredit = readVLN(item);
                      break;
                  case 1217:
                      record.dCounterProvision = readVLN(item);
                      break;
                  case 1139:
                      record.dVAT20 = readVLN(item);
                      break;
                  case 1140:
                      record.dVAT10 = readVLN(item);
                      break;
                  case 1141:
                      record.dVAT20_120 = readVLN(item);
                      break;
                  case 1142:
                      record.dVAT10_110 = readVLN(item);
                      break;
                  case 1143:
                      record.dVAT0 = readVLN(item);
                      break;
                  case 1183:
                      record.dVATNone = readVLN(item);
                      break;
                  case 300:
                      // Kept as raw bytes; repeated items are joined in order.
                      record.qbaTag300.append(item.value, item.length);
                      break;
                  case 1192:
                      // At most 16 bytes are taken from each item.
                      record.qbaAdditionalRequisite.append(item.value, qMin<int>(item.length, 16));
                      break;
                  case 7:
                      readConfirmation(item, record);
                      // Set by the item's presence, even if none of the tags inside it were
                      // recognised.
                      document.boolConfirmation = true;
                      break;
                  case 1059:
                      // One entry for each 1059 item, in document order.
                      record.qlistGoods.append(readGoods(item));
                      break;
                  default:
                      break;
                  }
              });
    return document;
}
} // namespace TagDecoders
