// Starting our other programs and opening web addresses from outside values.
#include "tprocesslauncher.h"
#include "turlopener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// Collects the addresses that the desktop would have opened.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void handle(const QUrl& url) { urls << url; }
};

class TestPlatformLaunchers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void programPathBesideTheProgram();
    void startPassesArgumentsUnchanged_data();
    void startPassesArgumentsUnchanged();
    void startRefuses_data();
    void startRefuses();
    void startsWhileOtherThreadsAllocate();

    void webUrl_data();
    void webUrl();
    void openOnlyWebAddresses();

private:
    QStringList readRecorded(const QString& path);
    QTemporaryDir qtmp;
    UrlRecorder recorder;
};

void TestPlatformLaunchers::initTestCase()
{
    QVERIFY(qtmp.isValid());
    for (const char* scheme : {"http", "https", "file", "ftp", "javascript", "mailto"})
        QDesktopServices::setUrlHandler(scheme, &recorder, "handle");
}

void TestPlatformLaunchers::cleanupTestCase()
{
    for (const char* scheme : {"http", "https", "file", "ftp", "javascript", "mailto"})
        QDesktopServices::unsetUrlHandler(scheme);
}

QStringList TestPlatformLaunchers::readRecorded(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {"<not started>"};
    QByteArray data = file.readAll();
    QStringList args;
    if (data.isEmpty())
        return args;
    data.chop(1); // the last terminating NUL
    for (const QByteArray& part : data.split('\0'))
        args << QString::fromUtf8(part);
    return args;
}

void TestPlatformLaunchers::programPathBesideTheProgram()
{
    const QString expected = QDir(QCoreApplication::applicationDirPath())
                                 .absoluteFilePath(TProcessLauncher::executableName("nakopa"));
    QCOMPARE(TProcessLauncher::programPath("nakopa"), expected);
#ifdef Q_OS_WIN
    QCOMPARE(TProcessLauncher::executableName("nakopa"), QString("nakopa.exe"));
#else
    QCOMPARE(TProcessLauncher::executableName("nakopa"), QString("nakopa"));
#endif
    TProcessLauncher::setProgramPath("nakopa", KD_RECORDARGS);
    QCOMPARE(TProcessLauncher::programPath("nakopa"), QString(KD_RECORDARGS));
    TProcessLauncher::setProgramPath("nakopa", QString());
    QCOMPARE(TProcessLauncher::programPath("nakopa"), expected);
}

void TestPlatformLaunchers::startPassesArgumentsUnchanged_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("hand-over over RS-232")
        << QStringList{"kassadesk", "/dev/ttyUSB0", "Тальвир-Ф", "00000123"};
    QTest::newRow("one argument") << QStringList{"kassadesk"};
    QTest::newRow("spaces and quotes") << QStringList{"kassadesk", "COM 3", "a \"b\" 'c'", ""};
    // Would do harm if anything read them as a shell command line.
    QTest::newRow("shell characters")
        << QStringList{"kassadesk", "; touch pwned", "$(touch pwned)", "`touch pwned`|&>"};
}

void TestPlatformLaunchers::startPassesArgumentsUnchanged()
{
    QFETCH(QStringList, arguments);
    const QString record = qtmp.filePath(QString("args-%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    qputenv("KD_RECORDARGS_FILE", QFile::encodeName(record));
    TProcessLauncher::setProgramPath("nakopa", KD_RECORDARGS);
    QString error;
    qint64 pid = 0;
    QVERIFY2(
        TProcessLauncher::startDetached(TProcessLauncher::programPath("nakopa"), arguments, &error, &pid),
        qPrintable(error));
    QVERIFY(pid > 0);
    QTRY_VERIFY(QFile::exists(record));
    QCOMPARE(readRecorded(record), arguments);
    // Started in its own folder, where nothing was created.
    QVERIFY(!QFile::exists(QFileInfo(KD_RECORDARGS).absoluteDir().filePath("pwned")));
    QVERIFY(!QFile::exists(QDir::current().filePath("pwned")));
    TProcessLauncher::setProgramPath("nakopa", QString());
}

void TestPlatformLaunchers::startRefuses_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("relative name") << "kd_recordargs";
    QTest::newRow("missing") << qtmp.filePath("nakopa");
    QTest::newRow("not executable") << qtmp.filePath("plain.txt");
    QTest::newRow("folder") << qtmp.path();
    QTest::newRow("empty") << QString();
}

void TestPlatformLaunchers::startRefuses()
{
    QFETCH(QString, program);
    QFile plain(qtmp.filePath("plain.txt"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\ntouch pwned\n");
    plain.close();
    QString error;
    QVERIFY(!TProcessLauncher::startDetached(program, {"kassadesk"}, &error));
    QVERIFY(!error.isEmpty());
}

// A child of a threaded process that allocates before it runs the program can hang for good on a
// lock another thread held at the fork; the caller then waits for it forever. Threads that keep the
// allocator busy make that moment common.
void TestPlatformLaunchers::startsWhileOtherThreadsAllocate()
{
    // Small blocks by the thousand, so that their threads keep handing blocks back to the
    // allocator's shared lists and taking new ones, under its locks.
    std::atomic<bool> stop{false};
    auto churn = [&stop]()
    {
        std::vector<std::unique_ptr<char[]>> blocks(20000);
        for (size_t round = 0; !stop.load(std::memory_order_relaxed); ++round)
        {
            for (size_t i = 0; i < blocks.size(); ++i)
                blocks[i].reset(new char[8 + (i + round) % 120]);
            for (auto& block : blocks)
                block.reset();
        }
    };
    std::vector<std::thread> churners;
    for (int i = 0; i < 3; ++i)
        churners.emplace_back(churn);

    const QString record = qtmp.filePath("args-busy");
    qputenv("KD_RECORDARGS_FILE", QFile::encodeName(record));
    constexpr int Starts = 60;
    std::atomic<int> started{0};
    std::atomic<bool> failed{false};
    // Each start from a thread of its own, which has no blocks of its own put by yet.
    std::thread starter(
        [&]()
        {
            for (int i = 0; i < Starts && !failed; ++i)
            {
                std::thread once(
                    [&]()
                    {
                        if (TProcessLauncher::startDetached(KD_RECORDARGS, {"kassadesk", QString::number(i)}))
                            ++started;
                        else
                            failed = true;
                    });
                once.join();
            }
        });
    const bool ended = QTest::qWaitFor([&]() { return started == Starts || failed; }, 120000);
    stop = true;
    for (std::thread& churner : churners)
        churner.join();
    // A start that hangs never returns: its thread is left behind, the test fails.
    if (!ended)
        starter.detach();
    else
        starter.join();
    QVERIFY2(ended, qPrintable(QString("a start hung after %1 of %2").arg(started.load()).arg(Starts)));
    QVERIFY(!failed);
    QTRY_VERIFY(QFile::exists(record));
}

void TestPlatformLaunchers::webUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("http") << "http://127.0.0.1/docs/manual.pdf" << true;
    QTest::newRow("https with port") << "https://localhost:8443/docs" << true;
    QTest::newRow("capital scheme") << "HTTPS://LOCALHOST/" << true;
    QTest::newRow("spaces around") << "  http://127.0.0.1/a  " << true;
    QTest::newRow("no scheme") << "www.example.org/docs" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("windows path") << "C:\\Windows\\system32\\calc.exe" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("mailto") << "mailto:a@b.c" << false;
    QTest::newRow("no host") << "http:///docs" << false;
    QTest::newRow("scheme only") << "http://" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("register filler") << QString(32, QChar(' ')) << false;
}

void TestPlatformLaunchers::webUrl()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const QUrl url = TUrlOpener::webUrl(text);
    QCOMPARE(!url.isEmpty(), accepted);
    if (accepted)
        QVERIFY(url.scheme() == "http" || url.scheme() == "https");
}

void TestPlatformLaunchers::openOnlyWebAddresses()
{
    recorder.urls.clear();
    QCOMPARE(TUrlOpener::open("file:///etc/passwd"), TUrlOpener::NotWebAddress);
    QCOMPARE(TUrlOpener::open("javascript:alert(1)"), TUrlOpener::NotWebAddress);
    QCOMPARE(TUrlOpener::open("/usr/bin/xterm"), TUrlOpener::NotWebAddress);
    QVERIFY(recorder.urls.isEmpty());
    QCOMPARE(TUrlOpener::open("http://127.0.0.1/docs"), TUrlOpener::Opened);
    QCOMPARE(recorder.urls, QList<QUrl>{QUrl("http://127.0.0.1/docs")});
}

QTEST_MAIN(TestPlatformLaunchers)
#include "tst_platformlaunchers.moc"
