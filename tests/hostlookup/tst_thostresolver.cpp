// Host-name lookups through the stand-in: an address taken as it is without a lookup, a name's
// addresses or the first IPv4 one, the Russian reason when there is none, the lookup off the
// caller's thread with the answer back on the context's, and an answer dropped when its context
// is gone.

#include "thostresolver.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <memory>

namespace
{
// A fresh QHostInfo carries no error, so an empty list here makes a lookup that succeeded with no
// addresses, unlike notFound(). The order given is kept, which the IPv4 rows rely on.
QHostInfo found(const QStringList& addresses)
{
    QHostInfo info;
    QList<QHostAddress> list;
    for (const QString& address : addresses)
        list << QHostAddress(address);
    info.setAddresses(list);
    return info;
}

// The error string matters as well as the code: the expected reasons end with this text after the
// colon.
QHostInfo notFound()
{
    QHostInfo info;
    info.setError(QHostInfo::HostNotFound);
    info.setErrorString(QStringLiteral("Host not found"));
    return info;
}

QStringList texts(const QList<QHostAddress>& addresses)
{
    QStringList list;
    for (const QHostAddress& address : addresses)
        list << address.toString();
    return list;
}
} // namespace

class TestHostResolver : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void resolve_data();
    void resolve();
    void firstIPv4_data();
    void firstIPv4();
    void lookupOffTheCallersThread();
    void answerDroppedWithItsContext();
};

void TestHostResolver::cleanup()
{
    QThreadPool::globalInstance()->waitForDone();
    THostResolver::setLookup(nullptr);
}

// The rows with a literal address carry notFound() as their answer: a lookup made by mistake would
// show both in the count and as an error.
void TestHostResolver::resolve_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QHostInfo>("answer");
    QTest::addColumn<int>("lookups");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("error");
    QTest::newRow("IPv4 address") << "127.0.0.1" << notFound() << 0 << QStringList{"127.0.0.1"} << QString();
    QTest::newRow("IPv6 address") << "::1" << notFound() << 0 << QStringList{"::1"} << QString();
    QTest::newRow("name") << "register.test" << found({"::1", "127.0.0.2"}) << 1
                          << QStringList{"::1", "127.0.0.2"} << QString();
    QTest::newRow("not found") << "register.test" << notFound() << 1 << QStringList()
                               << "Не удалось найти адрес узла register.test: Host not found";
    QTest::newRow("no addresses") << "register.test" << found({}) << 1 << QStringList()
                                  << "Не удалось найти адрес узла register.test: адресов нет";
}

void TestHostResolver::resolve()
{
    QFETCH(QString, name);
    QFETCH(QHostInfo, answer);
    QFETCH(int, lookups);
    QFETCH(QStringList, addresses);
    QFETCH(QString, error);
    auto asked = std::make_shared<std::atomic<int>>(0);
    THostResolver::setLookup(
        [asked, answer](const QString&)
        {
            ++*asked;
            return answer;
        });
    QObject context;
    bool answered = false;
    QStringList gotAddresses;
    QString gotError;
    THostResolver::resolve(name, &context,
                           [&](const QList<QHostAddress>& list, const QString& reason)
                           {
                               answered = true;
                               gotAddresses = texts(list);
                               gotError = reason;
                           });
    // Never from inside the call, even for an address.
    QVERIFY(!answered);
    // The answer comes through this thread's events, so the check has to keep them running while
    // it waits.
    QTRY_VERIFY(answered);
    QCOMPARE(gotAddresses, addresses);
    QCOMPARE(gotError, error);
    QCOMPARE(asked->load(), lookups);
}

void TestHostResolver::firstIPv4_data()
{
    QTest::addColumn<QHostInfo>("answer");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("error");
    QTest::newRow("after an IPv6 one") << found({"::1", "10.0.0.5", "10.0.0.6"}) << "10.0.0.5" << QString();
    QTest::newRow("IPv6 alone") << found({"::1"}) << QString() << "У узла register.test нет адреса IPv4";
    QTest::newRow("not found") << notFound() << QString()
                               << "Не удалось найти адрес узла register.test: Host not found";
}

void TestHostResolver::firstIPv4()
{
    QFETCH(QHostInfo, answer);
    QFETCH(QString, address);
    QFETCH(QString, error);
    THostResolver::setLookup([answer](const QString&) { return answer; });
    QObject context;
    bool answered = false;
    QString gotAddress;
    QString gotError;
    THostResolver::firstIPv4(QStringLiteral("register.test"), &context,
                             [&](const QString& text, const QString& reason)
                             {
                                 answered = true;
                                 gotAddress = text;
                                 gotError = reason;
                             });
    QTRY_VERIFY(answered);
    QCOMPARE(gotAddress, address);
    QCOMPARE(gotError, error);
}

void TestHostResolver::lookupOffTheCallersThread()
{
    QThread* caller = QThread::currentThread();
    // Atomic since a pool thread writes it, while answerThread below is a plain pointer that the
    // callback is expected to write on this very thread.
    auto lookupThread = std::make_shared<std::atomic<QThread*>>(nullptr);
    THostResolver::setLookup(
        [lookupThread](const QString& name)
        {
            lookupThread->store(QThread::currentThread());
            // Another name would get notFound(), the address would stay empty and the wait below
            // would fail, so this also checks that the name reaches the lookup unchanged.
            return name == QLatin1String("register.test") ? found({"127.0.0.3"}) : notFound();
        });
    QObject context;
    QThread* answerThread = nullptr;
    QString gotAddress;
    THostResolver::firstIPv4(QStringLiteral("register.test"), &context,
                             [&](const QString& text, const QString&)
                             {
                                 answerThread = QThread::currentThread();
                                 gotAddress = text;
                             });
    QTRY_COMPARE(gotAddress, QStringLiteral("127.0.0.3"));
    // A null pointer would also differ from the caller, so the next check proves nothing unless a
    // lookup has stored its thread.
    QVERIFY(lookupThread->load());
    QVERIFY(lookupThread->load() != caller);
    QCOMPARE(answerThread, caller);
}

void TestHostResolver::answerDroppedWithItsContext()
{
    // The stand-in holds its answer until the context is gone.
    auto release = std::make_shared<QSemaphore>();
    // Tells the test that the lookup is running, while the other semaphore keeps it from
    // returning.
    auto started = std::make_shared<QSemaphore>();
    THostResolver::setLookup(
        [release, started](const QString&)
        {
            started->release();
            release->acquire();
            return found({"127.0.0.4"});
        });
    auto context = std::make_unique<QObject>();
    bool answered = false;
    THostResolver::lookupHost(QStringLiteral("register.test"), context.get(),
                              [&answered](const QHostInfo&) { answered = true; });
    // Without this wait the context could go before the lookup had begun, and an answer dropped in
    // mid-lookup would not be tested.
    QVERIFY(started->tryAcquire(1, 10000));
    context.reset();
    release->release();
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    // Whatever the pool thread could have posted has been delivered by now.
    QCoreApplication::sendPostedEvents();
    // Deferred deletions are asked for by type, since the plain call can leave them queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!answered);

    // A lookup whose context stays is answered: the drop above was the context's going.
    QObject kept;
    THostResolver::lookupHost(QStringLiteral("register.test"), &kept,
                              [&answered](const QHostInfo&) { answered = true; });
    release->release();
    QTRY_VERIFY(answered);
}

QTEST_GUILESS_MAIN(TestHostResolver)
#include "tst_thostresolver.moc"
