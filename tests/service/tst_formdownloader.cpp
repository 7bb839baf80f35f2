// The download window without a network: the time remaining through the clock seam, the sizes
// text, and the start that clears what an earlier attempt left.

#include "formdownloader.h"
#include "programstore.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The window takes its time from clockNow and gets an empty address, so the tests depend on
// neither real time nor a server. The label texts are the result that is checked.
class TestFormDownloader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void timeRemaining_data();
    void timeRemaining();
    void sizesAndProgress();
    void startClearsEarlierFiles();
    void unsafeNamesStayInTheFolder();

private:
    // The label must exist under this name, since the result of findChild() is used unchecked.
    QString text(const FormDownloader& window, const char* name) const
    {
        return window.findChild<QLabel*>(QLatin1String(name))->text();
    }

    QTemporaryDir tmp;
    qint64 clockNow = 0;
};

void TestFormDownloader::initTestCase()
{
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.filePath(QStringLiteral("store")));
    // Without a trailing "/": the window adds it.
    store().setValue(QStringLiteral("dFolder"), tmp.filePath(QStringLiteral("downloads")));
    // The clock returns the member itself, so adding 10 to clockNow makes ten seconds pass for the
    // window at once.
    FormDownloader::setClock([this]() { return clockNow; });
}

void TestFormDownloader::cleanup()
{
    clockNow = 0;
}

void TestFormDownloader::timeRemaining_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("label");
    const QString start = QStringLiteral("Осталось: неизвестно");
    // The texts expected below follow from the average speed so far: the bytes left divided by the
    // bytes received per second.
    QTest::newRow("first second") << qint64(0) << qint64(500) << qint64(1000) << start;
    QTest::newRow("nothing received") << qint64(5) << qint64(0) << qint64(1000) << start;
    // 5 bytes in 10 s is less than one byte a second, too slow for an estimate.
    QTest::newRow("under a byte a second") << qint64(10) << qint64(5) << qint64(1000) << start;
    // 50 bytes in 10 s is 5 a second, and the remaining 50 need 10 s.
    QTest::newRow("half after 10 s") << qint64(10) << qint64(50) << qint64(100) << "Осталось: 10 сек.";
    // At 100 bytes a second the last byte takes a hundredth of a second, yet the label shows 1 and
    // not 0.
    QTest::newRow("almost done") << qint64(10) << qint64(1000) << qint64(1001) << "Осталось: 1 сек.";
    // 6100 bytes at 100 a second is 61 s. Above a minute the text changes to rounded minutes: 61 s
    // gives 1, 90 s gives 2.
    QTest::newRow("61 s") << qint64(1) << qint64(100) << qint64(100 + 6100) << "Осталось: 1 мин.";
    QTest::newRow("90 s rounds up") << qint64(1) << qint64(100) << qint64(100 + 9000) << "Осталось: 2 мин.";
    // 7200 s is the last value shown in minutes. One second more switches to hours.
    QTest::newRow("7200 s") << qint64(1) << qint64(1) << qint64(7201) << "Осталось: 120 мин.";
    QTest::newRow("7201 s") << qint64(1) << qint64(1) << qint64(7202) << "Осталось: Около 2 час.";
    QTest::newRow("a day") << qint64(1) << qint64(1) << qint64(86401) << "Осталось: Около 24 час.";
}

void TestFormDownloader::timeRemaining()
{
    QFETCH(qint64, elapsed);
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(QString, label);
    FormDownloader window;
    // Set before startDownload(), which notes the starting time that the elapsed seconds are
    // counted from.
    clockNow = 1700000000;
    // Not an https address: nothing is sent, the window only starts its clock.
    window.startDownload(QUrl());
    QVERIFY(window.isVisible());
    QCOMPARE(text(window, "timeLabel"), QStringLiteral("Осталось: неизвестно"));
    clockNow += elapsed;
    window.calculateTimeRemaining(received, total);
    QCOMPARE(text(window, "timeLabel"), label);
}

void TestFormDownloader::sizesAndProgress()
{
    FormDownloader window;
    window.startDownload(QUrl());
    window.calculateSizes(500, 3 * 1048576 + 1);
    QCOMPARE(text(window, "downloadLabel"), QStringLiteral("Загрузка обновлений (500 байт из 3 MB)"));
    // 1536 bytes are one and a half KB and shown as 1, so the fraction is dropped. More received
    // than announced is shown as it is.
    window.calculateSizes(1536, 1024);
    QCOMPARE(text(window, "downloadLabel"), QStringLiteral("Загрузка обновлений (1 KB из 1 KB)"));

    // A size the server does not announce: the busy bar.
    window.updateProgress(100, -1);
    auto* bar = window.findChild<QProgressBar*>(QStringLiteral("progressBar"));
    // A maximum of 0, equal to the minimum, is how QProgressBar is told to show the busy state.
    QCOMPARE(bar->maximum(), 0);
    QCOMPARE(text(window, "downloadLabel"), QStringLiteral("Загрузка обновлений..."));
    QCOMPARE(text(window, "timeLabel"), QStringLiteral("Осталось: Неизвестно"));

    // Stop with no transfer under way only hides the window.
    window.findChild<QPushButton*>(QStringLiteral("stopButton"))->click();
    QVERIFY(!window.isVisible());
}

void TestFormDownloader::startClearsEarlierFiles()
{
    FormDownloader window;
    window.setFileName(QStringLiteral("setup.exe"));
    QCOMPARE(window.filePath(), tmp.filePath(QStringLiteral("downloads/setup.exe")));
    // The folder does not exist yet, and the stale files below could not be created without it.
    QVERIFY(QDir().mkpath(window.downloadFolder()));
    for (const QString& path : {window.filePath(), window.partPath()})
    {
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("stale bytes of an earlier attempt");
    }
    window.startDownload(QUrl());
    QVERIFY(!QFile::exists(window.filePath()));
    // Holds whether the part file was emptied or removed, since QFileInfo gives size 0 for a
    // missing file.
    QCOMPARE(QFileInfo(window.partPath()).size(), 0);
    QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("stopButton"))->text(), QStringLiteral("Стоп"));
    QVERIFY(window.findChild<QPushButton*>(QStringLiteral("openButton"))->isHidden());
}

void TestFormDownloader::unsafeNamesStayInTheFolder()
{
    FormDownloader window;
    // An empty name, the parent folder, and names with either kind of separator could all lead out
    // of the download folder. Each is replaced by one fixed name.
    for (const QString& name :
         {QString(), QStringLiteral(".."), QStringLiteral("../../x"), QStringLiteral("a\\b")})
    {
        window.setFileName(name);
        QCOMPARE(window.fileName(), QStringLiteral("update.bin"));
    }
}

// The tests share one object, so the clock and the settings set in initTestCase() serve all of
// them.
QTEST_MAIN(TestFormDownloader)
#include "tst_formdownloader.moc"
