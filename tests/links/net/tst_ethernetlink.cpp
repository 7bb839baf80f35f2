// The Ethernet link against loopback modules: locator responders and registers behind a TCP
// port that greet each connection with six bytes, as the serial-to-Ethernet module does.

#include <QtEndian>
#include <QtTest>

#include <memory>

#include "errorcodes.h"
#include "ethernetthread.h"
#include "framecodec.h"
#include "layerharness.h"
#include "linkprobe.h"
#include "loopbacklocator.h"
#include "netprobe.h"
#include "netregisterpeer.h"

namespace
{
const QByteArray kTitle = "TI Stellaris Serial2Ethernet Module";
const QHostAddress kLocal(QHostAddress::LocalHost);
const QHostAddress kSecond(QStringLiteral("127.0.0.2"));
// Holds 0x02 and 0x03: left in the stream it would open a false frame.
const QByteArray kGreeting = QByteArray::fromHex("fffb02fffb03");

NetRegisterConfig moduleConfig()
{
    NetRegisterConfig config;
    config.greeting = kGreeting;
    return config;
}

QByteArray parameterRequest(quint16 number)
{
    QByteArray data(2, '\0');
    qToLittleEndian<quint16>(number, reinterpret_cast<uchar*>(data.data()));
    return data;
}
} // namespace

class TestEthernetLink : public QObject
{
    Q_OBJECT
private slots:
    void findDevicesListsTheModulesRegister_data();
    void findDevicesListsTheModulesRegister();
    void findDevicesWithoutIdentifierListsTwoStrings();
    void refusedIdentificationEndsTheScan();
    void onlyTheFirstRegisterIsListed_data();
    void onlyTheFirstRegisterIsListed();
    void nothingAnswersTheLocator();
    void connectAndRoundTrip();
    void locatorAndModulePortFromTheEnvironment();
    void connectWithOtherIdentifierFails();
    void confirmationByteReachesTheRegister();
    void findDevicesOnConnectedLinkReconnects();
    void droppedConnectionClosesTheLink();
    void stopWhileBytesStreamIn();

private:
    void configure(EthernetThread& link, const LocatorPeer& locator, quint16 modulePort)
    {
        link.finder().setLocator(kLocal, locator.port(), 0);
        link.finder().setCollectTime(LoopbackLocatorCollectMs);
        link.setModulePort(modulePort);
        link.setProbeWaits(1000, 50, 1500);
    }
};

void TestEthernetLink::findDevicesListsTheModulesRegister_data()
{
    QTest::addColumn<quint16>("ecrStatus");
    QTest::addColumn<int>("splitAt");
    QTest::newRow("plain answers") << quint16(0) << 0;
    // The register status holds 0x03 and the frame arrives in two pieces cut right after it.
    QTest::newRow("0x03 inside the answers") << quint16(0x0303) << 5;
}

void TestEthernetLink::findDevicesListsTheModulesRegister()
{
    QFETCH(quint16, ecrStatus);
    QFETCH(int, splitAt);
    NetRegisterConfig config = moduleConfig();
    config.ecrStatus = ecrStatus;
    config.splitAt = splitAt;
    config.splitPauseMs = 100;
    NetRegisterPeer module(config);
    LocatorPeer locator({{kLocal, {LocatorPeer::reply(kTitle)}}});
    EthernetThread link;
    configure(link, locator, module.tcpPort());

    QCOMPARE(link.findDevices(), 3);
    // Loopback belongs to no named interface.
    QCOMPARE(link.getDeviceInfo(0), TFindEthernetDevice::getInterfaceName(kLocal));
    QCOMPARE(link.getDeviceInfo(1), QString("TALVIR-01F"));
    QCOMPARE(link.getDeviceInfo(2), QString("00000042"));
    QCOMPARE(module.commands(), (QList<quint8>{0x45, 0x5C}));
    QCOMPARE(module.received().left(1), QByteArray(1, '\x05'));
    QVERIFY(!link.isRunning());
}

void TestEthernetLink::findDevicesWithoutIdentifierListsTwoStrings()
{
    NetRegisterConfig config = moduleConfig();
    config.identifierResult = 4;
    NetRegisterPeer module(config);
    LocatorPeer locator({{kLocal, {LocatorPeer::reply(kTitle)}}});
    EthernetThread link;
    configure(link, locator, module.tcpPort());
    QCOMPARE(link.findDevices(), 2);
    QCOMPARE(link.getDeviceInfo(1), QString("TALVIR-01F"));
}

void TestEthernetLink::refusedIdentificationEndsTheScan()
{
    NetRegisterConfig refusing = moduleConfig();
    refusing.aboutResult = 4;
    NetRegisterPeer first(refusing, kLocal);
    NetRegisterPeer second(moduleConfig(), kSecond, first.tcpPort());
    QVERIFY(second.isListening());
    // The second module answers the locator later, so it comes second in the list.
    LocatorPeer locator({{kLocal, {LocatorPeer::reply(kTitle)}}, {kSecond, {LocatorPeer::reply(kTitle)}}});
    EthernetThread link;
    configure(link, locator, first.tcpPort());
    QCOMPARE(link.findDevices(), 0);
    QCOMPARE(first.commands(), QList<quint8>{0x45});
    QCOMPARE(second.connections(), 0);
}

void TestEthernetLink::onlyTheFirstRegisterIsListed_data()
{
    QTest::addColumn<bool>("firstSilent");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<int>("secondConnections");
    QTest::addColumn<int>("secondPauseMs");
    QTest::newRow("both answer") << false << "00000042" << 0 << 0;
    QTest::newRow("first silent") << true << "00000077" << 1 << 0;
    // A register that answers within the link's usual wait, only slowly (or on a loaded machine),
    // is listed all the same.
    QTest::newRow("first silent, second slow") << true << "00000077" << 1 << 400;
}

void TestEthernetLink::onlyTheFirstRegisterIsListed()
{
    QFETCH(bool, firstSilent);
    QFETCH(QString, identifier);
    QFETCH(int, secondConnections);
    QFETCH(int, secondPauseMs);
    NetRegisterConfig firstConfig = moduleConfig();
    firstConfig.silent = firstSilent;
    NetRegisterPeer first(firstConfig, kLocal);
    NetRegisterConfig other = moduleConfig();
    other.identifier = "00000077";
    if (secondPauseMs > 0)
    {
        other.splitAt = 3;
        other.splitPauseMs = secondPauseMs;
    }
    NetRegisterPeer second(other, kSecond, first.tcpPort());
    QVERIFY(second.isListening());
    LocatorPeer locator({{kLocal, {LocatorPeer::reply(kTitle)}}, {kSecond, {LocatorPeer::reply(kTitle)}}});
    EthernetThread link;
    // The usual answer wait: a shorter one, to pass the silent module sooner, also cut off the
    // second module's answer whenever a loaded machine held it up.
    configure(link, locator, first.tcpPort());
    QCOMPARE(link.findDevices(), 3);
    QCOMPARE(link.getDeviceInfo(2), identifier);
    QCOMPARE(second.connections(), secondConnections);
}

void TestEthernetLink::nothingAnswersTheLocator()
{
    NetRegisterPeer module(moduleConfig());
    LocatorPeer locator({});
    EthernetThread link;
    configure(link, locator, module.tcpPort());
    QCOMPARE(link.findDevices(), 0);
    QCOMPARE(link.connectToDevice("00000042"), -1);
    QVERIFY(!link.isOpen());
    QCOMPARE(module.connections(), 0);
}

void TestEthernetLink::connectAndRoundTrip()
{
    NetRegisterConfig config = moduleConfig();
    config.ecrStatus = 0x0003;
    config.splitAt = 5;
    config.splitPauseMs = 50;
    NetRegisterPeer module(config);
    LocatorPeer locator({{kLocal, {LocatorPeer::reply(kTitle)}}});
    EthernetThread link;
    configure(link, locator, module.tcpPort());
    LayerHarness harness;
    joinLink(harness.layer, link);

    QCOMPARE(link.connectToDevice("00000042"), 0);
    QVERIFY(link.isOpen());
    QVERIFY(link.isRunning());
    QCOMPARE(link.getDeviceID(), QString("00000042"));

    for (quint16 number : {1, 11, 63})
    {
        QVERIFY2(harness.roundTrip(0x5C, parameterRequest(number)), qPrintable(QString::number(number)));
        QCOMPARE(harness.answers.last().data,
                 NetRegisterPeer::parameterData(number, parameterRequest(number)));
    }
    QVERIFY(harness.errors.isEmpty());

    link.stop();
    QTRY_VERIFY(!link.isRunning());
    QTRY_VERIFY(!link.isOpen());
    QCOMPARE(link.getDeviceID(), QString());
    QByteArray frame = LinkProbe::identificationFrame();
    QCOMPARE(link.slotFullCommand(frame), -1);
}

// A network without broadcast (or a simulated module on loopback) is reached through the
// locator's address and the module's port named in the environment, set before the link is made.
void TestEthernetLink::locatorAndModulePortFromTheEnvironment()
{
    NetRegisterPeer module(moduleConfig());
    LocatorPeer locator({{kLocal, {LocatorPeer::reply(kTitle)}}});
    qputenv("KD_ETHERNET_LOCATOR", QByteArray("127.0.0.1:") + QByteArray::number(locator.port()));
    qputenv("KD_ETHERNET_MODULE_PORT", QByteArray::number(module.tcpPort()));
    EthernetThread link;
    qunsetenv("KD_ETHERNET_LOCATOR");
    qunsetenv("KD_ETHERNET_MODULE_PORT");
    // Checked before anything is sent: the program's default is the broadcast.
    QCOMPARE(link.finder().locatorTarget(), kLocal);
    QCOMPARE(link.finder().locatorPort(), locator.port());
    QCOMPARE(link.modulePort(), module.tcpPort());
    link.finder().setCollectTime(LoopbackLocatorCollectMs);
    link.setProbeWaits(1000, 50, 1500);
    QCOMPARE(link.connectToDevice("00000042"), 0);
    QVERIFY(link.isRunning());
    link.stop();
}

void TestEthernetLink::connectWithOtherIdentifierFails()
{
    NetRegisterPeer module(moduleConfig());
    LocatorPeer locator({{kLocal, {LocatorPeer::reply(kTitle)}}});
    EthernetThread link;
    configure(link, locator, module.tcpPort());
    link.setDeviceList({"eth0", "TALVIR-01F", "00000001"});
    QCOMPARE(link.connectToDevice("00000099"), -1);
    QVERIFY(!link.isOpen());
    QVERIFY(!link.isRunning());
    QCOMPARE(link.getDeviceCount(), 3);
    QCOMPARE(link.getDeviceInfo(2), QString("00000001"));
}

void TestEthernetLink::confirmationByteReachesTheRegister()
{
    NetRegisterPeer module(moduleConfig());
    LocatorPeer locator({{kLocal, {LocatorPeer::reply(kTitle)}}});
    EthernetThread link;
    configure(link, locator, module.tcpPort());
    LayerHarness harness;
    joinLink(harness.layer, link);
    QCOMPARE(link.connectToDevice("00000042"), 0);
    QSignalSpy sent(&link, &EthernetThread::sendCommandIsSend);
    emit harness.layer.sendSetConfirmation(Frame::Abort, 2);
    QTRY_COMPARE(sent.count(), 1);
    QTRY_VERIFY(module.received().endsWith('\x01'));
    // The spy records on the link's thread: that thread ends before the spy goes.
    link.stop();
}

void TestEthernetLink::findDevicesOnConnectedLinkReconnects()
{
    NetRegisterPeer module(moduleConfig());
    LocatorPeer locator({{kLocal, {LocatorPeer::reply(kTitle)}}});
    EthernetThread link;
    configure(link, locator, module.tcpPort());
    LayerHarness harness;
    joinLink(harness.layer, link);
    QCOMPARE(link.connectToDevice("00000042"), 0);
    QCOMPARE(link.findDevices(), 3);
    QVERIFY(link.isRunning());
    QCOMPARE(link.getDeviceID(), QString("00000042"));
    QVERIFY(harness.roundTrip(0x5C, parameterRequest(1)));
}

void TestEthernetLink::droppedConnectionClosesTheLink()
{
    auto module = std::make_unique<NetRegisterPeer>(moduleConfig());
    LocatorPeer locator({{kLocal, {LocatorPeer::reply(kTitle)}}});
    EthernetThread link;
    configure(link, locator, module->tcpPort());
    LayerHarness harness;
    joinLink(harness.layer, link);
    harness.layer.setAnswerTimeout(300);
    QCOMPARE(link.connectToDevice("00000042"), 0);
    module.reset();
    QTRY_VERIFY(!link.isOpen());
    QByteArray frame = LinkProbe::identificationFrame();
    QCOMPARE(link.slotFullCommand(frame), -1);
    // The command does not wait for ever: the layer's time-out reports that nobody answers.
    QVERIFY(!harness.roundTrip(0x5C, parameterRequest(1), 3000));
    QVERIFY(!harness.errors.isEmpty());
    QCOMPARE(harness.errors.first(), ErrorCode::NoAnswer);
    QVERIFY(!harness.layer.isBusy());
    link.stop();
    QTRY_VERIFY(!link.isRunning());
}

void TestEthernetLink::stopWhileBytesStreamIn()
{
    NetRegisterPeer module(moduleConfig());
    LocatorPeer locator({{kLocal, {LocatorPeer::reply(kTitle)}}});
    auto link = std::make_unique<EthernetThread>();
    configure(*link, locator, module.tcpPort());
    qint64 delivered = 0;
    connect(link.get(), &TInterfaceThread::sendGetAnswer, this,
            [&delivered](QByteArray qba) { delivered += qba.size(); });
    QCOMPARE(link->connectToDevice("00000042"), 0);
    const QByteArray noise(32 * 1024, '\x06');
    for (int i = 0; i < 16; ++i)
        module.push(noise);
    QTRY_VERIFY(delivered > 0);
    link->stop();
    QTRY_VERIFY(!link->isRunning());
    QTRY_VERIFY(!link->isOpen());
    // Connected again and destroyed while connected: the destructor ends the loop itself.
    QCOMPARE(link->connectToDevice("00000042"), 0);
    module.push(noise);
    link.reset();
}

QTEST_GUILESS_MAIN(TestEthernetLink)
#include "tst_ethernetlink.moc"
