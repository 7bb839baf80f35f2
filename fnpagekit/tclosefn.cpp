/*
 * Builds the closing document through TDocumentFN in a fixed order: beginDocument(), the items if
 * there are any, then sendDocument(). The overload with a text adds it under tag 1021, and answers
 * are handed to the base's answerByRule().
 */
#include "tclosefn.h"

TCloseFN::TCloseFN(QObject* parent) : TDocumentFN(parent) {}

TCloseFN::~TCloseFN() = default;

bool TCloseFN::acceptsType(quint16 quint16Type) const
{
    return quint16Type == DocumentType;
}

void TCloseFN::slotCloseFN(QString& qstr)
{
    beginDocument(DocumentType);
    addText(TagOperator, qstr);
    sendDocument();
}

void TCloseFN::slotCloseFN()
{
    beginDocument(DocumentType);
    sendDocument();
}

void TCloseFN::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                          quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    answerByRule(quint8Command, quint16ECRStatus, quint16Result, quint8PrinterStatus, qbaAnswer);
}
