// The program's update manifest as a server may answer it: any bytes, read for this platform
// and another. Besides the sanitizers, what it offers is handled as the update check handles
// it: a version is never newer than itself nor both newer and older, and the installer's name
// taken from the download address never leaves the download folder.

#include "updatehelpers.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <cstdlib>

namespace
{
void require(bool condition)
{
    if (!condition)
        std::abort();
}

void checkOffer(const UpdateHelpers::Manifest& manifest)
{
    const QString current = QStringLiteral("1.0.0");
    const QString& latest = manifest.latestVersion;
    require(!UpdateHelpers::isVersionNewer(latest, latest));
    require(
        !(UpdateHelpers::isVersionNewer(latest, current) && UpdateHelpers::isVersionNewer(current, latest)));
    const QString name = UpdateHelpers::installerFileName(QUrl(manifest.downloadUrl, QUrl::TolerantMode));
    require(!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."));
    require(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
            !name.contains(QChar(0)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(bytes), int(size));
    for (const char* platform : {"linux", "windows"})
        checkOffer(UpdateHelpers::readManifest(body, QLatin1String(platform)));
    return 0;
}
