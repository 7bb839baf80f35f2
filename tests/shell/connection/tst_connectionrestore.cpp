// A joined register lost and looked for again, in the page stack against the simulator: the
// connection wizard opened meanwhile (from the error box or the task panel) and cancelled leaves
// the tries going on, and opens on the lost interface; a command meanwhile is told the truth, in
// one box for the loss, which closes once the register is back, and so is the command the loss
// cut: a read as the loss, one that may have changed the register as of unknown end. A saved
// register switched on after the program is looked for in the same way.

#define KD_SHOTS_OF_BOXES

#include "../stackconnect.h"
#include "connectionfixture.h"
#include "errorboxes.h"
#include "programstore.h"
#include "screenshots.h"
#include "stackregsim.h"

#include "errorcodes.h"
#include "osdpretty.h"
#include "tactionlabel.h"
#include "targetcalculationreport.h"
#include "targetreadmessageforofd.h"
#include "terror.h"
#include "tstartwizardpage.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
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

// A chain of commands, as a sale sends: true when each ends at once, nothing left in the layer.
bool chainEndsAtOnce(MainStackedWidget& stack)
{
    for (int i = 0; i < 3; ++i)
    {
        QByteArray request = parameterRequest(quint16(10 + i));
        stack.protocolLayer()->slotCommand(0x5C, request, 1);
        if (stack.protocolLayer()->isBusy() || stack.protocolLayer()->queuedFrames() != 0)
            return false;
    }
    return true;
}

// How the person reaches the wizard while the register is away.
enum class Way
{
    ErrorBox,
    TaskPanel
};

// The saved connection, as the wizard stores it.
void saveConnection(quint8 type, const QString& id)
{
    store().setValue("interface", uint(type));
    store().setValue("ID", id);
}

// Each wizard the stack opens is cancelled at once; the interface it showed first is noted.
QMetaObject::Connection cancelEveryWizard(MainStackedWidget& stack, QStringList& shownFirst)
{
    return QObject::connect(stack.interfaceSwitcher(), &TInterfaceSwitcher::signalWizardCreated,
                            [&shownFirst](QWidget* widget)
                            {
                                auto* wizard = static_cast<TCommunicationWizard*>(widget);
                                shownFirst << wizard->startPage()->checkedText();
                                QMetaObject::invokeMethod(wizard, "reject", Qt::QueuedConnection);
                            });
}

// How the saved register came to be not joined, with nothing restoring it.
enum class Unjoined
{
    // The saved connection at start, looked for as the program does until the search gives up
    // (its tries shortened here from about 20 minutes).
    StartConnect,
    // A connect asked for (the wizard's choice) that found no register.
    Connect
};

} // namespace

Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(Unjoined)

class TestConnectionRestore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { TUSBReconnection::setRejoinLimit(0); }

    void absentAtStartIsJoinedWhenItAppears_data();
    void absentAtStartIsJoinedWhenItAppears();

    void cancelledWizardLeavesTheRejoinGoing_data();
    void cancelledWizardLeavesTheRejoinGoing();
    void cancelledWizardLeavesTheStartTryGoing();
    void commandDuringRejoinIsToldOnce_data();
    void commandDuringRejoinIsToldOnce();
    void commandWhileUnjoinedIsToldWhy_data();
    void commandWhileUnjoinedIsToldWhy();
    void commandCutByTheLossIsToldByWhatItMayHaveDone_data();
    void commandCutByTheLossIsToldByWhatItMayHaveDone();
    void floodedUsbRegisterIsLookedForAgain();
    void reportThatNeverWentIsToldNotSent();

private:
    QTemporaryDir tmp;
};

void TestConnectionRestore::initTestCase()
{
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
}

void TestConnectionRestore::init()
{
    store().clear();
    store().setValue("Update", 1);
}

void TestConnectionRestore::absentAtStartIsJoinedWhenItAppears_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::newRow("USB") << Wire::USBSocket;
    QTest::newRow("Wi-Fi TCP") << Wire::WiFiTcp;
    QTest::newRow("Wi-Fi UDP") << Wire::WiFiUdp;
    QTest::newRow("Ethernet") << Wire::Ethernet;
    QTest::newRow("RS-232") << Wire::RS232;
}

// The saved register is off when the program starts and is switched on 2 s later: the program
// says it is looking, a command meanwhile gets one box that it is not connected yet, and that box
// closes by itself when the register joins within the back-off; a popup says it has joined and
// the next command is answered. Nothing was written by hand beside what the wizard saves.
void TestConnectionRestore::absentAtStartIsJoinedWhenItAppears()
{
    QFETCH(Wire, wire);
#ifndef KD_HAVE_USBSTUB
    if (wire == Wire::USBSocket)
        QSKIP("The stand-in libusb-0.1 is not built");
#endif
    SimulatedRegister reg(wire, QStringLiteral("00000042"));
    QVERIFY2(reg.ok, qPrintable(reg.failure));
    const quint8 type = interfaceType(wire);
    const QString name = TInterfaceSwitcher::displayName(InterfaceType(type));
    saveConnection(type, QStringLiteral("00000042"));
    MainStackedWidget stack;
    aim(stack, reg);
    const Ports ports = portsOf(reg);
    loseRegister(reg);
    TInterfaceSwitcher* switcher = stack.interfaceSwitcher();
    QSignalSpy notices(switcher, &TInterfaceSwitcher::signalNotice);
    ErrorBoxes errors;

    QElapsedTimer clock;
    clock.start();
    stack.startSavedConnection();
    QString error;
    QTimer::singleShot(2000, &stack, [&reg, &ports, &error]() { error = bringBack(reg, ports); });
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 10000);
    const QString looking = notices.at(0).at(0).toString();
    QVERIFY2(looking.contains(QStringLiteral("Сохранённая ККТ 00000042 (%1) пока не отвечает").arg(name)) &&
                 looking.contains(QStringLiteral("ищет")),
             qPrintable(looking));
    QVERIFY(switcher->isRestoring());
    QCOMPARE(stack.interfaceIconName(), TInterfaceSwitcher::lookingIconName());

    // A command meanwhile: its box stays open (the person reads it) until the register joins.
    errors.holdOpen([&clock]() { return clock.elapsed() > 40000; });
    QByteArray request = parameterRequest(10);
    stack.protocolLayer()->slotCommand(0x5C, request, 1);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(errors.count() == 1, qPrintable(errors.texts()));
    const TError::Box box = errors.boxes.first();
    QVERIFY2(box.text.contains(QStringLiteral("ККТ 00000042 (%1) ещё не подключена").arg(name)),
             qPrintable(box.text));
    QVERIFY(box.closeText.isEmpty());
    QCOMPARE(errors.closedByProgram(), 1);
    QCOMPARE(stack.getTypeInterface(), type);
    // Within the back-off: its tries are 4 s apart at most, and a try takes a few seconds.
    QVERIFY2(clock.elapsed() < 2000 + 4000 + 6000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!stack.interfaceIconName().isEmpty());
    QVERIFY(stack.interfaceIconName() != TInterfaceSwitcher::lookingIconName());
    QCOMPARE(notices.count(), 2);
    QCOMPARE(notices.at(1).at(0).toString(), QStringLiteral("ККТ 00000042 подключена (%1).").arg(name));
    QVERIFY(readsFactoryNumber(stack, QStringLiteral("00000042")));
    QCOMPARE(errors.count(), 1);
    // Nothing but what the wizard saves.
    QVERIFY(!store().allKeys().contains(QStringLiteral("key")));
}

void TestConnectionRestore::cancelledWizardLeavesTheRejoinGoing_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("radio");
    QTest::newRow("Wi-Fi TCP, from the box") << Wire::WiFiTcp << Way::ErrorBox << QStringLiteral("Wi-Fi");
    QTest::newRow("Wi-Fi TCP, from the task panel")
        << Wire::WiFiTcp << Way::TaskPanel << QStringLiteral("Wi-Fi");
    QTest::newRow("RS-232, from the box") << Wire::RS232 << Way::ErrorBox << QStringLiteral("RS-232");
    QTest::newRow("RS-232, from the task panel") << Wire::RS232 << Way::TaskPanel << QStringLiteral("RS-232");
    QTest::newRow("Ethernet, from the box") << Wire::Ethernet << Way::ErrorBox << QStringLiteral("Ethernet");
    QTest::newRow("Ethernet, from the task panel")
        << Wire::Ethernet << Way::TaskPanel << QStringLiteral("Ethernet");
#ifdef KD_HAVE_USBSTUB
    QTest::newRow("USB, from the box") << Wire::USBSocket << Way::ErrorBox << QStringLiteral("USB");
    QTest::newRow("USB, from the task panel") << Wire::USBSocket << Way::TaskPanel << QStringLiteral("USB");
#endif
}

void TestConnectionRestore::cancelledWizardLeavesTheRejoinGoing()
{
    QFETCH(Wire, wire);
    QFETCH(Way, way);
    QFETCH(QString, radio);
    SimulatedRegister reg(wire, QStringLiteral("00000042"));
    QVERIFY2(reg.ok, qPrintable(reg.failure));
    const quint8 type = interfaceType(wire);
    saveConnection(type, QStringLiteral("00000042"));
    MainStackedWidget stack;
    aim(stack, reg);
    ErrorBoxes errors;
    QVERIFY(startAndJoin(stack));
    QCOMPARE(stack.getTypeInterface(), type);
    const Ports ports = portsOf(reg);

    loseRegister(reg);
    QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), quint8(0), 5000);

    // The wizard opens on the interface of the lost register, and is cancelled.
    QStringList shownFirst;
    QMetaObject::Connection opened = cancelEveryWizard(stack, shownFirst);
    if (way == Way::ErrorBox)
    {
        QByteArray request = parameterRequest(10);
        stack.protocolLayer()->slotCommand(0x5C, request, 1);
        QCOMPARE(errors.count(), 1);
        const TError::Box box = errors.boxes.first();
        QCOMPARE(box.actionText, QStringLiteral("Открыть мастер подключения"));
        QVERIFY(box.action);
        // The person chooses the box's button: the wizard opens once the box has gone.
        box.action();
    }
    else
    {
        TActionLabel* item = nullptr;
        for (TActionLabel* label : stack.widget(MainStackedWidget::MainPage)->findChildren<TActionLabel*>())
            if (label->text() == QStringLiteral("Интерфейс подключения"))
                item = label;
        QVERIFY(item);
        item->click();
    }
    QTRY_COMPARE_WITH_TIMEOUT(shownFirst.size(), 1, 5000);
    disconnect(opened);
    QCOMPARE(shownFirst.first(), radio);
    QCOMPARE(stack.getTypeInterface(), quint8(0));

    // The register back where it was: joined by itself within the rejoin's first waits.
    const QString error = bringBack(reg, ports);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), type, 10000);
    QCOMPARE(stack.connectedIdentifier(), QStringLiteral("00000042"));
    QVERIFY(readsFactoryNumber(stack, QStringLiteral("00000042")));
    // The keys stay as they were.
    QCOMPARE(store().value("interface").toUInt(), uint(type));
    QCOMPARE(store().value("ID").toString(), QStringLiteral("00000042"));
}

// The saved register is tried in the background at start and answers late; the person opens the
// wizard meanwhile and cancels it: the try goes on and joins the register.
void TestConnectionRestore::cancelledWizardLeavesTheStartTryGoing()
{
#ifndef KD_HAVE_USBSTUB
    QSKIP("The stand-in libusb-0.1 is not built");
#else
    SimulatedRegister reg(Wire::USB, QStringLiteral("00000077"));
    QVERIFY(reg.ok);
    saveConnection(2, QStringLiteral("00000077"));
    MainStackedWidget stack;
    aim(stack, reg);
    stack.interfaceSwitcher()->usbThread()->setProbeWaits(20, 3000);
    regsim::FaultSpec mute;
    mute.silent = true;
    mute.times = 1;
    reg.registerCore()->armFault(mute);
    ErrorBoxes errors;
    stack.startSavedConnection();
    QTRY_VERIFY_WITH_TIMEOUT(stack.interfaceSwitcher()->usbReconnection()->isAttemptInProgress(), 5000);

    // A command meanwhile: the register is being connected to, not missing a set-up.
    QByteArray request = parameterRequest(10);
    stack.protocolLayer()->slotCommand(0x5C, request, 1);
    QVERIFY2(errors.count() == 1, qPrintable(errors.texts()));
    QVERIFY2(errors.boxes.first().text.contains(QStringLiteral("ККТ 00000077 (USB) ещё не подключена")),
             qPrintable(errors.texts()));

    QStringList shownFirst;
    QMetaObject::Connection opened = cancelEveryWizard(stack, shownFirst);
    stack.slotGoToSelectInterface();
    disconnect(opened);
    QCOMPARE(shownFirst, QStringList{QStringLiteral("USB")});
    QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), quint8(2), 15000);
    QVERIFY(readsFactoryNumber(stack, QStringLiteral("00000077")));
#endif
}

void TestConnectionRestore::commandDuringRejoinIsToldOnce_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<QString>("name");
    QTest::newRow("Wi-Fi TCP") << Wire::WiFiTcp << QStringLiteral("Wi-Fi");
    QTest::newRow("Ethernet") << Wire::Ethernet << QStringLiteral("Ethernet");
#ifdef KD_HAVE_USBSTUB
    QTest::newRow("USB") << Wire::USBSocket << QStringLiteral("USB");
#endif
}

void TestConnectionRestore::commandDuringRejoinIsToldOnce()
{
    QFETCH(Wire, wire);
    QFETCH(QString, name);
    SimulatedRegister reg(wire, QStringLiteral("00000042"));
    QVERIFY2(reg.ok, qPrintable(reg.failure));
    saveConnection(interfaceType(wire), QStringLiteral("00000042"));
    MainStackedWidget stack;
    aim(stack, reg);
    ErrorBoxes errors;
    QVERIFY(startInterface(stack));
    const Ports ports = portsOf(reg);
    loseRegister(reg);
    QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), quint8(0), 5000);
    QVERIFY(stack.interfaceSwitcher()->isRestoring());

    // A chain of commands (as a sale sends): each ends at once, and one box tells why.
    QVERIFY(chainEndsAtOnce(stack));
    QVERIFY2(errors.count() == 1, qPrintable(errors.texts()));
    const TError::Box box = errors.boxes.first();
    QVERIFY2(box.text.contains(QStringLiteral("Связь с ККТ 00000042 (%1) потеряна").arg(name)),
             qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("идёт восстановление подключения")), qPrintable(box.text));
    QCOMPARE(errors.countOf(ErrorCode::InterfaceNotConnected), 0);
    QVERIFY(!box.text.contains(QStringLiteral("Не настроен интерфейс")));
    // The box closes by itself once the register is back; the wizard is the other way on.
    QCOMPARE(box.closeText, QString());
    QCOMPARE(box.actionText, QStringLiteral("Открыть мастер подключения"));
    // The commands after it are told in the popup, which does not hold the person.
    QVERIFY(stack.popup()->isVisible());
    QVERIFY2(stack.popup()->messageText().contains(QStringLiteral("идёт восстановление подключения")),
             qPrintable(stack.popup()->messageText()));

    // Another loss gets its box again.
    const QString error = bringBack(reg, ports);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), interfaceType(wire), 10000);
    loseRegister(reg);
    QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), quint8(0), 5000);
    QByteArray request = parameterRequest(10);
    stack.protocolLayer()->slotCommand(0x5C, request, 1);
    QCOMPARE(errors.count(), 2);

    // With no interface chosen the box says so, as before.
    store().clear();
    stack.connectByType(0, QString());
    QVERIFY(!stack.interfaceSwitcher()->isRestoring());
    stack.protocolLayer()->slotCommand(0x5C, request, 1);
    QCOMPARE(errors.count(), 3);
    QCOMPARE(errors.countOf(ErrorCode::InterfaceNotConnected), 1);
}

void TestConnectionRestore::commandWhileUnjoinedIsToldWhy_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<Unjoined>("how");
    QTest::addColumn<QString>("why");
    // %1: the interface's name.
    const QString atStart = QStringLiteral("ККТ 00000042 (%1) не ответила при запуске программы. ");
    QTest::newRow("Wi-Fi TCP, saved connection at start")
        << Wire::WiFiTcp << Unjoined::StartConnect << atStart;
    QTest::newRow("Wi-Fi TCP, connect asked")
        << Wire::WiFiTcp << Unjoined::Connect
        << QStringLiteral("ККТ 00000042 (%1) не ответила при подключении. ");
    QTest::newRow("RS-232, saved connection at start") << Wire::RS232 << Unjoined::StartConnect << atStart;
    QTest::newRow("Ethernet, saved connection at start")
        << Wire::Ethernet << Unjoined::StartConnect << atStart;
#ifdef KD_HAVE_USBSTUB
    QTest::newRow("USB, saved connection at start") << Wire::USBSocket << Unjoined::StartConnect << atStart;
#endif
}

// The saved register is not reached and nothing restores it any more: a command is told which
// register is not connected and why, once for the state, with the way to the wizard; a USB
// register that appears later is joined by the device change, with only the wizard's keys saved.
void TestConnectionRestore::commandWhileUnjoinedIsToldWhy()
{
    QFETCH(Wire, wire);
    QFETCH(Unjoined, how);
    QFETCH(QString, why);
    SimulatedRegister reg(wire, QStringLiteral("00000042"));
    QVERIFY2(reg.ok, qPrintable(reg.failure));
    const quint8 type = interfaceType(wire);
    saveConnection(type, QStringLiteral("00000042"));
    MainStackedWidget stack;
    aim(stack, reg);
    const Ports ports = portsOf(reg);
    loseRegister(reg);
    ErrorBoxes errors;
    TInterfaceSwitcher* switcher = stack.interfaceSwitcher();
    QSignalSpy notices(switcher, &TInterfaceSwitcher::signalNotice);
    if (how == Unjoined::StartConnect)
    {
        TUSBReconnection::setRejoinLimit(2);
        stack.startSavedConnection();
    }
    else
        stack.connectByType(type, QStringLiteral("00000042"));
    QTRY_VERIFY_WITH_TIMEOUT(!switcher->isRestoring() && !switcher->isConnecting(), 30000);
    if (how == Unjoined::StartConnect)
    {
        // Told when the search began and when it gave up, with how long it looks.
        QCOMPARE(notices.count(), 2);
        QVERIFY2(notices.at(0).at(0).toString().contains(QStringLiteral("ищет её около 20 минут")),
                 qPrintable(notices.at(0).at(0).toString()));
        QVERIFY2(
            notices.at(1).at(0).toString().contains(QStringLiteral("так и не ответила за 20 минут поиска")),
            qPrintable(notices.at(1).at(0).toString()));
    }
    QCOMPARE(stack.getTypeInterface(), quint8(0));

    // A chain of commands: each ends at once; one box tells which register and why.
    QVERIFY(chainEndsAtOnce(stack));
    QVERIFY2(errors.count() == 1, qPrintable(errors.texts()));
    const TError::Box box = errors.boxes.first();
    const QString name = TInterfaceSwitcher::displayName(InterfaceType(type));
    QVERIFY2(box.text.contains(why.arg(name) + QStringLiteral("Команда не выполнена: ККМ не подключена.")),
             qPrintable(box.text));
    QCOMPARE(errors.countOf(ErrorCode::RegisterNotConnected), 1);
    QCOMPARE(errors.countOf(ErrorCode::InterfaceNotConnected), 0);
    QVERIFY(!box.text.contains(QStringLiteral("Не настроен интерфейс")));
    QCOMPARE(box.actionText, QStringLiteral("Открыть мастер подключения"));
    QVERIFY(box.action);
    QVERIFY(stack.popup()->isVisible());
    QVERIFY2(stack.popup()->messageText().contains(why.arg(name)), qPrintable(stack.popup()->messageText()));

    if (wire == Wire::USBSocket)
    {
        // The register plugged in later: the device change joins it as before.
        const QString error = bringBack(reg, ports);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        stack.slotUSBDeviceNodesChanged();
        QCOMPARE(stack.interfaceIconName(), TInterfaceSwitcher::lookingIconName());
        QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), type, 10000);
        QVERIFY(readsFactoryNumber(stack, QStringLiteral("00000042")));
        QCOMPARE(errors.count(), 1);
    }

    // With no interface chosen the box says so, as before.
    store().clear();
    stack.connectByType(0, QString());
    QByteArray request = parameterRequest(10);
    stack.protocolLayer()->slotCommand(0x5C, request, 1);
    QCOMPARE(errors.countOf(ErrorCode::InterfaceNotConnected), 1);
}

void TestConnectionRestore::commandCutByTheLossIsToldByWhatItMayHaveDone_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<QString>("shot");
    // The pages' reads, as the person clicks them; and a cut of the paper, which the register
    // may have made.
    QTest::newRow("«О ресурсах и статусе»") << QStringLiteral("О ресурсах и статусе") << 0x5C << false
                                            << QStringLiteral("lostlink-resources.png");
    QTest::newRow("«Параметры»") << QStringLiteral("Параметры") << 0x5C << false
                                 << QStringLiteral("lostlink-parameters.png");
    QTest::newRow("a cut of the paper") << QString() << 0x52 << true << QStringLiteral("lostlink-cut.png");
}

// The register answers a command late and the connection goes meanwhile (the simulator stopped
// after the frame reached it). A read changed nothing: it is told as the loss, with the register's
// name and the way to the wizard, never that its end is unknown. A command that may have changed
// the register is told that its end is unknown.
void TestConnectionRestore::commandCutByTheLossIsToldByWhatItMayHaveDone()
{
    QFETCH(QString, item);
    QFETCH(int, command);
    QFETCH(bool, changes);
    QFETCH(QString, shot);
    StackRegsim rig(Wire::WiFiTcp);
    QVERIFY(rig.join());
    MainStackedWidget& stack = *rig.stack;
    ErrorBoxes errors;
    regsim::FaultSpec late;
    late.command = command;
    late.delayMs = 8000;
    rig.sim->armFault(late);

    if (item.isEmpty())
    {
        QByteArray cut("\x03\x01", 2);
        stack.protocolLayer()->slotCommand(quint8(command), cut, 1);
    }
    else
    {
        QVERIFY(rig.click(item));
    }
    // The frame reached the register, which works on it; then the register is gone.
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim->faults().isEmpty() && stack.protocolLayer()->isTimerActive(), 5000);
    rig.reg.tcp.reset();

    QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 1, 5000);
    QVERIFY2(errors.count() == 1, qPrintable(errors.texts()));
    const TError::Box box = errors.boxes.first();
    saveBoxShot(box, shot);
    if (changes)
    {
        QCOMPARE(errors.countOf(ErrorCode::LostAfterSending), 1);
        QVERIFY2(box.text.contains(QStringLiteral("неизвестно, выполнена ли она")), qPrintable(box.text));
        return;
    }
    QCOMPARE(errors.countOf(ErrorCode::LostAfterSending), 0);
    QCOMPARE(errors.countOf(ErrorCode::ConnectionRestoring), 1);
    QVERIFY2(
        box.text.contains(QStringLiteral("Связь с ККТ 00000042 (Wi-Fi) потеряна. Команда не выполнена: идёт "
                                         "восстановление подключения к ККМ.")),
        qPrintable(box.text));
    QCOMPARE(box.actionText, QStringLiteral("Открыть мастер подключения"));
    QVERIFY(box.action);
    QVERIFY(stack.interfaceSwitcher()->isRestoring());
}

// The saved USB register sends far more than it was asked for and is let go: the person is told as
// for any loss, a command meanwhile is told why, and the register is looked for again; a device
// change meanwhile (perhaps its own) leaves that search as it is. Its line quiet, it is joined.
void TestConnectionRestore::floodedUsbRegisterIsLookedForAgain()
{
#ifndef KD_HAVE_USBSTUB
    QSKIP("The stand-in libusb-0.1 is not built");
#else
    SimulatedRegister reg(Wire::USB, QStringLiteral("00000077"));
    QVERIFY(reg.ok);
    saveConnection(2, QStringLiteral("00000077"));
    MainStackedWidget stack;
    aim(stack, reg);
    ErrorBoxes errors;
    QVERIFY(startAndJoin(stack));
    QCOMPARE(stack.getTypeInterface(), quint8(2));
    QSignalSpy notices(stack.interfaceSwitcher(), &TInterfaceSwitcher::signalNotice);
    // Far more than a command asked for comes back.
    stack.interfaceSwitcher()->usbThread()->setFloodLimit(256);
    regsim::FaultSpec flood;
    flood.garbage = QByteArray(4096, char(0x05));
    reg.registerCore()->armFault(flood);
    QByteArray request = parameterRequest(10);
    stack.protocolLayer()->slotCommand(0x5C, request, 0);
    QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), quint8(0), 10000);
    QTRY_COMPARE(notices.count(), 1);
    QVERIFY2(notices.at(0).at(0).toString().contains(
                 QStringLiteral("Связь с ККТ 00000077 прервана (USB): она передавала данные без остановки. "
                                "Идёт повторное подключение")),
             qPrintable(notices.at(0).at(0).toString()));
    QVERIFY(stack.interfaceSwitcher()->isRestoring());

    stack.slotUSBDeviceNodesChanged();
    QVERIFY(stack.interfaceSwitcher()->isRestoring());
    stack.protocolLayer()->slotCommand(0x5C, request, 1);
    QVERIFY2(errors.count() == 1, qPrintable(errors.texts()));
    QVERIFY2(errors.boxes.last().text.contains(
                 QStringLiteral("Связь с ККТ 00000077 (USB) прервана: она передавала данные без остановки. "
                                "Команда не выполнена: идёт восстановление подключения")),
             qPrintable(errors.texts()));

    QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), quint8(2), 30000);
    QTRY_COMPARE(notices.count(), 2);
    QVERIFY2(
        notices.at(1).at(0).toString().contains(QStringLiteral("Связь с ККТ 00000077 восстановлена (USB)")),
        qPrintable(notices.at(1).at(0).toString()));
    stack.interfaceSwitcher()->usbThread()->setFloodLimit(TInterfaceThread::DefaultFloodLimit);
    QVERIFY(readsFactoryNumber(stack, QStringLiteral("00000077")));
    QCOMPARE(errors.count(), 1);
#endif
}

// The report on settlements waits behind the ОФД poll, which the register answers late, when the
// connection goes: the report never went. The person hears that it was not sent and can be sent
// once the link is back, not that its fate is unknown; the next press sends it, once, without
// asking the ФН about an earlier one.
void TestConnectionRestore::reportThatNeverWentIsToldNotSent()
{
    StackRegsim rig(Wire::WiFiTcp);
    QVERIFY(rig.join());
    MainStackedWidget& stack = *rig.stack;
    ErrorBoxes errors;
    QSignalSpy information(&stack, &MainStackedWidget::signalInformation);
    const quint16 port = rig.reg.wifiPort();
    regsim::FaultSpec late;
    late.command = 0xA1;
    late.delayMs = 8000;
    rig.sim->armFault(late);
    TargetCalculationReport* report = stack.targetCalculationReport();
    report->slotPrintCalculationReport();
    // The poll goes behind the report's read of the ФН, and before the report itself.
    stack.targetReadMessageForOFD()->slotReadMessageForOFD();
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim->faults().isEmpty() && stack.protocolLayer()->queuedFrames() == 1, 5000);
    rig.reg.tcp.reset();

    QTRY_VERIFY_WITH_TIMEOUT(!report->requestLock()->isLocked(), 10000);
    QVERIFY(rig.documents(23).isEmpty());
    QVERIFY(!report->outcome()->isUnknown());
    QCOMPARE(errors.countOf(ErrorCode::LostAfterSending), 0);
    QCOMPARE(information.count(), 0);

    QString error;
    rig.reg.tcp = std::make_unique<regsim::TcpTransport>(&rig.reg.core);
    QVERIFY2(rig.reg.tcp->start(QStringLiteral("127.0.0.1"), port, &error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(stack.getTypeInterface(), quint8(4), 15000);
    rig.sim->clearCommandLog();
    report->slotPrintCalculationReport();
    QTRY_VERIFY_WITH_TIMEOUT(!report->requestLock()->isLocked(), 10000);
    QCOMPARE(rig.documents(23).size(), 1);
    QCOMPARE(information.count(), 0);
}

QTEST_MAIN(TestConnectionRestore)
#include "tst_connectionrestore.moc"
