// The Ethernet and Wi-Fi links against the register simulator on loopback: its locator
// responder, its module port (with the module's greeting) and its TCP and UDP endpoints.

#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "ethernetthread.h"
#include "layerharness.h"
#include "locatorresponder.h"
#include "moduleport.h"
#include "registersimulator.h"
#include "tcptransport.h"
#include "udptransport.h"
#include "wifithread.h"

namespace
{
// The parameter number as two bytes, low byte first: 10 becomes 0A 00.
QByteArray parameterRequest(quint16 number)
{
    QByteArray data(2, '\0');
    qToLittleEndian<quint16>(number, reinterpret_cast<uchar*>(data.data()));
    return data;
}

// The answers of these commands hold 0x03 in their header and go out five bytes at a time.
void armEtxAnswers(regsim::RegisterSimulator& simulator)
{
    // Both bytes are 0x03, so the value appears in the answer whichever byte goes first. A reader
    // that takes the first 0x03 for the end of the frame would cut the answer short.
    simulator.setEcrStatus(0x0303);
    regsim::FaultSpec fault;
    // Pieces with a pause between them force the link to gather an answer over several reads.
    fault.chunkSize = 5;
    fault.chunkGapMs = 30;
    fault.times = 0;
    simulator.armFault(fault);
}
} // namespace

// The links are called directly on the test's thread and their return values checked, without
// starting their loops. The simulated servers run in this process on ports chosen by the system,
// so each case passes the real port numbers to its link before using it.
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

private:
    // A member, so the directory lasts through all the cases and is deleted with the test object.
    QTemporaryDir settingsDir;
};

void TestNetLinksRegsim::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    // A default QSettings builds its path from these two names and the user path set below. All of
    // it must be in place before a link reads or writes settings, or the test would touch the
    // user's real configuration.
    QCoreApplication::setOrganizationName("Quorvane");
    QCoreApplication::setApplicationName("kassadesk-test");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
}

// Member order matters: the module port keeps a pointer to the simulator, so the simulator is
// built before it and destroyed after it.
struct EthernetRig
{
    regsim::RegisterSimulator simulator;
    regsim::LocatorResponder locator;
    regsim::ModulePort module{&simulator};
    EthernetThread link;

    bool start()
    {
        // Port 0 lets the system pick a free port. The numbers are known only once both servers
        // have started, so the link is set up after this check.
        if (!locator.start("127.0.0.1", 0) || !module.start("127.0.0.1", 0))
            return false;
        link.finder().setLocator(QHostAddress(QHostAddress::LocalHost), locator.port(), 0);
        link.finder().setCollectTime(150);
        link.setModulePort(module.port());
        link.setProbeWaits(1000, 50, 2000);
        return true;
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
    // One device gives three strings; index 1 is the model and index 2 the factory number, which
    // connectToDevice() takes.
    QCOMPARE(rig.link.findDevices(), 3);
    QCOMPARE(rig.link.getDeviceInfo(1), rig.simulator.state().model);
    QCOMPARE(rig.link.getDeviceInfo(2), rig.simulator.factoryNumber());
}

void TestNetLinksRegsim::ethernetIgnoresBadLocatorReplies_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("badChecksum");
    // Each row spoils one thing and keeps the rest good: the checksum, the length (83 where the
    // other rows use 84) or the title. A failing row therefore names the check that let the reply
    // through.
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
    // The reply is spoiled before start(), so the first request already gets the bad answer.
    rig.locator.setTitle(title);
    rig.locator.setReplyLength(length);
    rig.locator.setBadChecksum(badChecksum);
    QVERIFY(rig.start());
    QCOMPARE(rig.link.findDevices(), 0);
    // One request shows that the search did ask, so the 0 above comes from refusing the reply. No
    // accepted connection shows that the refused module was not probed afterwards.
    QCOMPARE(rig.locator.requestCount(), 1);
    QCOMPARE(rig.module.acceptedCount(), 0);
}

void TestNetLinksRegsim::ethernetConnectsAndRoundTrips()
{
    EthernetRig rig;
    QVERIFY(rig.start());
    LayerHarness harness;
    // The harness sends through its layer, so the link has to be joined before the first round
    // trip.
    joinLink(harness.layer, rig.link);
    QCOMPARE(rig.link.connectToDevice(rig.simulator.factoryNumber()), 0);
    QVERIFY(rig.link.isOpen());
    QVERIFY(harness.roundTrip(0x5C, parameterRequest(10)));
    // The parameter's value starts after the first four bytes of the answer data.
    QCOMPARE(harness.answers.last().data.mid(4), rig.simulator.parameter(10));
    // Armed only now, so the connection and the first exchange run on whole answers and a failure
    // below points to the split ones.
    armEtxAnswers(rig.simulator);
    QVERIFY(harness.roundTrip(0x45, QByteArray()));
    QVERIFY(harness.errors.isEmpty());
    rig.link.stop();
    QVERIFY(!rig.link.isOpen());
    // The locator and the module still answer after stop(), but no device has this number, so the
    // connection must fail with -1.
    QCOMPARE(rig.link.connectToDevice("99999999"), -1);
}

void TestNetLinksRegsim::wifiFindsConnectsAndRoundTrips_data()
{
    QTest::addColumn<quint8>("protocol");
    QTest::addColumn<bool>("etxAnswers");
    // Protocol 0 is UDP and 1 is TCP, the same values that choose the port written to the settings
    // below.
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
    // Both servers run in every row, but only the chosen one's port goes into the settings.
    QVERIFY(tcp.start("127.0.0.1", 0));
    QVERIFY(udp.start("127.0.0.1", 0));
    if (etxAnswers)
        armEtxAnswers(simulator);

    // Settings first: the link never sees the default address.
    WiFiThread::writeSettings(protocol, "127.0.0.1", protocol ? tcp.port() : udp.port());
    WiFiThread link;
    // Loads the address, port and protocol written just above; the search and the connection then
    // use them.
    link.readSettings();
    link.setProbeWaits(1000, 50, 2000);
    QCOMPARE(link.findDevices(), 3);
    QCOMPARE(link.getDeviceInfo(1), simulator.state().model);
    QCOMPARE(link.getDeviceInfo(2), simulator.factoryNumber());

    LayerHarness harness;
    joinLink(harness.layer, link);
    // The same link object goes from searching to connecting, so the search must leave it fit for
    // use.
    QCOMPARE(link.connectToDevice(simulator.factoryNumber()), 0);
    QVERIFY(harness.roundTrip(0x5C, parameterRequest(10)));
    QCOMPARE(harness.answers.last().data.mid(4), simulator.parameter(10));
    // In the 0x03 rows this answer also comes in pieces, so the full path through the layer is
    // covered, not just the search.
    QVERIFY(harness.roundTrip(0x45, QByteArray()));
    QVERIFY(harness.errors.isEmpty());
    link.stop();
    QVERIFY(!link.isOpen());
}

QTEST_GUILESS_MAIN(TestNetLinksRegsim)
#include "tst_netlinksregsim.moc"
