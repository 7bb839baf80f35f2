/*
 * Asks for one registration report by its number in a single request of begin, one field, send.
 * The answer is left to answerByRule(), with nothing handled here.
 */
#include "tprintarchiveregistration.h"

TPrintArchiveRegistration::TPrintArchiveRegistration(QObject* parent) : TDocumentFN(parent) {}

TPrintArchiveRegistration::~TPrintArchiveRegistration() = default;

bool TPrintArchiveRegistration::acceptsType(quint16 quint16Type) const
{
    return quint16Type == DocumentType::PrintArchiveRegistration;
}

void TPrintArchiveRegistration::slotPrintArchiveRegistration(quint8 quint8Number)
{
    beginDocument(DocumentType::PrintArchiveRegistration);
    // A one-byte field, unlike the 32-bit number used to print an archived document, so the width
    // must stay matched to the slot's quint8.
    addByte(907, quint8Number);
    sendDocument();
}

void TPrintArchiveRegistration::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus,
                                           quint16 quint16Result, quint8 quint8PrinterStatus,
                                           QByteArray& qbaAnswer)
{
    answerByRule(quint8Command, quint16ECRStatus, quint16Result, quint8PrinterStatus, qbaAnswer);
}
