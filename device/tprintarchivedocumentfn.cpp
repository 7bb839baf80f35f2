/*
 * Asks for one archived document: the request is begun under its type, takes the document number
 * as its single field and is sent. The answer goes unchanged to answerByRule().
 */
#include "tprintarchivedocumentfn.h"

TPrintArchiveDocumentFN::TPrintArchiveDocumentFN(QObject* parent) : TDocumentFN(parent) {}

TPrintArchiveDocumentFN::~TPrintArchiveDocumentFN() = default;

// Matches the type begun in slotPrintArchiveDocumentFN(); if one changed alone, this object would
// no longer accept its own type.
bool TPrintArchiveDocumentFN::acceptsType(quint16 quint16Type) const
{
    return quint16Type == DocumentType::PrintArchiveDocument;
}

void TPrintArchiveDocumentFN::slotPrintArchiveDocumentFN(quint32 quint32Number)
{
    beginDocument(DocumentType::PrintArchiveDocument);
    addUInt32(1040, quint32Number);
    sendDocument();
}

void TPrintArchiveDocumentFN::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus,
                                         quint16 quint16Result, quint8 quint8PrinterStatus,
                                         QByteArray& qbaAnswer)
{
    answerByRule(quint8Command, quint16ECRStatus, quint16Result, quint8PrinterStatus, qbaAnswer);
}
