/*
 * Stateless rules for the update: they turn the server's answer and the download's progress into
 * values and texts. The updater takes the manifest, the version comparison and the file name from
 * here. Bad input gives empty values or a default name instead of an error, so callers must check
 * for emptiness themselves.
 */
#include "updatehelpers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace
{
const char* const DefaultFileName = "update.bin";

// Halves up, as the window rounds its hours, minutes and seconds.
qint64 roundedDivision(qint64 value, qint64 unit)
{
    // Doubling both sides keeps the half in whole numbers: 5400 seconds in hours is (10800 + 3600)
    // / 7200 = 2. Meant for values that are not negative.
    return (value * 2 + unit) / (unit * 2);
}
} // namespace

namespace UpdateHelpers
{

Manifest readManifest(const QByteArray& qbaBody, const QString& qstrPlatform)
{
    // A missing or mistyped step yields an empty object, so the chain needs no checks between its
    // steps.
    const QJsonObject platform = QJsonDocument::fromJson(qbaBody)
                                     .object()
                                     .value(QLatin1String("updates"))
                                     .toObject()
                                     .value(qstrPlatform)
                                     .toObject();
    Manifest manifest;
    manifest.openUrl = platform.value(QLatin1String("open-url")).toString();
    manifest.changelog = platform.value(QLatin1String("changelog")).toString();
    manifest.downloadUrl = platform.value(QLatin1String("download-url")).toString();
    manifest.latestVersion = platform.value(QLatin1String("latest-version")).toString();
    const QByteArray encoded = platform.value(QLatin1String("signature")).toString().toLatin1();
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded)
        manifest.signature = decoded.decoded;
    return manifest;
}

// "1.10" is newer than "1.9" because 10 > 9, and "1.2.0" is newer than "1.2" by its extra part.
bool isVersionNewer(const QString& qstrLatest, const QString& qstrCurrent)
{
    if (qstrLatest.isEmpty())
        return false;
    const QStringList latest = qstrLatest.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList current = qstrCurrent.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const int shared = qMin(latest.size(), current.size());
    for (int i = 0; i < shared; ++i)
    {
        // toLongLong gives 0 for a part that is not a number.
        const qlonglong a = latest.at(i).toLongLong(nullptr, 10);
        const qlonglong b = current.at(i).toLongLong(nullptr, 10);
        if (a != b)
            return a > b;
    }
    return latest.size() > current.size();
}

QString safeFileName(const QString& qstrName)
{
    if (qstrName.isEmpty() || qstrName == QLatin1String(".") || qstrName == QLatin1String("..") ||
        qstrName.contains(QLatin1Char('/')) || qstrName.contains(QLatin1Char('\\')) ||
        qstrName.contains(QChar(0)))
        return QString::fromLatin1(DefaultFileName);
    return qstrName;
}

QString installerFileName(const QUrl& url)
{
    // The segment is cut from the encoded path first, so an encoded slash stays inside it and is
    // refused once decoded.
    const QString encoded = url.path(QUrl::FullyEncoded);
    // Without a slash lastIndexOf() gives -1, so the whole path is taken. "/files/a%2Fb.bin"
    // decodes to "a/b.bin" and ends as "update.bin".
    const QString segment = encoded.mid(encoded.lastIndexOf(QLatin1Char('/')) + 1);
    return safeFileName(QUrl::fromPercentEncoding(segment.toUtf8()));
}

QString sizeText(qint64 n)
{
    if (n < 1024)
        return QStringLiteral("%1 байт").arg(n);
    if (n < 1048576)
        return QStringLiteral("%1 KB").arg(n / 1024);
    return QStringLiteral("%1 MB").arg(n / 1048576);
}

QString timeRemainingText(qint64 received, qint64 total, qint64 elapsedSeconds)
{
    if (elapsedSeconds <= 0 || received <= 0)
        return QString();
    const qint64 speed = received / elapsedSeconds;
    // Whole division gives 0 below one byte a second, which would divide by zero below.
    if (speed == 0)
        return QString();
    // With 1000 of 10000 bytes after 10 seconds, the speed is 100 and 90 seconds remain, shown as
    // "2 мин.". A total below received, such as -1 for an unknown size, counts as nothing left and
    // shows "1 сек.".
    const qint64 seconds = qMax<qint64>(0, total - received) / speed;
    if (seconds > 7200)
    {
        const qint64 hours = roundedDivision(seconds, 3600);
        return QStringLiteral("Около %1 час.").arg(hours > 1 ? hours : 1);
    }
    if (seconds > 60)
    {
        const qint64 minutes = roundedDivision(seconds, 60);
        return QStringLiteral("%1 мин.").arg(minutes > 1 ? minutes : 1);
    }
    return QStringLiteral("%1 сек.").arg(seconds > 1 ? seconds : 1);
}

} // namespace UpdateHelpers
