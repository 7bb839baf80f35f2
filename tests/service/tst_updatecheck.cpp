// The program's own update against a local HTTPS server, offscreen, the boxes answered here: the
// check's outcomes, the redirect rules, the download window's transfers and the start of the
// signed installer (a shell script leaving a marker, signed with a key made at test time).

#include "boxanswerer.h"
#include "brokenprograms.h"
#include "errorboxes.h"
#include "formdownloader.h"
#include "httpsserver.h"
#include "programstore.h"
#include "qsimpleupdater.h"
#include "screenshots.h"
#include "signingkey.h"
#include "tecdsaverifier.h"
#include "tprogramstart.h"
#include "updatemanifest.h"
#include "updater.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace
{
// The version that counts as installed. The manifests offer 0.9.9 or 0.1 as older ones and 9.0 as
// a newer one, so changing it may turn the outcomes round.
const char* const ModuleVersion = "1.0.0";

} // namespace

// The store, the download folder, the keys and the signed script last for the whole run, while the
// server and its address last for one case. Files a case leaves in the download folder are
// therefore met by the next one, and some cases depend on that order.
class TestUpdateCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Stays first: once a check has made a network manager, its thread would already be in the
    // count taken before.
    void idleUpdaterStartsNoThread();
    void outcomes_data();
    void outcomes();
    void refusedRedirectKeepsTheAddress();
    void otherCheckOtherUpdater();
    void unverifiedInstallerNeverRuns_data();
    void unverifiedInstallerNeverRuns();
    void declinedQuestionLeavesOpen();
    void bodyWithoutLengthCompletes();
    void cutBodyNeverCompletes();
    void cancelHidesAndNoQuestionFollows();
    void failedRenameNeverStarts();
    void installerThatCannotRunIsTold_data();
    void installerThatCannotRunIsTold();
    // Last: it runs the application's event loop to its end.
    void updateRunsTheSignedInstaller();

private:
    // What the about page does before each check.
    void check(const QString& qstrUrl, bool boolShowNoUpdateBox = true);
    // The path is written into the script during initTestCase(), so it has to stay the same for
    // the whole run. The file there is the sign that the installer ran.
    QString markerPath() const { return tmp.filePath(QStringLiteral("marker")); }
    // The stand-in installer's route and a manifest naming it with this signature (the maker's
    // when null; an empty one leaves it out).
    void serveUpdate(HttpsTestServer::Route route = HttpsTestServer::Route(),
                     const QByteArray& qbaSignature = QByteArray());
    // An address gives the same updater each time, so a case can take the window before its check
    // starts and watch that same window throughout.
    FormDownloader* window(const QString& qstrUrl) const
    {
        return QSimpleUpdater::sharedUpdater()->updaterFor(qstrUrl)->downloader();
    }

    QTemporaryDir tmp;
    // The verifier gets the public half of this key. The other one makes signatures that are well
    // formed but must be refused.
    SigningKey maker;
    SigningKey stranger;
    // These bytes and the signature below belong together: the signature is made over a file with
    // exactly this content, so one cannot change without the other.
    QByteArray installer;
    QByteArray signature;
    std::unique_ptr<HttpsTestServer> server;
    QString manifestUrl;
};

void TestUpdateCheck::initTestCase()
{
    // Resources linked in from a static library are not registered by themselves, so this is
    // called before anything could look them up.
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.filePath(QStringLiteral("store")));
    // Only the name is set here. The folder need not exist yet, and the cases that put something
    // in it first make it themselves.
    store().setValue(QStringLiteral("dFolder"), tmp.filePath(QStringLiteral("downloads")));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(ModuleVersion));
    QVERIFY(maker.make(tmp.filePath(QStringLiteral("maker"))));
    QVERIFY(stranger.make(tmp.filePath(QStringLiteral("stranger"))));
    TInstallerVerifier::setInstance(std::make_unique<TEcdsaVerifier>(maker.publicPem()));

    // The script appends, so a second run would add a second line and the last case's comparison
    // with a single "ran" would fail. The quotes let the path hold spaces.
    installer = "#!/bin/sh\necho ran >> '" + markerPath().toUtf8() + "'\n";
    const QString script = tmp.filePath(QStringLiteral("setup.sh"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(installer);
    // Closing writes out the buffered bytes. The signing below works from the path, so it would
    // otherwise see an incomplete file.
    file.close();
    signature = maker.sign(script);
    QVERIFY(!signature.isEmpty());
}

void TestUpdateCheck::init()
{
    // A server of its own for each case: its address is a new Updater too.
    server = std::make_unique<HttpsTestServer>();
    QVERIFY(server->start());
    server->trustInThisProcess();
    // Taken once the server has started, since the address includes the port it listens on.
    manifestUrl = server->url("/manifest.json").toString();
    // A marker from an earlier case would look like an installer that ran in this one.
    QFile::remove(markerPath());
}

void TestUpdateCheck::cleanup()
{
    // The shared updater keeps each address's updater and window after the case ends, so a window
    // left open would stay on the screen during the next cases.
    if (QSimpleUpdater::sharedUpdater())
        window(manifestUrl)->hide();
    server.reset();
}

// The settings belong to an address, not to the front object. Each case has a new address, so they
// are all given again, and before checkForUpdates() so that the check finds them in place.
void TestUpdateCheck::check(const QString& qstrUrl, bool boolShowNoUpdateBox)
{
    QSimpleUpdater* front = QSimpleUpdater::sharedUpdater();
    front->setShowNoUpdateBox(qstrUrl, boolShowNoUpdateBox);
    front->setModuleVersion(qstrUrl, QString::fromLatin1(ModuleVersion));
    front->setNotifyOnFinish(qstrUrl, true);
    front->setNotifyOnUpdate(qstrUrl, true);
    front->setUseCustomAppcast(qstrUrl, false);
    front->setDownloaderEnabled(qstrUrl, true);
    front->checkForUpdates(qstrUrl);
}

// Fills the gaps in what the case passes: an empty body becomes the good installer, and a null
// signature the maker's. QByteArray("") is empty but not null, so it gets through as it is and
// means a manifest without a signature.
void TestUpdateCheck::serveUpdate(HttpsTestServer::Route route, const QByteArray& qbaSignature)
{
    if (route.body.isEmpty())
        route.body = installer;
    server->setRoute("/dl/setup.sh", route);
    HttpsTestServer::Route manifestRoute;
    manifestRoute.contentType = "application/json";
    // Version 9.0 is above the installed 1.0.0, so a check that reads this manifest offers the
    // update.
    manifestRoute.body =
        manifest(QStringLiteral("linux"), QStringLiteral("9.0"), server->url("/dl/setup.sh").toString(),
                 qbaSignature.isNull() ? signature : qbaSignature);
    server->setRoute("/manifest.json", manifestRoute);
}

// An updater with no check to run, and its download window, make no network manager: Qt's
// first one starts a thread that wakes the idle program every few seconds.
void TestUpdateCheck::idleUpdaterStartsNoThread()
{
    // Linux lists one directory for each thread of the process here, so the number of entries is
    // the number of threads.
    auto threads = []()
    { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    // Gives threads that are still starting or ending time to settle, so that the first count
    // holds.
    QTest::qWait(100);
    const int before = threads();
    {
        Updater idle;
        FormDownloader window;
        QTest::qWait(300);
        // Counted while both objects are still alive; after the block a thread of theirs could
        // already have ended.
        QCOMPARE(threads(), before);
    }
}

// The kind chooses what the server answers in outcomes(). A manifest that cannot be read, or has
// nothing for this platform, counts as no update and not as an error. The error rows expect no
// box: the failure is told by the signal alone.
void TestUpdateCheck::outcomes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("box");    // the outcome box's text; empty: none
    QTest::addColumn<QString>("status"); // the text the about page shows
    QTest::addColumn<bool>("error");
    const QString none = QStringLiteral("<h3>Используется обновлённая версия</h3>");
    QTest::newRow("no update") << "older" << none << "Используется обновлённая версия" << false;
    QTest::newRow("not JSON") << "garbage" << none << "Используется обновлённая версия" << false;
    QTest::newRow("no object for this platform")
        << "windows" << none << "Используется обновлённая версия" << false;
    QTest::newRow("404") << "404" << QString() << "Ошибка загрузки" << true;
    // This row and the next mark the limit from both sides: three redirects are followed, a fourth
    // ends the check with an error.
    QTest::newRow("3 redirects") << "redirect3" << none << "Используется обновлённая версия" << false;
    QTest::newRow("4 redirects") << "redirect4" << QString() << "Ошибка загрузки" << true;
    QTest::newRow("installer over http") << "httpdownload" << QString() << "Ошибка загрузки" << true;
    QTest::newRow("update, declined") << "update"
                                      << "<h3>Доступна новая версия 9.0</h3>"
                                      << "Доступна новая версия 9.0" << false;
}

void TestUpdateCheck::outcomes()
{
    QFETCH(QString, kind);
    QFETCH(QString, box);
    QFETCH(QString, status);
    QFETCH(bool, error);

    HttpsTestServer::Route route;
    route.contentType = "application/json";
    const QString download = server->url("/dl/setup.sh").toString();
    QByteArray path = "/manifest.json";
    if (kind.startsWith(QLatin1String("redirect")))
    {
        // A chain of redirects from the manifest's address to the manifest itself.
        const int hops = kind.right(1).toInt();
        // With three hops /manifest.json leads to /hop1 with 302, /hop1 to /hop2 with 301 and
        // /hop2 to /final.json with 302, so both kinds of redirect are met.
        for (int i = 0; i < hops; ++i)
        {
            const QByteArray to = i + 1 == hops ? "/final.json" : "/hop" + QByteArray::number(i + 1);
            server->setRedirect(path, server->url(to), i % 2 ? 301 : 302);
            path = to;
        }
        // The end of the chain serves an older version, so a chain that is followed to its end
        // gives the "no update" outcome.
        kind = QStringLiteral("older");
    }
    if (kind == QLatin1String("older"))
        route.body = manifest(QStringLiteral("linux"), QStringLiteral("0.9.9"), download, signature);
    else if (kind == QLatin1String("garbage"))
        route.body = "<html>not a manifest</html>";
    else if (kind == QLatin1String("windows"))
        route.body = manifest(QStringLiteral("windows"), QStringLiteral("9.0"), download, signature);
    else if (kind == QLatin1String("404"))
        route.status = 404;
    else if (kind == QLatin1String("httpdownload"))
        route.body =
            manifest(QStringLiteral("linux"), QStringLiteral("9.0"),
                     QStringLiteral("http://127.0.0.1:%1/dl/setup.sh").arg(server->port()), signature);
    else if (kind == QLatin1String("update"))
        route.body = manifest(QStringLiteral("linux"), QStringLiteral("9.0"), download, signature);
    // After a chain the path is /final.json, otherwise still /manifest.json. For the 404 row the
    // route carries just the status and no body.
    server->setRoute(path, route);

    ErrorBoxes errors;
    BoxAnswerer answerer({QMessageBox::No});
    QSimpleUpdater* front = QSimpleUpdater::sharedUpdater();
    // The spies listen to the object shared by all updaters. They are made anew in each case and
    // before the check, so they miss nothing of this one and count nothing from earlier ones.
    QSignalSpy finished(front, &QSimpleUpdater::checkingFinished);
    QSignalSpy failed(front, &QSimpleUpdater::signalError);
    QSignalSpy update(front, &QSimpleUpdater::signalNotificationUpdateApp);
    QSignalSpy noUpdate(front, &QSimpleUpdater::signalNotificationNotUpdateApp);
    check(manifestUrl);
    // Waits for the end of the check and for exactly one of the three outcomes together, so the
    // order in which the signals come does not matter.
    QTRY_COMPARE_WITH_TIMEOUT(
        finished.count() == 1 && failed.count() + update.count() + noUpdate.count() == 1, true, 20000);
    // The signal names the address that was asked, also when redirects led to another one.
    QCOMPARE(finished.at(0).at(0).toString(), manifestUrl);
    if (error)
        QCOMPARE(failed.at(0).at(0).toString(), status);
    else
        QCOMPARE((update.isEmpty() ? noUpdate : update).at(0).at(0).toString(), status);
    if (box.isEmpty())
    {
        // There is no event to wait for when no box is expected, so a box that comes late gets a
        // short time to appear.
        QTest::qWait(100);
        QCOMPARE(answerer.texts(), QStringList());
    }
    else
    {
        // The box may open after the signal, so its text is waited for. Only then is there a first
        // entry to look at below.
        QTRY_COMPARE(answerer.texts(), QStringList{box});
        const BoxAnswerer::Seen& seen = answerer.seen.first();
        if (update.isEmpty())
        {
            QCOMPARE(seen.informative, QStringLiteral("Нет доступных обновлений"));
            QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Close));
        }
        else
        {
            QCOMPARE(seen.informative, QStringLiteral("Загрузить обновление?"));
            QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(seen.defaultButton, QMessageBox::Yes);
        }
    }
    // Declined or not offered: nothing was downloaded.
    QVERIFY(!window(manifestUrl)->isVisible());
    // A hidden window does not prove that nothing was fetched; the server's own list of requests
    // does.
    for (const HttpsTestServer::Request& request : server->requests())
        QVERIFY2(request.path != "/dl/setup.sh", request.path.constData());
    QCOMPARE(errors.count(), 0);
}

void TestUpdateCheck::refusedRedirectKeepsTheAddress()
{
    HttpsTestServer plain(false);
    QVERIFY(plain.start());
    HttpsTestServer::Route route;
    // Older than the installed version on purpose: if the redirect were followed, the check would
    // end as "no update" instead of failing. No address or signature is needed, as nothing is
    // offered.
    route.body = manifest(QStringLiteral("linux"), QStringLiteral("0.1"), QString(), QByteArray());
    plain.setRoute("/manifest.json", route);
    server->setRedirect("/manifest.json", plain.url("/manifest.json"));

    QSimpleUpdater* front = QSimpleUpdater::sharedUpdater();
    QSignalSpy failed(front, &QSimpleUpdater::signalError);
    QSignalSpy noUpdate(front, &QSimpleUpdater::signalNotificationNotUpdateApp);
    check(manifestUrl, false);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("Ошибка загрузки"));
    // The refusal comes before any request goes out to the other server, not after its answer.
    QCOMPARE(plain.requests().size(), 0);
    // The updater must not take over the address it was redirected to, or each later check would
    // start from there.
    QCOMPARE(front->updaterFor(manifestUrl)->url(), manifestUrl);

    // The next check asks the first address again.
    route.contentType = "application/json";
    // Replaces the redirect at the same path, so the second check differs from the first in the
    // answer alone.
    server->setRoute("/manifest.json", route);
    check(manifestUrl, false);
    QTRY_COMPARE_WITH_TIMEOUT(noUpdate.count(), 1, 20000);
    // Both spies cover both checks, so the count of one means that the second check added no
    // failure.
    QCOMPARE(failed.count(), 1);
    const QList<HttpsTestServer::Request> requests = server->requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(1).path, QByteArray("/manifest.json"));
    QCOMPARE(plain.requests().size(), 0);
}

void TestUpdateCheck::otherCheckOtherUpdater()
{
    QSimpleUpdater* front = QSimpleUpdater::sharedUpdater();
    Updater* first = front->updaterFor(manifestUrl);
    QCOMPARE(front->updaterFor(manifestUrl), first);
    // Even a different query makes a different address, and so an updater with its own settings
    // and window.
    QVERIFY(front->updaterFor(manifestUrl + QStringLiteral("?other")) != first);
    QCOMPARE(first->platformKey(), QStringLiteral("linux"));

    // Without an address nothing is asked and the search fails.
    ErrorBoxes errors;
    QSignalSpy failed(front, &QSimpleUpdater::signalError);
    QSignalSpy finished(front, &QSimpleUpdater::checkingFinished);
    // A null address has an updater of its own as well. The check must still report its end, or
    // whoever waits for it would wait for ever.
    check(QString());
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(server->requests().size(), 0);
}

void TestUpdateCheck::unverifiedInstallerNeverRuns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("one byte changed") << "byte";
    QTest::newRow("signed by another key") << "stranger";
    QTest::newRow("no signature") << "none";
}

void TestUpdateCheck::unverifiedInstallerNeverRuns()
{
    QFETCH(QString, kind);
    HttpsTestServer::Route route;
    QByteArray otherSignature;
    if (kind == QLatin1String("byte"))
    {
        route.body = installer;
        // The last byte is the newline, so size - 2 is the quote that closes the marker's path.
        // The length stays the same, which leaves the signature as the thing that gives the change
        // away.
        route.body[route.body.size() - 2] = 'X';
    }
    else if (kind == QLatin1String("stranger"))
    {
        // Signs the very bytes that are served, so the key is all that is wrong here.
        otherSignature = stranger.sign(tmp.filePath(QStringLiteral("setup.sh")));
        QVERIFY(!otherSignature.isEmpty());
    }
    else
        otherSignature = QByteArray("");
    // In the "byte" case the signature is still null here and serveUpdate() puts in the maker's.
    // In the other two the body is empty and becomes the good installer.
    serveUpdate(route, otherSignature);

    ErrorBoxes errors;
    // Yes to the download and OK to the installation: the refusal has to hold even when the user
    // has agreed to both.
    BoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
    QSignalSpy downloaded(QSimpleUpdater::sharedUpdater(), &QSimpleUpdater::downloadFinished);
    check(manifestUrl);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 20000);
    QCOMPARE(errors.boxes.first().title, QStringLiteral("Ошибка"));
    QCOMPARE(errors.boxes.first().text, QStringLiteral("<h3>Ошибка запуска программы обновления</h3>"));
    QCOMPARE(answerer.seen.size(), 2);
    // The transfer itself succeeds and is reported. It is the start that fails, after the second
    // question.
    QCOMPARE(downloaded.count(), 1);
    // The file must not have been made executable before its signature was accepted.
    QVERIFY(!(QFileInfo(downloaded.at(0).at(1).toString()).permissions() & QFile::ExeOwner));
    // A script started in spite of the refusal would need a moment to write its marker, so an
    // immediate check could miss it.
    QTest::qWait(200);
    QVERIFY(!QFile::exists(markerPath()));
}

void TestUpdateCheck::declinedQuestionLeavesOpen()
{
    serveUpdate();
    FormDownloader* download = window(manifestUrl);
    // What an earlier attempt left is not part of this one.
    QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("downloads"))));
    QFile stale(tmp.filePath(QStringLiteral("downloads/setup.sh.part")));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    // If the download appended to this file instead of starting afresh, the finished one would
    // begin with these bytes and differ from the installer below.
    stale.write("stale bytes");
    stale.close();

    ErrorBoxes errors;
    // Yes starts the download, the first Cancel declines the installation, and the second Cancel
    // answers the question that the open button brings back.
    BoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Cancel, QMessageBox::Cancel});
    QSignalSpy downloaded(QSimpleUpdater::sharedUpdater(), &QSimpleUpdater::downloadFinished);
    check(manifestUrl);
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen.size(), 2, 20000);
    QCOMPARE(downloaded.count(), 1);
    const QString path = downloaded.at(0).at(1).toString();
    QCOMPARE(path, tmp.filePath(QStringLiteral("downloads/setup.sh")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), installer);
    // The transfer writes under the .part name and the finished file is then renamed, so nothing
    // may be left under it.
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));

    const BoxAnswerer::Seen& question = answerer.seen.at(1);
    QCOMPARE(question.text,
             QStringLiteral("<h3>Для установки обновления необходимо выйти из приложения.</h3>"));
    QCOMPARE(question.informative, QStringLiteral("Нажмите кнопку \"OK\" для установки обновлений"));
    QCOMPARE(question.defaultButton, QMessageBox::Ok);

    auto* open = download->findChild<QPushButton*>(QStringLiteral("openButton"));
    // The window is waited for because it may come back only after the question has closed.
    QTRY_VERIFY(download->isVisible());
    QVERIFY(open->isVisible() && open->isEnabled());
    QCOMPARE(download->findChild<QPushButton*>(QStringLiteral("stopButton"))->text(),
             QStringLiteral("Закрыть"));
    QCOMPARE(download->findChild<QLabel*>(QStringLiteral("timeLabel"))->text(),
             QStringLiteral("Нажмите кнопку \"Открыть\" для применения обновлений"));

    // "Открыть" asks again.
    open->click();
    QTRY_COMPARE(answerer.seen.size(), 3);
    QCOMPARE(answerer.seen.at(2).text, question.text);
    QVERIFY(download->isVisible());
    QVERIFY(!QFile::exists(markerPath()));
    QCOMPARE(errors.count(), 0);
    // "Закрыть" hides it.
    download->findChild<QPushButton*>(QStringLiteral("stopButton"))->click();
    QVERIFY(!download->isVisible());
}

void TestUpdateCheck::bodyWithoutLengthCompletes()
{
    HttpsTestServer::Route route;
    // With no length announced, the end of the body is known only from the end of the answer, and
    // the download must take that as complete. Pieces of 8 bytes make the script arrive in several
    // parts.
    route.noLength = true;
    route.chunkSize = 8;
    route.chunkDelayMs = 10;
    serveUpdate(route);
    ErrorBoxes errors;
    BoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Cancel});
    QSignalSpy downloaded(QSimpleUpdater::sharedUpdater(), &QSimpleUpdater::downloadFinished);
    check(manifestUrl);
    QTRY_COMPARE_WITH_TIMEOUT(downloaded.count(), 1, 20000);
    const QString path = downloaded.at(0).at(1).toString();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), installer);
    // Checks the file on disk with the same verifier that the program uses, so it is known to be
    // fit for starting and not just equal in content.
    QVERIFY(TInstallerVerifier::verifyFile(path, signature));
    QTRY_COMPARE(answerer.seen.size(), 2);
    QCOMPARE(errors.count(), 0);
}

void TestUpdateCheck::cutBodyNeverCompletes()
{
    HttpsTestServer::Route route;
    route.body = installer + QByteArray(4000, '#');
    // The body is more than 4000 bytes long and the server stops after 100, so the announced
    // length is not reached and the transfer must count as failed.
    route.cutAfter = 100;
    serveUpdate(route);
    ErrorBoxes errors;
    BoxAnswerer answerer({QMessageBox::Yes});
    QSignalSpy downloaded(QSimpleUpdater::sharedUpdater(), &QSimpleUpdater::downloadFinished);
    FormDownloader* download = window(manifestUrl);
    check(manifestUrl);
    // First the window, then the end of the transfer: isTransferring() is also false before the
    // download starts, so waiting for that alone could succeed too early.
    QTRY_VERIFY_WITH_TIMEOUT(download->isVisible(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!download->isTransferring(), 20000);
    // The window keeps its last texts and stays; no question, no file.
    QVERIFY(download->isVisible());
    QCOMPARE(downloaded.count(), 0);
    QCOMPARE(answerer.seen.size(), 1);
    // In a full run the case before has left a finished installer in this folder, so this also
    // shows that an old file is not taken for the result of a broken download.
    QVERIFY(!QFile::exists(download->filePath()));
    QCOMPARE(download->findChild<QPushButton*>(QStringLiteral("stopButton"))->text(), QStringLiteral("Стоп"));
    QCOMPARE(errors.count(), 0);
}

void TestUpdateCheck::cancelHidesAndNoQuestionFollows()
{
    HttpsTestServer::Route route;
    route.body = installer + QByteArray(3000, '#');
    // More than 3000 bytes in pieces of 100 with 20 ms between them take about 600 ms, long enough
    // to press the stop button in the middle.
    route.chunkSize = 100;
    route.chunkDelayMs = 20;
    serveUpdate(route);
    ErrorBoxes errors;
    FormDownloader* download = window(manifestUrl);
    QSignalSpy downloaded(QSimpleUpdater::sharedUpdater(), &QSimpleUpdater::downloadFinished);
    {
        // Lives only in this block, so it is gone before the confirmation opens and cannot answer
        // it too early.
        BoxAnswerer answerer({QMessageBox::Yes});
        check(manifestUrl);
        // Bytes in the .part file prove that the transfer is under way; a visible window alone
        // would not.
        QTRY_VERIFY_WITH_TIMEOUT(download->isVisible() && QFileInfo(download->partPath()).size() > 0, 20000);
        QTRY_VERIFY(download->findChild<QProgressBar*>(QStringLiteral("progressBar"))->value() > 0);
        saveShot(download, QStringLiteral("download-window.png"));
        QCOMPARE(answerer.seen.size(), 1);
    }
    // The confirmation stays open until the whole body would have arrived.
    bool allSent = false;
    // 1500 ms is well above the 600 ms or so that the body needs, so a transfer that went on
    // behind the confirmation would have finished by then.
    QTimer::singleShot(1500, [&allSent]() { allSent = true; });
    BoxAnswerer::Seen confirmation;
    QTimer poll;
    // The click on the stop button does not return while the confirmation is open, so the answer
    // has to come from a timer that was started before it.
    QObject::connect(&poll, &QTimer::timeout,
                     [&]()
                     {
                         auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                         // Other ticks find no message box or come too early, and they just wait
                         // for the next one.
                         if (!box || !allSent)
                             return;
                         confirmation = {box->windowTitle(), box->text(), {}, box->standardButtons()};
                         box->button(QMessageBox::Yes)->click();
                     });
    poll.start(10);
    download->findChild<QPushButton*>(QStringLiteral("stopButton"))->click();
    poll.stop();
    QCOMPARE(confirmation.title, QStringLiteral("Подтверждение"));
    QCOMPARE(confirmation.text, QStringLiteral("<h3>Отменить загрузку?</h3>"));
    QCOMPARE(confirmation.buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(!download->isVisible());

    // Has no answers to give and serves to record: a question about installing that came after the
    // cancel would be seen here.
    BoxAnswerer later({});
    QTest::qWait(300);
    QCOMPARE(later.seen.size(), 0);
    QCOMPARE(downloaded.count(), 0);
    QVERIFY(!QFile::exists(download->filePath()));
    QCOMPARE(errors.count(), 0);
}

void TestUpdateCheck::failedRenameNeverStarts()
{
    serveUpdate();
    // A folder where the installer should go: the finished file cannot take its name.
    const QString blocked = tmp.filePath(QStringLiteral("downloads/setup.sh"));
    // A folder cannot be made where a file of that name exists. In a full run the two cases before
    // this one leave none, so moving this case may need the file removed first.
    QVERIFY(QDir().mkpath(blocked));
    ErrorBoxes errors;
    // The second answer is spare. If the question about installing came after all, it would be
    // accepted and the count of boxes below would show it.
    BoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
    QSignalSpy downloaded(QSimpleUpdater::sharedUpdater(), &QSimpleUpdater::downloadFinished);
    check(manifestUrl);
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 20000);
    QCOMPARE(errors.boxes.first().text, QStringLiteral("<h3>Ошибка запуска программы обновления</h3>"));
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(downloaded.count(), 0);
    QVERIFY(!window(manifestUrl)->isVisible());
    // Makes the name free again for the cases that follow. rmdir removes an empty folder only, so
    // it also shows that nothing was written into it.
    QVERIFY(QDir().rmdir(blocked));
    QVERIFY(!QFile::exists(markerPath()));
}

void TestUpdateCheck::installerThatCannotRunIsTold_data()
{
    // Not one that is not executable: the program itself makes the installer so before it starts
    // it (the launchers' test has that case).
    QTest::addColumn<QString>("kind");
    // The same strings go to makeBrokenProgram(), which builds the matching program, and "missing"
    // is also compared in the case itself.
    for (const char* kind : {"missing", "interpreter missing", "ends at once"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// A signed installer that cannot run, or ends at once with an error, is told with its reason and
// the program stays, its download window offering "Открыть" again; it never quits meanwhile.
void TestUpdateCheck::installerThatCannotRunIsTold()
{
    QFETCH(QString, kind);
    const BrokenProgram broken = makeBrokenProgram(tmp.path(), QStringLiteral("broken-setup.sh"), kind);
    HttpsTestServer::Route route;
    // Stays as it is for "missing", where the good installer is served and downloaded and is
    // deleted only afterwards.
    QByteArray brokenSignature = signature;
    if (kind != QLatin1String("missing"))
    {
        QFile file(broken.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        route.body = file.readAll();
        // Signed with the right key, so the broken script passes the verification and the failure
        // comes from starting it.
        brokenSignature = maker.sign(broken.path);
        QVERIFY(!brokenSignature.isEmpty());
    }
    serveUpdate(route, brokenSignature);
    FormDownloader* download = window(manifestUrl);
    const bool missing = kind == QLatin1String("missing");
    ErrorBoxes errors;
    // A missing one: declined at first, gone when "Открыть" is pressed.
    BoxAnswerer answerer(
        missing ? QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::Cancel, QMessageBox::Ok}
                : QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::Ok});
    TProgramStart::setSettleTime(5000);
    check(manifestUrl);
    if (missing)
    {
        auto* open = download->findChild<QPushButton*>(QStringLiteral("openButton"));
        // The button appears once the question has been declined, and by then the finished file is
        // in its place and can be removed.
        QTRY_VERIFY_WITH_TIMEOUT(open->isVisible(), 20000);
        QVERIFY(QFile::remove(download->filePath()));
        open->click();
    }
    // An event loop the program's own quit would end with 0.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout,
                     [&]()
                     {
                         // Ends the loop with 7 when the error is told. The limit below gives 9,
                         // so the code tells a message, a wait without end and a quit of the
                         // program apart.
                         if (errors.count() > 0)
                             loop.exit(7);
                     });
    poll.start(20);
    // The loop is the timer's context object, so the timer is dropped when the case ends earlier
    // and does not reach a loop that no longer exists.
    QTimer::singleShot(30000, &loop, [&loop]() { loop.exit(9); });
    const int code = loop.exec();
    // Put back before the comparisons, because a failed one returns at once and would leave the
    // longer time to the next case.
    TProgramStart::setSettleTime(3000);
    QCOMPARE(code, 7);
    QCOMPARE(errors.count(), 1);
    // The reason was made for the script in its first place, but the program ran the downloaded
    // copy, so the path is exchanged. The expected text is then escaped, as the box shows it
    // inside HTML.
    const QString reason = missing ? QStringLiteral("программа не найдена: ") + download->filePath()
                                   : QString(broken.reason).replace(broken.path, download->filePath());
    QCOMPARE(errors.boxes.first().text,
             QStringLiteral("<h3>Ошибка запуска программы обновления</h3>Не удалось запустить программу "
                            "обновления: ") +
                 reason.toHtmlEscaped());
    QTRY_VERIFY(download->isVisible());
    auto* open = download->findChild<QPushButton*>(QStringLiteral("openButton"));
    QVERIFY(open->isVisible() && open->isEnabled());
    QVERIFY(!QFile::exists(markerPath()));
}

void TestUpdateCheck::updateRunsTheSignedInstaller()
{
    serveUpdate();
    ErrorBoxes errors;
    BoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
    // Otherwise closing the last window could end the loop with 0 as well, and the result would no
    // longer show that the program quit by itself.
    QApplication::setQuitOnLastWindowClosed(false);
    QSignalSpy downloaded(QSimpleUpdater::sharedUpdater(), &QSimpleUpdater::downloadFinished);
    int highest = 0;
    // Keeps the highest value, since the bar may be set back once the download is over.
    QObject::connect(window(manifestUrl)->findChild<QProgressBar*>(QStringLiteral("progressBar")),
                     &QProgressBar::valueChanged, [&highest](int value) { highest = qMax(highest, value); });
    // Started from inside the loop: a quit that came before exec() would have no effect.
    QTimer::singleShot(0, [this]() { check(manifestUrl); });
    // Should the program fail to leave, the loop ends here with another code.
    QTimer::singleShot(60000, []() { QCoreApplication::exit(1); });
    // 0 means that the program left by itself after starting the installer; the time limit above
    // gives 1.
    QCOMPARE(QApplication::exec(), 0);

    QCOMPARE(answerer.texts(), (QStringList{QStringLiteral("<h3>Доступна новая версия 9.0</h3>"),
                                            QStringLiteral("<h3>Для установки обновления необходимо выйти из "
                                                           "приложения.</h3>")}));
    QCOMPARE(downloaded.count(), 1);
    QCOMPARE(highest, 100);
    const QString path = downloaded.at(0).at(1).toString();
    // Only the owner may run the installer. The mask leaves out ExeUser, which Qt reports as well
    // for the user who runs the program.
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther),
             QFile::Permissions(QFile::ExeOwner));
    // The installer is a process of its own and may write its marker after the program's loop has
    // ended, so the file is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(markerPath()), 10000);
    QFile marker(markerPath());
    QVERIFY(marker.open(QIODevice::ReadOnly));
    QCOMPARE(marker.readAll(), QByteArray("ran\n"));
    QCOMPARE(errors.count(), 0);
}

// The QApplication made here is the one whose loop the last case runs and sees quit.
QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
