// The Wi-Fi link over TCP and over UDP against a loopback register. The settings store is a
// temporary one, written before any scan so that the default address is never contacted.

#include <QHostAddress>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

#include "framecodec.h"
#include "layerharness.h"
#include "linkprobe.h"
#include "netregisterpeer.h"
#include "threadwakes.h"
#include "wifithread.h"

namespace
{
QByteArray parameterRequest(quint16 number)
{
    QByteArray data(2, '\0');
    qToLittleEndian<quint16>(number, reinterpret_cast<uchar*>(data.data()));
    return data;
}
} // namespace

class TestWiFiLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void settingsGiveTheParameters();
    void missingSettingsGiveTheDefaults();

    void findDevices_data();
    void findDevices();
    void findDevicesWithoutIdentifierListsTwoStrings_data();
    void findDevicesWithoutIdentifierListsTwoStrings();
    void connectAndRoundTrip_data();
    void connectAndRoundTrip();
    void connectWithOtherIdentifierFails_data();
    void connectWithOtherIdentifierFails();
    void nothingListens_data();
    void nothingListens();
    void protocolChoosesTheTransport();
    void frameInPiecesHandedOnWhole();
    void unfinishedFrameHandedOnAfterTheGap();
    void stopEndsTheWaitForAFramesRest_data();
    void stopEndsTheWaitForAFramesRest();
    void idleLinkSleeps_data();
    void idleLinkSleeps();

private:
    void addTransports();
    void configure(WiFiThread& link, quint8 protocol, const NetRegisterPeer& peer)
    {
        WiFiThread::writeSettings(protocol, "127.0.0.1", protocol ? peer.tcpPort() : peer.udpPort());
        link.readSettings();
        link.setProbeWaits(1000, 50, 1500);
    }

    QTemporaryDir settingsDir;
};

void TestWiFiLink::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    QCoreApplication::setOrganizationName("Quorvane");
    QCoreApplication::setApplicationName("kassadesk-test");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
}

void TestWiFiLink::init()
{
    QSettings().clear();
}

void TestWiFiLink::addTransports()
{
    QTest::addColumn<quint8>("protocol");
    QTest::newRow("UDP") << quint8(0);
    QTest::newRow("TCP") << quint8(1);
}

void TestWiFiLink::settingsGiveTheParameters()
{
    {
        QSettings settings;
        settings.setValue("protocol", 1);
        settings.setValue("ip", QHostAddress("127.0.0.5").toIPv4Address());
        settings.setValue("port", 4321);
    }
    WiFiThread link;
    link.readSettings();
    QCOMPARE(link.getProtocol(), quint8(1));
    QCOMPARE(link.getHost(), QString("127.0.0.5"));
    QCOMPARE(link.getPort(), quint16(4321));
}

void TestWiFiLink::missingSettingsGiveTheDefaults()
{
    // Read only: nothing is scanned, so the default address is not contacted.
    WiFiThread link;
    link.setParameters(1, "127.0.0.1", 1);
    link.readSettings();
    QCOMPARE(link.getProtocol(), quint8(0));
    QCOMPARE(link.getHost(), QString("192.168.1.93"));
    QCOMPARE(link.getPort(), quint16(9999));
}

void TestWiFiLink::findDevices_data()
{
    QTest::addColumn<quint8>("protocol");
    QTest::addColumn<quint16>("ecrStatus");
    QTest::addColumn<int>("splitAt");
    QTest::newRow("UDP") << quint8(0) << quint16(0) << 0;
    QTest::newRow("TCP") << quint8(1) << quint16(0) << 0;
    // The answers hold 0x03 in their header and come in two pieces cut right after it.
    QTest::newRow("UDP, 0x03 inside") << quint8(0) << quint16(0x0303) << 5;
    QTest::newRow("TCP, 0x03 inside") << quint8(1) << quint16(0x0303) << 5;
}

void TestWiFiLink::findDevices()
{
    QFETCH(quint8, protocol);
    QFETCH(quint16, ecrStatus);
    QFETCH(int, splitAt);
    NetRegisterConfig config;
    config.ecrStatus = ecrStatus;
    config.splitAt = splitAt;
    config.splitPauseMs = 100;
    NetRegisterPeer peer(config);
    WiFiThread link;
    configure(link, protocol, peer);

    QCOMPARE(link.findDevices(), 3);
    QCOMPARE(link.getDeviceInfo(1), QString("TALVIR-01F"));
    QCOMPARE(link.getDeviceInfo(2), QString("00000042"));
    QCOMPARE(peer.commands(), (QList<quint8>{0x45, 0x5C}));
    QCOMPARE(peer.received().left(1), QByteArray(1, '\x05'));
    // A scan does not keep the connection.
    QVERIFY(!link.isOpen());
    QVERIFY(!link.isRunning());
}

void TestWiFiLink::findDevicesWithoutIdentifierListsTwoStrings_data()
{
    addTransports();
}

void TestWiFiLink::findDevicesWithoutIdentifierListsTwoStrings()
{
    QFETCH(quint8, protocol);
    NetRegisterConfig config;
    config.identifierResult = 4;
    NetRegisterPeer peer(config);
    WiFiThread link;
    configure(link, protocol, peer);
    QCOMPARE(link.findDevices(), 2);
}

void TestWiFiLink::connectAndRoundTrip_data()
{
    addTransports();
}

void TestWiFiLink::connectAndRoundTrip()
{
    QFETCH(quint8, protocol);
    NetRegisterPeer peer(NetRegisterConfig{});
    WiFiThread link;
    configure(link, protocol, peer);
    LayerHarness harness;
    joinLink(harness.layer, link);

    QCOMPARE(link.connectToDevice("00000042"), 0);
    QVERIFY(link.isOpen());
    QCOMPARE(link.getDeviceID(), QString("00000042"));
    for (quint16 number : {1, 11, 63})
    {
        QVERIFY2(harness.roundTrip(0x5C, parameterRequest(number)), qPrintable(QString::number(number)));
        QCOMPARE(harness.answers.last().data,
                 NetRegisterPeer::parameterData(number, parameterRequest(number)));
    }

    QSignalSpy sent(&link, &WiFiThread::sendCommandIsSend);
    emit harness.layer.sendSetConfirmation(Frame::Continue, 2);
    QTRY_COMPARE(sent.count(), 1);
    QTRY_VERIFY(peer.received().endsWith('\x04'));

    // A scan of a connected link connects it again afterwards.
    QCOMPARE(link.findDevices(), 3);
    QVERIFY(link.isRunning());
    QVERIFY(harness.roundTrip(0x5C, parameterRequest(2)));

    link.stop();
    QTRY_VERIFY(!link.isRunning());
    QTRY_VERIFY(!link.isOpen());
    QByteArray frame = LinkProbe::identificationFrame();
    QCOMPARE(link.slotFullCommand(frame), -1);
}

void TestWiFiLink::idleLinkSleeps_data()
{
    addTransports();
}

// Connected with nothing asked, the link's thread sleeps until it is handed a frame: UDP, which
// cannot wake it for a refused port, looks for one only while an answer is due.
void TestWiFiLink::idleLinkSleeps()
{
    QFETCH(quint8, protocol);
    NetRegisterPeer peer(NetRegisterConfig{});
    WiFiThread link;
    configure(link, protocol, peer);
    LayerHarness harness;
    joinLink(harness.layer, link);
    QCOMPARE(link.connectToDevice("00000042"), 0);
    QVERIFY(harness.roundTrip(0x5C, parameterRequest(1)));
    QTest::qWait(300);
    const qint64 before = threadWakes("WiFiThread");
    QVERIFY(before >= 0);
    QTest::qWait(2000);
    const qint64 wakes = threadWakes("WiFiThread") - before;
    QVERIFY2(wakes <= 2, qPrintable(QString::number(wakes)));
    // And it still answers at once when asked.
    QVERIFY(harness.roundTrip(0x5C, parameterRequest(2)));
    link.stop();
}

void TestWiFiLink::connectWithOtherIdentifierFails_data()
{
    addTransports();
}

void TestWiFiLink::connectWithOtherIdentifierFails()
{
    QFETCH(quint8, protocol);
    NetRegisterPeer peer(NetRegisterConfig{});
    WiFiThread link;
    configure(link, protocol, peer);
    QCOMPARE(link.connectToDevice("00000099"), -1);
    QVERIFY(!link.isOpen());
    QVERIFY(!link.isRunning());
}

void TestWiFiLink::nothingListens_data()
{
    addTransports();
}

void TestWiFiLink::nothingListens()
{
    QFETCH(quint8, protocol);
    // A port that was just free: nothing accepts the connection or answers the datagrams.
    quint16 port;
    {
        QTcpServer tcp;
        QUdpSocket udp;
        QVERIFY(tcp.listen(QHostAddress::LocalHost));
        QVERIFY(udp.bind(QHostAddress(QHostAddress::LocalHost), tcp.serverPort()));
        port = tcp.serverPort();
    }
    WiFiThread::writeSettings(protocol, "127.0.0.1", port);
    WiFiThread link;
    link.readSettings();
    link.setProbeWaits(500, 50, 300);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(link.findDevices(), 0);
    QCOMPARE(link.connectToDevice("00000042"), -1);
    QVERIFY(!link.isOpen());
    QVERIFY(!link.isRunning());
    // Bounded by the waits set above, not by the defaults.
    QVERIFY(timer.elapsed() < 4000);
}

void TestWiFiLink::protocolChoosesTheTransport()
{
    // Over UDP every frame is one datagram to the configured port; the TCP port sees nothing.
    NetRegisterPeer peer(NetRegisterConfig{});
    WiFiThread link;
    configure(link, 0, peer);
    QCOMPARE(link.connectToDevice("00000042"), 0);
    QCOMPARE(peer.connections(), 0);
    link.stop();
    configure(link, 1, peer);
    QCOMPARE(link.connectToDevice("00000042"), 0);
    QCOMPARE(peer.connections(), 1);
}

// The link reads on as the rest of a frame arrives and hands it on whole, however long the
// pieces take within the gap it waits for each; it does not sleep a fixed time and read what came by then.
void TestWiFiLink::frameInPiecesHandedOnWhole()
{
    NetRegisterConfig config;
    config.splitAt = 5;
    config.splitPauseMs = 100;
    NetRegisterPeer peer(config);
    WiFiThread link;
    configure(link, 1, peer);
    link.setHeldGap(10000);
    LayerHarness harness;
    joinLink(harness.layer, link);
    QCOMPARE(link.connectToDevice("00000042"), 0);

    QSignalSpy reads(&link, &WiFiThread::sendGetAnswer);
    QVERIFY(harness.roundTrip(0x5C, parameterRequest(11)));
    QCOMPARE(harness.answers.last().data, NetRegisterPeer::parameterData(11, parameterRequest(11)));
    QCOMPARE(reads.count(), 1);
    const QByteArray answer =
        NetRegisterPeer::answerFor(config, FrameParser().buildCommandFrame(0x5C, parameterRequest(11)));
    QCOMPARE(reads.at(0).at(0).toByteArray(), answer);
    link.stop();
}

// A frame that never completes is not held back: what came is handed on once the gap has passed
// without its rest.
void TestWiFiLink::unfinishedFrameHandedOnAfterTheGap()
{
    NetRegisterPeer peer(NetRegisterConfig{});
    WiFiThread link;
    configure(link, 1, peer);
    link.setHeldGap(200);
    QCOMPARE(link.connectToDevice("00000042"), 0);

    QSignalSpy reads(&link, &WiFiThread::sendGetAnswer);
    const QByteArray half = QByteArray::fromHex("02200045");
    peer.push(half);
    QTRY_COMPARE(reads.count(), 1);
    QCOMPARE(reads.at(0).at(0).toByteArray(), half);
    // The rest, when it comes, follows on its own.
    peer.push(QByteArray::fromHex("0102"));
    QTRY_COMPARE(reads.count(), 2);
    QCOMPARE(reads.at(1).at(0).toByteArray(), QByteArray::fromHex("0102"));
    link.stop();
}

void TestWiFiLink::stopEndsTheWaitForAFramesRest_data()
{
    addTransports();
}

// A stop asked while the link waits for the rest of a frame ends that wait at once, not when the
// gap has passed; what came of the frame goes up all the same.
void TestWiFiLink::stopEndsTheWaitForAFramesRest()
{
    QFETCH(quint8, protocol);
    NetRegisterPeer peer(NetRegisterConfig{});
    WiFiThread link;
    configure(link, protocol, peer);
    link.setHeldGap(60000);
    QCOMPARE(link.connectToDevice("00000042"), 0);
    QSignalSpy reads(&link, &WiFiThread::sendGetAnswer);
    QTRY_VERIFY(threadsAsleep("WiFiThread"));
    const qint64 before = threadWakes("WiFiThread");
    const QByteArray half = QByteArray::fromHex("02200045");
    peer.push(half);
    // Woken by the piece, the link has read it and sleeps again, waiting for the rest.
    QTRY_VERIFY(threadWakes("WiFiThread") > before && threadsAsleep("WiFiThread"));
    QCOMPARE(reads.count(), 0);
    QElapsedTimer clock;
    clock.start();
    link.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!link.isRunning(), 20000);
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE(reads.count(), 1);
    QCOMPARE(reads.at(0).at(0).toByteArray(), half);
}

QTEST_GUILESS_MAIN(TestWiFiLink)
#include "tst_wifilink.moc"
