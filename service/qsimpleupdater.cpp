/*
 * Routes every call to the Updater kept for the address it names, inside one object that
 * sharedUpdater makes on first use. updaterFor does the lookup, so even a setter called for a new
 * address creates its Updater. Settings stay with that Updater, and a later checkForUpdates for
 * the same address runs on the same object.
 */
#include "qsimpleupdater.h"

#include "updater.h"

#include <QCoreApplication>

namespace
{
// Set by sharedUpdater and cleared by the destructor, so a call after the deletion makes a new
// object instead of returning a dangling pointer.
QSimpleUpdater* instance = nullptr;
} // namespace

QSimpleUpdater::QSimpleUpdater() = default;

QSimpleUpdater::~QSimpleUpdater()
{
    qslUrls.clear();
    // Each Updater owns a window, which must go while the application still stands.
    qDeleteAll(qlistUpdaters);
    qlistUpdaters.clear();
    instance = nullptr;
}

QSimpleUpdater* QSimpleUpdater::sharedUpdater()
{
    if (!instance)
    {
        // The object has no parent, so the connection to aboutToQuit is what deletes it. That
        // connection is tried only at this first call, which therefore belongs after the
        // application object's creation.
        instance = new QSimpleUpdater;
        // Gone with the event loop, before the application object.
        if (QCoreApplication::instance())
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, instance,
                             &QObject::deleteLater);
    }
    return instance;
}

Updater* QSimpleUpdater::updaterFor(const QString& qstrUrl)
{
    // The comparison is exact and case-sensitive: two spellings of one address get two Updaters
    // with separate settings.
    const int index = qslUrls.indexOf(qstrUrl);
    if (index >= 0)
        return qlistUpdaters.at(index);

    auto* updater = new Updater;
    updater->setUrl(qstrUrl);
    // Both lists grow together, or the index found above would pick another address's Updater.
    qslUrls.append(qstrUrl);
    qlistUpdaters.append(updater);
    connect(updater, &Updater::checkingFinished, this, &QSimpleUpdater::checkingFinished);
    connect(updater, &Updater::downloadFinished, this, &QSimpleUpdater::downloadFinished);
    connect(updater, &Updater::appcastDownloaded, this, &QSimpleUpdater::appcastDownloaded);
    // This signal and the two notifications carry a single text and no separate address, unlike
    // the three above.
    connect(updater, &Updater::signalError, this, &QSimpleUpdater::signalError);
    connect(updater, &Updater::signalNotificationUpdateApp, this,
            &QSimpleUpdater::signalNotificationUpdateApp);
    connect(updater, &Updater::signalNotificationNotUpdateApp, this,
            &QSimpleUpdater::signalNotificationNotUpdateApp);
    return updater;
}

void QSimpleUpdater::setShowNoUpdateBox(const QString& qstrUrl, bool boolShow)
{
    updaterFor(qstrUrl)->setShowNoUpdateBox(boolShow);
}

void QSimpleUpdater::checkForUpdates(QString url)
{
    updaterFor(url)->checkForUpdates();
}

void QSimpleUpdater::setModuleName(QString url, QString name)
{
    updaterFor(url)->setModuleName(name);
}

void QSimpleUpdater::setNotifyOnUpdate(QString url, bool notify)
{
    updaterFor(url)->setNotifyOnUpdate(notify);
}

void QSimpleUpdater::setNotifyOnFinish(QString url, bool notify)
{
    updaterFor(url)->setNotifyOnFinish(notify);
}

void QSimpleUpdater::setPlatformKey(QString url, QString platform)
{
    updaterFor(url)->setPlatformKey(platform);
}

void QSimpleUpdater::setModuleVersion(QString url, QString version)
{
    updaterFor(url)->setModuleVersion(version);
}

void QSimpleUpdater::setDownloaderEnabled(QString url, bool enabled)
{
    updaterFor(url)->setDownloaderEnabled(enabled);
}

void QSimpleUpdater::setUserAgentString(QString url, QString agent)
{
    updaterFor(url)->setUserAgentString(agent);
}

void QSimpleUpdater::setUseCustomAppcast(QString url, bool customAppcast)
{
    updaterFor(url)->setUseCustomAppcast(customAppcast);
}

void QSimpleUpdater::setUseCustomInstallProcedures(QString url, bool custom)
{
    updaterFor(url)->setUseCustomInstallProcedures(custom);
}
