/*
 * Requests the shift report as a document without added fields: slotSiftReport begins and sends
 * it, and slotAnswer leaves the whole handling of the answer to the inherited answerByRule.
 */
#include "tshiftreportfn.h"

TShiftReportFN::TShiftReportFN(QObject* parent) : TDocumentFN(parent) {}

TShiftReportFN::~TShiftReportFN() = default;

bool TShiftReportFN::acceptsType(quint16 quint16Type) const
{
    return quint16Type == DocumentType::ShiftReport;
}

void TShiftReportFN::slotSiftReport()
{
    beginDocument(DocumentType::ShiftReport);
    sendDocument();
}

void TShiftReportFN::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                                quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    answerByRule(quint8Command, quint16ECRStatus, quint16Result, quint8PrinterStatus, qbaAnswer);
}
