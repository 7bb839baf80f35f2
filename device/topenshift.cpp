/*
 * Sends the shift-opening document with the operator's name in tag 1021 and leaves its answers to
 * answerByRule.
 */
#include "topenshift.h"

TOpenShift::TOpenShift(QObject* parent) : TDocumentFN(parent) {}

TOpenShift::~TOpenShift() = default;

bool TOpenShift::acceptsType(quint16 quint16Type) const
{
    return quint16Type == DocumentType::OpenShift;
}

void TOpenShift::slotOperatorRegistration(QString& qstrOperatorName, QString& qstrOperatorINN)
{
    beginDocument(DocumentType::OpenShift);
    addText(1021, qstrOperatorName);
    // The INN is optional: when it is empty, tag 1203 is left out, not sent blank.
    if (!qstrOperatorINN.isEmpty())
        addText(1203, qstrOperatorINN);
    sendDocument();
}

void TOpenShift::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                            quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    answerByRule(quint8Command, quint16ECRStatus, quint16Result, quint8PrinterStatus, qbaAnswer);
}
