/*
 * Builds a cash-in document from the operator's name (tag 1021) and the sum (tag 915), between
 * beginDocument and sendDocument, and passes answers unchanged to answerByRule, which the document
 * classes share.
 */
#include "tinputcash.h"

TInputCash::TInputCash(QObject* parent) : TDocumentFN(parent) {}

TInputCash::~TInputCash() = default;

bool TInputCash::acceptsType(quint16 quint16Type) const
{
    return quint16Type == DocumentType::InputCash;
}

void TInputCash::slotInputCash(QString& qstrOperator, double dblSum)
{
    beginDocument(DocumentType::InputCash);
    addText(1021, qstrOperator);
    addMoney(915, dblSum);
    sendDocument();
}

void TInputCash::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                            quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    answerByRule(quint8Command, quint16ECRStatus, quint16Result, quint8PrinterStatus, qbaAnswer);
}
