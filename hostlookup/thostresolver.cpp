#include "thostresolver.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace
{
// Set by tests before any lookup runs; read on the caller's thread only.
THostResolver::Lookup& current()
{
    static THostResolver::Lookup lookup;
    return lookup;
}

// Carries a pool thread's answer to the context's thread. The context may go while the stand-in
// still runs: the relay, a child of the context, then dies with it, and the pool thread finds
// no relay to post to (the lock keeps the relay alive while it posts).
class Relay : public QObject
{
public:
    struct Link
    {
        QMutex mutex;
        Relay* relay = nullptr;
    };

    Relay(QObject* context, std::shared_ptr<Link> link) : QObject(context), link(std::move(link))
    {
        this->link->relay = this;
    }
    ~Relay() override
    {
        QMutexLocker lock(&link->mutex);
        link->relay = nullptr;
    }

private:
    std::shared_ptr<Link> link;
};

QString reasonOf(const QString& qstrName, const QHostInfo& info)
{
    const QString reason =
        info.errorString().isEmpty() ? QStringLiteral("неизвестная ошибка") : info.errorString();
    return QStringLiteral("Не удалось найти адрес узла %1: %2").arg(qstrName, reason);
}
} // namespace

void THostResolver::setLookup(Lookup lookup)
{
    current() = std::move(lookup);
}

void THostResolver::lookupHost(const QString& qstrName, QObject* context, Done done)
{
    const Lookup standIn = current();
    if (!standIn)
    {
        QHostInfo::lookupHost(qstrName, context, [done](const QHostInfo& info) { done(info); });
        return;
    }
    auto link = std::make_shared<Relay::Link>();
    auto* relay = new Relay(context, link);
    QThreadPool::globalInstance()->start(QRunnable::create(
        [link, standIn, qstrName, done]()
        {
            const QHostInfo info = standIn(qstrName);
            QMutexLocker lock(&link->mutex);
            if (!link->relay)
                return;
            Relay* target = link->relay;
            QMetaObject::invokeMethod(
                target,
                [target, info, done]()
                {
                    // Gone before the answer is handed on: nothing else can reach it.
                    target->deleteLater();
                    done(info);
                },
                Qt::QueuedConnection);
        }));
    Q_UNUSED(relay)
}

void THostResolver::resolve(const QString& qstrName, QObject* context, Resolved done)
{
    const QHostAddress literal(qstrName);
    if (!literal.isNull())
    {
        QTimer::singleShot(0, context, [literal, done]() { done({literal}, QString()); });
        return;
    }
    lookupHost(qstrName, context,
               [qstrName, done](const QHostInfo& info)
               {
                   if (info.error() != QHostInfo::NoError)
                       done({}, reasonOf(qstrName, info));
                   else if (info.addresses().isEmpty())
                       done({}, QStringLiteral("Не удалось найти адрес узла %1: адресов нет").arg(qstrName));
                   else
                       done(info.addresses(), QString());
               });
}

void THostResolver::firstIPv4(const QString& qstrName, QObject* context, FirstIPv4 done)
{
    lookupHost(qstrName, context,
               [qstrName, done](const QHostInfo& info)
               {
                   if (info.error() != QHostInfo::NoError)
                   {
                       done(QString(), reasonOf(qstrName, info));
                       return;
                   }
                   for (const QHostAddress& address : info.addresses())
                   {
                       if (address.protocol() == QAbstractSocket::IPv4Protocol)
                       {
                           done(address.toString(), QString());
                           return;
                       }
                   }
                   done(QString(), QStringLiteral("У узла %1 нет адреса IPv4").arg(qstrName));
               });
}
