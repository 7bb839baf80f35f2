// The build installed into a temporary prefix the Debian way: the installed kassadesk, started
// against a simulated register on loopback TCP, talks to it and loads the DFU service from its
// private library folder (through its run path, nothing of the build tree on the library path);
// the menu entries pass desktop-file-validate.

#include "registersimulator.h"
#include "tcptransport.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
QString run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
            int* exitCode)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    *exitCode = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
                    ? process.exitCode()
                    : -1;
    return QString::fromLocal8Bit(process.readAll());
}

QString mappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(maps.readAll()) : QString();
}
} // namespace

class TestInstall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void installsTheDebianLayout();
    void menuEntriesAreValid_data();
    void menuEntriesAreValid();
    void installedProgramRunsAndFindsItsDfuService();
    void cleanupTestCase();

private:
    QTemporaryDir tmp;
    QString prefix;
    QProcessEnvironment env;
    QProcess kassadesk;
};

void TestInstall::initTestCase()
{
    QVERIFY(tmp.isValid());
    prefix = tmp.path() + "/prefix";
    env = QProcessEnvironment::systemEnvironment();
    // Nothing of the build tree may help the installed programs find their parts.
    for (const char* name : {"LD_LIBRARY_PATH", "DESTDIR", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    int code = 0;
    const QString output = run(QStringLiteral(KD_CMAKE),
                               {"--install", QStringLiteral(KD_BUILD_DIR), "--prefix", prefix}, env, &code);
    QVERIFY2(code == 0, qPrintable(output));
}

void TestInstall::installsTheDebianLayout()
{
    for (const char* path :
         {"bin/kassadesk", "bin/nakopa", "lib/kassadesk/libSTDFUService.so",
          "lib/udev/rules.d/60-talvir-kkt.rules", "share/applications/kassadesk.desktop",
          "share/applications/nakopa.desktop", "share/icons/hicolor/48x48/apps/kassadesk.png",
          "share/icons/hicolor/48x48/apps/nakopa.png"})
        QVERIFY2(QFileInfo::exists(prefix + "/" + path), path);
    // The service is the program's own, not on the system's library path, and not beside it.
    QVERIFY(!QFileInfo::exists(prefix + "/bin/libSTDFUService.so"));
    QVERIFY(QFileInfo(prefix + "/bin/kassadesk").isExecutable());
    // The installed nakopa starts from its folder alone.
    int code = 0;
    const QString version = run(prefix + "/bin/nakopa", {"--version"}, env, &code);
    QCOMPARE(code, 0);
    QVERIFY2(version.startsWith("nakopa "), qPrintable(version));
}

void TestInstall::menuEntriesAreValid_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("kassadesk") << "kassadesk";
    QTest::newRow("nakopa") << "nakopa";
}

void TestInstall::menuEntriesAreValid()
{
    QFETCH(QString, entry);
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    QVERIFY2(!validator.isEmpty(), "desktop-file-utils is installed by the test command");
    const QString path = prefix + "/share/applications/" + entry + ".desktop";
    int code = 0;
    const QString output = run(validator, {path}, env, &code);
    QCOMPARE(output, QString());
    QCOMPARE(code, 0);
    // The entry starts the installed program and names the installed icon.
    QSettings desktop(path, QSettings::IniFormat);
    QCOMPARE(desktop.value("Desktop Entry/Exec").toString(), entry);
    QCOMPARE(desktop.value("Desktop Entry/Icon").toString(), entry);
}

void TestInstall::installedProgramRunsAndFindsItsDfuService()
{
    regsim::RegisterSimulator simulator;
    simulator.setFactoryNumber(QStringLiteral("00000042"));
    regsim::TcpTransport transport(&simulator);
    QString error;
    QVERIFY2(transport.start(QStringLiteral("127.0.0.1"), 0, &error), qPrintable(error));

    // A settings profile of its own, joined to the simulator over Wi-Fi (TCP, 127.0.0.1).
    const QString home = tmp.path() + "/home";
    QVERIFY(QDir().mkpath(home + "/config/Quorvane"));
    {
        QSettings profile(home + "/config/Quorvane/Кассадеск.conf", QSettings::IniFormat);
        profile.setValue("interface", 4);
        profile.setValue("ID", "00000042");
        profile.setValue("ip", 2130706433u);
        profile.setValue("port", transport.port());
        profile.setValue("protocol", 1);
    }
    QProcessEnvironment programEnv = env;
    programEnv.insert("HOME", home);
    programEnv.insert("XDG_CONFIG_HOME", home + "/config");
    programEnv.insert("XDG_DATA_HOME", home + "/data");
    programEnv.insert("XDG_CACHE_HOME", home + "/cache");
    programEnv.insert("QT_QPA_PLATFORM", "offscreen");
    // The sanitizer build's kassadesk: Qt's own leaks at exit are not this test's concern.
    programEnv.insert("ASAN_OPTIONS", "detect_leaks=0");
    kassadesk.setProcessEnvironment(programEnv);
    kassadesk.setProcessChannelMode(QProcess::MergedChannels);
    kassadesk.start(prefix + "/bin/kassadesk", QStringList());
    QVERIFY2(kassadesk.waitForStarted(10000), qPrintable(kassadesk.errorString()));

    // It joins the register by itself: the register hears its readings.
    QTRY_VERIFY2_WITH_TIMEOUT(!simulator.commandLog().isEmpty(), qPrintable(kassadesk.readAll()), 60000);
    // The firmware page has loaded the service from the private folder.
    const QString service = QFileInfo(prefix + "/lib/kassadesk/libSTDFUService.so").canonicalFilePath();
    QTRY_VERIFY2_WITH_TIMEOUT(mappedFiles(kassadesk.processId()).contains(service), qPrintable(service),
                              60000);
    QCOMPARE(kassadesk.state(), QProcess::Running);
}

void TestInstall::cleanupTestCase()
{
    if (kassadesk.state() == QProcess::NotRunning)
        return;
    kassadesk.terminate();
    if (!kassadesk.waitForFinished(30000))
        kassadesk.kill();
    kassadesk.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
