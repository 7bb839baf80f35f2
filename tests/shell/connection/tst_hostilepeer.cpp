// The program joined to a register gone bad (a hostile peer in front of the simulator, on
// loopback TCP and on a pseudo-terminal): a storm of damaged answers, a flood of pause bytes
// and a flood of garbage. The program keeps running and its GUI thread keeps ticking, at most
// one error box is open, memory stays within a bound, and a flooding link is let go and its
// register joined again by itself once its line is quiet. Also: a joined link that has nothing to
// do leaves the processor idle.
//
// The storm lasts KD_HOSTILE_SECONDS seconds (3 in the suite; 30 by hand). Memory bound: the
// process grows by less than 96 MB over a storm or a flood (the sanitizer's quarantine is held
// to 8 MB by the test's environment).

#include "../stackconnect.h"
#include "connectionfixture.h"
#include "errorboxes.h"
#include "hostilepeer.h"
#include "programstore.h"

#include "errorcodes.h"
#include "targettestcr.h"
#include "tcommonprotocollayer.h"
#include "tdialogcommandisexecuted.h"
#include "tdialogerrorcr.h"
#include "trequestlock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <memory>

namespace
{

constexpr qint64 MemoryBoundKiB = 96 * 1024;

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

double cpuSeconds()
{
    rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int stormSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("KD_HOSTILE_SECONDS");
    return seconds > 0 ? seconds : 3;
}

// The register behind the peer, and the page stack joined to the peer as to a register.
struct HostileRig
{
    SimulatedRegister reg;
    std::unique_ptr<HostilePeer> peer;
    std::unique_ptr<MainStackedWidget> stack;

    explicit HostileRig(Wire wire) : reg(wire)
    {
        if (!reg.ok)
            return;
        if (wire == Wire::WiFiTcp)
            peer = HostilePeer::overTcp(reg.wifiPort());
        else
            peer = HostilePeer::overPty(reg.pty->slavePath());
    }
    bool join()
    {
        if (!peer)
            return false;
        store().setValue("interface", uint(interfaceType(reg.wire)));
        store().setValue("ID", reg.registerCore()->factoryNumber());
        stack = std::make_unique<MainStackedWidget>();
        aim(*stack, reg);
        if (reg.wire == Wire::WiFiTcp)
            WiFiThread::writeSettings(1, QStringLiteral("127.0.0.1"), peer->port());
        else
            reg.ports = QStringList{peer->slavePath()};
        startAndJoin(*stack);
        reg.registerCore()->clearCommandLog();
        return stack->getTypeInterface() == interfaceType(reg.wire);
    }
    // The device test, a command that the register answers at once: it reached the register and
    // the task ended. Its own waits bound it; a minute fits a loaded machine.
    bool answered()
    {
        reg.registerCore()->clearCommandLog();
        TargetTestCR* task = stack->targetTestCR();
        task->slotTest();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000)
        {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            bool carried = false;
            for (const auto& entry : reg.registerCore()->commandLog())
                carried = carried || entry.command == 0x65;
            if (carried && !task->requestLock()->isLocked())
                return true;
        }
        return false;
    }
};

// A timer on the GUI thread, and the longest time between two of its ticks.
struct Ticker
{
    QTimer timer;
    QElapsedTimer since;
    qint64 longestGap = 0;
    Ticker()
    {
        since.start();
        QObject::connect(&timer, &QTimer::timeout,
                         [this]() { longestGap = qMax(longestGap, since.restart()); });
        timer.start(20);
    }
    qint64 gap() const { return qMax(longestGap, since.elapsed()); }
};

// A GUI thread that keeps ticking at least this often counts as responsive (a loaded sanitizer
// build included); a flood used to hold it for minutes.
constexpr qint64 ResponsiveGapMs = 2000;
// After a storm, and once the program has read all the storm left in the line, what is left in
// the link is read within this time.
constexpr int SettleMs = 3000;

// What the person is told of a register let go for its stream: in the popup at once, and in the
// box of a command meanwhile.
QString floodNotice(HostileRig& rig)
{
    return QStringLiteral("Связь с ККТ %1 прервана (%2): она передавала данные без остановки. Идёт повторное "
                          "подключение")
        .arg(rig.reg.registerCore()->factoryNumber(),
             TInterfaceSwitcher::displayName(InterfaceType(interfaceType(rig.reg.wire))));
}
QString floodBoxText(HostileRig& rig)
{
    return QStringLiteral("Связь с ККТ %1 (%2) прервана: она передавала данные без остановки. Команда не "
                          "выполнена: идёт восстановление подключения к ККМ.")
        .arg(rig.reg.registerCore()->factoryNumber(),
             TInterfaceSwitcher::displayName(InterfaceType(interfaceType(rig.reg.wire))));
}

} // namespace

Q_DECLARE_METATYPE(HostilePeer::Flood)

class TestHostilePeer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void damagedStorm_data();
    void damagedStorm();
    void flood_data();
    void flood();
    void floodPartingLeavesOneBox_data();
    void floodPartingLeavesOneBox();
    void idleLinkLeavesTheProcessorIdle_data();
    void idleLinkLeavesTheProcessorIdle();

private:
    QTemporaryDir tmp;
};

void TestHostilePeer::initTestCase()
{
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
}

void TestHostilePeer::init()
{
    store().clear();
    store().setValue("Update", 1);
}

void TestHostilePeer::damagedStorm_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::newRow("Wi-Fi") << Wire::WiFiTcp;
    QTest::newRow("RS-232") << Wire::RS232;
}

// 200 damaged frames a second while nobody clicks the error box away.
void TestHostilePeer::damagedStorm()
{
    QFETCH(Wire, wire);
    ErrorBoxes errors;
    HostileRig rig(wire);
    QVERIFY(rig.join());
    const int duration = stormSeconds() * 1000;
    QElapsedTimer clock;
    // The box, if any, stays open until the storm is over and what it left on the line is read:
    // on a loaded machine the program reads it well after the storm's end.
    int boxesWhileHeld = -1;
    QElapsedTimer drained;
    errors.holdOpen(
        [&]()
        {
            if (clock.elapsed() < duration || !rig.peer->floodDrained())
                return false;
            if (!drained.isValid())
                drained.start();
            if (drained.elapsed() < SettleMs)
                return false;
            if (boxesWhileHeld < 0)
                boxesWhileHeld = errors.count();
            return true;
        });
    const qint64 before = residentKiB();
    qint64 peak = before;
    Ticker ticker;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&]() { peak = qMax(peak, residentKiB()); });
    sampler.start(50);
    clock.start();
    rig.peer->startFlood(HostilePeer::Flood::DamagedFrames, 200, duration);
    QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >= duration && rig.peer->floodDrained(), duration + 60000);
    if (!drained.isValid())
        drained.start();
    QTRY_VERIFY_WITH_TIMEOUT(drained.elapsed() >= SettleMs + 100, SettleMs + 10000);
    QVERIFY2(rig.peer->floodBytesSent() >= HostilePeer::damagedFrame().size() * 100 * stormSeconds(),
             "the storm reached the program");
    QVERIFY2(peak - before < MemoryBoundKiB, qPrintable(QString("grew by %1 KiB").arg(peak - before)));
    // The GUI thread ran its timer all along.
    QVERIFY2(ticker.gap() < ResponsiveGapMs, qPrintable(QString::number(ticker.gap())));
    // Damaged frames while no command waits are dropped by the layer; whatever the storm ended
    // came in one box at most, held open by a user who does not click, and it says why.
    QVERIFY2(boxesWhileHeld <= 1, qPrintable(errors.texts()));
    if (boxesWhileHeld == 1)
        QVERIFY2(errors.boxes.first().text.contains(TError::codeLine(ErrorCode::DamagedAnswer)),
                 qPrintable(errors.texts()));

    // The register answers the next command.
    QVERIFY(rig.stack->getTypeInterface() != 0);
    QVERIFY(rig.answered());
    // What the storm left in the line may still bring a box after the user closed the first one.
    qInfo("boxes after the storm: %d", errors.count());
}

void TestHostilePeer::flood_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<HostilePeer::Flood>("kind");
    QTest::newRow("Wi-Fi, pause bytes") << Wire::WiFiTcp << HostilePeer::Flood::Pauses;
    QTest::newRow("Wi-Fi, garbage") << Wire::WiFiTcp << HostilePeer::Flood::Garbage;
    QTest::newRow("RS-232, pause bytes") << Wire::RS232 << HostilePeer::Flood::Pauses;
    QTest::newRow("RS-232, garbage") << Wire::RS232 << HostilePeer::Flood::Garbage;
}

// A peer that sends as fast as it can: the link is let go and the person told as for any loss.
// The register is looked for again: while the stream goes on the tries that reach it find its
// line not quiet and it is not joined; once the stream stops it is joined by itself and answers.
void TestHostilePeer::flood()
{
    QFETCH(Wire, wire);
    QFETCH(HostilePeer::Flood, kind);
    ErrorBoxes errors;
    HostileRig rig(wire);
    QVERIFY(rig.join());
    TInterfaceSwitcher* switcher = rig.stack->interfaceSwitcher();
    QSignalSpy notices(switcher, &TInterfaceSwitcher::signalNotice);
    QSignalSpy joins(rig.stack.get(), &MainStackedWidget::signalConnectFR);
    QSignalSpy tries(switcher->usbReconnection(), &TUSBReconnection::signalTryFailed);
    const qint64 before = residentKiB();
    qint64 peak = before;
    Ticker ticker;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&]() { peak = qMax(peak, residentKiB()); });
    sampler.start(50);
    rig.peer->startFlood(kind);
    QTRY_VERIFY_WITH_TIMEOUT(rig.stack->getTypeInterface() == 0, 30000);
    QVERIFY2(peak - before < MemoryBoundKiB, qPrintable(QString("grew by %1 KiB").arg(peak - before)));
    QVERIFY2(ticker.gap() < ResponsiveGapMs, qPrintable(QString::number(ticker.gap())));
    // Told in the popup, as any loss is; no command was under way, so no box.
    QTRY_COMPARE(notices.count(), 1);
    QVERIFY2(notices.at(0).at(0).toString().contains(floodNotice(rig)),
             qPrintable(notices.at(0).at(0).toString()));
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
    QVERIFY(switcher->isRestoring());
    QCOMPARE(rig.stack->interfaceIconName(), TInterfaceSwitcher::lookingIconName());

    // A chain of commands meanwhile: one box says which register and why, with the way to the
    // wizard.
    for (int i = 0; i < 3; ++i)
    {
        QByteArray request("\x0A\x00", 2);
        rig.stack->protocolLayer()->slotCommand(0x5C, request, 0);
    }
    QVERIFY2(errors.count() == 1, qPrintable(errors.texts()));
    const TError::Box box = errors.boxes.last();
    QVERIFY2(box.text.contains(floodBoxText(rig)), qPrintable(box.text));
    QCOMPARE(errors.countOf(ErrorCode::ConnectionRestoring), 1);
    QCOMPARE(box.actionText, QStringLiteral("Открыть мастер подключения"));

    // The stream goes on: tries are made, and none joins the register.
    QTRY_VERIFY_WITH_TIMEOUT(tries.count() >= 3, 60000);
    QCOMPARE(joins.count(), 0);
    QCOMPARE(rig.stack->getTypeInterface(), quint8(0));
    QVERIFY2(ticker.gap() < ResponsiveGapMs, qPrintable(QString::number(ticker.gap())));

    // It stops: the register is joined again by itself, told in the popup, and answers.
    rig.peer->stopFlood();
    QTRY_COMPARE_WITH_TIMEOUT(rig.stack->getTypeInterface(), interfaceType(wire), 60000);
    QCOMPARE(joins.count(), 1);
    QTRY_COMPARE(notices.count(), 2);
    QVERIFY2(notices.at(1).at(0).toString().contains(QStringLiteral("восстановлена")),
             qPrintable(notices.at(1).at(0).toString()));
    QVERIFY(rig.answered());
    QVERIFY2(errors.count() == 1, qPrintable(errors.texts()));
    QCOMPARE(rig.stack->getTypeInterface(), interfaceType(wire));
}

void TestHostilePeer::floodPartingLeavesOneBox_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::newRow("Wi-Fi") << Wire::WiFiTcp;
    QTest::newRow("RS-232") << Wire::RS232;
}

// A read under way when the peer starts sending pause bytes without end: the register's pause
// prompt opens for it; the parting closes it, and the one box left is the read's, which says why
// it was not carried out.
void TestHostilePeer::floodPartingLeavesOneBox()
{
    QFETCH(Wire, wire);
    ErrorBoxes errors;
    HostileRig rig(wire);
    QVERIFY(rig.join());
    rig.reg.registerCore()->setWorkTimeMs(0x5C, 5000);
    QByteArray request("\x0A\x00", 2);
    rig.stack->protocolLayer()->slotCommand(0x5C, request, 0);
    QTRY_VERIFY(rig.stack->protocolLayer()->isTimerActive());
    bool promptSeen = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this,
            [&]() { promptSeen = promptSeen || rig.stack->pauseDialog()->isVisible(); });
    watch.start(5);
    rig.peer->startFlood(HostilePeer::Flood::Pauses);
    QTRY_VERIFY_WITH_TIMEOUT(rig.stack->getTypeInterface() == 0, 30000);
    rig.peer->stopFlood();
    QVERIFY(promptSeen);
    QTest::qWait(100);
    QVERIFY(!rig.stack->pauseDialog()->isVisible());
    QVERIFY(!rig.stack->commandDialog()->isVisible());
    QVERIFY2(errors.count() == 1, qPrintable(errors.texts()));
    QVERIFY2(errors.boxes.first().text.contains(floodBoxText(rig)), qPrintable(errors.texts()));
    QCOMPARE(errors.countOf(ErrorCode::LostAfterSending), 0);
    QCOMPARE(errors.countOf(ErrorCode::InterfaceNotConnected), 0);
    QVERIFY(!rig.stack->protocolLayer()->isBusy());
}

void TestHostilePeer::idleLinkLeavesTheProcessorIdle_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::newRow("RS-232") << Wire::RS232;
    QTest::newRow("USB") << Wire::USB;
    QTest::newRow("Ethernet") << Wire::Ethernet;
    QTest::newRow("Wi-Fi TCP") << Wire::WiFiTcp;
    QTest::newRow("Wi-Fi UDP") << Wire::WiFiUdp;
}

// A link that spins while idle would take a whole core; the bound is generous.
void TestHostilePeer::idleLinkLeavesTheProcessorIdle()
{
    QFETCH(Wire, wire);
    ErrorBoxes errors;
    SimulatedRegister reg(wire);
    QVERIFY(reg.ok);
    store().setValue("interface", uint(interfaceType(wire)));
    store().setValue("ID", reg.registerCore()->factoryNumber());
    MainStackedWidget stack;
    aim(stack, reg);
    QVERIFY(startAndJoin(stack));
    QCOMPARE(stack.getTypeInterface(), interfaceType(wire));
    QTest::qWait(200);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(2000);
    const double share = (cpuSeconds() - cpuBefore) / (double(clock.elapsed()) / 1000.0);
    QVERIFY2(share < 0.20, qPrintable(QString("%1 % of a core").arg(share * 100, 0, 'f', 1)));
    QCOMPARE(stack.getTypeInterface(), interfaceType(wire));
    QVERIFY2(errors.count() == 0, qPrintable(errors.texts()));
}

QTEST_MAIN(TestHostilePeer)
#include "tst_hostilepeer.moc"
