/*
 * Decodes nested tag-length-value data into counter structures. A single walker steps through a
 * list and hands each item to a visitor; a visitor that meets a nested list starts another walk
 * bounded by that item's own length. Damage therefore stays local: a walk that stops early inside
 * one set returns to the enclosing list, which goes on with its next item. Counts are read as
 * little-endian integers, and amounts go through decodeVLN() into doubles.
 */
#include "fncounters.h"

#include "lmathf.h"

#include <functional>

namespace FnCounters
{
namespace
{
// The longest amount that fits the 64-bit kopeck count.
constexpr int MaxAmountBytes = 8;

// The low byte comes first: 2C 01 gives 300. Bytes beyond the width are ignored, and an empty
// value gives 0. The width may be at most 4, or the shift would exceed the 32-bit result.
quint32 readCount(const char* bytes, int length, int width)
{
    // A value shorter than its width reads zero-extended.
    quint32 value = 0;
    for (int i = 0; i < length && i < width; ++i)
        value |= quint32(quint8(bytes[i])) << (8 * i);
    return value;
}

// Walks the items of [begin, begin + size); visit returns false to end the walk.
void walk(const char* begin, int size, const std::function<bool(quint16, const char*, int)>& visit)
{
    int offset = 0;
    // An item starts with two bytes of tag and two of length, both low byte first, so fewer than 4
    // remaining bytes cannot hold one. 69 04 is tag 1129.
    while (size - offset >= 4)
    {
        const char* item = begin + offset;
        const quint16 tag = quint16(quint8(item[0]) | (quint8(item[1]) << 8));
        const int length = quint8(item[2]) | (quint8(item[3]) << 8);
        // With 10 bytes left an item may carry at most 6. Because of this test the offset never
        // passes the size. A length of 0 is valid and still reaches the visitor.
        if (length > size - offset - 4)
            return;
        if (!visit(tag, item + 4, length))
            return;
        offset += 4 + length;
    }
}

// Stores an amount into its field; false for an amount too long to be one.
bool readAmount(double& field, const char* bytes, int length)
{
    if (length > MaxAmountBytes)
        return false;
    field = decodeVLN(reinterpret_cast<const quint8*>(bytes), quint16(length));
    return true;
}

// Returns a pointer into the caller's set, valid as long as that set, or null for a tag that is
// not an amount.
double* amountField(TOperationCounters& set, quint16 tag)
{
    switch (tag)
    {
    case 1201:
        return &set.dblTotal;
    case 1136:
        return &set.dblCash;
    case 1138:
        return &set.dblElectronic;
    case 1218:
        return &set.dblPrepayment;
    case 1219:
        return &set.dblCredit;
    case 1220:
        return &set.dblProvision;
    case 1139:
        return &set.dblVAT20;
    case 1140:
        return &set.dblVAT10;
    case 1143:
        return &set.dblVAT0;
    case 1183:
        return &set.dblVATNone;
    case 1141:
        return &set.dblVAT20_120;
    case 1142:
        return &set.dblVAT10_110;
    default:
        return nullptr;
    }
}

// Inside 1129 to 1132 every amount counts; inside the correction sets only the total.
void readOperations(TOperationCounters& set, const char* bytes, int size, bool totalOnly)
{
    walk(bytes, size,
         [&set, totalOnly](quint16 tag, const char* value, int length)
         {
             if (tag == 1135)
             {
                 set.quint32Count = readCount(value, length, 4);
                 return true;
             }
             // Skipped before the length check, so an overlong amount of another kind does not end
             // a correction set's walk.
             if (totalOnly && tag != 1201)
                 return true;
             double* field = amountField(set, tag);
             // An unknown tag is passed over. A known amount longer than 8 bytes ends the walk of
             // this set, and the fields read before it stay.
             return !field || readAmount(*field, value, length);
         });
}

int operationIndex(quint16 tag, const quint16 (&tags)[SignCount])
{
    for (int i = 0; i < SignCount; ++i)
        if (tags[i] == tag)
            return i;
    return -1;
}

void readCorrections(TCorrectionCounters& counters, const char* bytes, int size)
{
    // The position in this table is the index of the sign, so the order must match that of
    // SignCount: 1232 fills operations[1].
    static const quint16 Tags[SignCount] = {1145, 1232, 1146, 1233};
    walk(bytes, size,
         [&counters](quint16 tag, const char* value, int length)
         {
             if (tag == 1144)
             {
                 counters.quint32Count = readCount(value, length, 4);
                 return true;
             }
             const int index = operationIndex(tag, Tags);
             if (index >= 0)
             {
                 // Cleared first so that a repeated set replaces the earlier one whole. Otherwise
                 // a second set without 1135 would keep the first one's count.
                 counters.operations[index] = TOperationCounters();
                 readOperations(counters.operations[index], value, length, true);
             }
             return true;
         });
}
} // namespace

TCounterSet decodeCounterSet(const QByteArray& value)
{
    static const quint16 Tags[SignCount] = {1129, 1130, 1131, 1132};
    TCounterSet set;
    walk(value.constData(), value.size(),
         [&set](quint16 tag, const char* bytes, int length)
         {
             switch (tag)
             {
             case 1038:
                 // Only the first two bytes make the number, whatever the item's length.
                 set.quint16First = quint16(readCount(bytes, length, 2));
                 return true;
             case 1134:
                 set.quint32Receipts = readCount(bytes, length, 4);
                 return true;
             case 1133:
                 // Replaced whole as well, the correction count and all four sign sets together.
                 set.corrections = TCorrectionCounters();
                 readCorrections(set.corrections, bytes, length);
                 return true;
             default:
                 break;
             }
             const int index = operationIndex(tag, Tags);
             if (index >= 0)
             {
                 set.operations[index] = TOperationCounters();
                 readOperations(set.operations[index], bytes, length, false);
             }
             return true;
         });
    return set;
}

TCorrectionCounters decodeCorrectionCounters(const QByteArray& value)
{
    TCorrectionCounters counters;
    readCorrections(counters, value.constData(), value.size());
    return counters;
}
} // namespace FnCounters
