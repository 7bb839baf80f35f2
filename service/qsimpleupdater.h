#ifndef QSIMPLEUPDATER_H
#define QSIMPLEUPDATER_H

// The front end of the program's update check: one instance for the whole program, one Updater
// per manifest address. Every setting and request names the address it is for; the Updaters'
// signals come out as its own.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class Updater;

class QSimpleUpdater : public QObject
{
    Q_OBJECT

public:
    static QSimpleUpdater* sharedUpdater();
    // The Updater of that address, made and joined at the first request for it.
    Updater* updaterFor(const QString& qstrUrl);
    void setShowNoUpdateBox(const QString& qstrUrl, bool boolShow);

signals:
    void checkingFinished(QString url);
    void appcastDownloaded(QString url, QByteArray data);
    void downloadFinished(QString url, QString filepath);
    void signalError(QString qstr);
    void signalNotificationUpdateApp(QString qstr);
    void signalNotificationNotUpdateApp(QString qstr);

public slots:
    void checkForUpdates(QString url);
    void setModuleName(QString url, QString name);
    void setNotifyOnUpdate(QString url, bool notify);
    void setNotifyOnFinish(QString url, bool notify);
    void setPlatformKey(QString url, QString platform);
    void setModuleVersion(QString url, QString version);
    void setDownloaderEnabled(QString url, bool enabled);
    void setUserAgentString(QString url, QString agent);
    void setUseCustomAppcast(QString url, bool customAppcast);
    void setUseCustomInstallProcedures(QString url, bool custom);

private:
    QSimpleUpdater();
    ~QSimpleUpdater() override;

    // Kept in step: the address at a position is the one its Updater was made for.
    QStringList qslUrls;
    QList<Updater*> qlistUpdaters;
};

#endif // QSIMPLEUPDATER_H
