/*
 * Builds a cash withdrawal as one document: begun under its type, given the operator's text and
 * the sum, then sent. Answers are passed on unchanged to answerByRule().
 */
#include "toutputcash.h"

TOutputCash::TOutputCash(QObject* parent) : TDocumentFN(parent) {}

TOutputCash::~TOutputCash() = default;

// True only for the type that slotOutputCash() begins, so the two must change together.
bool TOutputCash::acceptsType(quint16 quint16Type) const
{
    return quint16Type == DocumentType::OutputCash;
}

void TOutputCash::slotOutputCash(QString& qstrOperator, double dblSum)
{
    beginDocument(DocumentType::OutputCash);
    addText(1021, qstrOperator);
    addMoney(915, dblSum);
    sendDocument();
}

void TOutputCash::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                             quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    answerByRule(quint8Command, quint16ECRStatus, quint16Result, quint8PrinterStatus, qbaAnswer);
}
