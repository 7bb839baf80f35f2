// The connection wizard run by the page stack against simulated registers: each interface's
// pages, the scan, "Обновить", the summary, the saved keys and the reconnection at the next start.

#include "connectionfixture.h"
#include "errorboxes.h"
#include "fulldisk.h"
#include "programstore.h"
#include "screenshots.h"
#include "silentline.h"
#include "windowthreadwatch.h"

#include "tselectcrwizardpage.h"
#include "tsetupwifiwizardpage.h"
#include "tsetupwizardpage.h"
#include "tstartwizardpage.h"

#include "terror.h"
#include "tsettingssaver.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <QHostAddress>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace
{

// What a wizard run showed, read from inside its modal loop.
struct WizardRun
{
    QList<int> pages;
    int rows = -1;
    QString identifier;
    bool refreshVisible = false;
    int rowsAfterRefresh = -1;
    int selectedAfterRefresh = -1;
    QStringList summary;
};

// A loopback port where nothing listens.
quint16 freeTcpPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    return server.serverPort();
}

} // namespace

class TestConnectionWizard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void wizardPagesScanAndSummary_data();
    void wizardPagesScanAndSummary();
    void savedChoiceReconnectsAtNextStart_data();
    void savedChoiceReconnectsAtNextStart();
    void withoutSaveBoxTheKeysGo();
    void unwritableStoreIsToldAtFinish();
    void scanRunsOffTheWindowThread();
    void cancelAfterScanKeepsKeysAndConnection_data();
    void cancelAfterScanKeepsKeysAndConnection();
    void finishingWithSaveStoresTheTypedAddress_data();
    void finishingWithSaveStoresTheTypedAddress();
    void scanWhileJoinedKeepsTheAnswerInFlight();
    void nothingFoundKeepsNextAndFinishOff();
    void windowStaysLiveWhileTheChoiceConnects_data();
    void windowStaysLiveWhileTheChoiceConnects();

private:
    QTemporaryDir tmp;
};

void TestConnectionWizard::initTestCase()
{
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
}

void TestConnectionWizard::init()
{
    store().clear();
}

void TestConnectionWizard::wizardPagesScanAndSummary_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::newRow("RS-232 over a pseudo-terminal") << Wire::RS232;
#ifdef KD_HAVE_USBSTUB
    QTest::newRow("USB through the stand-in library") << Wire::USB;
#endif
    QTest::newRow("Ethernet through the loopback locator") << Wire::Ethernet;
    QTest::newRow("Wi-Fi over TCP") << Wire::WiFiTcp;
    QTest::newRow("Wi-Fi over UDP") << Wire::WiFiUdp;
}

void TestConnectionWizard::wizardPagesScanAndSummary()
{
    QFETCH(Wire, wire);
    SimulatedRegister reg(wire, QStringLiteral("00000042"));
    QVERIFY(reg.ok);
    MainStackedWidget stack;
    aim(stack, reg);
    QVERIFY(startInterface(stack));
    // The Wi-Fi page loads what is stored; the fixture stored the simulator's address.
    const bool wifi = interfaceType(wire) == 4;

    WizardRun run;
    runWizard(stack,
              [&](TCommunicationWizard* wizard)
              {
                  run.pages << wizard->currentId();
                  wizard->startPage()->selectInterface(wizardButton(wire));
                  wizard->next();
                  run.pages << wizard->currentId();
                  if (wizard->currentId() == TCommunicationWizard::PageSetupWiFi)
                      wizard->next();
                  run.pages << wizard->currentId();
                  QVERIFY(waitForList(wizard));
                  QTableWidget* table = wizard->selectPage()->table();
                  run.rows = table->rowCount();
                  if (run.rows > 0)
                      run.identifier = table->item(0, 2)->text();
                  QAbstractButton* refresh = wizard->button(QWizard::CustomButton1);
                  run.refreshVisible = refresh->isVisible() && refresh->text() == QStringLiteral("Обновить");
                  // A second register appears on the same wire (USB: a second device; else a new number).
                  if (wire == Wire::USB)
                  {
#ifdef KD_HAVE_USBSTUB
                      regsim_usb_add_device("00000043");
#endif
                  }
                  else
                  {
                      reg.registerCore()->setFactoryNumber(QStringLiteral("00000043"));
                  }
                  table->clearSelection();
                  refresh->click();
                  QVERIFY(wizard->selectPage()->isSearching());
                  QVERIFY(waitForList(wizard));
                  run.rowsAfterRefresh = table->rowCount();
                  const QModelIndexList selected = table->selectionModel()->selectedRows();
                  run.selectedAfterRefresh = selected.isEmpty() ? -1 : selected.first().row();
                  // The last row is the chosen one.
                  table->selectRow(table->rowCount() - 1);
                  wizard->next();
                  run.pages << wizard->currentId();
                  auto* setup = wizard->setupPage();
                  run.summary << setup->interfaceText() << setup->portText() << setup->deviceText()
                              << setup->identifierText();
                  wizard->accept();
              });

    if (wifi)
        QCOMPARE(run.pages, (QList<int>{0, 1, 2, 3}));
    else
        QCOMPARE(run.pages, (QList<int>{0, 2, 2, 3}));
    QCOMPARE(run.rows, 1);
    QCOMPARE(run.identifier, QStringLiteral("00000042"));
    QVERIFY(run.refreshVisible);
    QCOMPARE(run.rowsAfterRefresh, wire == Wire::USB ? 2 : 1);
    QCOMPARE(run.selectedAfterRefresh, 0);
    QCOMPARE(run.summary.size(), 4);
    const QStringList names{QString(), "RS-232", "USB", "Ethernet", "Wi-Fi"};
    QCOMPARE(run.summary.at(0), names.at(interfaceType(wire)));
    QCOMPARE(run.summary.at(3), QStringLiteral("00000043"));
    QVERIFY(!run.summary.at(2).isEmpty());

    // Accepted with the box ticked: the keys hold the choice and the link is joined to it.
    QCOMPARE(store().value("interface").toUInt(), uint(interfaceType(wire)));
    QCOMPARE(store().value("ID").toString(), QStringLiteral("00000043"));
    QCOMPARE(stack.getTypeInterface(), interfaceType(wire));
    QCOMPARE(stack.connectedIdentifier(), QStringLiteral("00000043"));
    QVERIFY(readsFactoryNumber(stack, QStringLiteral("00000043")));
}

void TestConnectionWizard::savedChoiceReconnectsAtNextStart_data()
{
    wizardPagesScanAndSummary_data();
}

void TestConnectionWizard::savedChoiceReconnectsAtNextStart()
{
    QFETCH(Wire, wire);
    SimulatedRegister reg(wire, QStringLiteral("00000077"));
    QVERIFY(reg.ok);
    {
        MainStackedWidget stack;
        aim(stack, reg);
        QVERIFY(startInterface(stack));
        QCOMPARE(stack.getTypeInterface(), quint8(0));
        runWizard(stack,
                  [&](TCommunicationWizard* wizard)
                  {
                      wizard->startPage()->selectInterface(wizardButton(wire));
                      wizard->next();
                      if (wizard->currentId() == TCommunicationWizard::PageSetupWiFi)
                          wizard->next();
                      QVERIFY(waitForList(wizard));
                      wizard->next();
                      wizard->accept();
                  });
        QCOMPARE(stack.getTypeInterface(), interfaceType(wire));
    }
    QCOMPARE(store().value("ID").toString(), QStringLiteral("00000077"));

    // The next start finds the same register by itself.
    MainStackedWidget stack;
    aim(stack, reg);
    QSignalSpy connected(&stack, &MainStackedWidget::signalConnectFR);
    QVERIFY(startAndJoin(stack));
    QCOMPARE(stack.getTypeInterface(), interfaceType(wire));
    QCOMPARE(connected.count(), 1);
    QCOMPARE(stack.connectedIdentifier(), QStringLiteral("00000077"));
    if (wire == Wire::RS232 || wire == Wire::USB)
        QVERIFY(!stack.connectedPort().isEmpty());
    const QStringList icons{QString(), ":/main/rs232.png", ":/main/usb_connection.png", ":/main/ethernet.png",
                            ":/main/wifi.png"};
    QCOMPARE(stack.interfaceIconName(), icons.at(interfaceType(wire)));
    QVERIFY(readsFactoryNumber(stack, QStringLiteral("00000077")));
}

void TestConnectionWizard::withoutSaveBoxTheKeysGo()
{
    SimulatedRegister reg(Wire::WiFiTcp);
    QVERIFY(reg.ok);
    store().setValue("interface", 1u);
    store().setValue("ID", "00000001");
    MainStackedWidget stack;
    aim(stack, reg);
    runWizard(stack,
              [&](TCommunicationWizard* wizard)
              {
                  wizard->startPage()->selectInterface(3);
                  wizard->next();
                  wizard->next();
                  QVERIFY(waitForList(wizard));
                  wizard->next();
                  wizard->setField("saveSettings", false);
                  wizard->accept();
              });
    // Connected, but the next start is unconnected.
    QCOMPARE(stack.getTypeInterface(), quint8(4));
    QVERIFY(!store().contains("interface"));
    QVERIFY(!store().contains("ID"));
}

void TestConnectionWizard::unwritableStoreIsToldAtFinish()
{
    SimulatedRegister reg(Wire::RS232, QStringLiteral("00000042"));
    QVERIFY(reg.ok);
    MainStackedWidget stack;
    aim(stack, reg);
    // The store's folder sits under a regular file: no write can succeed, even for root.
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker);
    const auto restorePath = qScopeGuard(
        []
        {
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                               qEnvironmentVariable("XDG_CONFIG_HOME"));
        });
    ErrorBoxes errors;
    runWizard(stack,
              [&](TCommunicationWizard* wizard)
              {
                  wizard->startPage()->selectInterface(wizardButton(Wire::RS232));
                  wizard->next();
                  QVERIFY(waitForList(wizard));
                  QVERIFY(wizard->selectPage()->table()->rowCount() > 0);
                  wizard->selectPage()->table()->selectRow(0);
                  wizard->next();
                  wizard->setField("saveSettings", true);
                  wizard->accept();
              });
    // Joined all the same, and told once that the next start will not find the register.
    QCOMPARE(stack.getTypeInterface(), quint8(1));
    QCOMPARE(errors.count(), 1);
    QVERIFY(errors.boxes.first().text.contains(QStringLiteral("Не удалось сохранить настройки подключения")));
}

void TestConnectionWizard::cancelAfterScanKeepsKeysAndConnection_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::newRow("joined over Wi-Fi") << Wire::WiFiTcp;
    QTest::newRow("joined over RS-232") << Wire::RS232;
}

void TestConnectionWizard::cancelAfterScanKeepsKeysAndConnection()
{
    QFETCH(Wire, wire);
    SimulatedRegister reg(wire, QStringLiteral("00000042"));
    QVERIFY(reg.ok);
    store().setValue("interface", uint(interfaceType(wire)));
    store().setValue("ID", "00000042");
    MainStackedWidget stack;
    aim(stack, reg);
    if (wire == Wire::RS232)
        WiFiThread::writeSettings(0, QStringLiteral("127.0.0.1"), 9999);
    const QStringList keys{"interface", "ID", "protocol", "ip", "port"};
    QVariantList before;
    for (const QString& key : keys)
        before << store().value(key);
    // Joined before the wizard opens: this case's starting point, not what it checks. The
    // program's own start keeps trying until the register answers.
    QVERIFY(startAndJoin(stack));
    QCOMPARE(stack.getTypeInterface(), interfaceType(wire));
    const quint16 silentPort = freeTcpPort();
    QVERIFY(silentPort != 0);

    QSignalSpy parted(&stack, &MainStackedWidget::signalDisconnectFR);
    int rows = -1;
    runWizard(stack,
              [&](TCommunicationWizard* wizard)
              {
                  wizard->startPage()->selectInterface(wizardButton(Wire::WiFiTcp));
                  wizard->next();
                  QCOMPARE(wizard->currentId(), int(TCommunicationWizard::PageSetupWiFi));
                  auto* ip = wizard->wifiPage()->findChild<QLineEdit*>("lineEditIP");
                  auto* port = wizard->wifiPage()->findChild<QLineEdit*>("lineEditPort");
                  // A half address keeps the page incomplete.
                  ip->setText("10.0.");
                  QVERIFY(!wizard->wifiPage()->isComplete());
                  // A new address where nothing answers: the scan of this run uses it.
                  wizard->wifiPage()->findChild<QComboBox*>("comboBoxProtocol")->setCurrentIndex(1);
                  ip->setText("127.0.0.2");
                  port->setText(QString::number(silentPort));
                  wizard->next();
                  QVERIFY(waitForList(wizard));
                  rows = wizard->selectPage()->table()->rowCount();
                  wizard->reject();
              });
    QCOMPARE(rows, 0);
    QVERIFY(parted.count() >= 1);
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(store().value(keys.at(i)), before.at(i));
    // The register in use before the wizard is joined again and answers.
    QCOMPARE(stack.getTypeInterface(), interfaceType(wire));
    QVERIFY(readsFactoryNumber(stack, QStringLiteral("00000042")));
}

void TestConnectionWizard::finishingWithSaveStoresTheTypedAddress_data()
{
    QTest::addColumn<bool>("full");
    QTest::newRow("room on the disk") << false;
    // The wizard scans the address typed, joins the register there and says once that the
    // connection could not be saved; with room again the next save of the settings keeps it.
    QTest::newRow("full disk") << true;
}

void TestConnectionWizard::finishingWithSaveStoresTheTypedAddress()
{
    QFETCH(bool, full);
    SimulatedRegister reg(Wire::WiFiTcp, QStringLiteral("00000042"));
    QVERIFY(reg.ok);
    FullDisk disk;
    QString why;
    // Wherever the store is now (an earlier case may have moved it).
    if (full && !disk.mount(QFileInfo(store().fileName()).absolutePath(), why))
        QSKIP(qPrintable(QStringLiteral("no file system of our own: ") + why));
    const auto saveWaiting = []()
    {
        return TSettingsSaver::save(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                                    {}, TSettingsSaver::OnFailure::Wait);
    };
    const auto flushed = qScopeGuard(saveWaiting);
    MainStackedWidget stack;
    aim(stack, reg);
    // The store names an old address where nothing answers; the user types the register's.
    const quint16 silentPort = freeTcpPort();
    QVERIFY(WiFiThread::writeSettings(0, QStringLiteral("127.0.0.2"), silentPort));
    QVERIFY(startInterface(stack));
    QCOMPARE(stack.getTypeInterface(), quint8(0));
    if (full)
        QVERIFY(disk.fill());
    ErrorBoxes errors;
    int rows = -1;
    runWizard(stack,
              [&](TCommunicationWizard* wizard)
              {
                  wizard->startPage()->selectInterface(wizardButton(Wire::WiFiTcp));
                  wizard->next();
                  wizard->wifiPage()->findChild<QComboBox*>("comboBoxProtocol")->setCurrentIndex(1);
                  wizard->wifiPage()->findChild<QLineEdit*>("lineEditIP")->setText("127.0.0.1");
                  wizard->wifiPage()
                      ->findChild<QLineEdit*>("lineEditPort")
                      ->setText(QString::number(reg.wifiPort()));
                  wizard->next();
                  if (wizard->currentId() != TCommunicationWizard::PageSelectCR)
                  {
                      wizard->reject();
                      return;
                  }
                  QVERIFY(waitForList(wizard));
                  rows = wizard->selectPage()->table()->rowCount();
                  if (rows > 0)
                  {
                      wizard->next();
                      wizard->setField("saveSettings", true);
                      wizard->accept();
                  }
                  else
                      wizard->reject();
              });
    QVERIFY2(rows == 1, qPrintable(errors.texts()));
    QCOMPARE(stack.getTypeInterface(), quint8(4));
    QVERIFY(readsFactoryNumber(stack, QStringLiteral("00000042")));
    if (full)
    {
        QCOMPARE(errors.count(), 1);
        QVERIFY2(errors.boxes.first().text.startsWith(
                     QStringLiteral("Не удалось сохранить настройки подключения в файл настроек")),
                 qPrintable(errors.texts()));
        QVERIFY2(errors.boxes.first().text.contains(QStringLiteral("Недостаточно места на диске")),
                 qPrintable(errors.texts()));
        QCOMPARE(store().value("port").toUInt(), uint(silentPort));
        disk.free();
        QVERIFY(saveWaiting().isEmpty());
    }
    else
        QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
    QCOMPARE(store().value("interface").toUInt(), 4u);
    QCOMPARE(store().value("ID").toString(), QStringLiteral("00000042"));
    QCOMPARE(store().value("protocol").toUInt(), 1u);
    QCOMPARE(QHostAddress(store().value("ip").toUInt()).toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(store().value("port").toUInt(), uint(reg.wifiPort()));
}

void TestConnectionWizard::scanWhileJoinedKeepsTheAnswerInFlight()
{
    SimulatedRegister reg(Wire::RS232, QStringLiteral("00000042"));
    QVERIFY(reg.ok);
    store().setValue("interface", 1u);
    store().setValue("ID", "00000042");
    MainStackedWidget stack;
    // The background ОФД task runs too: its reads are stopped before the scan.
    aim(stack, reg, true);
    QVERIFY(startAndJoin(stack));
    QCOMPARE(stack.getTypeInterface(), quint8(1));

    // A command that the register works on for a while is under way when the wizard scans.
    regsim::FaultSpec slow;
    slow.command = 0x5C;
    slow.parameter = 10;
    slow.workMs = 700;
    slow.times = 1;
    reg.registerCore()->armFault(slow);
    QList<QByteArray> answers;
    QObject::connect(stack.protocolLayer(), &TCommonProtocolLayer::sendResponseToCommand,
                     [&answers](quint8 command, quint16, quint16, quint8, QByteArray& data)
                     {
                         if (command == 0x5C)
                             answers << data;
                     });
    ErrorBoxes errors;
    QByteArray request(2, '\0');
    qToLittleEndian<quint16>(10, reinterpret_cast<uchar*>(request.data()));
    stack.protocolLayer()->slotCommand(0x5C, request, 0);
    QVERIFY(stack.protocolLayer()->isBusy());

    int rows = -1;
    runWizard(stack,
              [&](TCommunicationWizard* wizard)
              {
                  wizard->next();
                  QVERIFY(waitForList(wizard));
                  rows = wizard->selectPage()->table()->rowCount();
                  wizard->reject();
              });
    QCOMPARE(rows, 1);
    // The test's own read of parameter 10 got its answer, and nothing was reported lost.
    bool ownAnswer = false;
    for (const QByteArray& answer : qAsConst(answers))
        ownAnswer = ownAnswer || answer.contains("00000042");
    QVERIFY(ownAnswer);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(stack.getTypeInterface(), quint8(1));
    QVERIFY(readsFactoryNumber(stack, QStringLiteral("00000042")));
}

void TestConnectionWizard::nothingFoundKeepsNextAndFinishOff()
{
    // Wi-Fi aimed at a loopback port where nothing answers.
    MainStackedWidget stack;
    stack.interfaceSwitcher()->wifiThread()->setProbeWaits(300, 20, 300);
    WiFiThread::writeSettings(1, QStringLiteral("127.0.0.1"), 9);
    bool nextEnabled = true;
    bool finishEnabled = true;
    int rows = -1;
    runWizard(stack,
              [&](TCommunicationWizard* wizard)
              {
                  wizard->startPage()->selectInterface(3);
                  wizard->next();
                  wizard->next();
                  QVERIFY(waitForList(wizard));
                  rows = wizard->selectPage()->table()->rowCount();
                  nextEnabled = wizard->button(QWizard::NextButton)->isEnabled() &&
                                wizard->button(QWizard::NextButton)->isVisible();
                  finishEnabled = wizard->button(QWizard::FinishButton)->isEnabled() &&
                                  wizard->button(QWizard::FinishButton)->isVisible();
                  wizard->reject();
              });
    QCOMPARE(rows, 0);
    QVERIFY(!nextEnabled);
    QVERIFY(!finishEnabled);
    QCOMPARE(stack.getTypeInterface(), quint8(0));
}

// The device page's scan runs on the link's thread: the wizard shows its busy bar and keeps
// painting meanwhile, and a scan left by Back for a new one never fills the list.
void TestConnectionWizard::scanRunsOffTheWindowThread()
{
    SimulatedRegister reg(Wire::WiFiTcp, QStringLiteral("00000042"));
    QVERIFY(reg.ok);
    MainStackedWidget stack;
    aim(stack, reg);
    // The register takes its time over the identification of each scan.
    regsim::FaultSpec slow;
    slow.command = 0x45;
    slow.delayMs = 800;
    slow.times = 0;
    reg.registerCore()->armFault(slow);
    const quint16 silentPort = freeTcpPort();
    QVERIFY(silentPort != 0);

    bool busyShown = false;
    bool nextOff = false;
    bool nextOnAfter = false;
    int ticks = 0;
    int rowsFirst = -1;
    int rowsAfterBack = -1;
    runWizard(
        stack,
        [&](TCommunicationWizard* wizard)
        {
            QTimer ticker;
            QObject::connect(&ticker, &QTimer::timeout, [&ticks]() { ++ticks; });
            wizard->startPage()->selectInterface(wizardButton(Wire::WiFiTcp));
            wizard->next();
            ticker.start(20);
            wizard->next();
            QCOMPARE(wizard->currentId(), int(TCommunicationWizard::PageSelectCR));
            auto* bar = wizard->selectPage()->findChild<QProgressBar*>("progressSearch");
            QVERIFY(bar);
            busyShown = bar->isVisible() && wizard->selectPage()->isSearching();
            nextOff = !wizard->button(QWizard::NextButton)->isEnabled() &&
                      !wizard->button(QWizard::CustomButton1)->isEnabled();
            saveShot(wizard, QStringLiteral("wizard-scanning.png"));
            QVERIFY(waitForList(wizard));
            saveShot(wizard, QStringLiteral("wizard-list.png"));
            QVERIFY(!bar->isVisible());
            rowsFirst = wizard->selectPage()->table()->rowCount();
            // The list came after the wizard chose its buttons: Next is there to be clicked.
            nextOnAfter = wizard->button(QWizard::NextButton)->isVisible() &&
                          wizard->button(QWizard::NextButton)->isEnabled() &&
                          wizard->button(QWizard::CustomButton1)->isEnabled();

            // Next again, then Back to a silent address while that scan is under way.
            wizard->back();
            wizard->back();
            wizard->next();
            wizard->next();
            QVERIFY(wizard->selectPage()->isSearching());
            wizard->back();
            wizard->wifiPage()->findChild<QLineEdit*>("lineEditPort")->setText(QString::number(silentPort));
            wizard->next();
            QVERIFY(waitForList(wizard));
            rowsAfterBack = wizard->selectPage()->table()->rowCount();
            wizard->reject();
        });
    QVERIFY(busyShown);
    QVERIFY(nextOff);
    QVERIFY(nextOnAfter);
    // At least half of the 800 ms delay went by with this thread's timers running.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QCOMPARE(rowsFirst, 1);
    QCOMPARE(rowsAfterBack, 0);
}

void TestConnectionWizard::windowStaysLiveWhileTheChoiceConnects_data()
{
    QTest::addColumn<bool>("finish");
    QTest::newRow("finished: the chosen register is joined") << true;
    QTest::newRow("cancelled after a scan: the register in use before is joined again") << false;
}

// Four ports where nothing answers come before the register's, each probed at every rate: the
// connect after the wizard takes seconds on the link's thread, and the window goes on meanwhile.
void TestConnectionWizard::windowStaysLiveWhileTheChoiceConnects()
{
    QFETCH(bool, finish);
    SimulatedRegister reg(Wire::RS232, QStringLiteral("00000042"));
    QVERIFY(reg.ok);
    std::vector<std::unique_ptr<SilentLine>> silent;
    QStringList ports;
    for (int i = 0; i < 4; ++i)
    {
        silent.push_back(std::make_unique<SilentLine>());
        QVERIFY(silent.back()->ok());
        ports << silent.back()->path();
    }
    reg.ports = ports + reg.ports;
    if (!finish)
    {
        store().setValue("interface", 1u);
        store().setValue("ID", "00000042");
    }
    MainStackedWidget stack;
    aim(stack, reg);
    // Long enough for the register's own answer on a loaded machine (the simulator shares this
    // process, and a sanitizer slows it), or the scan lists nothing.
    stack.interfaceSwitcher()->rs232Thread()->setProbeWaits(20, 500);
    QVERIFY(startInterface(stack));
    QCOMPARE(stack.getTypeInterface(), quint8(finish ? 0 : 1));

    QSignalSpy finished(stack.interfaceSwitcher(), &TInterfaceSwitcher::signalConnectFinished);
    WindowThreadWatch watch;
    QSignalSpy icons(stack.interfaceSwitcher(), &TInterfaceSwitcher::signalIconChanged);
    runWizard(stack,
              [&](TCommunicationWizard* wizard)
              {
                  wizard->startPage()->selectInterface(wizardButton(Wire::RS232));
                  wizard->next();
                  QVERIFY(waitForList(wizard));
                  QCOMPARE(wizard->selectPage()->table()->rowCount(), 1);
                  // From the wizard's end on (its own pages are not measured): what follows it may
                  // not hold the window up.
                  QObject::connect(wizard, &QDialog::finished, &stack, [&watch]() { watch.restart(); });
                  if (finish)
                  {
                      wizard->next();
                      wizard->accept();
                  }
                  else
                  {
                      wizard->reject();
                  }
              });
    QVERIFY2(watch.finish(), qPrintable(watch.report()));
    // The wait was shown: the looking mark until the link reported.
    QVERIFY(icons.size() >= 2);
    QCOMPARE(icons.at(icons.size() - 2).first().toString(), TInterfaceSwitcher::lookingIconName());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(stack.getTypeInterface(), quint8(1));
    QCOMPARE(stack.interfaceIconName(), QStringLiteral(":/main/rs232.png"));
    QVERIFY(readsFactoryNumber(stack, QStringLiteral("00000042")));
}

QTEST_MAIN(TestConnectionWizard)
#include "tst_connectionwizard.moc"
