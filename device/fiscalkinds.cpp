#include "fiscalkinds.h"

using FiscalDocument::Fate;
using FiscalDocument::Kind;
using FiscalDocument::Part;

namespace FiscalKinds
{
namespace
{
// The ФН reports an open correction as its own kind, not as a receipt.
constexpr quint8 OpenReceipt = 4;
constexpr quint8 OpenCorrection = 20;

// kind, key, counter, openKind, shiftAfter, readsValidity, nakopa, keepsProved
const Rule Table[] = {
    {Kind::OpenShift, "openShift", 0, 0, true, false, false, false},
    {Kind::CloseShift, "closeShift", 0, 0, true, false, false, false},
    {Kind::InputCash, "inputCash", 301, 0, false, false, false, true},
    {Kind::OutputCash, "outputCash", 303, 0, false, false, false, true},
    {Kind::CalculationReport, "calculationReport", 0, 0, false, false, false, true},
    {Kind::Registration, "registration", 0, 0, false, true, true, false},
    {Kind::Reregistration, "registration", 0, 0, false, true, true, false},
    {Kind::CloseFN, "closeFN", 0, 0, false, false, true, false},
    {Kind::Receipt, "receipt", 0, OpenReceipt, false, false, false, false},
    {Kind::Correction, "correction", 0, OpenCorrection, false, false, false, false},
};
} // namespace

const Rule& rule(Kind kind)
{
    for (const Rule& row : Table)
        if (row.kind == kind)
            return row;
    return Table[0];
}

bool isCash(Kind kind)
{
    return rule(kind).counter != 0;
}

bool isReceipt(Kind kind)
{
    return rule(kind).openKind != 0;
}

bool pageReadsAfter(Kind kind)
{
    return rule(kind).nakopa || isReceipt(kind);
}

bool namesEarlier(Kind kind)
{
    return pageReadsAfter(kind);
}

bool keptOpen(Kind kind, quint8 quint8OpenDocument)
{
    return isReceipt(kind) && quint8OpenDocument == rule(kind).openKind;
}

QQueue<quint16> beforeReads(Kind kind, Part part)
{
    QQueue<quint16> parameters;
    // The shift's receipts tell a receipt from any other document that moved the ФН's number:
    // only where the receipt may close (lines alone or a cancellation are judged without them).
    if (isReceipt(kind) && (part == Part::Whole || part == Part::Close))
        parameters.enqueue(ParameterShiftFN);
    parameters.enqueue(ParameterStatusFN);
    if (isCash(kind))
        parameters.enqueue(rule(kind).counter);
    return parameters;
}

QQueue<quint16> afterReads(Kind kind)
{
    QQueue<quint16> parameters;
    if (pageReadsAfter(kind))
        return parameters;
    if (isCash(kind))
    {
        parameters.enqueue(rule(kind).counter);
        return parameters;
    }
    parameters.enqueue(ParameterStatusFN);
    if (rule(kind).shiftAfter)
        parameters.enqueue(ParameterShiftFN);
    return parameters;
}

QQueue<quint16> fateReads(Kind kind)
{
    // Asked about a kept receipt, its part is known only from the record: everything it may need.
    if (isReceipt(kind))
        return beforeReads(kind, Part::Whole);
    QQueue<quint16> parameters = afterReads(kind);
    if (rule(kind).nakopa)
        parameters.enqueue(ParameterStatusFN);
    else if (isCash(kind))
        parameters.prepend(ParameterStatusFN);
    return parameters;
}

Fate judge(Kind kind, Part part, const TDocumentMark& before, const TDocumentMark& now)
{
    if (!now.boolStatus)
        return Fate::Unknown;
    switch (kind)
    {
    case Kind::OpenShift:
        return now.objStatus.quint8Shift != 0 ? Fate::Made : Fate::NotMade;
    case Kind::CloseShift:
        return now.objStatus.quint8Shift == 0 ? Fate::Made : Fate::NotMade;
    case Kind::InputCash:
    case Kind::OutputCash:
        if (!now.boolCount || !before.boolCount)
            return Fate::Unknown;
        return now.quint32Count > before.quint32Count ? Fate::Made : Fate::NotMade;
    case Kind::CalculationReport:
        if (!before.boolStatus)
            return Fate::Unknown;
        return now.objStatus.quint32LastDocumentNumber > before.objStatus.quint32LastDocumentNumber
                   ? Fate::Made
                   : Fate::NotMade;
    case Kind::Registration:
    case Kind::Reregistration:
        // Before its registration the ФН is not in its fiscal phase; a re-registration counts.
        if (before.boolStatus && before.objStatus.quint8Phase < LS::PhaseFN::Fiscal)
            return now.objStatus.quint8Phase >= LS::PhaseFN::Fiscal ? Fate::Made : Fate::NotMade;
        if (!before.boolValidity || !now.boolValidity || now.objStatus.quint8Phase < LS::PhaseFN::Fiscal)
            return Fate::Unknown;
        return now.objValidity.quint8RegistrationsMade > before.objValidity.quint8RegistrationsMade
                   ? Fate::Made
                   : Fate::NotMade;
    case Kind::CloseFN:
        return now.objStatus.quint8Phase == LS::PhaseFN::PostFiscal ? Fate::Made : Fate::NotMade;
    case Kind::Receipt:
    case Kind::Correction:
    {
        if (part == Part::Cancel)
            return now.objStatus.quint8OpenDocument == 0 ? Fate::Made : Fate::Open;
        // Not closed: the ФН holds the receipt with whatever lines reached it.
        if (keptOpen(kind, now.objStatus.quint8OpenDocument))
            return Fate::Open;
        if (part == Part::Portion)
            return Fate::NotMade;
        if (!before.boolStatus)
            return Fate::Unknown;
        if (now.objStatus.quint32LastDocumentNumber == before.objStatus.quint32LastDocumentNumber)
            return Fate::NotMade;
        // Another document moved the number: the shift's receipts did not.
        if (before.boolShift && now.boolShift &&
            before.objShift.quint16ShiftNumber == now.objShift.quint16ShiftNumber &&
            before.objShift.quint16ReceiptNumber == now.objShift.quint16ReceiptNumber)
            return Fate::NotMade;
        return Fate::Made;
    }
    }
    return Fate::Unknown;
}
} // namespace FiscalKinds
