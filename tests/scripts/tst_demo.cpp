// Runs scripts/demo.sh (what the README's run command starts after building) under Xvfb:
// kassadesk must connect to the simulated register by itself, and closing it must leave
// nothing running.

#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace
{
bool processAlive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

qint64 readPid(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().trimmed().toLongLong();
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
// A command frame of the register's protocol (CRC-16/CCITT-FALSE over length, code and data).
QByteArray frame(quint8 command, const QByteArray& data)
{
    QByteArray body;
    const int length = data.size() + 3;
    body.append(char(length & 0xFF)).append(char(length >> 8)).append(char(command)).append(data);
    quint16 crc = 0xFFFF;
    for (char c : body)
    {
        crc ^= quint16(quint8(c)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return QByteArray(1, '\x02') + body + char(crc & 0xFF) + char(crc >> 8);
}

QString tapeText(const QString& demo)
{
    QFile file(demo + "/tape.txt");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestDemo : public QObject
{
    Q_OBJECT
private slots:
    void connectsAndStopsClean();
    void cleanup();

private:
    // The run command; ended with SIGTERM, so that it stops what it started, should a check fail.
    QProcess run;
    QString demoDir;
    QJsonObject control(const QString& socketPath, const QJsonObject& request);
};

QJsonObject TestDemo::control(const QString& socketPath, const QJsonObject& request)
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

void TestDemo::cleanup()
{
    if (run.state() == QProcess::NotRunning)
        return;
    // The virtual display's wrapper would not pass the signal on: everything this run started
    // has the demonstration's folder in its environment.
    for (const QString& pid : processesUsing(demoDir))
        ::kill(pid_t(pid.toLongLong()), SIGTERM);
    run.terminate();
    run.waitForFinished(30000);
}

void TestDemo::connectsAndStopsClean()
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    QVERIFY2(!xvfb.isEmpty(), "Xvfb is installed by the test command");

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString demo = tmp.path() + "/demo";
    demoDir = demo;
    const QString socketPath = tmp.path() + "/regsim.sock";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", tmp.path());
    env.remove("XDG_CONFIG_HOME");
    env.remove("XDG_DATA_HOME");
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("KD_DEMO_DIR", demo);
    env.insert("KD_REGSIM_CONTROL", socketPath);
    // The sanitizer build's kassadesk: Qt's own leaks at exit are not this test's concern.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");

    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start("bash", {QStringLiteral(KD_SOURCE_DIR) + "/tests/support/xvfb.sh", "1280x800x24", "bash",
                       QStringLiteral(KD_SOURCE_DIR) + "/scripts/demo.sh", QStringLiteral(KD_BUILD_DIR)});
    QVERIFY(run.waitForStarted(5000));

    // kassadesk reconnects by itself (over simulated USB): the register sees the background ОФД
    // task's readings of its server and timers (61 to 64).
    const QStringList wanted = {"3D 00", "3E 00", "3F 00", "40 00"};
    QStringList seen;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000)
    {
        const QJsonObject answer = control(socketPath, {{"op", "commandLog"}});
        seen.clear();
        for (const QJsonValue& entry : answer.value("log").toArray())
            if (entry.toObject().value("command").toInt() == 0x5C)
                seen << entry.toObject().value("hex").toString();
        bool all = true;
        for (const QString& w : wanted)
            all = all && seen.contains(w);
        if (all)
            break;
        QTest::qWait(250);
    }
    for (const QString& w : wanted)
        QVERIFY2(seen.contains(w),
                 qPrintable("parameter read " + w + " not seen; output:\n" + run.readAll()));

    // The demonstration profile, not the user's store, holds the connection.
    QSettings profile(demo + "/config/Quorvane/Кассадеск.conf", QSettings::IniFormat);
    QCOMPARE(profile.value("interface").toInt(), 2);
    QVERIFY(QFileInfo(demo + "/usb.sock").exists());
    QCOMPARE(profile.value("ID").toString(), QString("00000042"));
    QVERIFY(!QFile::exists(tmp.path() + "/.config/Quorvane/Кассадеск.conf"));

    // What the register prints goes to the paper tape in the demonstration folder: a shift
    // report asked for over a second connection lands there as one block.
    {
        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, quint16(profile.value("port").toUInt()));
        QVERIFY(peer.waitForConnected(5000));
        peer.write(frame(0x53, QByteArray::fromHex("5C000000")));
        QVERIFY(peer.waitForBytesWritten(5000));
        QTRY_VERIFY_WITH_TIMEOUT(tapeText(demo).contains(QStringLiteral("СМЕННЫЙ ОТЧЁТ")), 10000);
        QVERIFY(tapeText(demo).contains(QStringLiteral("ЗН ККТ 00000042")));
    }

    const qint64 kassadesk = readPid(demo + "/kassadesk.pid");
    // Whatever kassadesk and nakopa write (backups, the ОФД directory, downloads) goes into the
    // demonstration's folder: their data folder is there.
    {
        QFile environment(QStringLiteral("/proc/%1/environ").arg(kassadesk));
        QVERIFY(environment.open(QIODevice::ReadOnly));
        const QList<QByteArray> variables = environment.readAll().split('\0');
        QVERIFY2(variables.contains("XDG_DATA_HOME=" + QFile::encodeName(demo) + "/data"),
                 "kassadesk's data folder is not the demonstration's");
    }
    const qint64 regsim = readPid(demo + "/regsim.pid");
    QVERIFY(processAlive(kassadesk));
    QVERIFY(processAlive(regsim));

    // Close the program; the simulator it started goes with it.
    QCOMPARE(::kill(pid_t(kassadesk), SIGTERM), 0);
    QVERIFY2(run.waitForFinished(30000), "the run command did not end with the program");
    // The demonstration says only its own lines: no word of the shell's about a process gone.
    const QString said = QString::fromUtf8(run.readAll());
    QVERIFY2(!said.contains(QLatin1String("/environ")) && !said.contains(QLatin1String("demo.sh: line")),
             qPrintable(said));
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(kassadesk) && !processAlive(regsim), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(processesUsing(demo), QStringList(), 10000);
    // The register's state is kept for the next run.
    QVERIFY(QFile::exists(demo + "/regsim.json"));
}

QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
