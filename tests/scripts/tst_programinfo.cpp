// The command lines of the three programs. --help and --version, asked without a display: each
// answers on stdout and exits 0 before anything graphical (a platform plugin would abort without a
// display). An option a program does not know is refused with its usage and exit code 2; without a
// graphical display kassadesk and nakopa say so in Russian and English and exit 1.

#include <QProcess>
#include <QtTest>

class TestProgramInfo : public QObject
{
    Q_OBJECT
private slots:
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void regsimRefusesWhatItDoesNotKnow_data();
    void regsimRefusesWhatItDoesNotKnow();
    void programsRefuseWhatTheyDoNotKnow_data();
    void programsRefuseWhatTheyDoNotKnow();
    void programsNeedADisplay_data();
    void programsNeedADisplay();
    void nakopaUsageNamesEachArgumentOnce();
};

namespace
{
// The environment of a session without any display.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// A display number that no X server holds: no socket and no lock file.
QString freeDisplay()
{
    for (int n = 271;; ++n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
}

struct Run
{
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString out;
    QString err;
};

Run run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(60000))
    {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("did not end: ") + process.errorString();
        return result;
    }
    result.status = process.exitStatus();
    result.code = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}
} // namespace

void TestProgramInfo::answersWithoutDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");
    const struct
    {
        const char* name;
        const char* path;
        const char* ownOption; // one of its own options, listed by --help
        const char* version;   // nakopa's is its own, the one its about box shows
    } programs[] = {{"kassadesk", KD_KASSADESK, "--version", KD_VERSION},
                    {"nakopa", KD_NAKOPA, "identifier", "2.0.9.0"},
                    {"regsim", KD_REGSIM, "--usb-socket", KD_VERSION}};
    for (const auto& p : programs)
    {
        const QString version = QString::fromLatin1(p.version);
        const QString name = QString::fromLatin1(p.name);
        const QString path = QString::fromLatin1(p.path);
        QTest::addRow("%s --help", p.name)
            << path << QStringList{"--help"} << QStringList{name, "--help", QString::fromLatin1(p.ownOption)};
        QTest::addRow("%s -h", p.name) << path << QStringList{"-h"} << QStringList{name, "--version"};
        // --help-all keeps its promise: Qt's own options follow (regsim takes none of them).
        QStringList all{name, "--help"};
        if (name != QLatin1String("regsim"))
            all << "Qt options"
                << "-platform <value>"
                << "-reverse"
                << "-qwindowgeometry <value>";
        QTest::addRow("%s --help-all", p.name) << path << QStringList{"--help-all"} << all;
        QTest::addRow("%s --version", p.name)
            << path << QStringList{"--version"} << QStringList{name + " " + version};
        QTest::addRow("%s -v", p.name) << path << QStringList{"-v"} << QStringList{name + " " + version};
    }
    // Qt's own one-dash options stay Qt's: -reverse is not read as -r -e -v …
    QTest::newRow("kassadesk with Qt's options")
        << QString::fromLatin1(KD_KASSADESK) << QStringList{"-reverse", "-style", "fusion", "--help"}
        << QStringList{"kassadesk", "--help"};
    QTest::newRow("nakopa with Qt's options")
        << QString::fromLatin1(KD_NAKOPA)
        << QStringList{"-platform", "offscreen", "--style=fusion", "-qwindowtitle", "x",
                       "-display",  ":0",        "--version"}
        << QStringList{"nakopa 2.0.9.0"};
    // A hand-over's values are values, even after the caller's name.
    QTest::newRow("nakopa asked first")
        << QString::fromLatin1(KD_NAKOPA) << QStringList{"--version", "kassadesk"}
        << QStringList{"nakopa 2.0.9.0"};
}

void TestProgramInfo::answersWithoutDisplay()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    QProcess process;
    process.setProcessEnvironment(withoutDisplay());
    process.start(program, arguments);
    QVERIFY2(process.waitForFinished(60000), qPrintable(process.errorString()));
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, qPrintable(QString::number(process.exitCode()) + "\n" + err));
    for (const QString& text : expected)
        QVERIFY2(out.contains(text), qPrintable(text + " not in:\n" + out));
}

void TestProgramInfo::regsimRefusesWhatItDoesNotKnow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("told");
    QTest::newRow("unknown option") << QStringList{"--bogus"} << "bogus";
    QTest::newRow("rate not a number") << QStringList{"--baud", "fast", "--pty"} << "--baud";
    QTest::newRow("missing value") << QStringList{"--tcp"} << "tcp";
    QTest::newRow("stray argument") << QStringList{"--pty", "extra"} << "extra";
    QTest::newRow("no transport") << QStringList{} << "no transport";
}

// Refused with exit code 2 and the reason on stderr, before any transport opens.
void TestProgramInfo::regsimRefusesWhatItDoesNotKnow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, told);
    QProcess process;
    process.setProcessEnvironment(withoutDisplay());
    process.start(QString::fromLatin1(KD_REGSIM), arguments);
    QVERIFY(process.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitCode(), 2);
    QVERIFY2(err.contains(told), qPrintable(err));
}

void TestProgramInfo::programsRefuseWhatTheyDoNotKnow_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("told");
    for (const auto& p : {std::make_pair("kassadesk", KD_KASSADESK), std::make_pair("nakopa", KD_NAKOPA)})
    {
        const QString path = QString::fromLatin1(p.second);
        QTest::addRow("%s --bogus", p.first)
            << path << QStringList{"--bogus"} << "Неизвестный параметр «--bogus»";
        QTest::addRow("%s -x", p.first) << path << QStringList{"-x"} << "Неизвестный параметр «-x»";
        QTest::addRow("%s beside Qt's options", p.first)
            << path << QStringList{"-platform", "offscreen", "-reverse", "--fullscreen=1"}
            << "Неизвестный параметр «--fullscreen=1»";
        QTest::addRow("%s Qt's option without its value", p.first)
            << path << QStringList{"-platform"} << "Нет значения у параметра «-platform»";
    }
    // A hand-over's values begin with a dash sometimes; an option before them is still one.
    QTest::newRow("nakopa option before the hand-over")
        << QString::fromLatin1(KD_NAKOPA) << QStringList{"--port", "kassadesk", "/dev/ttyS0", "x", "1"}
        << "Неизвестный параметр «--port»";
}

// Refused before anything graphical: the display check does not hide the mistake.
void TestProgramInfo::programsRefuseWhatTheyDoNotKnow()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, told);
    const Run result = run(program, arguments, withoutDisplay());
    QCOMPARE(result.status, QProcess::NormalExit);
    QVERIFY2(result.code == 2, qPrintable(QString::number(result.code) + "\n" + result.err));
    QVERIFY2(result.err.contains(told), qPrintable(result.err));
    // The usage follows, named by the program's path.
    QVERIFY2(result.err.contains(QRegularExpression(QStringLiteral("\nUsage: \\S*") +
                                                    QFileInfo(program).fileName() +
                                                    QStringLiteral(" \\[options\\]"))),
             qPrintable(result.err));
    QVERIFY2(result.out.isEmpty(), qPrintable(result.out));
}

void TestProgramInfo::programsNeedADisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    for (const auto& p : {std::make_pair("kassadesk", KD_KASSADESK), std::make_pair("nakopa", KD_NAKOPA)})
    {
        const QString path = QString::fromLatin1(p.second);
        QTest::addRow("%s, nothing set", p.first) << path << QStringList{} << QStringList{};
        QTest::addRow("%s, xcb asked for", p.first)
            << path << QStringList{} << QStringList{"QT_QPA_PLATFORM=xcb"};
        QTest::addRow("%s, -platform xcb", p.first)
            << path << QStringList{"-platform", "xcb"} << QStringList{};
        QTest::addRow("%s, Wayland asked for", p.first)
            << path << QStringList{} << QStringList{"QT_QPA_PLATFORM=wayland"};
        // The variable names a display that no server holds: Qt finds out only when it tries.
        QTest::addRow("%s, display not there", p.first)
            << path << QStringList{} << QStringList{"DISPLAY=" + freeDisplay()};
    }
    QTest::newRow("nakopa with a hand-over")
        << QString::fromLatin1(KD_NAKOPA) << QStringList{"kassadesk", "/dev/ttyS0", "Тальвир-77Ф", "1"}
        << QStringList{};
}

// A short sentence in Russian and English and exit code 1, not Qt's abort.
void TestProgramInfo::programsNeedADisplay()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QProcessEnvironment env = withoutDisplay();
    for (const QString& pair : environment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    const Run result = run(program, arguments, env);
    QVERIFY2(result.status == QProcess::NormalExit, qPrintable(result.err));
    QVERIFY2(result.code == 1, qPrintable(QString::number(result.code) + "\n" + result.err));
    QVERIFY2(result.err.contains(QStringLiteral("нужен графический дисплей")), qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("needs a graphical display")), qPrintable(result.err));
    QVERIFY2(!result.err.contains(QStringLiteral("Reinstalling")), qPrintable(result.err));
}

// "Usage: nakopa [options] …": caller, port, name and identifier once each.
void TestProgramInfo::nakopaUsageNamesEachArgumentOnce()
{
    const Run result = run(QString::fromLatin1(KD_NAKOPA), {QStringLiteral("--help")}, withoutDisplay());
    QCOMPARE(result.code, 0);
    const QString usage = result.out.section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(usage.contains(QRegularExpression(QStringLiteral("^Usage: \\S*nakopa \\[options\\] "))),
             qPrintable(usage));
    for (const char* argument : {"caller", "port", "name", "identifier"})
        QVERIFY2(usage.count(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(argument)))) ==
                     1,
                 qPrintable(usage));
}

QTEST_GUILESS_MAIN(TestProgramInfo)
#include "tst_programinfo.moc"
