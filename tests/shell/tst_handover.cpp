// Restoring the saved RS-232 register at start and handing it over to nakopa, against a small
// register on a pseudo-terminal.
#include "fulldisk.h"
#include "mainstackedwidget.h"
#include "mainwindow.h"
#include "programstore.h"
#include "ptyresponder.h"
#include "stackconnect.h"
#include "tcommonprotocollayer.h"
#include "terror.h"
#include "tprocesslauncher.h"
#include "tserialport.h"
#include "tsettingssaver.h"
#include "windowthreadwatch.h"

#include <QDesktopServices>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void handle(const QUrl& url) { urls << url; }
};

namespace
{
QStringList gPorts;
QList<TError::Box> gBoxes;

QStringList readArguments(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = file.readAll();
    data.chop(1);
    QStringList args;
    for (const QByteArray& part : data.split('\0'))
        args << QString::fromUtf8(part);
    return args;
}
} // namespace

class TestHandOver : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void startsWithSavedRegister();
    void startsUnconnectedWhenRegisterAbsent();
    void handOverReleasesThePort();
    void failedHandOverTakesRegisterBack();
    void portHeldByAnotherProgramIsNamed();
    void fullDiskAsksBeforeHandingOver_data();
    void fullDiskAsksBeforeHandingOver();

private:
    std::unique_ptr<PtyResponder> reg;
    UrlRecorder recorder;
    QTemporaryDir qtmp;
};

void TestHandOver::initTestCase()
{
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(qtmp.isValid());
    useTemporaryProgramStore(qtmp.path());
    RS232Thread::setPortListProvider([]() { return gPorts; });
    TError::setPresenter([](const TError::Box& box) { gBoxes << box; });
    QDesktopServices::setUrlHandler("http", &recorder, "handle");
}

void TestHandOver::cleanupTestCase()
{
    RS232Thread::setPortListProvider(nullptr);
    TProcessLauncher::setProgramPath("nakopa", QString());
}

void TestHandOver::init()
{
    gBoxes.clear();
    // What a full-disk case left waiting goes to the disk, which has room again.
    for (const char* application : {"Кассадеск", "nakopa"})
        TSettingsSaver::save("Quorvane", QString::fromUtf8(application), {}, TSettingsSaver::OnFailure::Wait);
    reg = std::make_unique<PtyResponder>();
    reg->setIdentity("00004321", "Talvir-01F");
    reg->setAcceptedRates({115200});
    reg->setParameter(10, "00004321");
    reg->setParameter(86, "http://127.0.0.1/docs");
    QVERIFY(reg->start());
    gPorts = QStringList{reg->slavePath()};
    QSettings store(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    store.clear();
    store.setValue("Update", 1);
    store.setValue("interface", 1);
    store.setValue("ID", "00004321");
    QSettings("Quorvane", "nakopa").clear();
}

void TestHandOver::startsWithSavedRegister()
{
    MainStackedWidget stack;
    QSignalSpy connected(&stack, &MainStackedWidget::signalConnectFR);
    QVERIFY(startAndJoin(stack));
    QCOMPARE(stack.getTypeInterface(), quint8(1));
    QCOMPARE(connected.count(), 1);
    QCOMPARE(stack.connectedPort(), reg->slavePath());
    QCOMPARE(stack.connectedDevice(), QString("Talvir-01F"));
    QCOMPARE(stack.connectedIdentifier(), QString("00004321"));
    QVERIFY(stack.interfaceSwitcher()->rs232Thread()->isOpen());
}

void TestHandOver::startsUnconnectedWhenRegisterAbsent()
{
    QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
        .setValue("ID", "00009999");
    MainStackedWidget stack;
    QVERIFY(startInterface(stack));
    QCOMPARE(stack.getTypeInterface(), quint8(0));
    // The program goes on looking for it, as a register switched on after the computer is found.
    QVERIFY(stack.interfaceSwitcher()->isRestoring());
    QByteArray data("\x0A\x00", 2);
    stack.protocolLayer()->slotCommand(0x10, data, 1);
    // The saved register is named, not a missing set-up.
    QCOMPARE(gBoxes.size(), 1);
    QVERIFY2(gBoxes.first().text.contains("ККТ 00009999 (RS-232) ещё не подключена."),
             qPrintable(gBoxes.first().text));
}

void TestHandOver::handOverReleasesThePort()
{
    const QString record = qtmp.filePath("rs232-args");
    qputenv("KD_RECORDARGS_FILE", QFile::encodeName(record));
    TProcessLauncher::setProgramPath("nakopa", KD_RECORDARGS);
    MainStackedWidget stack;
    QVERIFY(startAndJoin(stack));
    QCOMPARE(stack.getTypeInterface(), quint8(1));
    QSignalSpy parted(&stack, &MainStackedWidget::signalDisconnectFR);
    stack.slotServiceFN();
    QTRY_VERIFY(QFile::exists(record));
    QCOMPARE(readArguments(record), (QStringList{TProcessLauncher::executableName("kassadesk"),
                                                 reg->slavePath(), "Talvir-01F", "00004321"}));
    QCOMPARE(QSettings("Quorvane", "nakopa").value("interface").toInt(), 1);
    // nakopa finds the port free.
    QCOMPARE(parted.count(), 1);
    QVERIFY(!stack.interfaceSwitcher()->rs232Thread()->isOpen());
    QVERIFY(!stack.interfaceSwitcher()->rs232Thread()->isRunning());
    QVERIFY(gBoxes.isEmpty());
}

void TestHandOver::failedHandOverTakesRegisterBack()
{
    TProcessLauncher::setProgramPath("nakopa", qtmp.filePath("no-such-nakopa"));
    MainStackedWidget stack;
    QVERIFY(startInterface(stack));
    QSignalSpy connected(&stack, &MainStackedWidget::signalConnectFR);
    // A read the register takes its time over is under way: the hand-over waits for its answer,
    // and the window goes on meanwhile. The register answers promptly again afterwards.
    reg->setAnswerDelayMs(700);
    QObject::connect(stack.protocolLayer(), &TCommonProtocolLayer::sendResponseToCommand, &stack,
                     [this](quint8, quint16, quint16, quint8, QByteArray&) { reg->setAnswerDelayMs(0); });
    QByteArray request("\x0A\x00", 2);
    stack.protocolLayer()->slotCommand(0x5C, request, 0);
    QTRY_VERIFY(stack.protocolLayer()->isBusy());
    WindowThreadWatch watch;
    watch.call([&stack]() { stack.slotServiceFN(); });
    QTRY_COMPARE_WITH_TIMEOUT(gBoxes.size(), 1, 10000);
    QVERIFY(connectionSettled(stack));
    QVERIFY2(watch.finish(), qPrintable(watch.report()));
    QCOMPARE(gBoxes.first().text, "<h3>Ошибка запуска сервисной программы</h3>Не удалось запустить nakopa: "
                                  "программа не найдена: " +
                                      qtmp.filePath("no-such-nakopa"));
    QCOMPARE(stack.getTypeInterface(), quint8(1));
    QCOMPARE(connected.count(), 1);
    QVERIFY(stack.interfaceSwitcher()->rs232Thread()->isOpen());
    // The key written for nakopa stays written.
    QCOMPARE(QSettings("Quorvane", "nakopa").value("interface").toInt(), 1);
    // And the register answers again: nothing is left waiting for what was dropped.
    recorder.urls.clear();
    stack.slotGetDocuments();
    QTRY_COMPARE(recorder.urls, QList<QUrl>{QUrl("http://127.0.0.1/docs")});
    QCOMPARE(gBoxes.size(), 1);
}

// Another program holds the register's line: the saved connection is not made, and the notice
// says which port is taken instead of a bare "not found".
void TestHandOver::portHeldByAnotherProgramIsNamed()
{
    TSerialPort other;
    other.setPortName(reg->slavePath());
    QVERIFY(other.open());
    MainStackedWidget stack;
    QSignalSpy notices(stack.interfaceSwitcher(), &TInterfaceSwitcher::signalNotice);
    QVERIFY(startInterface(stack));
    QCOMPARE(stack.getTypeInterface(), quint8(0));
    QCOMPARE(notices.count(), 1);
    const QString text = notices.first().first().toString();
    QVERIFY2(text.contains(reg->slavePath()) && text.contains(QStringLiteral("занят другой программой")),
             qPrintable(text));
    QVERIFY(gBoxes.isEmpty());

    // Let go by the other program: the next try joins.
    other.close();
    QVERIFY(startAndJoin(stack));
    QCOMPARE(stack.getTypeInterface(), quint8(1));
}

void TestHandOver::fullDiskAsksBeforeHandingOver_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("started without saving") << true;
    QTest::newRow("stays, room made, handed over") << false;
}

// «Сервис ФН» with both programs' settings files on a full disk: what the hand-over writes is told
// in one box before nakopa starts, naming both files and what would be lost; the person may go on
// without it, or stay (connected, nothing started), free room and hand over with everything saved.
void TestHandOver::fullDiskAsksBeforeHandingOver()
{
    QFETCH(bool, goOn);
    FullDisk disk;
    MOUNT_FULL_DISK_OR_SKIP(disk, qtmp.filePath("Quorvane"));
    {
        QSettings store(QCoreApplication::organizationName(), QCoreApplication::applicationName());
        store.setValue("Update", 1);
        store.setValue("interface", 1);
        store.setValue("ID", "00004321");
    }
    QSettings("Quorvane", "nakopa").setValue("dateSync", false);
    const QString record = qtmp.filePath("full-disk-args");
    QFile::remove(record);
    qputenv("KD_RECORDARGS_FILE", QFile::encodeName(record));
    TProcessLauncher::setProgramPath("nakopa", KD_RECORDARGS);

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MainStackedWidget& stack = *window.stack();
    QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), quint8(1), 30000);
    window.resize(700, 500);
    QVERIFY(disk.fill());

    QList<TError::Box> boxes;
    bool portOpenAtTheBox = false;
    TError::setPresenter(
        [&](const TError::Box& box)
        {
            boxes << box;
            portOpenAtTheBox = stack.interfaceSwitcher()->rs232Thread()->isOpen() && !QFile::exists(record);
            if (goOn && box.action)
                box.action();
        });
    stack.slotServiceFN();
    TError::setPresenter([](const TError::Box& box) { gBoxes << box; });

    QCOMPARE(boxes.size(), 1);
    const TError::Box box = boxes.first();
    QVERIFY(portOpenAtTheBox);
    for (const QString& part :
         {QDir::toNativeSeparators(
              QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
                  .fileName()),
          QDir::toNativeSeparators(QSettings("Quorvane", "nakopa").fileName()),
          QStringLiteral("Недостаточно места на диске"), QStringLiteral("размер и положение окна"),
          QStringLiteral("интерфейс подключения ККТ"), QStringLiteral("будут потеряны")})
        QVERIFY2(box.text.contains(part), qPrintable(part + QStringLiteral(" | ") + box.text));
    QVERIFY2(!box.text.contains(QStringLiteral("при следующем сохранении")), qPrintable(box.text));
    QCOMPARE(box.actionText, QStringLiteral("Запустить без сохранения"));
    QCOMPARE(box.closeText, QStringLiteral("Отмена"));

    if (goOn)
    {
        QTRY_VERIFY(QFile::exists(record));
        QVERIFY(QSettings("Quorvane", "nakopa").value("interface").isNull());
        QVERIFY(QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
                    .value("size")
                    .isNull());
        return;
    }
    // Nothing was let go: the register stays joined and nakopa was not started.
    QCOMPARE(stack.getTypeInterface(), quint8(1));
    QVERIFY(stack.interfaceSwitcher()->rs232Thread()->isOpen());
    QVERIFY(!QFile::exists(record));

    disk.free();
    stack.slotServiceFN();
    QTRY_VERIFY(QFile::exists(record));
    QCOMPARE(boxes.size(), 1);
    QVERIFY(gBoxes.isEmpty());
    QCOMPARE(QSettings("Quorvane", "nakopa").value("interface").toInt(), 1);
    QCOMPARE(QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
                 .value("size")
                 .toSize(),
             QSize(700, 500));
}

QTEST_MAIN(TestHandOver)
#include "tst_handover.moc"
