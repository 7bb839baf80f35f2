// Starting our other programs and opening web addresses from outside values.
#include "brokenprograms.h"
#include "coredumps.h"
#include "tprocesslauncher.h"
#include "tprogramstart.h"
#include "turlopener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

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
    void startedProgramInheritsNothing();
    void startTellsWhetherUp_data();
    void startTellsWhetherUp();
    void settlingStartTellsWhetherItRuns_data();
    void settlingStartTellsWhetherItRuns();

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
    QTest::addColumn<QString>("reason");
    QTest::newRow("relative name") << "kd_recordargs"
                                   << "не указан полный путь к программе: kd_recordargs";
    QTest::newRow("missing") << qtmp.filePath("nakopa") << "программа не найдена: " + qtmp.filePath("nakopa");
    QTest::newRow("not executable") << qtmp.filePath("plain.txt")
                                    << "файл не является исполняемым: " + qtmp.filePath("plain.txt");
    QTest::newRow("folder") << qtmp.path() << "программа не найдена: " + qtmp.path();
    QTest::newRow("empty") << QString() << "не указан полный путь к программе: ";
    // The system's own reason, in words whatever the system's language.
    QTest::newRow("interpreter missing")
        << qtmp.filePath("orphan.sh")
        << "программа не запустилась: " + qtmp.filePath("orphan.sh") +
               " (нет программы, которая должна его выполнить, или нужной ей библиотеки)";
    QTest::newRow("not a program") << qtmp.filePath("garbage")
                                   << "программа не запустилась: " + qtmp.filePath("garbage") +
                                          " (файл не является программой этой системы)";
}

void TestPlatformLaunchers::startRefuses()
{
    QFETCH(QString, program);
    QFETCH(QString, reason);
    auto write = [this](const char* name, const QByteArray& text, bool executable)
    {
        QFile file(qtmp.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        if (executable)
            QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
    };
    write("plain.txt", "#!/bin/sh\ntouch pwned\n", false);
    write("orphan.sh", "#!/no/such/interpreter\ntouch pwned\n", true);
    write("garbage", QByteArray(64, '\x01'), true);
    QString error;
    QVERIFY(!TProcessLauncher::startDetached(program, {"kassadesk"}, &error));
    QCOMPARE(error, reason);
}

// What the starter holds by chance (a pipe without close-on-exec, an ignored interrupt, a blocked
// signal, the core-dump opt-out) stays with it: the started program begins clean, as our child.
void TestPlatformLaunchers::startedProgramInheritsNothing()
{
    QVERIFY(refuseCoreDumps());
    int leaked[2];
    QVERIFY(::pipe(leaked) == 0);
    struct sigaction ignore = {}, interrupt = {};
    ignore.sa_handler = SIG_IGN;
    QVERIFY(::sigaction(SIGINT, &ignore, &interrupt) == 0);
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    QVERIFY(::pthread_sigmask(SIG_BLOCK, &blocked, &before) == 0);

    const QString record = qtmp.filePath("inherited");
    QString error;
    qint64 pid = 0;
    const bool started = TProcessLauncher::startDetached(KD_INHERITPROBE, {record}, &error, &pid);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(SIGINT, &interrupt, nullptr);
    ::close(leaked[0]);
    ::close(leaked[1]);
    QVERIFY2(started, qPrintable(error));

    QTRY_VERIFY(QFile::exists(record));
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QMap<QString, QString> seen;
    for (const QByteArray& line : file.readAll().split('\n'))
    {
        const int colon = line.indexOf(':');
        if (colon > 0)
            seen.insert(QString::fromLatin1(line.left(colon)),
                        QString::fromLatin1(line.mid(colon + 1)).trimmed());
    }
    QCOMPARE(seen.value("fds", "?"), QString());
    // Signal n is bit n - 1. The C library keeps 32 and 33 for itself (no program can block,
    // ignore or catch them through it) and its spawn leaves them ignored: only the others count.
    auto programs = [&seen](const char* name)
    {
        bool ok = false;
        const quint64 set = seen.value(name).toULongLong(&ok, 16);
        return ok ? set & ~(quint64(3) << 31) : ~quint64(0);
    };
    QCOMPARE(programs("blocked"), quint64(0));
    QCOMPARE(programs("ignored"), quint64(0));
    // Its own opt-out is the started program's choice: it may raise the limit.
    QVERIFY2(seen.value("corehard") != "0", qPrintable(seen.value("corehard")));
    // A child of ours, reaped once it has ended: no zombie is left.
    QCOMPARE(seen.value("parent"), QString::number(QCoreApplication::applicationPid()));
    QTRY_VERIFY(!QFile::exists(QString("/proc/%1").arg(pid)));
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

void TestPlatformLaunchers::startTellsWhetherUp_data()
{
    addBrokenProgramRows();
    QTest::newRow("says it is up") << "up";
    QTest::newRow("says nothing") << "silent";
}

// The program that hands over learns, once, whether the other came up, and if not, why.
void TestPlatformLaunchers::startTellsWhetherUp()
{
    QFETCH(QString, kind);
    BrokenProgram program{KD_RECORDARGS, QString()};
    if (kind == "silent")
    {
        program = {qtmp.filePath("silent"), "программа не сообщила о запуске за 2 с"};
        QFile script(program.path);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec sleep 60\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
    }
    else if (kind != "up")
        program = makeBrokenProgram(qtmp.path(), "nakopa", kind);
    qputenv("KD_RECORDARGS_FILE", QFile::encodeName(qtmp.filePath("up-args")));
    TProgramStart::setUpTimeout(1500);
    TProgramStart start("nakopa");
    QSignalSpy up(&start, &TProgramStart::signalUp);
    QSignalSpy failed(&start, &TProgramStart::signalFailed);
    start.start(program.path, {"kassadesk"});
    // Never from within the call.
    QCOMPARE(up.count() + failed.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(up.count() + failed.count(), 1, 20000);
    TProgramStart::setUpTimeout(15000);
    if (kind == "up")
        QCOMPARE(up.count(), 1);
    else
        QCOMPARE(failed.first().first().toString(), "Не удалось запустить nakopa: " + program.reason);
}

void TestPlatformLaunchers::settlingStartTellsWhetherItRuns_data()
{
    addBrokenProgramRows();
    QTest::newRow("runs on") << "runs on";
    QTest::newRow("ends well at once") << "ends well";
}

// Another maker's program (the installer) says nothing: up once it has run a while, or ended
// well; told with its reason when it cannot start or ends at once with an error. One that runs on
// is left running, with none of our descriptors.
void TestPlatformLaunchers::settlingStartTellsWhetherItRuns()
{
    QFETCH(QString, kind);
    BrokenProgram program;
    const QString alive = qtmp.filePath("alive");
    QFile::remove(alive);
    if (kind == "runs on" || kind == "ends well")
    {
        program.path = qtmp.filePath("setup");
        QFile script(program.path);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(kind == "runs on"
                         ? "#!/bin/sh\necho $$ > '" + QFile::encodeName(alive) + "'\nexec sleep 60\n"
                         : QByteArray("#!/bin/sh\necho done >&2\nexit 0\n"));
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
    }
    else
        program = makeBrokenProgram(qtmp.path(), "setup", kind);
    TProgramStart::setSettleTime(1500);
    TProgramStart start("программу обновления", nullptr, TProgramStart::UpWhen::ItSettles);
    QSignalSpy up(&start, &TProgramStart::signalUp);
    QSignalSpy failed(&start, &TProgramStart::signalFailed);
    start.start(program.path, {});
    QCOMPARE(up.count() + failed.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(up.count() + failed.count(), 1, 20000);
    TProgramStart::setSettleTime(3000);
    if (!program.reason.isEmpty())
    {
        QCOMPARE(failed.first().first().toString(),
                 "Не удалось запустить программу обновления: " + program.reason);
        return;
    }
    QCOMPARE(up.count(), 1);
    if (kind != "runs on")
        return;
    // Still there, not stopped at the end of the wait, with the standard three descriptors only.
    QFile record(alive);
    QTRY_VERIFY(record.size() > 0);
    QVERIFY(record.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(record.readAll().trimmed().toLongLong());
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid, 0), 0);
    const QStringList descriptors = QDir(QString("/proc/%1/fd").arg(pid))
                                        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    ::kill(pid, SIGTERM);
    QCOMPARE(descriptors, (QStringList{"0", "1", "2"}));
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
