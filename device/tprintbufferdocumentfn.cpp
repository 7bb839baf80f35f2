/*
 * Asks for one buffered document by number: begun under its own type, given the number, then sent.
 * Answers go straight to answerByRule().
 */
#include "tprintbufferdocumentfn.h"

TPrintBufferDocumentFN::TPrintBufferDocumentFN(QObject* parent) : TDocumentFN(parent) {}

TPrintBufferDocumentFN::~TPrintBufferDocumentFN() = default;

bool TPrintBufferDocumentFN::acceptsType(quint16 quint16Type) const
{
    return quint16Type == DocumentType::PrintBufferDocument;
}

void TPrintBufferDocumentFN::slotPrintBufferDocumentFN(quint32 quint32Number)
{
    // This type is what tells the request from the archive one, which adds the same field 1040;
    // acceptsType() must name it too.
    beginDocument(DocumentType::PrintBufferDocument);
    addUInt32(1040, quint32Number);
    sendDocument();
}

void TPrintBufferDocumentFN::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                                        quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    answerByRule(quint8Command, quint16ECRStatus, quint16Result, quint8PrinterStatus, qbaAnswer);
}
