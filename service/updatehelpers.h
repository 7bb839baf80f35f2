#ifndef UPDATEHELPERS_H
#define UPDATEHELPERS_H

// The small rules of the program's own update: comparing versions, naming the downloaded
// installer, and the texts of the download window.

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace UpdateHelpers
{

// What an update manifest offers one platform (the object under "updates" named by the
// platform's key).
struct Manifest
{
    QString openUrl;
    QString changelog;
    QString downloadUrl;
    QString latestVersion;
    // The maker's signature of the installer; empty when the manifest's is not base64.
    QByteArray signature;
};

// The manifest's values for the platform, read from the server's answer; all empty when the answer
// is not a JSON object or names no such platform, and each one empty when it is not a string.
Manifest readManifest(const QByteArray& qbaBody, const QString& qstrPlatform);

// Whether the dotted version qstrLatest is newer than qstrCurrent. Parts compare as base-10
// numbers (a part that is not a number counts as 0); when the shared parts are equal, the one
// with more parts is newer. An empty version is never newer.
bool isVersionNewer(const QString& qstrLatest, const QString& qstrCurrent);

// The name the installer is stored under: the name itself, or "update.bin" when it is empty, "."
// or "..", or holds a separator or a NUL, so that it never leaves the download folder.
QString safeFileName(const QString& qstrName);
// The last segment of the address's path, decoded, made safe as above. The query never counts.
QString installerFileName(const QUrl& url);

// "500 байт", "1 KB", "3 MB": whole units, the fraction dropped.
QString sizeText(qint64 n);

// The time still to go as "10 сек.", "2 мин." or "Около 2 час.", from the bytes received and
// announced and the whole seconds since the start; empty when it cannot be told yet (nothing
// received, no second passed, or less than a byte a second).
QString timeRemainingText(qint64 received, qint64 total, qint64 elapsedSeconds);

} // namespace UpdateHelpers

#endif // UPDATEHELPERS_H
