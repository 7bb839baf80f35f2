#include "ttlsloader.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThreadPool>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcMail)

TTlsLoader* TTlsLoader::instance()
{
    // Never deleted: a load still running at exit tells an object that is still there.
    static TTlsLoader* const loader = new TTlsLoader;
    return loader;
}

void TTlsLoader::start()
{
    TTlsLoader* loader = instance();
    if (loader->boolStarted)
        return;
    loader->boolStarted = true;
    QThreadPool::globalInstance()->start(
        [loader]()
        {
            // The library, its ciphers and the system's certificates (or where to find them):
            // what the first socket would load on its own thread.
            const bool supported = QSslSocket::supportsSsl();
            QSslConfiguration::defaultConfiguration();
            QMetaObject::invokeMethod(
                loader,
                [loader, supported]()
                {
                    qCInfo(lcMail) << "TLS library loaded" << (supported ? "" : "(none found)");
                    loader->boolLoaded = true;
                    emit loader->loaded();
                },
                Qt::QueuedConnection);
        });
}

bool TTlsLoader::isLoaded()
{
    return instance()->boolLoaded;
}

void TTlsLoader::whenLoaded(QObject* context, const std::function<void()>& fn)
{
    if (isLoaded())
    {
        fn();
        return;
    }
    start();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(instance(), &TTlsLoader::loaded, context,
                          [connection, fn]()
                          {
                              QObject::disconnect(*connection);
                              fn();
                          });
}
