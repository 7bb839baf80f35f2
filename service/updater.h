#ifndef UPDATER_H
#define UPDATER_H

// One update check against one manifest address: fetches the manifest over HTTPS, compares the
// latest version named there for this platform with the program's own, tells the user and, when
// the user agrees, opens the web page or downloads the installer with its download window.
//
// Redirects are followed by the network layer only, to https addresses, at most three; one it
// refuses is a failed check. The manifest address never changes after setUrl().

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

class FormDownloader;
class QAuthenticator;
class QNetworkAccessManager;

class Updater : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxRedirects = 3;
    // A manifest is a few hundred bytes; anything far larger is not one.
    static constexpr qint64 MaxManifestSize = 1024 * 1024;

    Updater();
    ~Updater() override;

    QString url() const { return qstrUrl; }
    QString platformKey() const { return qstrPlatform; }
    QString moduleName() const { return qstrModuleName; }
    QString moduleVersion() const { return qstrModuleVersion; }
    QString latestVersion() const { return qstrLatestVersion; }
    QString downloadUrl() const { return qstrDownloadUrl; }
    QString openUrl() const { return qstrOpenUrl; }
    QString changelog() const { return qstrChangelog; }
    bool updateAvailable() const { return boolUpdateAvailable; }
    bool updateError() const { return boolUpdateError; }
    FormDownloader* downloader() const { return pDownloader; }
    void setShowNoUpdateBox(bool boolShow) { boolShowNoUpdateBox = boolShow; }

    // "windows" on Windows, "linux" elsewhere: a build never fetches another platform's installer.
    static QString defaultPlatformKey();

signals:
    void checkingFinished(QString url);
    void downloadFinished(QString url, QString filepath);
    void appcastDownloaded(QString url, QByteArray data);
    void signalError(QString qstr);
    void signalNotificationUpdateApp(QString qstr);
    void signalNotificationNotUpdateApp(QString qstr);

public slots:
    void checkForUpdates();
    void setUrl(QString url);
    void setModuleName(QString name);
    void setNotifyOnUpdate(bool notify);
    void setNotifyOnFinish(bool notify);
    void setUserAgentString(QString agent);
    void setModuleVersion(QString version);
    void setDownloaderEnabled(bool enabled);
    void setPlatformKey(QString platform);
    void setUseCustomAppcast(bool customAppcast);
    void setUseCustomInstallProcedures(bool custom);
    void setUpdateError(bool error);
    void onReply(QNetworkReply* reply);
    void slotAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    void setUpdateAvailable(bool available);

private:
    // The manifest's values for this platform; all empty when it names none.
    void readManifest(const QByteArray& qbaBody);
    // The follow-up addresses of an update are used only when they are https.
    bool followUpIsSafe() const;
    void failCheck();
    void startFollowUp();

    QString qstrUrl;
    QString qstrUserAgent;
    bool boolCustomAppcast = false;
    bool boolNotifyOnUpdate = true;
    bool boolShowNoUpdateBox = true;
    bool boolNotifyOnFinish = false;
    bool boolUpdateAvailable = false;
    bool boolDownloaderEnabled = true;
    bool boolUpdateError = false;
    QString qstrOpenUrl;
    QString qstrPlatform;
    QString qstrChangelog;
    QString qstrModuleName;
    QString qstrDownloadUrl;
    QString qstrModuleVersion;
    QString qstrLatestVersion;
    // The maker's signature of the installer, decoded from the manifest.
    QByteArray qbaSignature;
    FormDownloader* pDownloader = nullptr;
    // Made on first use (manager()).
    QNetworkAccessManager* manager();
    QNetworkAccessManager* pManager = nullptr;
    // The request of the check under way; replies of an older one are dropped.
    QPointer<QNetworkReply> pReply;
};

#endif // UPDATER_H
