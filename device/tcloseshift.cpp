/*
 * Sends the shift-closing document: the slot begins it, adds the operator's fields and only then
 * sends it, while answers go through the inherited rule.
 */
#include "tcloseshift.h"

TCloseShift::TCloseShift(QObject* parent) : TDocumentFN(parent) {}

TCloseShift::~TCloseShift() = default;

bool TCloseShift::acceptsType(quint16 quint16Type) const
{
    return quint16Type == DocumentType::CloseShift;
}

void TCloseShift::slotCloseShift(QString& qstrOperatorName, QString& qstrOperatorINN)
{
    beginDocument(DocumentType::CloseShift);
    addText(1021, qstrOperatorName);
    // An empty INN leaves field 1203 out altogether; the name goes to addText even when empty.
    if (!qstrOperatorINN.isEmpty())
        addText(1203, qstrOperatorINN);
    sendDocument();
}

void TCloseShift::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                             quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    answerByRule(quint8Command, quint16ECRStatus, quint16Result, quint8PrinterStatus, qbaAnswer);
}
