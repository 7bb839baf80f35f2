// The downloader fetches what will be flashed into the register, from an address the register
// names: these cases hold it to https, to its redirect limit and to a plain file name in the
// data folder, and make sure every failure is reported and only a whole file is left behind:
// a silent server, a body beyond the size bound, a write that fails, a process killed while it
// writes.

#include "httpsserver.h"
#include "programstore.h"
#include "tdownloadmanager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>

namespace
{
// The test program run as a child that downloads one file and ends: a process to kill.
const char* const ChildSwitch = "--download-child";

// Runs in the child process that killDuringWrite starts. The arguments are the switch, the store
// path, the address and the certificate file, in that order. The exit code is 0 when the download
// finishes and 1 when it reports an error.
int downloadAsChild(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The store has to point at the parent's temporary one before the manager starts, because the
    // data folder is read from its dFolder value.
    useTemporaryProgramStore(args.at(2));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // The parent's trust in the test server holds for the parent process alone, so the child adds
    // the certificate from the PEM file to its own list. This is done before the download opens a
    // connection, as the default configuration is taken up by sockets made later.
    ssl.setCaCertificates(ssl.caCertificates() + QSslCertificate::fromPath(args.at(4)));
    QSslConfiguration::setDefaultConfiguration(ssl);
    TDownloadManager manager;
    manager.setFileName(QStringLiteral("fw.dfu"));
    QObject::connect(&manager, &TDownloadManager::signalDownloadsFinished, &app, [&app]() { app.exit(0); });
    QObject::connect(&manager, &TDownloadManager::signalError, &app, [&app]() { app.exit(1); });
    manager.execute(args.at(3));
    return app.exec();
}
} // namespace

// QTest::addColumn and QFETCH carry a Route inside a QVariant, which needs the type declared here,
// at global scope and before its first use.
Q_DECLARE_METATYPE(HttpsTestServer::Route)

class TestTDownloadManager : public QObject
{
    Q_OBJECT

    QTemporaryDir home;
    // The data folder without a trailing slash; init() adds one when it stores the setting. It
    // lies inside home, so it goes away with the temporary folder.
    QString folder;
    HttpsTestServer trusted;
    HttpsTestServer stranger;
    HttpsTestServer plain{false};

    // What one download answered. The finish signals are counted rather than noted as a flag, so a
    // second one shows up as 2.
    struct Outcome
    {
        int finished = 0;
        QStringList errors;
    };

    // Runs the downloader on the address and waits for its answer (and a moment more, so that a
    // second answer would show).
    Outcome download(TDownloadManager& manager, const QString& address)
    {
        // The spies are set before execute(), so an answer given while execute() still runs is
        // counted too.
        QSignalSpy finished(&manager, &TDownloadManager::signalDownloadsFinished);
        QSignalSpy errors(&manager, &TDownloadManager::signalError);
        manager.execute(address);
        // QTRY_VERIFY_WITH_TIMEOUT leaves its function with a plain return, which does not compile
        // in a function that returns an Outcome, so it sits in a lambda. After a time-out the code
        // below still runs and hands back an empty outcome, which fails the caller's comparisons
        // as well.
        [&]() { QTRY_VERIFY_WITH_TIMEOUT(finished.count() + errors.count() > 0, 15000); }();
        QTest::qWait(50);
        Outcome outcome;
        outcome.finished = finished.count();
        for (const QList<QVariant>& error : errors)
            outcome.errors << error.at(0).toString();
        return outcome;
    }

    // What the person reads when a download from the address fails for the reason.
    static QString failed(const QUrl& address, const QString& why)
    {
        // The address is the one given to execute(), also when the failure came after redirects.
        // Texts about a bad file name, a bad scheme or a failed write have another form and do not
        // go through here.
        return QStringLiteral("Ошибка загрузки «%1»\n(сервер 127.0.0.1, порт %2):\n%3")
            .arg(address.toString())
            .arg(address.port())
            .arg(why);
    }

    // Bytes whose pattern shifts by one from one block of 256 to the next: byte 0 is 0, byte 256
    // is 1792 + 1, which is 1 as a char. Neighbouring blocks that were swapped, lost or doubled
    // therefore make a comparison fail, which a plain repeating pattern would hide.
    static QByteArray body(int size)
    {
        QByteArray bytes;
        for (int i = 0; i < size; ++i)
            bytes.append(char(i * 7 + i / 256));
        return bytes;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // Switched before a setting is written, so the tests do not touch the real store of the
        // person who runs them.
        useTemporaryProgramStore(home.path() + QStringLiteral("/store"));
        folder = home.path() + QStringLiteral("/data");
        QVERIFY(trusted.start());
        QVERIFY(stranger.start());
        QVERIFY(plain.start());
        // Only the first one's certificate is known: the second stands for an unknown peer.
        trusted.trustInThisProcess();
    }

    // Runs before each data row. It puts back the data folder that some tests replace in the store
    // and removes the files of the row before. The folder itself is gone too, so a download has to
    // create it, and a test that needs it earlier makes it with mkpath.
    void init()
    {
        store().setValue(QStringLiteral("dFolder"), folder + QLatin1Char('/'));
        QDir(folder).removeRecursively();
    }

    // The stall time-out is static, so the 1000 ms set by stalledDownloadEnds would otherwise stay
    // in force for the tests after it. cleanup() runs even when a row fails halfway.
    void cleanup() { TDownloadManager::setStallTimeout(0); }

    void fetches_data()
    {
        QTest::addColumn<HttpsTestServer::Route>("route");
        QTest::addColumn<int>("hops");
        QTest::addColumn<bool>("ok");
        // Empty means that no file may exist afterwards, whether the download counts as finished
        // or as failed.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("why"); // the reason the failure names

        const QByteArray firmware = body(70000);
        HttpsTestServer::Route whole;
        whole.body = firmware;
        QTest::newRow("whole file") << whole << 0 << true << firmware << QString();
        QTest::newRow("three redirects") << whole << 3 << true << firmware << QString();
        // Three redirects are the last number allowed and four the first refused, so these two
        // rows pin the limit from both sides.
        QTest::newRow("four redirects")
            << whole << 4 << false << QByteArray() << QStringLiteral("больше 3 перенаправлений.");
        // 70000 bytes in pieces of 16384 make five pieces, the last one 4464 bytes long, so the
        // file has to be put together from several reads.
        HttpsTestServer::Route slow = whole;
        slow.chunkSize = 16384;
        slow.chunkDelayMs = 20;
        QTest::newRow("slow body") << slow << 0 << true << firmware << QString();
        // A body of no bytes is a success without a file: the finish signal comes, yet nothing is
        // stored under the name.
        HttpsTestServer::Route empty;
        QTest::newRow("empty file leaves none") << empty << 0 << true << QByteArray() << QString();
        HttpsTestServer::Route missing;
        missing.status = 404;
        QTest::newRow("not found") << missing << 0 << false << QByteArray()
                                   << QStringLiteral(
                                          "сервер ответил «404 Not Found»: файла по этому адресу нет. "
                                          "Проверьте адрес и имя файла ПО ККТ.");
        // The connection ends after 1000 of the 70000 bytes. What had arrived by then must not
        // stay in the folder.
        HttpsTestServer::Route cut = whole;
        cut.cutAfter = 1000;
        QTest::newRow("cut body") << cut << 0 << false << QByteArray()
                                  << QStringLiteral("сервер закрыл соединение, не передав файл целиком.");
        // A user name with an empty password. The server asks for it, and fetches() also looks at
        // the header that the downloader sent.
        HttpsTestServer::Route anonymous = whole;
        anonymous.basicAuth = "anonymous:";
        QTest::newRow("anonymous credentials") << anonymous << 0 << true << firmware << QString();
        HttpsTestServer::Route secret = whole;
        secret.basicAuth = "service:secret";
        QTest::newRow("other credentials")
            << secret << 0 << false << QByteArray()
            << QStringLiteral("сервер ответил «401 Unauthorized»: загрузка требует "
                              "имени и пароля.");
    }

    void fetches()
    {
        QFETCH(HttpsTestServer::Route, route);
        QFETCH(int, hops);
        QFETCH(bool, ok);
        QFETCH(QByteArray, stored);
        QFETCH(QString, why);

        // The row's name becomes part of the path, which keeps the routes of different rows apart
        // on the shared server. The names contain spaces, hence the percent encoding.
        const QByteArray tag = QByteArray(QTest::currentDataTag()).toPercentEncoding();
        const QByteArray path = "/" + tag + ".dfu";
        trusted.setRoute(path, route);
        QByteArray first = path;
        // Builds the chain from its end. With three hops, hop3 leads to the file, hop2 to hop3 and
        // hop1 to hop2, and first ends up as hop1, where the download starts. With no hops first
        // stays the file's own path.
        for (int hop = hops; hop > 0; --hop)
        {
            const QByteArray from = "/" + tag + "-hop" + QByteArray::number(hop);
            trusted.setRedirect(from, trusted.url(first));
            first = from;
        }
        TDownloadManager manager;
        manager.setFileName(QStringLiteral("firmware.dfu"));
        const Outcome outcome = download(manager, trusted.url(first).toString());
        QCOMPARE(outcome.finished, ok ? 1 : 0);
        // Exactly one error is expected, and it names the address asked for first, not the one
        // where the redirects ended.
        QCOMPARE(outcome.errors, ok ? QStringList() : QStringList{failed(trusted.url(first), why)});
        QFile file(folder + QStringLiteral("/firmware.dfu"));
        // One comparison covers both sides: a file that should be there and is missing, and a file
        // left behind after a failure or an empty body.
        QCOMPARE(file.exists(), !stored.isEmpty());
        if (!stored.isEmpty())
        {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), stored);
        }
        if (QByteArray(QTest::currentDataTag()) == "anonymous credentials")
            QCOMPARE(trusted.requests().last().authorization, "Basic " + QByteArray("anonymous:").toBase64());
    }

    // Refusals that come before any request, and peers the downloader must not trust.
    void refuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("server"); // 0 trusted, 1 unknown certificate, 2 plain http
        QTest::addColumn<bool>("redirectToHttp");
        QTest::addColumn<QString>("error");
        // Whether the peer sees an HTTP request. With the unknown certificate it sees none, since
        // the TLS handshake fails before a request can be sent; with the redirect to http it does,
        // because the first address is a good one.
        QTest::addColumn<bool>("requested");

        // The error column holds the reason; the address and port are added in the test.
        QTest::newRow("plain http") << "a.dfu" << 2 << false << QString() << false;
        QTest::newRow("redirect to http")
            << "a.dfu" << 0 << true << "сервер перенаправил загрузку на незащищённый адрес (не https)."
            << true;
        QTest::newRow("unknown certificate")
            << "a.dfu" << 1 << false << "сертификат сервера не заверен известным удостоверяющим центром."
            << false;
        // The bad names go with the trusted server and a good address, so the name alone can cause
        // the refusal. Their error column holds the whole message, not just a reason.
        QTest::newRow("empty name") << "" << 0 << false << QStringLiteral("Недопустимое имя файла ПО ККТ: «»")
                                    << false;
        QTest::newRow("dot") << "." << 0 << false << QStringLiteral("Недопустимое имя файла ПО ККТ: «.»")
                             << false;
        // The folder part is cut off first and the remainder is judged, so the message names «..»
        // and not the name as given.
        QTest::newRow("dot dot") << "a/.." << 0 << false
                                 << QStringLiteral("Недопустимое имя файла ПО ККТ: «..»") << false;
    }

    void refuses()
    {
        QFETCH(QString, name);
        QFETCH(int, server);
        QFETCH(bool, redirectToHttp);
        QFETCH(QString, error);
        QFETCH(bool, requested);

        // The order has to match the numbers in the server column.
        HttpsTestServer* servers[] = {&trusted, &stranger, &plain};
        HttpsTestServer& peer = *servers[server];
        HttpsTestServer::Route whole;
        whole.body = body(100);
        peer.setRoute("/a.dfu", whole);
        // The plain server really offers the file, so a downloader that followed the redirect to
        // it would succeed and be caught by the checks below.
        plain.setRoute("/a.dfu", whole);
        QUrl address = peer.url("/a.dfu");
        if (redirectToHttp)
        {
            peer.setRedirect("/to-http", plain.url("/a.dfu"));
            address = peer.url("/to-http");
        }
        // The port is known only at run time, so this message is put together here and the row
        // leaves its column empty.
        if (server == 2)
            error =
                QStringLiteral("Адрес загрузки ПО ККТ «%1» не подходит: он должен начинаться с https://.\n"
                               "Проверьте адрес в параметрах обновления ПО ККТ.")
                    .arg(address.toString());
        else if (server != 0 || redirectToHttp)
            error = failed(address, error);
        // The servers live through the whole run and keep the requests of earlier rows, so only
        // the growth of the lists says something about this download.
        const int plainBefore = plain.requests().size();
        const int peerBefore = peer.requests().size();

        TDownloadManager manager;
        manager.setFileName(name);
        const Outcome outcome = download(manager, address.toString());
        QCOMPARE(outcome.finished, 0);
        QCOMPARE(outcome.errors, QStringList{error});
        QCOMPARE(peer.requests().size() > peerBefore, requested);
        // In the plain http row the peer is the plain server itself, and the line above has
        // already checked it.
        if (server != 2)
            QCOMPARE(plain.requests().size(), plainBefore);
        // A folder that was not created gives an empty list as well, so this also holds when the
        // refusal came before the folder was made.
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    }

    // Nothing listens at the address: the person reads the address, the port and what to check.
    void nothingListening()
    {
        // Listening for a moment gets a free port from the system. The port is read before
        // close(), because serverPort() gives 0 once the server has stopped listening.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QUrl address(QStringLiteral("https://127.0.0.1:%1/fw.dfu").arg(closed.serverPort()));
        closed.close();
        TDownloadManager manager;
        manager.setFileName(QStringLiteral("fw.dfu"));
        const Outcome outcome = download(manager, address.toString());
        QCOMPARE(outcome.finished, 0);
        QCOMPARE(outcome.errors,
                 QStringList{failed(address, QStringLiteral("сервер не принимает соединения. "
                                                            "Проверьте адрес и номер порта."))});
    }

    void writeFailureIsReported_data()
    {
        QTest::addColumn<QString>("dataFolder");
        QTest::addColumn<QString>("name");
        // The largest file in bytes that the process may write during the download; 0 leaves the
        // limit alone.
        QTest::addColumn<int>("sizeLimit");
        QTest::addColumn<bool>("fullDisk"); // the part file is the full device
        QTest::addColumn<QString>("why");
        // The data folder's parent is a regular file: nothing can be made or opened there (even
        // for root).
        QTest::newRow("cannot open") << QStringLiteral("/blocker/data") << QStringLiteral("w.dfu") << 0
                                     << false << QStringLiteral("часть пути не является папкой");
        // The file opens and the write fails halfway (the process may write no larger file): the
        // system takes a part of the bytes and keeps its reason, which is told as no room.
        QTest::newRow("short write") << QStringLiteral("/data") << QStringLiteral("w.dfu") << 50000 << false
                                     << QStringLiteral("Недостаточно места на диске");
        // Every write fails as on a full disk, told in Russian.
        if (QFileInfo(QStringLiteral("/dev/full")).exists())
            QTest::newRow("full disk") << QStringLiteral("/data") << QStringLiteral("w.dfu") << 0 << true
                                       << QStringLiteral("Недостаточно места на диске");
    }

    // Each row spoils the writing in its own way, then the same checks follow: one error that
    // names the final file and not its part, no finish signal and an empty folder.
    void writeFailureIsReported()
    {
        QFETCH(QString, dataFolder);
        QFETCH(QString, name);
        QFETCH(int, sizeLimit);
        QFETCH(bool, fullDisk);
        QFETCH(QString, why);
        dataFolder.prepend(home.path());
        // The part file's name is made a link to the full device before the download starts, so
        // the downloader opens it as usual and its writes fail. This rests on the part being named
        // like the file with .part added. The folder is made first, because init() removed it.
        if (fullDisk)
        {
            QVERIFY(QDir().mkpath(dataFolder));
            QVERIFY(QFile::link(QStringLiteral("/dev/full"),
                                dataFolder + QLatin1Char('/') + name + QStringLiteral(".part")));
        }
        // A regular file stands where the data folder's parent should be, so the path cannot be
        // created.
        if (dataFolder.contains(QLatin1String("/blocker")))
        {
            QFile blocker(home.path() + QStringLiteral("/blocker"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        store().setValue(QStringLiteral("dFolder"), dataFolder);
        HttpsTestServer::Route whole;
        whole.body = body(100000);
        trusted.setRoute("/w.dfu", whole);
        TDownloadManager manager;
        manager.setFileName(name);
        rlimit before{};
        if (sizeLimit > 0)
        {
            // Going past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
            // lets the write return an error that the downloader can report.
            std::signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
            rlimit limited = before;
            // Just the soft limit is lowered. The hard one stays, so the process may raise the
            // soft limit again without special rights. At 50000 the body of 100000 bytes fails
            // halfway.
            limited.rlim_cur = rlim_t(sizeLimit);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        }
        const Outcome outcome = download(manager, trusted.url("/w.dfu").toString());
        // The limit holds for the whole process, so it is lifted before the checks; a failing
        // check returns at once and would leave it in force for later tests.
        if (sizeLimit > 0)
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &before), 0);
        QCOMPARE(outcome.finished, 0);
        QCOMPARE(outcome.errors.size(), 1);
        QCOMPARE(outcome.errors.first(),
                 QStringLiteral("Ошибка записи файла «%1/%2»:\n%3").arg(dataFolder, name, why));
        // Nothing cut is left, under its name or as a part.
        QVERIFY(QDir(dataFolder).entryList(QDir::Files).isEmpty());
    }

    // A server that accepts and never answers, or stops in the middle of the body: the download
    // ends with the error after the time-out, saying whether any byte came and how many, nothing
    // is left, and the next download finishes. Cancelled meanwhile, it ends at once without a
    // word and leaves nothing either.
    void stalledDownloadEnds_data()
    {
        QTest::addColumn<bool>("midBody");
        QTest::addColumn<bool>("cancel");
        // The reason for the rows that end with an error; the cancelled rows leave it empty, as
        // they must stay silent.
        QTest::addColumn<QString>("why");
        QTest::newRow("silent server") << false << false
                                       << "сервер принял соединение, но за 1 с не прислал ни одного байта. "
                                          "Повторите поиск позже.";
        // The numbers come from stalledDownloadEnds: pieces of 10000 bytes from a body of 40000,
        // and a time-out of 1000 ms told as 1 s. They have to change together.
        QTest::newRow("stops in the body") << true << false
                                           << "сервер перестал передавать данные: получено 10000 из 40000 "
                                              "байт, больше ничего не приходило 1 с. Повторите поиск позже.";
        QTest::newRow("silent server, cancelled") << false << true << QString();
        QTest::newRow("stops in the body, cancelled") << true << true << QString();
    }

    void stalledDownloadEnds()
    {
        QFETCH(bool, midBody);
        QFETCH(bool, cancel);
        QFETCH(QString, why);
        constexpr int stallMs = 1000;
        TDownloadManager::setStallTimeout(stallMs);
        // The connection is made, but nobody reads from it or answers, so not even the TLS
        // handshake gets a reply.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QUrl address(QStringLiteral("https://127.0.0.1:%1/fw.dfu").arg(silent.serverPort()));
        if (midBody)
        {
            HttpsTestServer::Route halting;
            halting.body = body(40000);
            halting.chunkSize = 10000;
            // The second piece would come after 20 s, far beyond the time-out of 1 s, so the
            // download stands still at 10000 bytes.
            halting.chunkDelayMs = 20000;
            trusted.setRoute("/halting.dfu", halting);
            address = trusted.url("/halting.dfu");
        }
        TDownloadManager manager;
        manager.setFileName(QStringLiteral("fw.dfu"));
        if (cancel)
        {
            // The helper download() waits for an answer, and a cancelled download must give none,
            // so this branch has its own spies.
            QSignalSpy finished(&manager, &TDownloadManager::signalDownloadsFinished);
            QSignalSpy errors(&manager, &TDownloadManager::signalError);
            QSignalSpy progress(&manager, &TDownloadManager::signalProgress);
            manager.execute(address.toString());
            if (midBody)
            {
                // Cancelling waits until the first piece has arrived; sooner, the row would test a
                // download that has no body yet. The signal carries the bytes received and then
                // the total.
                QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), 10000);
                QCOMPARE(progress.last().at(0).toLongLong(), 10000);
                QCOMPARE(progress.last().at(1).toLongLong(), 40000);
            }
            else
                QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 10000);
            manager.cancel();
            // Past the time-out: nothing comes of the cancelled download.
            QTest::qWait(stallMs + 300);
            QCOMPARE(finished.count() + errors.count(), 0);
        }
        else
        {
            QElapsedTimer clock;
            clock.start();
            const Outcome stalled = download(manager, address.toString());
            QCOMPARE(stalled.errors, QStringList{failed(address, why)});
            QCOMPARE(stalled.finished, 0);
            // An error that came before the time-out had passed would have another cause than the
            // silence.
            QVERIFY2(clock.elapsed() >= stallMs, qPrintable(QString::number(clock.elapsed())));
        }
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());

        // The same manager is used again, which shows that the stalled or cancelled download left
        // no state that holds up the next one.
        HttpsTestServer::Route whole;
        whole.body = body(5000);
        trusted.setRoute("/good.dfu", whole);
        const Outcome next = download(manager, trusted.url("/good.dfu").toString());
        QCOMPARE(next.errors, QStringList());
        QCOMPARE(next.finished, 1);
        QFile file(folder + QStringLiteral("/fw.dfu"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), whole.body);
    }

    void tooLargeIsRefused_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("length announced") << true;
        QTest::newRow("length not announced") << false;
    }

    void tooLargeIsRefused()
    {
        QFETCH(bool, announced);
        HttpsTestServer::Route huge;
        // One byte over the limit, the smallest body that must be refused.
        huge.body = QByteArray(int(TDownloadManager::MaximumSize) + 1, 'x');
        // Without an announced length the excess shows only by counting the bytes as they arrive.
        huge.noLength = !announced;
        trusted.setRoute("/huge.dfu", huge);
        TDownloadManager manager;
        manager.setFileName(QStringLiteral("fw.dfu"));
        const Outcome outcome = download(manager, trusted.url("/huge.dfu").toString());
        // The server lives on after this test, so the huge body is replaced by an empty route.
        trusted.setRoute("/huge.dfu", HttpsTestServer::Route());
        QCOMPARE(outcome.errors,
                 QStringList{failed(trusted.url("/huge.dfu"),
                                    QStringLiteral("файл больше 16 МБ: это не файл ПО ККТ."))});
        QCOMPARE(outcome.finished, 0);
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    }

    // A downloading process killed while it writes leaves no cut fw.dfu: killed while the body
    // streams in, and killed the moment the name appears.
    void killDuringWrite_data()
    {
        QTest::addColumn<bool>("streaming");
        QTest::newRow("while the body streams in") << true;
        QTest::newRow("as the name appears") << false;
    }

    void killDuringWrite()
    {
        QFETCH(bool, streaming);
        HttpsTestServer::Route route;
        // While streaming, 2000000 bytes in pieces of 65536 make 31 pieces 40 ms apart, over a
        // second in which to kill the child. The other row sends 12000000 bytes, still under the
        // size bound, so that writing straight to the final name would take long enough to be
        // caught.
        route.body = body(streaming ? 2000000 : 12000000);
        if (streaming)
        {
            route.chunkSize = 65536;
            route.chunkDelayMs = 40;
        }
        trusted.setRoute("/kill.dfu", route);
        // The child is a separate process and gets the server's certificate through this file. The
        // block below closes it, so it is complete before the child starts.
        const QString certificate = home.path() + QStringLiteral("/server.pem");
        {
            QFile pem(certificate);
            QVERIFY(pem.open(QIODevice::WriteOnly));
            pem.write(trusted.certificate().toPem());
        }
        // A watcher can watch only a path that exists, and init() has removed the folder.
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/fw.dfu");
        const QString part = target + QStringLiteral(".part");

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.setProgram(QCoreApplication::applicationFilePath());
        // With the program name these make the five arguments that main() checks for, in the order
        // in which downloadAsChild() reads them.
        child.setArguments({QLatin1String(ChildSwitch), home.path() + QStringLiteral("/store"),
                            trusted.url("/kill.dfu").toString(), certificate});
        bool killed = false;
        QFileSystemWatcher watcher({folder});
        // Kills the child once, at the first sign the row waits for: bytes in the part file, or
        // the final name. A part that does not exist yet has size 0 and does not count.
        auto look = [&]()
        {
            if (killed || child.state() != QProcess::Running)
                return;
            if (streaming ? QFileInfo(part).size() > 0 : QFileInfo::exists(target))
            {
                // On Unix this is SIGKILL, so the child gets no chance to tidy up after itself.
                child.kill();
                killed = true;
            }
        };
        connect(&watcher, &QFileSystemWatcher::directoryChanged, this, look);
        connect(&watcher, &QFileSystemWatcher::fileChanged, this, look);
        // The part file does not exist when the watcher is made, so it is added as soon as the
        // folder changes. From then on its growth reaches look() through fileChanged.
        connect(&watcher, &QFileSystemWatcher::directoryChanged, this,
                [&]()
                {
                    if (QFileInfo::exists(part) && !watcher.files().contains(part))
                        watcher.addPath(part);
                });
        child.start();
        // The wait also runs the event loop that delivers the watcher's signals; without it look()
        // would not be called.
        QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 30000);
        // Only the streaming row insists on the kill. In the other one the child may end before
        // the news of the name arrives, and then a whole file is a good result.
        if (streaming)
        {
            QVERIFY2(killed, "the body never streamed into a part file");
            QVERIFY(!QFileInfo::exists(target));
        }
        QFile file(target);
        // A missing file is fine after a kill. One that exists under the final name has to be
        // whole.
        if (file.exists())
        {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(file.readAll() == route.body, "a cut fw.dfu was left");
        }
    }

    void nameStaysInTheDataFolder_data()
    {
        QTest::addColumn<QString>("dataFolder");
        QTest::addColumn<QString>("name");
        // Simply joined, the two would give datan.dfu beside the data folder.
        QTest::newRow("folder without slash") << QStringLiteral("/data") << QStringLiteral("n.dfu");
        QTest::newRow("name with folders") << QStringLiteral("/data/") << QStringLiteral("../../n.dfu");
        // The backslash counts as a separator too, although it is an ordinary character in a Unix
        // file name.
        QTest::newRow("name with backslashes") << QStringLiteral("/data/") << QStringLiteral("..\\n.dfu");
    }

    void nameStaysInTheDataFolder()
    {
        QFETCH(QString, dataFolder);
        QFETCH(QString, name);
        store().setValue(QStringLiteral("dFolder"), home.path() + dataFolder);
        HttpsTestServer::Route whole;
        whole.body = body(10);
        trusted.setRoute("/n.dfu", whole);
        TDownloadManager manager;
        manager.setFileName(name);
        const Outcome outcome = download(manager, trusted.url("/n.dfu").toString());
        QCOMPARE(outcome.finished, 1);
        // The rows differ in folder setting and name, yet they must end at this one path.
        QFile file(folder + QStringLiteral("/n.dfu"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), whole.body);
    }

    // One manager with two downloads under the same file name: a single finish signal comes after
    // the later one, and the file holds both bodies.
    void twoDownloadsFinishOnce()
    {
        HttpsTestServer::Route quick;
        quick.body = "a";
        HttpsTestServer::Route slow;
        slow.body = "bbbb";
        // Four pieces of one byte, 150 ms apart, keep this download going long after the quick one
        // has ended, although it is started first.
        slow.chunkSize = 1;
        slow.chunkDelayMs = 150;
        trusted.setRoute("/quick", quick);
        trusted.setRoute("/slow", slow);
        TDownloadManager manager;
        manager.setFileName(QStringLiteral("both.bin"));
        QSignalSpy finished(&manager, &TDownloadManager::signalDownloadsFinished);
        manager.execute(trusted.url("/slow").toString());
        manager.execute(trusted.url("/quick").toString());
        QVERIFY(finished.wait(15000));
        // Leaves time for a second finish signal, which the count would then show.
        QTest::qWait(200);
        QCOMPARE(finished.count(), 1);
        QFile file(folder + QStringLiteral("/both.bin"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Appended in the order they ended.
        QCOMPARE(file.readAll(), QByteArray("abbbb"));
    }
};

int main(int argc, char* argv[])
{
    // Looked at before the test framework sees the arguments, since QTest would reject the switch
    // as an unknown option. Other arguments go on to qExec as usual.
    if (argc == 5 && qstrcmp(argv[1], ChildSwitch) == 0)
        return downloadAsChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestTDownloadManager test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tdownloadmanager.moc"
