// The hand-over between the real programs on a virtual X display, driven with xdotool: the
// demonstration (scripts/demo.sh) connects kassadesk to the simulated register over simulated
// USB; «Сервис ФН» starts nakopa for that register, which opens at the choice of operation and
// binds to it; closing nakopa starts kassadesk again, which reconnects; then nothing is left.

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace
{
// Where «Сервис ФН» stands in the demonstration's kassadesk window (1100 by 720 pixels).
const QString ServiceFNX = QStringLiteral("112");
const QString ServiceFNY = QStringLiteral("387");
const QString NakopaTitle = QString::fromUtf8("Сервисная программа для ФР Тальвир версия ФФД 1.05");
const QString Factory = QStringLiteral("00000042");

bool processAlive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// The running processes of this program file started for this demonstration (its folder in their
// environment: other tests may run the same programs meanwhile), with their arguments.
QMap<qint64, QStringList> processesOf(const QString& program, const QString& demo)
{
    QMap<qint64, QStringList> found;
    const QString wanted = QFileInfo(program).canonicalFilePath();
    const QByteArray mark = "KD_DEMO_DIR=" + demo.toUtf8();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || QFileInfo("/proc/" + entry + "/exe").symLinkTarget() != wanted)
            continue;
        QFile environment("/proc/" + entry + "/environ");
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (!environment.open(QIODevice::ReadOnly) || !environment.readAll().split('\0').contains(mark) ||
            !cmdline.open(QIODevice::ReadOnly))
            continue;
        QStringList arguments;
        for (const QByteArray& part : cmdline.readAll().split('\0'))
            arguments << QString::fromUtf8(part);
        if (!arguments.isEmpty() && arguments.last().isEmpty())
            arguments.removeLast();
        found.insert(pid, arguments.mid(1));
    }
    return found;
}

// Processes whose command line or environment names the folder.
QStringList processesUsing(const QString& folder)
{
    QStringList found;
    const QByteArray needle = folder.toUtf8();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (!isPid || entry.toLongLong() == QCoreApplication::applicationPid())
            continue;
        for (const char* part : {"/cmdline", "/environ"})
        {
            QFile file("/proc/" + entry + part);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            {
                found << entry;
                break;
            }
        }
    }
    return found;
}
} // namespace

class TestHandOverXvfb : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void handOverAndBack_data();
    void handOverAndBack();
    void cleanup();

private:
    QJsonObject control(const QJsonObject& request);
    // Waits until the register has been asked for this command (and data, as hex) since its log
    // was cleared.
    bool waitForCommand(int command, const QString& data, int timeoutMs);
    QString xdotool(const QStringList& arguments);
    QString waitForWindow(const QString& title);

    QProcess xvfb;
    // The demonstration; ended with SIGTERM, so that it stops what it started, should a check fail.
    QProcess run;
    QString display;
    QTemporaryDir tmp;
    QString socketPath;
};

void TestHandOverXvfb::initTestCase()
{
    QVERIFY(tmp.isValid());
    const QString server = QStandardPaths::findExecutable("Xvfb");
    QVERIFY2(!server.isEmpty(), "Xvfb is installed by the test command");
    QVERIFY2(!QStandardPaths::findExecutable("xdotool").isEmpty(),
             "xdotool is installed by the test command");
    // The server names a free display itself, on its standard output. It never resets, so a
    // program started just as the last one left is not refused.
    xvfb.start(server, {"-displayfd", "1", "-screen", "0", "1280x900x24", "-nolisten", "tcp", "-noreset"});
    QVERIFY(xvfb.waitForStarted(5000));
    QElapsedTimer clock;
    clock.start();
    while (!xvfb.canReadLine() && clock.elapsed() < 30000)
        xvfb.waitForReadyRead(200);
    display = ":" + QString::fromLatin1(xvfb.readLine().trimmed());
    QVERIFY2(display.size() > 1, "Xvfb named no display");
    // For xdotool and the window-closing helper.
    qputenv("DISPLAY", display.toLocal8Bit());
    socketPath = tmp.path() + "/control.sock";
}

void TestHandOverXvfb::cleanup()
{
    if (run.state() != QProcess::NotRunning)
    {
        run.terminate();
        run.waitForFinished(30000);
    }
}

void TestHandOverXvfb::cleanupTestCase()
{
    xvfb.terminate();
    xvfb.waitForFinished(5000);
}

QJsonObject TestHandOverXvfb::control(const QJsonObject& request)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(1000))
        return {};
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + "\n");
    QByteArray line;
    QElapsedTimer timer;
    timer.start();
    while (!line.endsWith('\n') && timer.elapsed() < 5000)
    {
        if (socket.waitForReadyRead(200))
            line += socket.readAll();
    }
    return QJsonDocument::fromJson(line).object();
}

bool TestHandOverXvfb::waitForCommand(int command, const QString& data, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs)
    {
        for (const QJsonValue& entry : control({{"op", "commandLog"}}).value("log").toArray())
            if (entry.toObject().value("command").toInt() == command &&
                entry.toObject().value("hex").toString() == data)
                return true;
        QTest::qWait(250);
    }
    return false;
}

QString TestHandOverXvfb::xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start("xdotool", arguments);
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString TestHandOverXvfb::waitForWindow(const QString& title)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000)
    {
        const QString id =
            xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}).section('\n', 0, 0);
        if (!id.isEmpty())
            return id;
        QTest::qWait(200);
    }
    return QString();
}

void TestHandOverXvfb::handOverAndBack_data()
{
    QTest::addColumn<bool>("relativeBuild");
    QTest::newRow("build folder by its full path") << false;
    // As typed by hand from the source folder: nakopa runs in its own folder, so the stand-in
    // libusb must still be found from there.
    QTest::newRow("build folder relative to the working folder") << true;
}

void TestHandOverXvfb::handOverAndBack()
{
    QFETCH(bool, relativeBuild);
    const QString demo = tmp.path() + (relativeBuild ? "/demo-relative" : "/demo");
    const QString kassadesk = QStringLiteral(KD_BUILD_DIR) + "/shell/kassadesk";
    const QString nakopa = QStringLiteral(KD_BUILD_DIR) + "/shell/nakopa";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", tmp.path());
    env.remove("XDG_CONFIG_HOME");
    env.remove("XDG_DATA_HOME");
    env.remove("QT_QPA_PLATFORM");
    env.insert("DISPLAY", display);
    env.insert("KD_DEMO_DIR", demo);
    env.insert("KD_REGSIM_CONTROL", socketPath);
    // kassadesk's connections too: a hand-over that does not come says where it stopped.
    env.insert("QT_LOGGING_RULES", "nakopa.wizard.info=true;kd.interface.info=true");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    const QFileInfo build(QStringLiteral(KD_BUILD_DIR));
    run.setWorkingDirectory(build.absolutePath());
    run.start("bash", {QStringLiteral(KD_SOURCE_DIR) + "/scripts/demo.sh",
                       relativeBuild ? build.fileName() : build.absoluteFilePath()});
    QVERIFY(run.waitForStarted(5000));
    QString output;
    auto collect = [&]() { output += QString::fromUtf8(run.readAll()); };

    // kassadesk connects by itself over simulated USB: its ОФД task reads the exchange interval
    // (parameter 63), which nakopa never asks for.
    QVERIFY2(waitForCommand(0x5C, "3F 00", 60000),
             qPrintable("kassadesk did not connect:\n" + run.readAll()));
    QSettings profile(demo + "/config/Quorvane/Кассадеск.conf", QSettings::IniFormat);
    QCOMPARE(profile.value("interface").toInt(), 2);
    const QString kassadeskWindow = waitForWindow(QString::fromUtf8("Кассадеск"));
    QVERIFY(!kassadeskWindow.isEmpty());
    const qint64 firstKassadesk = processesOf(kassadesk, demo).firstKey();

    // «Сервис ФН» in the box «Фискальный накопитель» of the task panel.
    xdotool({"mousemove", "--window", kassadeskWindow, ServiceFNX, ServiceFNY, "click", "1"});
    QTRY_VERIFY2_WITH_TIMEOUT(!processesOf(nakopa, demo).isEmpty(),
                              qPrintable((collect(), "nakopa did not start:\n" + output)), 30000);
    const QStringList arguments = processesOf(nakopa, demo).first();
    QCOMPARE(arguments, (QStringList{"kassadesk", "001", QString::fromUtf8("Тальвир-77Ф"), Factory}));
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(firstKassadesk), 30000);
    QSettings nakopaProfile(demo + "/config/Quorvane/nakopa.conf", QSettings::IniFormat);
    QCOMPARE(nakopaProfile.value("interface").toInt(), 2);

    // nakopa opens at the choice of operation, without Back, and binds to the register over USB.
    const QString nakopaWindow = waitForWindow(NakopaTitle);
    QVERIFY(!nakopaWindow.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT((collect(), output.contains("page 3 without Back")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT((collect(), output.contains("layer bound to interface 2")), 30000);

    // Closing nakopa starts kassadesk again, which reconnects.
    control({{"op", "clearCommandLog"}});
    QProcess::execute("python3",
                      {QStringLiteral(KD_SOURCE_DIR) + "/tests/support/closewindow.py", nakopaWindow});
    QTRY_VERIFY_WITH_TIMEOUT(processesOf(nakopa, demo).isEmpty(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!processesOf(kassadesk, demo).isEmpty(), 30000);
    QVERIFY2(waitForCommand(0x5C, "3F 00", 60000), "kassadesk did not reconnect");
    QVERIFY(processesOf(kassadesk, demo).firstKey() != firstKassadesk);
    QVERIFY(processesOf(kassadesk, demo).first().isEmpty());

    // Closing kassadesk ends the demonstration: the simulator goes once neither program runs.
    QCOMPARE(::kill(pid_t(processesOf(kassadesk, demo).firstKey()), SIGTERM), 0);
    QVERIFY2(run.waitForFinished(30000), "the run command did not end with the programs");
    QTRY_COMPARE_WITH_TIMEOUT(processesUsing(demo), QStringList(), 10000);
}

QTEST_GUILESS_MAIN(TestHandOverXvfb)
#include "tst_handoverxvfb.moc"
