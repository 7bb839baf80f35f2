/*
 * Sends a report document that carries no fields of its own: the slot begins it by type and sends
 * it at once, and answers are handed to the inherited rule.
 */
#include "tcalculationreport.h"

TCalculationReport::TCalculationReport(QObject* parent) : TDocumentFN(parent) {}

TCalculationReport::~TCalculationReport() = default;

bool TCalculationReport::acceptsType(quint16 quint16Type) const
{
    return quint16Type == DocumentType::CalculationReport;
}

void TCalculationReport::slotPrintTCalculationReport()
{
    beginDocument(DocumentType::CalculationReport);
    sendDocument();
}

void TCalculationReport::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    answerByRule(quint8Command, quint16ECRStatus, quint16Result, quint8PrinterStatus, qbaAnswer);
}
