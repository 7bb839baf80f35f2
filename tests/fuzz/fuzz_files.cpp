// Random bytes, up to 1 MiB, for the files a user opens or that another program may have left:
// the registration parameter file (.fnp), the ОФД server directory, the supplier list in both
// its forms and the text file printed from disk. The first byte picks the reader. Each reader
// takes the bytes through its own loader, from memory as from a file. Besides the sanitizers: what
// reads back is what is written again, so a second round gives the same bytes; a text to print
// goes to the register whole.

#include "binaryjson.h"
#include "registrationparametersfile.h"
#include "tofdlist.h"
#include "tproviderstore.h"
#include "tregistrationparameters.h"
#include "ttextreader.h"
#include "twriteticketfromofd.h"

#include <QBuffer>
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <cstdlib>

namespace
{
void require(bool condition)
{
    if (!condition)
        std::abort();
}

QByteArray bytesOf(const QJsonObject& object, bool binary)
{
    const QJsonDocument document(object);
    return binary ? BinaryJson::bytes(document) : document.toJson();
}

QJsonObject objectOf(const QByteArray& bytes, bool binary)
{
    return (binary ? BinaryJson::document(bytes) : QJsonDocument::fromJson(bytes)).object();
}

const QString Name = QStringLiteral("fuzz");

void fuzzParameters(QByteArray data)
{
    QBuffer buffer(&data);
    TRegistrationParameters record;
    if (loadRegistrationParameters(buffer, Name, record) != FnpFileResult::Done)
        return;
    const QByteArray written = registrationParametersBytes(record);
    TRegistrationParameters again;
    again.read(BinaryJson::document(written).object());
    require(registrationParametersBytes(again) == written);
}

template <class List> QByteArray bytesOfList(const List& list, bool binary)
{
    QJsonObject json;
    list.write(json);
    return bytesOf(json, binary);
}

template <class List> void requireRound(const List& list, bool binary)
{
    const QByteArray written = bytesOfList(list, binary);
    List again;
    again.read(objectOf(written, binary));
    require(bytesOfList(again, binary) == written);
}

void fuzzOfdList(QByteArray data)
{
    QBuffer buffer(&data);
    TOfdList list;
    require(list.load(buffer, Name));
    // A file that is no directory is kept from being overwritten unseen.
    require(list.fileIsUnloadable() == !BinaryJson::document(data).isObject());
    requireRound(list, true);
}

void fuzzSuppliers(QByteArray data, bool binary)
{
    QBuffer buffer(&data);
    TProviderStore store;
    require(store.load(buffer, Name, binary));
    require(!store.isDamaged() || store.count() == 0);
    requireRound(store, binary);
}

// The text as the print page sends it: within what one 0xA2 carries, unchanged when it is not
// UTF-8 beyond ASCII, one byte a character at most when converted.
void fuzzText(QByteArray data)
{
    QBuffer buffer(&data);
    TTextReader reader;
    const quint16 code = reader.load(buffer, Name);
    // Read when there is something and it is within the reader's bound.
    require((code == 0) == (!data.isEmpty() && data.size() <= TTextReader::MaxSize));
    if (code != 0)
        return;
    const QByteArray text = reader.bytes();
    require(text.size() <= TWriteTicketFromOFD::MaxData && text.size() <= data.size());
    bool converted = false;
    require(TTextReader::forPrinting(data, &converted) == text);
    require(converted || text == data);
    const QByteArray request = TWriteTicketFromOFD::buildRequest(TWriteTicketFromOFD::PrintText, text);
    require(request.size() == text.size() + 4 && request.endsWith(text));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray data(reinterpret_cast<const char*>(bytes) + 1, int(size - 1));
    switch (bytes[0] % 5)
    {
    case 0:
        fuzzParameters(data);
        break;
    case 1:
        fuzzOfdList(data);
        break;
    case 2:
    case 3:
        fuzzSuppliers(data, bytes[0] % 5 == 2);
        break;
    default:
        fuzzText(data);
        break;
    }
    return 0;
}
