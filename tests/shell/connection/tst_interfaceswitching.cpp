// Joining and parting links in the page stack against simulated registers: the not-connected
// route, parting with a command under way, USB registers that go and come back, the baud rate.

#include "../stackconnect.h"
#include "connectionfixture.h"
#include "errorboxes.h"
#include "programstore.h"
#include "windowthreadwatch.h"

#include "errorcodes.h"
#include "tdialogcommandisexecuted.h"
#include "terror.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

namespace
{

QByteArray parameterRequest(quint16 number)
{
    QByteArray request(2, '\0');
    qToLittleEndian<quint16>(number, reinterpret_cast<uchar*>(request.data()));
    return request;
}

} // namespace

class TestInterfaceSwitching : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void startWithoutKeysIsUnconnected();
    void unconnectedCommandEndsItsSession();
    void partingDropsQueueAndReportsCommandInFlight();
    void switchingLinksPartsTheOldOne();
    void savedRegisterAbsentAtStart();
    void lostRegisterIsNoticedAndRejoined_data();
    void lostRegisterIsNoticedAndRejoined();
    void usbUnplugPartsAndReplugRejoins();
    void usbReplugWithTheWizardsKeysJoins();
    void spinnerStaysForTheWholeWait();
    void usbTriesLeaveTheWindowResponsive();
    void slowUsbTryGivenUpWithoutWaiting_data();
    void slowUsbTryGivenUpWithoutWaiting();
    void baudRateFollowsTheLink();

private:
    QTemporaryDir tmp;
};

void TestInterfaceSwitching::initTestCase()
{
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
}

void TestInterfaceSwitching::init()
{
    store().clear();
}

void TestInterfaceSwitching::startWithoutKeysIsUnconnected()
{
    MainStackedWidget stack;
    ErrorBoxes errors;
    QVERIFY(startInterface(stack));
    QCOMPARE(stack.getTypeInterface(), quint8(0));
    QCOMPARE(stack.interfaceIconName(), QStringLiteral(":/main/plug-disconnect.png"));
    QByteArray request = parameterRequest(10);
    stack.protocolLayer()->slotCommand(0x5C, request, 1);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.countOf(0x1000), 1);
    QVERIFY(!stack.protocolLayer()->isBusy());
    QCOMPARE(stack.protocolLayer()->queuedFrames(), 0);
}

void TestInterfaceSwitching::unconnectedCommandEndsItsSession()
{
    // A parameter read without a link: its session ends, so the next request is served at once.
    MainStackedWidget stack;
    QVERIFY(startInterface(stack));
    TGetSettings* reader = nullptr;
    for (TProtocol* object : stack.commandObjects())
        if (auto* candidate = qobject_cast<TGetSettings*>(object))
            reader = candidate;
    QVERIFY(reader);
    ErrorBoxes errors;
    QQueue<quint16> numbers;
    numbers.enqueue(10);
    emit stack.signalGetSettings(70, numbers);
    QTRY_VERIFY(!reader->isSessionRunning());
    QQueue<quint16> again;
    again.enqueue(10);
    emit stack.signalGetSettings(71, again);
    QCOMPARE(errors.count(), 2);
    QTRY_VERIFY(!reader->isSessionRunning());
    QCOMPARE(reader->pendingSessions(), 0);
}

void TestInterfaceSwitching::partingDropsQueueAndReportsCommandInFlight()
{
    SimulatedRegister reg(Wire::WiFiTcp);
    QVERIFY(reg.ok);
    store().setValue("interface", 4u);
    store().setValue("ID", "00000042");
    MainStackedWidget stack;
    aim(stack, reg);
    QVERIFY(startAndJoin(stack));
    QCOMPARE(stack.getTypeInterface(), quint8(4));

    reg.registerCore()->setWorkTimeMs(0x5C, 3000);
    ErrorBoxes errors;
    QSignalSpy parted(&stack, &MainStackedWidget::signalDisconnectFR);
    QList<quint8> answers;
    QObject::connect(stack.protocolLayer(), &TCommonProtocolLayer::sendResponseToCommand,
                     [&answers](quint8 command, quint16, quint16, quint8, QByteArray&)
                     { answers << command; });
    QByteArray first = parameterRequest(10);
    QByteArray second = parameterRequest(11);
    stack.protocolLayer()->slotCommand(0x5C, first, 0);
    stack.protocolLayer()->slotCommand(0x5C, second, 0);
    QTRY_VERIFY(stack.protocolLayer()->isTimerActive());
    QCOMPARE(stack.protocolLayer()->queuedFrames(), 1);

    stack.connectByType(0, QString());
    QVERIFY(!stack.interfaceSwitcher()->isConnecting());
    QCOMPARE(parted.count(), 1);
    QCOMPARE(stack.getTypeInterface(), quint8(0));
    QVERIFY(!stack.protocolLayer()->isBusy());
    QCOMPARE(stack.protocolLayer()->queuedFrames(), 0);
    QVERIFY(!stack.protocolLayer()->isTimerActive());
    QTRY_VERIFY(!stack.interfaceSwitcher()->wifiThread()->isRunning());
    QTRY_VERIFY(!stack.interfaceSwitcher()->wifiThread()->isOpen());
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.countOf(0x1000), 1);
    // Nothing of the old link reaches the layer afterwards.
    QTest::qWait(300);
    QVERIFY(answers.isEmpty());
}

void TestInterfaceSwitching::switchingLinksPartsTheOldOne()
{
    SimulatedRegister wifi(Wire::WiFiTcp, QStringLiteral("00000042"));
    SimulatedRegister serial(Wire::RS232, QStringLiteral("00000043"));
    QVERIFY(wifi.ok && serial.ok);
    MainStackedWidget stack;
    aim(stack, wifi);
    aim(stack, serial);
    QVERIFY(startInterface(stack));
    QSignalSpy joined(&stack, &MainStackedWidget::signalConnectFR);
    QSignalSpy parted(&stack, &MainStackedWidget::signalDisconnectFR);
    QVERIFY(connectAndWait(stack, 4, QStringLiteral("00000042")));
    QCOMPARE(stack.interfaceIconName(), QStringLiteral(":/main/wifi.png"));
    QVERIFY(connectAndWait(stack, 1, QStringLiteral("00000043")));
    QCOMPARE(joined.count(), 2);
    QCOMPARE(parted.count(), 1);
    QCOMPARE(stack.interfaceIconName(), QStringLiteral(":/main/rs232.png"));
    QTRY_VERIFY(!stack.interfaceSwitcher()->wifiThread()->isRunning());
    QVERIFY(stack.interfaceSwitcher()->rs232Thread()->isRunning());
    QSignalSpy names(&stack, &MainStackedWidget::signalGetNameInterface);
    stack.slotGetNameInterface(7);
    QCOMPARE(names.at(0).at(1).toString(), QStringLiteral("RS-232"));
}

void TestInterfaceSwitching::lostRegisterIsNoticedAndRejoined_data()
{
    QTest::addColumn<Wire>("wire");
    // Over UDP only a command shows the loss: the system reports the port unreachable, or,
    // where something takes the datagrams and stays silent, the answer time-out passes.
    QTest::addColumn<bool>("silentPeer");
    QTest::newRow("Wi-Fi over TCP") << Wire::WiFiTcp << false;
    QTest::newRow("RS-232 over a pseudo-terminal") << Wire::RS232 << false;
    QTest::newRow("Wi-Fi over UDP, port unreachable") << Wire::WiFiUdp << false;
    QTest::newRow("Wi-Fi over UDP, silent peer") << Wire::WiFiUdp << true;
#ifdef KD_HAVE_USBSTUB
    // The register leaves the bus with no device-change notice: the link's transfers tell.
    QTest::newRow("USB, the register gone from the bus") << Wire::USB << false;
    // The simulator's USB side ends, as when its process is killed, and comes back on its socket.
    QTest::newRow("USB, the simulator's USB side killed") << Wire::USBSocket << false;
#endif
}

void TestInterfaceSwitching::lostRegisterIsNoticedAndRejoined()
{
    QFETCH(Wire, wire);
    QFETCH(bool, silentPeer);
    SimulatedRegister reg(wire, QStringLiteral("00000042"));
    QVERIFY(reg.ok);
    const quint8 type = interfaceType(wire);
    store().setValue("interface", uint(type));
    store().setValue("ID", "00000042");
    MainStackedWidget stack;
    // The background ОФД task runs: it must raise no box while the register is away.
    aim(stack, reg, true);
    ErrorBoxes errors;
    QVERIFY(startAndJoin(stack));
    QCOMPARE(stack.getTypeInterface(), type);
    QVERIFY(readsFactoryNumber(stack, QStringLiteral("00000042")));
    QTRY_VERIFY(!stack.protocolLayer()->isBusy() && stack.protocolLayer()->queuedFrames() == 0);
    QSignalSpy notices(stack.interfaceSwitcher(), &TInterfaceSwitcher::signalNotice);
    QSignalSpy connected(&stack, &MainStackedWidget::signalConnectFR);

    // The register goes away under the joined link.
    const quint16 port = reg.wifiPort();
    reg.tcp.reset();
    reg.dropLine();
    reg.udp.reset();
    reg.usbSide.reset();
#ifdef KD_HAVE_USBSTUB
    if (wire == Wire::USB)
        regsim_usb_unplug(reg.usbIndex);
#endif
    QUdpSocket silent;
    QElapsedTimer held;
    int expectedBoxes = 1;
    if (wire == Wire::WiFiUdp)
    {
        if (silentPeer)
        {
            QVERIFY(silent.bind(QHostAddress::LocalHost, port));
            stack.protocolLayer()->setAnswerTimeout(300);
            // The box of the unanswered command stays open as the person reads it: the loss is
            // taken (and the register looked for) meanwhile, not once it is closed.
            held.start();
            errors.holdOpen([&stack, &held]()
                            { return stack.interfaceSwitcher()->isRestoring() || held.elapsed() > 10000; });
        }
        QCOMPARE(stack.getTypeInterface(), type);
        // A parameter written: a command that may change the register (a read cut so is told
        // as the loss).
        QByteArray request("\x0D\x00\x02\x00\x01\x00", 6);
        stack.protocolLayer()->slotCommand(0x57, request, 1);
        if (silentPeer)
        {
            QTRY_COMPARE_WITH_TIMEOUT(errors.countOf(ErrorCode::NoAnswer), 1, 2000);
            QVERIFY(held.elapsed() < 10000);
        }
        else
        {
            // Ends at once, as on a closed connection. Its datagram went out before the refusal
            // came, so it is not told that it was not carried out: its end is unknown.
            QTRY_COMPARE_WITH_TIMEOUT(errors.countOf(ErrorCode::LostAfterSending), 1, 1000);
            QCOMPARE(errors.countOf(ErrorCode::ConnectionRestoring), 0);
            QCOMPARE(errors.countOf(ErrorCode::NoAnswer), 0);
        }
        ++expectedBoxes;
    }
    // Looked for again: the mark says so, not the grey plug of a search given up.
    QTRY_COMPARE_WITH_TIMEOUT(stack.interfaceIconName(), TInterfaceSwitcher::lookingIconName(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 1000);
    QVERIFY(notices.at(0).at(0).toString().contains(QStringLiteral("Связь с ККТ 00000042 потеряна")));
    QCOMPARE(stack.getTypeInterface(), quint8(0));

    // A command now fails at once, told that the connection is being restored: one box for the
    // loss.
    QByteArray request = parameterRequest(10);
    stack.protocolLayer()->slotCommand(0x5C, request, 1);
    QVERIFY(!stack.protocolLayer()->isBusy());
    QCOMPARE(errors.countOf(ErrorCode::ConnectionRestoring), 1);
    QCOMPARE(errors.countOf(ErrorCode::InterfaceNotConnected), 0);

    // The register comes back on the same address: the link rejoins by itself.
    QString error;
    if (wire == Wire::WiFiTcp)
    {
        reg.tcp = std::make_unique<regsim::TcpTransport>(&reg.core);
        QVERIFY2(reg.tcp->start(QStringLiteral("127.0.0.1"), port, &error), qPrintable(error));
    }
    else if (wire == Wire::WiFiUdp)
    {
        silent.close();
        reg.udp = std::make_unique<regsim::UdpTransport>(&reg.core);
        QVERIFY2(reg.udp->start(QStringLiteral("127.0.0.1"), port, &error), qPrintable(error));
    }
    else if (wire == Wire::USB)
    {
#ifdef KD_HAVE_USBSTUB
        // Back on the bus, with a new device number.
        regsim_usb_replug(reg.usbIndex);
#endif
    }
    else if (wire == Wire::USBSocket)
    {
        QVERIFY2(reg.startUsbSide(&error), qPrintable(error));
    }
    else
    {
        reg.pty = std::make_unique<regsim::PtyTransport>(&reg.core);
        QVERIFY2(reg.pty->start(115200, &error), qPrintable(error));
        const QStringList ports{reg.pty->slavePath()};
        RS232Thread::setPortListProvider([ports]() { return ports; });
    }
    QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), type, 15000);
    QCOMPARE(connected.count(), 1);
    QTRY_COMPARE(notices.count(), 2);
    QVERIFY(notices.at(1).at(0).toString().contains(QStringLiteral("восстановлена")));
    stack.protocolLayer()->setAnswerTimeout(20000);
    QVERIFY(readsFactoryNumber(stack, QStringLiteral("00000042")));
    // Only the test's own commands raised boxes: nothing from the background work meanwhile.
    QCOMPARE(errors.count(), expectedBoxes);
    QCOMPARE(notices.count(), 2);
}

void TestInterfaceSwitching::savedRegisterAbsentAtStart()
{
    SimulatedRegister wifi(Wire::WiFiTcp, QStringLiteral("00000042"));
    QVERIFY(wifi.ok);
    store().setValue("interface", 4u);
    store().setValue("ID", "00000099");
    MainStackedWidget stack;
    aim(stack, wifi);
    QSignalSpy joined(&stack, &MainStackedWidget::signalConnectFR);
    QVERIFY(startInterface(stack));
    QCOMPARE(stack.getTypeInterface(), quint8(0));
    QCOMPARE(joined.count(), 0);
    // Not given up after one try: the program goes on looking, and its item shows it.
    QVERIFY(stack.interfaceSwitcher()->isRestoring());
    QCOMPARE(stack.interfaceIconName(), TInterfaceSwitcher::lookingIconName());
}

void TestInterfaceSwitching::usbUnplugPartsAndReplugRejoins()
{
#ifndef KD_HAVE_USBSTUB
    QSKIP("The stand-in libusb-0.1 is not built");
#else
    SimulatedRegister reg(Wire::USB, QStringLiteral("00000077"));
    QVERIFY(reg.ok);
    store().setValue("interface", 2u);
    store().setValue("ID", "00000077");
    MainStackedWidget stack;
    aim(stack, reg);
    QSignalSpy joined(&stack, &MainStackedWidget::signalConnectFR);
    QSignalSpy parted(&stack, &MainStackedWidget::signalDisconnectFR);
    QVERIFY(startAndJoin(stack));
    QCOMPARE(stack.getTypeInterface(), quint8(2));
    QCOMPARE(stack.interfaceIconName(), QStringLiteral(":/main/usb_connection.png"));
    QCOMPARE(stack.connectedIdentifier(), QStringLiteral("00000077"));

    // A change while the register is still there changes nothing. The bus is looked at on the
    // link's thread, which reports back.
    // Told on the link's thread, taken on this one (a spy would be filled on the link's).
    QVector<int> presence;
    QObject receiver;
    connect(stack.interfaceSwitcher()->usbThread(), &USBThread::sendDevicePresence, &receiver,
            [&presence](int present) { presence.append(present); });
    stack.slotUSBDeviceNodesChanged();
    QTRY_COMPARE_WITH_TIMEOUT(presence.size(), 1, 5000);
    QCOMPARE(presence.at(0), 1);
    QCOMPARE(stack.getTypeInterface(), quint8(2));

    regsim_usb_unplug(reg.usbIndex);
    stack.slotUSBDeviceNodesChanged();
    QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), quint8(0), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(presence.size(), 2, 5000);
    QCOMPARE(presence.at(1), 0);
    QCOMPARE(parted.count(), 1);
    QCOMPARE(stack.interfaceIconName(), TInterfaceSwitcher::lookingIconName());
    QTRY_VERIFY(!stack.interfaceSwitcher()->usbThread()->isRunning());

    // Several changes while the register is away: one chain of tries, which returns at once.
    for (int i = 0; i < 5; ++i)
        stack.slotUSBDeviceNodesChanged();
    QVERIFY(stack.interfaceSwitcher()->usbReconnection()->isRunning());
    QTest::qWait(300);
    QCOMPARE(stack.getTypeInterface(), quint8(0));

    regsim_usb_replug(reg.usbIndex);
    stack.slotUSBDeviceNodesChanged();
    QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), quint8(2), 10000);
    QCOMPARE(joined.count(), 2);
    QVERIFY(!stack.interfaceSwitcher()->usbReconnection()->isRunning());
    QCOMPARE(stack.interfaceIconName(), QStringLiteral(":/main/usb_connection.png"));

    // Once joined no further try runs: a try would probe the register and restart the link.
    regsim::RegisterSimulator* core = reg.registerCore();
    core->clearCommandLog();
    QTest::qWait(400);
    QCOMPARE(core->commandLog().size(), 0);
    QCOMPARE(stack.getTypeInterface(), quint8(2));
    QVERIFY(stack.interfaceSwitcher()->usbThread()->isRunning());

    // The joined link carries commands.
    QList<quint16> results;
    QObject::connect(stack.protocolLayer(), &TCommonProtocolLayer::sendResponseToCommand,
                     [&results](quint8, quint16, quint16 result, quint8, QByteArray&) { results << result; });
    QByteArray request = parameterRequest(10);
    stack.protocolLayer()->slotCommand(0x5C, request, 0);
    QTRY_COMPARE_WITH_TIMEOUT(results, QList<quint16>{0}, 8000);
#endif
}

// Only the keys the wizard writes (interface and identifier): the saved USB register plugged in
// after the program found it missing is joined by the device change.
void TestInterfaceSwitching::usbReplugWithTheWizardsKeysJoins()
{
#ifndef KD_HAVE_USBSTUB
    QSKIP("The stand-in libusb-0.1 is not built");
#else
    SimulatedRegister reg(Wire::USB, QStringLiteral("00000077"));
    QVERIFY(reg.ok);
    store().setValue("interface", 2u);
    store().setValue("ID", "00000077");
    MainStackedWidget stack;
    aim(stack, reg);
    regsim_usb_unplug(reg.usbIndex);
    QVERIFY(startInterface(stack));
    QCOMPARE(stack.getTypeInterface(), quint8(0));
    regsim_usb_replug(reg.usbIndex);
    stack.slotUSBDeviceNodesChanged();
    QVERIFY(stack.interfaceSwitcher()->usbReconnection()->isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), quint8(2), 10000);
    QVERIFY(readsFactoryNumber(stack, QStringLiteral("00000077")));
#endif
}

// A register that does not answer: the wait is shown for as long as the layer waits, well past
// the dialog's own spell of silence, and ends with the layer's own error.
void TestInterfaceSwitching::spinnerStaysForTheWholeWait()
{
    SimulatedRegister reg(Wire::WiFiTcp, QStringLiteral("00000042"));
    QVERIFY(reg.ok);
    store().setValue("interface", 4u);
    store().setValue("ID", "00000042");
    MainStackedWidget stack;
    aim(stack, reg);
    ErrorBoxes errors;
    QVERIFY(startAndJoin(stack));
    QCOMPARE(stack.getTypeInterface(), quint8(4));
    TDialogCommandIsExecuted* dialog = stack.commandDialog();
    dialog->setTimeoutInterval(100);
    stack.protocolLayer()->setAnswerTimeout(1500);
    regsim::FaultSpec mute;
    mute.silent = true;
    reg.registerCore()->armFault(mute);

    QByteArray request = parameterRequest(10);
    stack.protocolLayer()->slotCommand(0x5C, request, 1);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 2000);
    QElapsedTimer clock;
    clock.start();
    int looks = 0;
    while (stack.protocolLayer()->isBusy() && clock.elapsed() < 10000)
    {
        QVERIFY2(dialog->isVisible(), qPrintable(QStringLiteral("closed after %1 ms").arg(clock.elapsed())));
        ++looks;
        QTest::qWait(20);
    }
    QVERIFY(!stack.protocolLayer()->isBusy());
    QVERIFY(looks > 10);
    QTRY_COMPARE_WITH_TIMEOUT(errors.countOf(ErrorCode::NoAnswer), 1, 2000);
    QVERIFY(!dialog->isVisible());
}

void TestInterfaceSwitching::usbTriesLeaveTheWindowResponsive()
{
#ifndef KD_HAVE_USBSTUB
    QSKIP("The stand-in libusb-0.1 is not built");
#else
    SimulatedRegister reg(Wire::USB, QStringLiteral("00000077"));
    QVERIFY(reg.ok);
    store().setValue("interface", 2u);
    store().setValue("ID", "00000077");
    MainStackedWidget stack;
    aim(stack, reg);
    // A register that has just come back and does not answer yet: each probe waits long.
    stack.interfaceSwitcher()->usbThread()->setProbeWaits(20, 3000);
    regsim::FaultSpec mute;
    mute.silent = true;
    mute.times = 1;
    reg.registerCore()->armFault(mute);
    regsim_usb_unplug(reg.usbIndex);
    QVERIFY(startInterface(stack));
    QCOMPARE(stack.getTypeInterface(), quint8(0));

    regsim_usb_replug(reg.usbIndex);
    stack.slotUSBDeviceNodesChanged();
    // The window's own thread runs while a try waits for the register.
    QTRY_VERIFY_WITH_TIMEOUT(stack.interfaceSwitcher()->usbReconnection()->isAttemptInProgress(), 5000);
    QCOMPARE(stack.getTypeInterface(), quint8(0));
    // Meanwhile the window's thread frames commands with no link joined, beside the try's probe
    // frames on its own thread (the thread-sanitizer build runs this too): each ends at once,
    // told that the saved register is being connected to, and the try goes on.
    QSignalSpy lost(stack.protocolLayer(), &TCommonProtocolLayer::signalError);
    {
        ErrorBoxes boxes;
        for (int i = 0; i < 5; ++i)
        {
            QByteArray request("\x0A\x00", 2);
            stack.protocolLayer()->slotCommand(0x5C, request, 0);
        }
        QCOMPARE(lost.count(), 5);
        for (const QList<QVariant>& error : qAsConst(lost))
            QCOMPARE(error.at(0).value<quint16>(), quint16(ErrorCode::ConnectionRestoring));
        // One box for them all.
        QCOMPARE(boxes.count(), 1);
    }
    QVERIFY(stack.interfaceSwitcher()->usbReconnection()->isRunning());
    // The silent try fails, the next one joins.
    QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), quint8(2), 15000);
    QVERIFY(!stack.interfaceSwitcher()->usbReconnection()->isRunning());
#endif
}

void TestInterfaceSwitching::slowUsbTryGivenUpWithoutWaiting_data()
{
    QTest::addColumn<int>("next");
    QTest::newRow("connect another link") << 1;
    QTest::newRow("connect the same link") << 2;
    QTest::newRow("wizard") << 0;
}

void TestInterfaceSwitching::slowUsbTryGivenUpWithoutWaiting()
{
#ifndef KD_HAVE_USBSTUB
    QSKIP("The stand-in libusb-0.1 is not built");
#else
    QFETCH(int, next);
    SimulatedRegister reg(Wire::USB, QStringLiteral("00000077"));
    QVERIFY(reg.ok);
    SimulatedRegister line(Wire::RS232, QStringLiteral("00000042"));
    QVERIFY(line.ok);
    store().setValue("interface", 2u);
    store().setValue("ID", "00000077");
    MainStackedWidget stack;
    aim(stack, reg);
    TInterfaceSwitcher* switcher = stack.interfaceSwitcher();
    // A register that has just come back and answers late: the try waits for it, and finds it
    // only after the person has moved on.
    switcher->usbThread()->setProbeWaits(20, 4000);
    regsim::FaultSpec late;
    late.delayMs = 2000;
    late.times = 1;
    reg.registerCore()->armFault(late);
    regsim_usb_unplug(reg.usbIndex);
    QVERIFY(startInterface(stack));
    regsim_usb_replug(reg.usbIndex);
    stack.slotUSBDeviceNodesChanged();
    QTRY_VERIFY_WITH_TIMEOUT(switcher->usbReconnection()->isAttemptInProgress(), 5000);
    // The try has sent its probe and waits for the answer.
    QTRY_VERIFY_WITH_TIMEOUT(!reg.registerCore()->commandLog().isEmpty(), 5000);

    WindowThreadWatch watch;
    if (next == 0)
    {
        // The wizard opens while the try runs; the person cancels it. The try under way is not
        // waited for, and the saved register goes on being restored: joined by the next try.
        QMetaObject::Connection opened = connect(
            switcher, &TInterfaceSwitcher::signalWizardCreated, this,
            [](QWidget* wizard) { QMetaObject::invokeMethod(wizard, "reject", Qt::QueuedConnection); });
        switcher->runWizard();
        disconnect(opened);
        QVERIFY(switcher->usbReconnection()->isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!switcher->usbReconnection()->isAttemptInProgress(), 10000);
        QVERIFY2(watch.finish(), qPrintable(watch.report()));
        QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), quint8(2), 15000);
        QVERIFY(!switcher->usbReconnection()->isRunning());
        QVERIFY(readsFactoryNumber(stack, QStringLiteral("00000077")));
        return;
    }
    const InterfaceType type = InterfaceType(next);
    const QString id = next == 1 ? QStringLiteral("00000042") : QStringLiteral("00000077");
    QSignalSpy finished(switcher, &TInterfaceSwitcher::signalConnectFinished);
    watch.call([&] { switcher->connectByType(type, id); });
    QVERIFY(finished.wait(20000));
    QVERIFY2(watch.finish(), qPrintable(watch.report()));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(stack.getTypeInterface(), quint8(next));
    QVERIFY(!switcher->usbReconnection()->isAttemptInProgress());
    QVERIFY(!switcher->usbReconnection()->isRunning());
    // The late try took nothing: the joined link's commands get their own answers.
    QVERIFY(readsFactoryNumber(stack, id));
    QCOMPARE(stack.getTypeInterface(), quint8(next));
    if (next == 1)
        QTRY_VERIFY(!switcher->usbThread()->isOpen());
#endif
}

void TestInterfaceSwitching::baudRateFollowsTheLink()
{
    MainStackedWidget stack;
    QSignalSpy indexes(&stack, &MainStackedWidget::signalCurrentIndexBaudRate);
    stack.slotSetNewBaudRate(2);
    stack.slotGetCurrentIndexBaudRate(11);
    QCOMPARE(indexes.count(), 1);
    QCOMPARE(indexes.at(0).at(0).value<quint16>(), quint16(11));
    QCOMPARE(indexes.at(0).at(1).toInt(), stack.interfaceSwitcher()->rs232Thread()->getBaudRateIndex());
    // The register's coding 2 is 57600 baud, second in the link's own list (115200 first).
    QCOMPARE(indexes.at(0).at(1).toInt(), 1);
}

QTEST_MAIN(TestInterfaceSwitching)
#include "tst_interfaceswitching.moc"
