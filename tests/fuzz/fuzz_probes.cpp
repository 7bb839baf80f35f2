// Random bytes for what the links' scans read from whatever answers on a port or an address:
// the identification answer (whole and in pieces), the equipment name, a parameter's text, the
// network locator's reply; and the backup file of register settings in both its forms. The
// first byte picks the reader; the second, where used, the size of the pieces. Besides the
// sanitizers, each reader must keep to what its input allows.

#include "frameparser.h"
#include "linkprobe.h"
#include "netprobe.h"
#include "tbackupstore.h"
#include "tfindethernetdevice.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
void require(bool condition)
{
    if (!condition)
        std::abort();
}

// A frame is seen whole the same whether it came in one read or in many.
void fuzzIdentification(const QByteArray& data, int piece)
{
    FrameParser whole;
    LinkProbe::identificationFrame(whole);
    const int wholeResult = LinkProbe::feedAnswer(whole, data);
    require(wholeResult >= 0 && wholeResult <= 2);
    require((wholeResult != 0) == FrameParser().wouldComplete(data));

    FrameParser pieces;
    LinkProbe::identificationFrame(pieces);
    int result = 0;
    for (int at = 0; at < data.size() && result == 0; at += piece)
        result = LinkProbe::feedAnswer(pieces, data.mid(at, piece));
    require(result == wholeResult);

    QString factoryNumber;
    QString equipment;
    if (result == 1 && LinkProbe::takeIdentification(pieces, factoryNumber, equipment))
        require(factoryNumber.size() + equipment.size() <= data.size());
    else
        require(wholeResult != 1 || !LinkProbe::takeIdentification(whole, factoryNumber, equipment));
}

void fuzzTexts(const QByteArray& data)
{
    require(NetProbe::identificationName(data).size() <= data.size());
    require(NetProbe::decodeParameterText(data).size() <= data.size());
}

void fuzzLocator(const QByteArray& data)
{
    TEthernetModule module;
    if (!TFindEthernetDevice::parseReply(data, module))
        return;
    // The title is always a terminated string within its field.
    require(std::memchr(module.charTitle, '\0', sizeof module.charTitle) != nullptr);
}

// What reads back is what is written again: a second round gives the same bytes.
void fuzzBackup(const QByteArray& data, bool binary)
{
    QList<TBackupEntry> entries;
    if (!TBackupStore::parse(data, binary, entries))
        return;
    const QByteArray written = TBackupStore::serialize(entries, binary);
    QList<TBackupEntry> again;
    require(TBackupStore::parse(written, binary, again));
    require(again.size() == entries.size());
    require(TBackupStore::serialize(again, binary) == written);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray data(reinterpret_cast<const char*>(bytes) + 2, int(size - 2));
    switch (bytes[0] % 5)
    {
    case 0:
        fuzzIdentification(data, 1 + bytes[1] % 64);
        break;
    case 1:
        fuzzTexts(data);
        break;
    case 2:
        fuzzLocator(data);
        break;
    default:
        fuzzBackup(data, bytes[0] % 5 == 4);
        break;
    }
    return 0;
}
