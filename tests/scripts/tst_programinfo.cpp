// --help and --version of the three programs, asked without a display: each answers on stdout
// and exits 0 before anything graphical (a platform plugin would abort without a display).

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
} // namespace

void TestProgramInfo::answersWithoutDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");
    const QString version = QStringLiteral(KD_VERSION);
    const struct
    {
        const char* name;
        const char* path;
        const char* ownOption; // one of its own options, listed by --help
    } programs[] = {{"kassadesk", KD_KASSADESK, "--version"},
                    {"nakopa", KD_NAKOPA, "identifier"},
                    {"regsim", KD_REGSIM, "--usb-socket"}};
    for (const auto& p : programs)
    {
        const QString name = QString::fromLatin1(p.name);
        const QString path = QString::fromLatin1(p.path);
        QTest::addRow("%s --help", p.name)
            << path << QStringList{"--help"} << QStringList{name, "--help", QString::fromLatin1(p.ownOption)};
        QTest::addRow("%s -h", p.name) << path << QStringList{"-h"} << QStringList{name, "--version"};
        QTest::addRow("%s --help-all", p.name)
            << path << QStringList{"--help-all"} << QStringList{name, "--help"};
        QTest::addRow("%s --version", p.name)
            << path << QStringList{"--version"} << QStringList{name + " " + version};
        QTest::addRow("%s -v", p.name) << path << QStringList{"-v"} << QStringList{name + " " + version};
    }
    // Qt's own one-dash options stay Qt's: -reverse is not read as -r -e -v …
    QTest::newRow("kassadesk with Qt's options")
        << QString::fromLatin1(KD_KASSADESK) << QStringList{"-reverse", "-style", "fusion", "--help"}
        << QStringList{"kassadesk", "--help"};
    // A hand-over's values are values, even after the caller's name.
    QTest::newRow("nakopa asked first")
        << QString::fromLatin1(KD_NAKOPA) << QStringList{"--version", "kassadesk"}
        << QStringList{"nakopa " + version};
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

QTEST_GUILESS_MAIN(TestProgramInfo)
#include "tst_programinfo.moc"
