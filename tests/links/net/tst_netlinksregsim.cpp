// The Ethernet and Wi-Fi links against the register simulator on loopback: its locator
// responder, its module port (with the module's greeting) and its TCP and UDP endpoints.

#include <QMutex>
#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "ethernetthread.h"
#include "layerharness.h"
#include "locatorresponder.h"
#include "loopbacklocator.h"
#include "moduleport.h"
#include "piecedanswers.h"
#include "registersimulator.h"
#include "tcptransport.h"
#include "udptransport.h"
#include "wifithread.h"

namespace
{
QByteArray parameterRequest(quint16 number)
{
    QByteArray data(2, '\0');
    qToLittleEndian<quint16>(number, reinterpret_cast<uchar*>(data.data()));
    return data;
}

// The answers of these commands hold 0x03 in their header and go out five bytes at a time.
void armEtxAnswers(regsim::RegisterSimulator& simulator)
{
    simulator.setEcrStatus(0x0303);
    regsim::FaultSpec fault;
    fault.chunkSize = 5;
    fault.chunkGapMs = 30;
    fault.times = 0;
    simulator.armFault(fault);
}
} // namespace

class TestNetLinksRegsim : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void ethernetFindsTheModule_data();
    void ethernetFindsTheModule();
    void ethernetIgnoresBadLocatorReplies_data();
    void ethernetIgnoresBadLocatorReplies();
    void ethernetConnectsAndRoundTrips();

    void wifiFindsConnectsAndRoundTrips_data();
    void wifiFindsConnectsAndRoundTrips();

    void searchAndConnectRunOnTheLinkThread_data();
    void searchAndConnectRunOnTheLinkThread();

    void frameInPiecesReachesTheWindowOnce_data();
    void frameInPiecesReachesTheWindowOnce();

private:
    QTemporaryDir settingsDir;
};

void TestNetLinksRegsim::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    QCoreApplication::setOrganizationName("Quorvane");
    QCoreApplication::setApplicationName("kassadesk-test");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
}

struct EthernetRig
{
    regsim::RegisterSimulator simulator;
    regsim::LocatorResponder locator;
    regsim::ModulePort module{&simulator};
    EthernetThread link;

    bool start()
    {
        if (!locator.start("127.0.0.1", 0) || !module.start("127.0.0.1", 0))
            return false;
        link.finder().setLocator(QHostAddress(QHostAddress::LocalHost), locator.port(), 0);
        link.finder().setCollectTime(LoopbackLocatorCollectMs);
        link.setModulePort(module.port());
        link.setProbeWaits(1000, 50, 2000);
        return true;
    }
};

// One of the network links over the simulator: the Ethernet rig, or the Wi-Fi link over the
// simulator's TCP and UDP endpoints.
struct NetLinkRig
{
    EthernetRig ethernet;
    regsim::RegisterSimulator wifiSimulator;
    regsim::TcpTransport tcp{&wifiSimulator};
    regsim::UdpTransport udp{&wifiSimulator};
    WiFiThread wifi;
    TInterfaceThread* link = nullptr;
    regsim::RegisterSimulator* simulator = nullptr;

    // kind 0 Ethernet, 1 Wi-Fi over `protocol` (0 UDP, 1 TCP); false when a port would not open.
    bool start(int kind, quint8 protocol)
    {
        if (kind == 0)
        {
            link = &ethernet.link;
            simulator = &ethernet.simulator;
            return ethernet.start();
        }
        link = &wifi;
        simulator = &wifiSimulator;
        if (!tcp.start("127.0.0.1", 0) || !udp.start("127.0.0.1", 0))
            return false;
        useProtocol(protocol);
        wifi.setProbeWaits(1000, 50, 2000);
        return true;
    }
    void useProtocol(quint8 protocol)
    {
        wifi.setParameters(protocol, "127.0.0.1", protocol ? tcp.port() : udp.port());
    }
};

void TestNetLinksRegsim::ethernetFindsTheModule_data()
{
    QTest::addColumn<bool>("etxAnswers");
    QTest::newRow("plain") << false;
    QTest::newRow("0x03 inside answers sent in pieces") << true;
}

void TestNetLinksRegsim::ethernetFindsTheModule()
{
    QFETCH(bool, etxAnswers);
    EthernetRig rig;
    QVERIFY(rig.start());
    if (etxAnswers)
        armEtxAnswers(rig.simulator);
    QCOMPARE(rig.link.findDevices(), 3);
    QCOMPARE(rig.link.getDeviceInfo(1), rig.simulator.state().model);
    QCOMPARE(rig.link.getDeviceInfo(2), rig.simulator.factoryNumber());
}

void TestNetLinksRegsim::ethernetIgnoresBadLocatorReplies_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("badChecksum");
    QTest::newRow("bad checksum") << QByteArray(regsim::LocatorResponder::kModuleTitle) << 84 << true;
    QTest::newRow("short reply") << QByteArray(regsim::LocatorResponder::kModuleTitle) << 83 << false;
    QTest::newRow("other title") << QByteArray("TI Stellaris Other Module") << 84 << false;
}

void TestNetLinksRegsim::ethernetIgnoresBadLocatorReplies()
{
    QFETCH(QByteArray, title);
    QFETCH(int, length);
    QFETCH(bool, badChecksum);
    EthernetRig rig;
    rig.locator.setTitle(title);
    rig.locator.setReplyLength(length);
    rig.locator.setBadChecksum(badChecksum);
    QVERIFY(rig.start());
    QCOMPARE(rig.link.findDevices(), 0);
    // The simulator's thread counts the request when it runs, maybe after the search has ended.
    QTRY_COMPARE(rig.locator.requestCount(), 1);
    QCOMPARE(rig.module.acceptedCount(), 0);
}

void TestNetLinksRegsim::ethernetConnectsAndRoundTrips()
{
    EthernetRig rig;
    QVERIFY(rig.start());
    LayerHarness harness;
    joinLink(harness.layer, rig.link);
    QCOMPARE(rig.link.connectToDevice(rig.simulator.factoryNumber()), 0);
    QVERIFY(rig.link.isOpen());
    QVERIFY(harness.roundTrip(0x5C, parameterRequest(10)));
    QCOMPARE(harness.answers.last().data.mid(4), rig.simulator.parameter(10));
    armEtxAnswers(rig.simulator);
    QVERIFY(harness.roundTrip(0x45, QByteArray()));
    QVERIFY(harness.errors.isEmpty());
    rig.link.stop();
    QTRY_VERIFY(!rig.link.isOpen());
    QCOMPARE(rig.link.connectToDevice("99999999"), -1);
}

void TestNetLinksRegsim::wifiFindsConnectsAndRoundTrips_data()
{
    QTest::addColumn<quint8>("protocol");
    QTest::addColumn<bool>("etxAnswers");
    QTest::newRow("UDP") << quint8(0) << false;
    QTest::newRow("TCP") << quint8(1) << false;
    QTest::newRow("UDP, 0x03 inside") << quint8(0) << true;
    QTest::newRow("TCP, 0x03 inside") << quint8(1) << true;
}

void TestNetLinksRegsim::wifiFindsConnectsAndRoundTrips()
{
    QFETCH(quint8, protocol);
    QFETCH(bool, etxAnswers);
    regsim::RegisterSimulator simulator;
    regsim::TcpTransport tcp(&simulator);
    regsim::UdpTransport udp(&simulator);
    QVERIFY(tcp.start("127.0.0.1", 0));
    QVERIFY(udp.start("127.0.0.1", 0));
    if (etxAnswers)
        armEtxAnswers(simulator);

    // Settings first: the link never sees the default address.
    WiFiThread::writeSettings(protocol, "127.0.0.1", protocol ? tcp.port() : udp.port());
    WiFiThread link;
    link.readSettings();
    link.setProbeWaits(1000, 50, 2000);
    QCOMPARE(link.findDevices(), 3);
    QCOMPARE(link.getDeviceInfo(1), simulator.state().model);
    QCOMPARE(link.getDeviceInfo(2), simulator.factoryNumber());

    LayerHarness harness;
    joinLink(harness.layer, link);
    QCOMPARE(link.connectToDevice(simulator.factoryNumber()), 0);
    QVERIFY(harness.roundTrip(0x5C, parameterRequest(10)));
    QCOMPARE(harness.answers.last().data.mid(4), simulator.parameter(10));
    QVERIFY(harness.roundTrip(0x45, QByteArray()));
    QVERIFY(harness.errors.isEmpty());
    link.stop();
    QTRY_VERIFY(!link.isOpen());
}

// What a link reported from its own thread, and on which thread it ran the work.
struct ThreadReports
{
    explicit ThreadReports(TInterfaceThread& link)
    {
        // Joined before the thread starts; direct, so the slot runs where the work ran.
        QObject::connect(
            &link, &TInterfaceThread::signalFindDevices, &context, [this](int n) { record(searches, n); },
            Qt::DirectConnection);
        QObject::connect(
            &link, &TInterfaceThread::signalConnectToDevice, &context, [this](int r) { record(connects, r); },
            Qt::DirectConnection);
    }
    void record(QList<int>& list, int value)
    {
        QMutexLocker locker(&mutex);
        list << value;
        threads << QThread::currentThread();
    }
    int count(const QList<int>& list)
    {
        QMutexLocker locker(&mutex);
        return list.size();
    }
    int last(const QList<int>& list)
    {
        QMutexLocker locker(&mutex);
        return list.isEmpty() ? -99 : list.last();
    }
    QObject context;
    QMutex mutex;
    QList<int> searches;
    QList<int> connects;
    QList<QThread*> threads;
};

void TestNetLinksRegsim::searchAndConnectRunOnTheLinkThread_data()
{
    // 0 Ethernet, 1 Wi-Fi; the Wi-Fi transport for the first and the second search.
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint8>("firstProtocol");
    QTest::addColumn<quint8>("secondProtocol");
    QTest::newRow("Ethernet") << 0 << quint8(0) << quint8(0);
    QTest::newRow("Wi-Fi UDP") << 1 << quint8(0) << quint8(0);
    QTest::newRow("Wi-Fi TCP") << 1 << quint8(1) << quint8(1);
    QTest::newRow("Wi-Fi UDP, then TCP while connected") << 1 << quint8(0) << quint8(1);
}

// A search or connect asked of a network link runs on the link's own thread, with its sockets,
// while this thread's event loop keeps running; a search while connected keeps the connection.
void TestNetLinksRegsim::searchAndConnectRunOnTheLinkThread()
{
    QFETCH(int, kind);
    QFETCH(quint8, firstProtocol);
    QFETCH(quint8, secondProtocol);

    NetLinkRig rig;
    QVERIFY(rig.start(kind, firstProtocol));
    TInterfaceThread* const link = rig.link;
    regsim::RegisterSimulator* const simulator = rig.simulator;
    ThreadReports reports(*link);
    LayerHarness harness;
    joinLink(harness.layer, *link);

    link->startSearch();
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(reports.searches), 1, 10000);
    QCOMPARE(reports.last(reports.searches), 3);
    QCOMPARE(link->getDeviceInfo(1), simulator->state().model);
    QCOMPARE(link->getDeviceInfo(2), simulator->factoryNumber());
    QVERIFY(!link->isOpen());

    link->startConnect(simulator->factoryNumber());
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(reports.connects), 1, 10000);
    QCOMPARE(reports.last(reports.connects), 0);
    QVERIFY(link->isOpen());
    QVERIFY(harness.roundTrip(0x5C, parameterRequest(10)));
    QCOMPARE(harness.answers.last().data.mid(4), simulator->parameter(10));

    // The wizard's Wi-Fi page may store the other transport before the next search.
    if (kind == 1)
        rig.useProtocol(secondProtocol);
    link->startSearch();
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(reports.searches), 2, 10000);
    QCOMPARE(reports.last(reports.searches), 3);
    QTRY_VERIFY(link->isOpen());
    QCOMPARE(link->getDeviceID(), simulator->factoryNumber());
    QVERIFY(harness.roundTrip(0x45, QByteArray()));
    QVERIFY(harness.errors.isEmpty());

    // A register that is not there: the link ends its thread and stays closed.
    link->startConnect(QStringLiteral("99999999"));
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(reports.connects), 2, 10000);
    QCOMPARE(reports.last(reports.connects), -1);
    QTRY_VERIFY(!link->isRunning());
    QVERIFY(!link->isOpen());

    for (QThread* thread : reports.threads)
        QCOMPARE(thread, static_cast<QThread*>(link));

    // Its sockets came back with the thread's end: the calling thread's connect works again.
    QCOMPARE(link->connectToDevice(simulator->factoryNumber()), 0);
    QVERIFY(harness.roundTrip(0x45, QByteArray()));
    link->stop();
}

void TestNetLinksRegsim::frameInPiecesReachesTheWindowOnce_data()
{
    // 0 Ethernet, 1 Wi-Fi; the Wi-Fi transport; how far apart the register's 11-byte pieces
    // come: 0 as a 115,200-baud line carries them (about a millisecond), or this many ms, as a
    // slower line between module and register does (57,600 baud: 2 ms; 19,200 baud: 6 ms).
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint8>("protocol");
    QTest::addColumn<int>("pieceGapMs");
    const struct
    {
        const char* name;
        int kind;
        quint8 protocol;
    } links[] = {{"Ethernet", 0, 0}, {"Wi-Fi UDP", 1, 0}, {"Wi-Fi TCP", 1, 1}};
    for (const auto& link : links)
        for (int gap : {0, 2, 6})
            QTest::addRow("%s, pieces %s", link.name,
                          gap ? qPrintable(QStringLiteral("%1 ms apart").arg(gap)) : "at 115,200 baud")
                << link.kind << link.protocol << gap;
}

// A module on a real line hands a frame over as the line brings it, in pieces of a few bytes
// about one a millisecond at 115,200 baud: the window's thread is woken once a frame, not once a
// piece, and every answer still comes whole and in order.
void TestNetLinksRegsim::frameInPiecesReachesTheWindowOnce()
{
    QFETCH(int, kind);
    QFETCH(quint8, protocol);
    QFETCH(int, pieceGapMs);
    NetLinkRig rig;
    QVERIFY(rig.start(kind, protocol));
    LayerHarness harness;
    joinLink(harness.layer, *rig.link);
    AnswerLog answers;
    answers.attach(harness.layer);
    QCOMPARE(rig.link->connectToDevice(rig.simulator->factoryNumber()), 0);
    checkAnswersInPieces(
        harness.layer, answers, *rig.link,
        [&]
        {
            if (pieceGapMs == 0)
            {
                rig.simulator->setLinePieceBytes(11);
                return;
            }
            regsim::FaultSpec pieces;
            pieces.command = 0x45;
            pieces.chunkSize = 11;
            pieces.chunkGapMs = pieceGapMs;
            pieces.times = 0;
            rig.simulator->armFault(pieces);
        },
        // A stream's rest is slept through at its low-water mark, datagrams' at the pace the
        // module sends them: the first answer in pieces is read piece by piece while that pace is
        // measured, so datagrams get a wake-up or two more an exchange.
        kind == 0 ? QByteArray("EthernetThread") : QByteArray("WiFiThread"),
        kind == 1 && protocol == 0 ? LinkWakesAFrame + 2 : LinkWakesAFrame);
    rig.link->stop();
    QTRY_VERIFY(!rig.link->isOpen());
}

QTEST_GUILESS_MAIN(TestNetLinksRegsim)
#include "tst_netlinksregsim.moc"
