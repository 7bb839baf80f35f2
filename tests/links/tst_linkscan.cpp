// Searches and connects run on the RS-232 link's own thread against registers simulated on
// pseudo-terminals, while the GUI thread's event loop keeps running.

#include "deviceprofile.h"
#include "faultspec.h"
#include "ptytransport.h"
#include "registersimulator.h"
#include "rs232thread.h"
#include "windowthreadwatch.h"

#include <QTimer>
#include <QtTest>

#include <deque>
#include <memory>

namespace
{
QStringList& portList()
{
    static QStringList list;
    return list;
}

// One simulated register on a line of its own.
struct Line
{
    std::unique_ptr<regsim::RegisterSimulator> sim;
    std::unique_ptr<regsim::PtyTransport> pty;
};

bool hasCommand(const regsim::RegisterSimulator& sim, quint8 command)
{
    for (const auto& entry : sim.commandLog())
        if (entry.command == command)
            return true;
    return false;
}
} // namespace

class TestLinkScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void searchListsRegistersInPortOrder();
    void searchListsOnceWithoutStoredNumber();
    void connectAsksForStoredNumber();
    void searchWhileConnectedKeepsConnection();
    void stopEndsSearchEarly();
    void stopDuringProbeReturnsAtOnce_data();
    void stopDuringProbeReturnsAtOnce();

private:
    // A register with this factory number on a new pty at this rate; `silent` answers nothing.
    Line& addLine(const QString& number, int baud, bool silent = false);
    // A link with short probe waits and spies joined before its thread starts.
    void makeLink();
    QStringList rows(int count) const;

    std::deque<Line> lines; // a deque: references to lines stay valid as more are added
    std::unique_ptr<RS232Thread> link;
    std::unique_ptr<QObject> receiver;
    // What the link reported, delivered queued on this (the GUI) thread.
    QList<int> found;
    QList<int> connected;
    int finished = 0;
};

void TestLinkScan::initTestCase()
{
    DeviceProfile profile;
    profile.identityByStoredNumber = true;
    DeviceProfile::install(profile);
    RS232Thread::setPortListProvider([] { return portList(); });
}

void TestLinkScan::cleanupTestCase()
{
    RS232Thread::setPortListProvider(nullptr);
    DeviceProfile::install(DeviceProfile());
}

void TestLinkScan::cleanup()
{
    if (link)
        link->stop();
    link.reset();
    // Reports still queued from this link go with their receiver, not into the next case.
    receiver.reset();
    found.clear();
    connected.clear();
    finished = 0;
    lines.clear();
    portList().clear();
}

Line& TestLinkScan::addLine(const QString& number, int baud, bool silent)
{
    regsim::RegisterState state;
    state.factoryNumber = number;
    Line line;
    line.sim.reset(new regsim::RegisterSimulator(state));
    if (silent)
    {
        regsim::FaultSpec quiet;
        quiet.silent = true;
        quiet.times = 0;
        line.sim->armFault(quiet);
    }
    line.pty.reset(new regsim::PtyTransport(line.sim.get()));
    QString error;
    if (!line.pty->start(baud, &error))
        qFatal("no pty: %s", qPrintable(error));
    portList().append(line.pty->slavePath());
    lines.push_back(std::move(line));
    return lines.back();
}

void TestLinkScan::makeLink()
{
    link.reset(new RS232Thread);
    link->setProbeWaits(20, 150);
    receiver.reset(new QObject);
    QObject* r = receiver.get();
    // Joined before the thread first starts; emitted there, received here.
    connect(
        link.get(), &TInterfaceThread::signalFindDevices, r, [this](int n) { found << n; },
        Qt::QueuedConnection);
    connect(
        link.get(), &TInterfaceThread::signalConnectToDevice, r, [this](int result) { connected << result; },
        Qt::QueuedConnection);
    connect(
        link.get(), &QThread::finished, r, [this] { ++finished; }, Qt::QueuedConnection);
}

QStringList TestLinkScan::rows(int count) const
{
    QStringList strings;
    for (int i = 0; i < count; ++i)
        strings << link->getDeviceInfo(i);
    return strings;
}

void TestLinkScan::searchListsRegistersInPortOrder()
{
    addLine(QStringLiteral("00000001"), 115200, true);
    Line& first = addLine(QStringLiteral("00000002"), 115200);
    Line& slow = addLine(QStringLiteral("00000003"), 57600);
    makeLink();

    // The window keeps painting while the link probes: the GUI thread's timer ticks meanwhile.
    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
    timer.start();

    link->startSearch();
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 20000);
    QCOMPARE(found.takeFirst(), 6);
    QVERIFY(ticks > 5);
    const QString model = first.sim->state().model;
    QCOMPARE(rows(6), (QStringList{portList().at(1), model, QStringLiteral("00000002"), portList().at(2),
                                   model, QStringLiteral("00000003")}));
    // The slow register was confirmed at its own rate, once: nothing reached it at 115200.
    QCOMPARE(slow.sim->commandLog().size(), 2);
    QCOMPARE(slow.sim->commandLog().at(0).command, quint8(0x45));
    QCOMPARE(slow.sim->commandLog().at(1).command, quint8(0x5C));
    QCOMPARE(slow.sim->commandLog().at(1).data, QByteArray::fromHex("0a00"));
    // Nothing was open before, so nothing is now; the loop waits for the next request.
    QCOMPARE(link->runMode(), quint8(TInterfaceThread::RunWork));
    QVERIFY(link->getDeviceID().isEmpty());
}

void TestLinkScan::searchListsOnceWithoutStoredNumber()
{
    Line& line = addLine(QStringLiteral("00000007"), 115200);
    regsim::FaultSpec refuse;
    refuse.command = 0x5C;
    refuse.parameter = 10;
    refuse.result = 20;
    refuse.times = 0;
    line.sim->armFault(refuse);
    makeLink();

    link->startSearch();
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 20000);
    QCOMPARE(found.takeFirst(), 3);
    QCOMPARE(rows(4),
             (QStringList{portList().at(0), line.sim->state().model, QStringLiteral("00000007"), QString()}));
}

void TestLinkScan::connectAsksForStoredNumber()
{
    Line& line = addLine(QStringLiteral("00000042"), 115200);
    line.sim->modifyState([](regsim::RegisterState& s) { s.storedNumber = QStringLiteral("00000099"); });
    makeLink();

    link->startSearch();
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 20000);
    QCOMPARE(link->getDeviceInfo(2), QStringLiteral("00000042"));

    // The identification's number is not the one the register keeps: not found, loop ended.
    link->startConnect(QStringLiteral("00000042"));
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 20000);
    QCOMPARE(connected.takeFirst(), -1);
    QTRY_COMPARE(finished, 1);
    QCOMPARE(link->runMode(), quint8(TInterfaceThread::RunStop));

    // A request after the loop ended starts it again; the kept number connects.
    link->startConnect(QStringLiteral("00000099"));
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 20000);
    QCOMPARE(connected.takeFirst(), 0);
    QCOMPARE(link->getDeviceID(), QStringLiteral("00000099"));
    QCOMPARE(link->runMode(), quint8(TInterfaceThread::RunWork));
    QVERIFY(link->isRunning());
}

void TestLinkScan::searchWhileConnectedKeepsConnection()
{
    addLine(QStringLiteral("00000011"), 115200);
    addLine(QStringLiteral("00000012"), 19200);
    makeLink();

    link->startConnect(QStringLiteral("00000012"));
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 20000);
    QCOMPARE(connected.takeFirst(), 0);

    // The running loop takes the search on its next pass and goes back to the same port.
    link->startSearch();
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 20000);
    QCOMPARE(found.takeFirst(), 6);
    QCOMPARE(link->getDeviceID(), QStringLiteral("00000012"));
    QCOMPARE(link->runMode(), quint8(TInterfaceThread::RunWork));
    QCOMPARE(finished, 0);
}

void TestLinkScan::stopEndsSearchEarly()
{
    Line& first = addLine(QStringLiteral("00000021"), 115200);
    for (int i = 0; i < 4; ++i)
        addLine(QStringLiteral("0000003%1").arg(i), 115200, true);
    makeLink();

    link->startSearch();
    // The first port has answered; the silent ones would take seconds more.
    QTRY_VERIFY_WITH_TIMEOUT(hasCommand(*first.sim, 0x5C), 20000);
    link->stop();
    // What it found still comes, and the loop has ended without going on to the other ports.
    QTRY_COMPARE(found.size(), 1);
    QCOMPARE(found.takeFirst(), 3);
    QTRY_VERIFY(link->isFinished());
    QCOMPARE(link->runMode(), quint8(TInterfaceThread::RunStop));
    QCOMPARE(rows(3), (QStringList{portList().at(0), first.sim->state().model, QStringLiteral("00000021")}));
}

void TestLinkScan::stopDuringProbeReturnsAtOnce_data()
{
    QTest::addColumn<bool>("connectAgain");
    QTest::newRow("stop") << false;
    QTest::newRow("connect asked while the loop ends") << true;
}

void TestLinkScan::stopDuringProbeReturnsAtOnce()
{
    QFETCH(bool, connectAgain);
    // A register that answers too late for the probe: the probe waits its whole time.
    Line& late = addLine(QStringLiteral("00000051"), 115200);
    regsim::FaultSpec slow;
    slow.delayMs = 3000;
    slow.times = 0;
    late.sim->armFault(slow);
    addLine(QStringLiteral("00000052"), 115200);
    makeLink();
    // The loop's longest wait: a probe waiting for its answer.
    link->setProbeWaits(20, 800);

    link->startConnect(QStringLiteral("00000052"));
    QTRY_VERIFY_WITH_TIMEOUT(!late.sim->commandLog().isEmpty(), 20000);
    WindowThreadWatch watch;
    watch.call(
        [&]
        {
            if (connectAgain)
            {
                // The one asked for first is given up; the new one runs once the loop has ended.
                link->requestStop();
                link->startConnect(QStringLiteral("00000052"));
            }
            else
            {
                link->stop();
            }
        });
    if (connectAgain)
    {
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 20000);
        QCOMPARE(connected, (QList<int>{-1, 0}));
        QVERIFY2(watch.finish(), qPrintable(watch.report()));
        QCOMPARE(link->getDeviceID(), QStringLiteral("00000052"));
        QVERIFY(link->isOpen());
        QCOMPARE(link->runMode(), quint8(TInterfaceThread::RunWork));
        return;
    }
    // The end is told by the thread; the port closes after it.
    QTRY_COMPARE_WITH_TIMEOUT(finished, 1, 5000);
    QVERIFY2(watch.finish(), qPrintable(watch.report()));
    QTRY_VERIFY(!link->isOpen());
    QVERIFY(link->getDeviceID().isEmpty());
    QCOMPARE(connected, QList<int>{-1});
}

QTEST_MAIN(TestLinkScan)
#include "tst_linkscan.moc"
