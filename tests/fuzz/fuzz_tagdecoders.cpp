// Random register answers for the archive decoder and the buyer-message (903) walk. The
// first byte picks the decoder; the rest is the answer data. Besides the sanitizers, the
// decoded values must keep to the sizes that the data and the fields allow.

#include "tagdecoders.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

namespace
{
void require(bool condition)
{
    if (!condition)
        std::abort();
}

void fuzzArchive(const QByteArray& data)
{
    LS::TReadArchiveDocumentData record;
    record.qlistGoods.append(LS::TArchiveGoods());
    const TagDecoders::ArchiveDocument document = TagDecoders::decodeArchiveDocument(data, record);
    require(data.size() >= 4 || (document.quint16Type == 0 && record.qlistGoods.isEmpty()));
    // Every goods list is an item of at least its 4-byte header.
    require(record.qlistGoods.size() <= data.size() / 4);
    require(record.qstrFPO.size() <= 32);
    require(record.qbaAdditionalRequisite.size() <= data.size());
    require(record.qbaTag300.size() <= data.size());
    for (const LS::TArchiveGoods& goods : record.qlistGoods)
    {
        require(goods.qstrSupplierINN.size() <= 12);
        require(goods.qbaItemCode.size() <= data.size());
    }
    if (!document.boolConfirmation)
        require(record.qstrFPO.isEmpty() && record.quint32NFDOFD == 0);
}

void fuzzBuyerMessage(const QByteArray& data)
{
    QString email;
    QString message;
    const bool found = TagDecoders::readBuyerMessage(data, email, message);
    require(found || (email.isEmpty() && message.isEmpty()));
    require(email.size() <= data.size() && message.size() <= data.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray data(reinterpret_cast<const char*>(bytes) + 1, int(size - 1));
    if (bytes[0] & 1)
        fuzzBuyerMessage(data);
    else
        fuzzArchive(data);
    return 0;
}
