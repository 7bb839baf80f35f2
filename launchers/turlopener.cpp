/*
 * Reads text as a web address and hands it to the desktop only when it passes; a refused one comes
 * back as an empty QUrl, which open() reports apart from a failed launch.
 */
#include "turlopener.h"

#include <QDesktopServices>

QUrl TUrlOpener::webUrl(const QString& qstrText)
{
    const QUrl url(qstrText.trimmed(), QUrl::TolerantMode);
    if (!url.isValid())
        return QUrl();
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QUrl();
    if (url.host().isEmpty())
        return QUrl();
    return url;
}

TUrlOpener::Result TUrlOpener::open(const QString& qstrText)
{
    const QUrl url = webUrl(qstrText);
    if (url.isEmpty())
        return NotWebAddress;
    return QDesktopServices::openUrl(url) ? Opened : OpenFailed;
}
