/*
 * Recounts receipts, corrections, payments and VAT from the archived documents and packs the sums
 * into nested tag items. A filter picks the documents in countWhere, count adds them to one Totals
 * value, and counterSet or correctionItems turns that value into bytes. Nothing is kept between
 * calls. Array positions tie the two halves together: a slot filled in count or addLineVat is
 * written under the tag at the same position in the serialising functions.
 */
#include "regsimcounters.h"

#include "regsimcodec.h"
#include "regsimtags.h"

#include <functional>

namespace regsim
{
namespace
{
// Amount sets of one calculation sign, kopecks.
struct OperationSums
{
    quint32 count = 0;
    quint64 total = 0;
    quint64 payments[5] = {}; // 1136 cash, 1138 electronic, 1218, 1219, 1220
    quint64 vat[6] = {};      // 1139, 1140, 1143, 1183, 1141, 1142
};

struct Totals
{
    quint32 receipts = 0; // receipts and corrections
    OperationSums operations[4];
    quint32 corrections = 0;
    // Only count and total are filled here; the payments and VAT stay zero and are not written
    // out.
    OperationSums correctionSets[4];
};

bool isReceipt(quint16 ffdType)
{
    return ffdType == 3 || ffdType == 4;
}

bool isCorrection(quint16 ffdType)
{
    return ffdType == 31 || ffdType == 41;
}

// An absent tag counts as 0, so callers need no check for optional sums.
quint64 amount(const QList<TagItem>& items, quint16 tag)
{
    const TagItem* item = findTag(items, tag);
    return item ? decodeVln(item->value) : 0;
}

// VAT inside a line's price, half up to the kopeck.
quint64 vatInside(quint64 line, quint64 rate)
{
    // Doubling both sides and adding half the divisor rounds in whole numbers: a line of 100 at 20
    // % gives (4000 + 120) / 240 = 17, where the exact share is 16.67.
    return (line * rate * 2 + (100 + rate)) / ((100 + rate) * 2);
}

void addLineVat(OperationSums& sums, const QByteArray& goodsValue)
{
    QList<TagItem> goods;
    if (!parseTagItems(goodsValue, &goods))
        return;
    const TagItem* rate = findTag(goods, 901);
    const quint64 line = amount(goods, 1043);
    if (!rate || rate->value.isEmpty())
        return;
    // Codes 0 and 4 both take out 20 %, and 1 and 5 both 10 %, yet each has its own slot; 2 and 3
    // add the whole line amount instead of a tax share.
    switch (quint8(rate->value[0]))
    {
    case 0:
        sums.vat[0] += vatInside(line, 20);
        break;
    case 1:
        sums.vat[1] += vatInside(line, 10);
        break;
    case 2:
        sums.vat[2] += line;
        break;
    case 3:
        sums.vat[3] += line;
        break;
    case 4:
        sums.vat[4] += vatInside(line, 20);
        break;
    case 5:
        sums.vat[5] += vatInside(line, 10);
        break;
    default:
        break;
    }
}

void count(Totals& totals, const ArchiveDocument& d)
{
    if (!isReceipt(d.ffdType) && !isCorrection(d.ffdType))
        return;
    QList<TagItem> items;
    if (!parseTagItems(d.tags, &items))
        return;
    const TagItem* signItem = findTag(items, 1054);
    // A document with a missing or empty 1054 counts under sign 1. A value outside 1 to 4 drops
    // the document before any counter moves, which also keeps sign - 1 inside the arrays.
    const int sign = signItem && !signItem->value.isEmpty() ? quint8(signItem->value[0]) : 1;
    if (sign < 1 || sign > 4)
        return;
    const quint64 total = amount(items, 1020);
    ++totals.receipts;
    if (isCorrection(d.ffdType))
    {
        ++totals.corrections;
        OperationSums& sums = totals.correctionSets[sign - 1];
        ++sums.count;
        sums.total += total;
        return;
    }
    OperationSums& sums = totals.operations[sign - 1];
    ++sums.count;
    sums.total += total;
    // Change went back out of the drawer: the cash counted is what covered the total.
    const quint64 cash = amount(items, 1031);
    const quint64 others[4] = {amount(items, 1081), amount(items, 1215), amount(items, 1216),
                               amount(items, 1217)};
    const quint64 nonCash = others[0] + others[1] + others[2] + others[3];
    // With a total of 1000, 300 paid by other means and 1000 in cash, qMin(1000, 700) counts 700
    // as cash. The comparison keeps the unsigned subtraction from wrapping when the other means
    // exceed the total.
    sums.payments[0] += total > nonCash ? qMin(cash, total - nonCash) : 0;
    for (int i = 0; i < 4; ++i)
        sums.payments[i + 1] += others[i];
    for (const TagItem& item : items)
        if (item.tag == 1059)
            addLineVat(sums, item.value);
}

QByteArray operationItems(const OperationSums& sums, bool totalOnly)
{
    QByteArray out = makeTagItemU32(1135, sums.count);
    out += makeTagItem(1201, encodeVln(sums.total));
    if (totalOnly)
        return out;
    const quint16 paymentTags[5] = {1136, 1138, 1218, 1219, 1220};
    for (int i = 0; i < 5; ++i)
        out += makeTagItem(paymentTags[i], encodeVln(sums.payments[i]));
    const quint16 vatTags[6] = {1139, 1140, 1143, 1183, 1141, 1142};
    for (int i = 0; i < 6; ++i)
        out += makeTagItem(vatTags[i], encodeVln(sums.vat[i]));
    return out;
}

QByteArray correctionItems(const Totals& totals)
{
    QByteArray out = makeTagItemU32(1144, totals.corrections);
    const quint16 tags[4] = {1145, 1232, 1146, 1233};
    // Signs 1 to 4 go out in this order, which is not ascending by tag; a sign without corrections
    // is still written, with zeros.
    for (int i = 0; i < 4; ++i)
        out += makeTagItem(tags[i], operationItems(totals.correctionSets[i], true));
    return out;
}

QByteArray counterSet(quint16 first, const Totals& totals)
{
    QByteArray number;
    appendU16(number, first);
    QByteArray out = makeTagItem(1038, number);
    out += makeTagItemU32(1134, totals.receipts);
    const quint16 tags[4] = {1129, 1130, 1131, 1132};
    for (int i = 0; i < 4; ++i)
        out += makeTagItem(tags[i], operationItems(totals.operations[i], false));
    out += makeTagItem(1133, correctionItems(totals));
    return out;
}

Totals countWhere(const RegisterState& state, const std::function<bool(const ArchiveDocument&)>& wanted)
{
    Totals totals;
    for (const ArchiveDocument& d : state.archive)
        if (wanted(d))
            count(totals, d);
    return totals;
}
} // namespace

QByteArray totalCountersValue(const RegisterState& state)
{
    return counterSet(state.shiftNumber, countWhere(state, [](const ArchiveDocument&) { return true; }));
}

QByteArray shiftCountersValue(const RegisterState& state)
{
    const quint32 shift = state.shiftNumber;
    // Before the first shift nothing belongs to one.
    return counterSet(state.shiftNumber, countWhere(state, [shift](const ArchiveDocument& d)
                                                    { return shift != 0 && d.shift == shift; }));
}

QByteArray unsentCountersValue(const RegisterState& state)
{
    const Totals totals = countWhere(state,
                                     [&state](const ArchiveDocument& d)
                                     {
                                         // Returning at the first match counts a document once
                                         // even if its number is queued twice.
                                         for (const OfdMessage& m : state.ofdQueue)
                                             if (m.number == d.number)
                                                 return true;
                                         return false;
                                     });
    return correctionItems(totals);
}
} // namespace regsim
