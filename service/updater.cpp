/*
 * Asks a server for the update manifest, compares its version with the program's, and offers the
 * user the newer one. checkForUpdates() sends the request, onReply() judges the answer and stores
 * the manifest's values, and setUpdateAvailable() reports the outcome and may call
 * startFollowUp(), which opens an address or hands the installer to the downloader. The error flag
 * links these steps: it is cleared when a check begins, and once set it turns the final report
 * into an error signal. pReply marks the one reply that counts.
 */
#include "updater.h"

#include "formdownloader.h"
#include "updatehelpers.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace
{
constexpr int TransferTimeoutMs = 60000;

bool isHttps(const QString& qstrUrl)
{
    const QUrl url(qstrUrl, QUrl::TolerantMode);
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}
} // namespace

Updater::Updater()
    : qstrUserAgent(QStringLiteral("%1/%2").arg(QCoreApplication::applicationName(),
                                                QCoreApplication::applicationVersion())),
      qstrPlatform(defaultPlatformKey()), qstrModuleName(QCoreApplication::applicationName()),
      qstrModuleVersion(QCoreApplication::applicationVersion()), pDownloader(new FormDownloader)
{
    pDownloader->setUserAgentString(qstrUserAgent);
    connect(pDownloader, &FormDownloader::downloadFinished, this, &Updater::downloadFinished);
}

QNetworkAccessManager* Updater::manager()
{
    // Made at the first check: Qt's first manager starts a thread that watches the network,
    // which an idle program with no check to run has no need of.
    if (!pManager)
    {
        pManager = new QNetworkAccessManager(this);
        connect(pManager, &QNetworkAccessManager::finished, this, &Updater::onReply);
        connect(pManager, &QNetworkAccessManager::authenticationRequired, this,
                &Updater::slotAuthenticationRequired);
    }
    return pManager;
}

Updater::~Updater()
{
    // The downloader is created without a parent, so it is deleted here; the manager has this
    // object as its parent and goes with it.
    delete pDownloader;
}

QString Updater::defaultPlatformKey()
{
#ifdef Q_OS_WIN
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

void Updater::checkForUpdates()
{
    // Cleared first, or an earlier failure would make setUpdateAvailable() report this check as
    // failed too.
    setUpdateError(false);
    if (pReply)
    {
        // A new check replaces the one under way.
        QNetworkReply* old = pReply;
        // Cleared before abort(), which makes the old reply finish: onReply() then sees a reply
        // that is not pReply, only schedules its deletion, and the replaced check reports nothing.
        pReply = nullptr;
        old->abort();
    }
    if (!isHttps(qstrUrl))
    {
        // No address to ask (the build names none) or not a protected one: nothing is sent, and
        // the check ends as a failed one, through the event loop as a reply would.
        QTimer::singleShot(0, this, &Updater::failCheck);
        return;
    }

    QNetworkRequest request(QUrl(qstrUrl, QUrl::TolerantMode));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    // Aborts a transfer in which no bytes move for this time, so a silent server ends as a failed
    // check.
    request.setTransferTimeout(TransferTimeoutMs);
    QNetworkReply* reply = manager()->get(request);
    pReply = reply;
    // The reply is also the context object of both connections, so they disappear with it and the
    // captured pointer cannot outlive it.
    connect(reply, &QNetworkReply::redirected, reply,
            [reply](const QUrl& target)
            {
                // The layer itself refuses a step down from https; nothing else is taken either.
                if (target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
                    reply->abort();
            });
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply](qint64 received, qint64)
            {
                // Counts the bytes that arrived, since the announced total may be missing or
                // wrong. The abort gives the reply an error, so onReply() treats an oversized
                // answer as a failed check.
                if (received > MaxManifestSize)
                    reply->abort();
            });
}

void Updater::setUrl(QString url)
{
    qstrUrl = url;
}

void Updater::setModuleName(QString name)
{
    qstrModuleName = name;
}

void Updater::setNotifyOnUpdate(bool notify)
{
    boolNotifyOnUpdate = notify;
}

void Updater::setNotifyOnFinish(bool notify)
{
    boolNotifyOnFinish = notify;
}

void Updater::setUserAgentString(QString agent)
{
    qstrUserAgent = agent;
    // The downloader keeps its own agent string, set once in the constructor, so a change must be
    // passed on.
    pDownloader->setUserAgentString(agent);
}

void Updater::setModuleVersion(QString version)
{
    qstrModuleVersion = version;
}

void Updater::setDownloaderEnabled(bool enabled)
{
    boolDownloaderEnabled = enabled;
}

void Updater::setPlatformKey(QString platform)
{
    qstrPlatform = platform;
}

void Updater::setUseCustomAppcast(bool customAppcast)
{
    boolCustomAppcast = customAppcast;
}

void Updater::setUseCustomInstallProcedures(bool custom)
{
    pDownloader->setUseCustomInstallProcedures(custom);
}

void Updater::setUpdateError(bool error)
{
    boolUpdateError = error;
}

void Updater::failCheck()
{
    // The flag must be set before setUpdateAvailable(), which otherwise would report that no
    // update exists. Listeners get checkingFinished() before signalError().
    setUpdateError(true);
    emit checkingFinished(qstrUrl);
    setUpdateAvailable(false);
}

void Updater::onReply(QNetworkReply* reply)
{
    // Every reply of the manager ends here, replaced ones included, so deletion comes before the
    // check against pReply. deleteLater() is needed because the reply is still emitting its
    // signal.
    reply->deleteLater();
    if (reply != pReply)
        return;
    pReply = nullptr;

    // A redirect the network layer did not follow (refused, or one too many) is a failure, as is
    // any answer but 200: the address is never replaced by hand.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200)
    {
        failCheck();
        return;
    }

    const QByteArray body = reply->readAll();
    if (boolCustomAppcast)
    {
        // In this mode the listener interprets the body: the stored manifest values stay as they
        // were, and no version is compared and no box shown.
        emit appcastDownloaded(qstrUrl, body);
        emit checkingFinished(qstrUrl);
        return;
    }

    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isNull())
    {
        // A broken manifest reads as no update.
        emit checkingFinished(qstrUrl);
        setUpdateAvailable(false);
        return;
    }
    // Overwrites all stored values, with empty ones where the manifest has none, so nothing from
    // an earlier check remains. JSON that is valid but not an object leaves the version empty,
    // which is never newer.
    readManifest(body);
    emit checkingFinished(qstrUrl);
    const bool available = UpdateHelpers::isVersionNewer(qstrLatestVersion, qstrModuleVersion);
    // A newer version whose address fails the https test ends as an error: the flag makes
    // setUpdateAvailable() return before it offers anything.
    if (available && !followUpIsSafe())
        setUpdateError(true);
    setUpdateAvailable(available);
}

void Updater::readManifest(const QByteArray& qbaBody)
{
    const UpdateHelpers::Manifest manifest = UpdateHelpers::readManifest(qbaBody, qstrPlatform);
    qstrOpenUrl = manifest.openUrl;
    qstrChangelog = manifest.changelog;
    qstrDownloadUrl = manifest.downloadUrl;
    qstrLatestVersion = manifest.latestVersion;
    qbaSignature = manifest.signature;
}

bool Updater::followUpIsSafe() const
{
    // Must follow the same precedence as startFollowUp(): the open address wins when present. An
    // http open address therefore fails the check even beside an https download address.
    if (!qstrOpenUrl.isEmpty())
        return isHttps(qstrOpenUrl);
    return isHttps(qstrDownloadUrl);
}

void Updater::slotAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    Q_UNUSED(reply)
    authenticator->setUser(QStringLiteral("anonymous"));
    authenticator->setPassword(QString());
}

void Updater::setUpdateAvailable(bool available)
{
    // On an error boolUpdateAvailable keeps the value of the last check that reached a result.
    if (boolUpdateError)
    {
        emit signalError(QStringLiteral("Ошибка загрузки"));
        return;
    }
    boolUpdateAvailable = available;

    QMessageBox box;
    box.setIcon(QMessageBox::Information);
    box.setTextFormat(Qt::RichText);
    if (!available)
    {
        // Without this setting a check that finds nothing ends silently, with neither signal nor
        // box. With it the signal is sent even when boolShowNoUpdateBox suppresses the box.
        if (!boolNotifyOnFinish)
            return;
        const QString text = QStringLiteral("Используется обновлённая версия");
        box.setStandardButtons(QMessageBox::Close);
        box.setText(QStringLiteral("<h3>") + text + QStringLiteral("</h3>"));
        box.setInformativeText(QStringLiteral("Нет доступных обновлений"));
        emit signalNotificationNotUpdateApp(text);
        if (boolShowNoUpdateBox)
            box.exec();
        return;
    }
    // Either setting is enough to offer an update; only with both off is it just recorded in
    // boolUpdateAvailable.
    if (!boolNotifyOnUpdate && !boolNotifyOnFinish)
        return;
    const QString text = QStringLiteral("Доступна новая версия %1").arg(qstrLatestVersion);
    // The version comes from the server: shown as text, never as markup.
    box.setText(QStringLiteral("<h3>") + text.toHtmlEscaped() + QStringLiteral("</h3>"));
    box.setInformativeText(QStringLiteral("Загрузить обновление?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    // Sent before exec(), which blocks until the user answers, so listeners learn of the update
    // while the box is open.
    emit signalNotificationUpdateApp(text);
    if (box.exec() == QMessageBox::Yes)
        startFollowUp();
}

void Updater::startFollowUp()
{
    if (!qstrOpenUrl.isEmpty())
    {
        QDesktopServices::openUrl(QUrl(qstrOpenUrl, QUrl::TolerantMode));
        return;
    }
    const QUrl download(qstrDownloadUrl, QUrl::TolerantMode);
    if (!boolDownloaderEnabled)
    {
        QDesktopServices::openUrl(download);
        return;
    }
    // The identifier is the manifest's address, not the installer's. It, the name and the
    // signature belong to this download, so they are handed over before startDownload().
    pDownloader->setUrlId(qstrUrl);
    pDownloader->setFileName(UpdateHelpers::installerFileName(download));
    pDownloader->setSignature(qbaSignature);
    pDownloader->startDownload(download);
}
