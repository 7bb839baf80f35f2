// Random bytes for the files a user opens or that another program may have left: the
// registration parameter file (.fnp), the ОФД server directory and the supplier list in both
// its forms. The first byte picks the reader. Besides the sanitizers: what reads back is what
// is written again, so a second round gives the same bytes.

#include "binaryjson.h"
#include "registrationparametersfile.h"
#include "tofdlist.h"
#include "tproviderstore.h"
#include "tregistrationparameters.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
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

// The .fnp file goes through the program's own loader, from a file.
void fuzzParameters(const QByteArray& data)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("fuzz.fnp"));
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    require(file.write(data) == data.size());
    file.close();
    TRegistrationParameters record;
    if (loadRegistrationParameters(path, record) != FnpFileResult::Done)
        return;
    const QByteArray written = registrationParametersBytes(record);
    TRegistrationParameters again;
    again.read(BinaryJson::document(written).object());
    require(registrationParametersBytes(again) == written);
}

template <class List> void fuzzList(const QByteArray& data, bool binary)
{
    List list;
    list.read(objectOf(data, binary));
    QJsonObject json;
    list.write(json);
    const QByteArray written = bytesOf(json, binary);
    List again;
    again.read(objectOf(written, binary));
    QJsonObject jsonAgain;
    again.write(jsonAgain);
    require(bytesOf(jsonAgain, binary) == written);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray data(reinterpret_cast<const char*>(bytes) + 1, int(size - 1));
    switch (bytes[0] % 4)
    {
    case 0:
        fuzzParameters(data);
        break;
    case 1:
        fuzzList<TOfdList>(data, true);
        break;
    default:
        fuzzList<TProviderStore>(data, bytes[0] % 4 == 2);
        break;
    }
    return 0;
}
