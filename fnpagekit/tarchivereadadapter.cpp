/*
 * Relays six record signals of the archive reader as signals that carry separate values. attach()
 * ties each record signal to a slot, and the slot at once emits the signal of the matching name
 * with fields picked from the record. The adapter stores nothing between documents.
 */
#include "tarchivereadadapter.h"

#include "treadarchivedocumentfn.h"

TArchiveReadAdapter::TArchiveReadAdapter(QObject* parent) : QObject(parent) {}

TArchiveReadAdapter::~TArchiveReadAdapter() = default;

// Call this once per reader: a second call with the same one would connect the slots again, and
// each document would be told twice. The reader is not owned or kept; Qt drops the connections
// when either object is destroyed.
void TArchiveReadAdapter::attach(TReadArchiveDocumentFN& reader)
{
    // Direct: the record is the reader's own and is read during the emission.
    connect(&reader, &TReadArchiveDocumentFN::signalRegisrationReport, this,
            &TArchiveReadAdapter::slotRegisrationReport, Qt::DirectConnection);
    connect(&reader, &TReadArchiveDocumentFN::signalReRegisrationReport, this,
            &TArchiveReadAdapter::slotReRegisrationReport, Qt::DirectConnection);
    connect(&reader, &TReadArchiveDocumentFN::signalReceipt, this, &TArchiveReadAdapter::slotReceipt,
            Qt::DirectConnection);
    connect(&reader, &TReadArchiveDocumentFN::signalBSO, this, &TArchiveReadAdapter::slotBSO,
            Qt::DirectConnection);
    connect(&reader, &TReadArchiveDocumentFN::signalCorrectionReceipt, this,
            &TArchiveReadAdapter::slotCorrectionReceipt, Qt::DirectConnection);
    connect(&reader, &TReadArchiveDocumentFN::signalCorrectionBSO, this,
            &TArchiveReadAdapter::slotCorrectionBSO, Qt::DirectConnection);
}

void TArchiveReadAdapter::slotRegisrationReport(LS::TReadArchiveDocumentData& obj)
{
    // The two strings go out as non-const references to the record's own fields: a directly
    // connected receiver that changes them changes the record, and one that needs them later must
    // copy them.
    emit signalRegisrationReport(obj.ttDocumentDateTime, obj.quint32NFD, obj.quint32FP, obj.qstrINN,
                                 obj.qstrRN, obj.quint8TaxSystem, obj.quint8WorkModes);
}

void TArchiveReadAdapter::slotReRegisrationReport(LS::TReadArchiveDocumentData& obj)
{
    // The same values in the same order as for a registration report, with the reason code added
    // last.
    emit signalReRegisrationReport(obj.ttDocumentDateTime, obj.quint32NFD, obj.quint32FP, obj.qstrINN,
                                   obj.qstrRN, obj.quint8TaxSystem, obj.quint8WorkModes,
                                   obj.quint8ReasonCode);
}

void TArchiveReadAdapter::slotReceipt(LS::TReadArchiveDocumentData& obj)
{
    // Receipts, BSO and both corrections carry the same set of values, so only the signal tells
    // the receiver which kind of document came.
    emit signalReceipt(obj.ttDocumentDateTime, obj.quint32NFD, obj.quint32FP, obj.quint8CalculationSign,
                       obj.dTotal);
}

void TArchiveReadAdapter::slotBSO(LS::TReadArchiveDocumentData& obj)
{
    emit signalBSO(obj.ttDocumentDateTime, obj.quint32NFD, obj.quint32FP, obj.quint8CalculationSign,
                   obj.dTotal);
}

void TArchiveReadAdapter::slotCorrectionReceipt(LS::TReadArchiveDocumentData& obj)
{
    emit signalCorrectionReceipt(obj.ttDocumentDateTime, obj.quint32NFD, obj.quint32FP,
                                 obj.quint8CalculationSign, obj.dTotal);
}

void TArchiveReadAdapter::slotCorrectionBSO(LS::TReadArchiveDocumentData& obj)
{
    emit signalCorrectionBSO(obj.ttDocumentDateTime, obj.quint32NFD, obj.quint32FP, obj.quint8CalculationSign,
                             obj.dTotal);
}
