#ifndef TAGDECODERS_H
#define TAGDECODERS_H

// Decoders of the tag lists the register answers with: the buyer message of a receipt (903)
// and a document read from the ФН archive. Both are bounded by the bytes received and by
// every list's own length; an item that runs past either ends the walk with what was read.

#include "lsreadarchivedocumentdata.h"

#include <QByteArray>
#include <QString>

namespace TagDecoders
{
constexpr quint16 TagBuyerMessage = 903;
constexpr quint16 TagMessageText = 904;
constexpr quint16 TagBuyerContact = 1008;

// Returns true when the data begins with a 903 list; email and message are set from its
// 1008 and 904 items (empty when absent).
bool readBuyerMessage(const QByteArray& data, QString& qstrEmail, QString& qstrMessage);

struct ArchiveDocument
{
    quint16 quint16Type = 0;       // the FFD document type; 0 for data shorter than a header
    bool boolConfirmation = false; // an operator confirmation (item 7) was met
};

// Resets the record and fills it from the answer data.
ArchiveDocument decodeArchiveDocument(const QByteArray& data, LS::TReadArchiveDocumentData& record);
} // namespace TagDecoders

#endif // TAGDECODERS_H
