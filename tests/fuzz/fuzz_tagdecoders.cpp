// Random register answers for the archive decoder, the buyer-message (903) walk and the ФН
// counter readers (settings 1157, 1194, 1158). The first byte picks the decoder; the rest is
// the answer data. Besides the sanitizers, the
// decoded values must keep to the sizes that the data and the fields allow.

#include "fncounters.h"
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
bool validAmount(double value)
{
    // At most eight bytes of kopecks.
    return value >= 0 && value <= 184467440737095516.16;
}

void requireSet(const FnCounters::TOperationCounters& set)
{
    for (double value :
         {set.dblTotal, set.dblCash, set.dblElectronic, set.dblPrepayment, set.dblCredit, set.dblProvision,
          set.dblVAT20, set.dblVAT10, set.dblVAT0, set.dblVATNone, set.dblVAT20_120, set.dblVAT10_110})
        require(validAmount(value));
}

void fuzzCounters(const QByteArray& data)
{
    const FnCounters::TCounterSet set = FnCounters::decodeCounterSet(data);
    const FnCounters::TCorrectionCounters unsent = FnCounters::decodeCorrectionCounters(data);
    // Nothing comes out of fewer bytes than one item header.
    if (data.size() < 5)
        require(set.quint16First == 0 && set.quint32Receipts == 0 && unsent.quint32Count == 0);
    for (int i = 0; i < FnCounters::SignCount; ++i)
    {
        requireSet(set.operations[i]);
        requireSet(set.corrections.operations[i]);
        requireSet(unsent.operations[i]);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray data(reinterpret_cast<const char*>(bytes) + 1, int(size - 1));
    if (bytes[0] & 1)
        fuzzBuyerMessage(data);
    else if (bytes[0] & 2)
        fuzzCounters(data);
    else
        fuzzArchive(data);
    return 0;
}
