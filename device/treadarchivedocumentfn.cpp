/*
 * Requests an archived document by number and turns the register's answer into signals.
 * slotReadArchiveDocumentFN sends the request; slotAnswer later takes the answer, has TagDecoders
 * fill objData, and emitDocument picks the signal for the document's type. Then come the
 * operator's confirmation, if the decoder reports one, the inherited processAnswer and
 * signalCompleted. Decoding must come first, because the document signals take their values from
 * objData.
 */
#include "treadarchivedocumentfn.h"

#include "tagdecoders.h"

namespace
{
// FFD document types of the archive.
enum ArchiveType : quint16
{
    RegistrationReport = 1,
    OpenShiftReport = 2,
    Receipt = 3,
    BSO = 4,
    CloseShiftReport = 5,
    CloseFNReport = 6,
    ReRegistrationReport = 11,
    CalculationReport = 21,
    CorrectionReceipt = 31,
    CorrectionBSO = 41
};
} // namespace

TReadArchiveDocumentFN::TReadArchiveDocumentFN(QObject* parent) : TDocumentFN(parent) {}

TReadArchiveDocumentFN::~TReadArchiveDocumentFN() = default;

bool TReadArchiveDocumentFN::acceptsType(quint16 quint16Type) const
{
    return quint16Type == DocumentType::ReadArchiveDocument;
}

void TReadArchiveDocumentFN::slotReadArchiveDocumentFN(quint32 quint32Number)
{
    beginDocument(DocumentType::ReadArchiveDocument);
    addUInt32(1040, quint32Number);
    sendDocument();
}

void TReadArchiveDocumentFN::emitDocument(quint16 quint16Type)
{
    // Non-const because the signals for whole documents take a mutable reference to the member
    // itself, not a copy.
    LS::TReadArchiveDocumentData& d = objData;
    switch (quint16Type)
    {
    case RegistrationReport:
        emit signalRegisrationReport(d);
        break;
    case ReRegistrationReport:
        emit signalReRegisrationReport(d);
        break;
    case Receipt:
        emit signalReceipt(d);
        break;
    case BSO:
        emit signalBSO(d);
        break;
    case CorrectionReceipt:
        emit signalCorrectionReceipt(d);
        break;
    case CorrectionBSO:
        emit signalCorrectionBSO(d);
        break;
    case OpenShiftReport:
        emit signalOpenShiftReport(d.ttDocumentDateTime, d.quint32NFD, d.quint32FP, d.quint32NumberShift);
        break;
    case CloseShiftReport:
        emit signalCloseShiftReport(d.ttDocumentDateTime, d.quint32NFD, d.quint32FP, d.quint32NumberShift);
        break;
    case CloseFNReport:
        emit signalCloseFNReport(d.ttDocumentDateTime, d.quint32NFD, d.quint32FP, d.qstrINN, d.qstrRN);
        break;
    case CalculationReport:
        emit signalCalculationReport(d.ttDocumentDateTime, d.quint32NFD, d.quint32FP,
                                     d.quint32QuantityNotTransmitted, d.ttDateTimeNotTransmitted);
        break;
    // A type outside the enum gives no document signal, yet slotAnswer still goes on to the
    // confirmation and signalCompleted.
    default:
        break;
    }
}

void TReadArchiveDocumentFN::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                                        quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    if (!isOwnAnswer(quint8Command))
        return;
    // A failed reading ends here: objData keeps the previous record, and neither processAnswer nor
    // signalCompleted follows, so signalError is the only signal sent from this slot.
    if (quint16Result != 0)
    {
        emit signalError(quint16Result);
        return;
    }
    // An answer of type 3 with a confirmation, for example, leads to signalReceipt, then
    // signalConfirmationOperator, then signalCompleted.
    const TagDecoders::ArchiveDocument document = TagDecoders::decodeArchiveDocument(qbaAnswer, objData);
    emitDocument(document.quint16Type);
    if (document.boolConfirmation)
        emit signalConfirmationOperator(objData.ttDocumentDateTimeOFD, objData.qstrFPO,
                                        objData.quint32NFDOFD);
    processAnswer(quint16ECRStatus, quint8PrinterStatus, qbaAnswer);
    emit signalCompleted();
}
