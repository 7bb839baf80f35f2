// A scan given up (the wizard's device page left or the wizard cancelled) ends within half a
// second on every link, whatever probe wait it is in: silent peers keep each probe waiting its
// whole time, with the links' own (long) waits.

#include "ethernetthread.h"
#include "faultspec.h"
#include "netregisterpeer.h"
#include "registersimulator.h"
#include "rs232thread.h"
#include "silentline.h"
#include "usbstubcontrols.h"
#include "usbthread.h"
#include "wifithread.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>
#include <vector>

namespace
{
// Each value selects the branch of stopEndsTheScanAtOnce() that builds a quiet peer and its link;
// the two Wi-Fi values share one branch.
enum class Link
{
    RS232,
    USB,
    Ethernet,
    WiFiTcp,
    WiFiUdp
};

// Handed out by reference, so the test fills the very list that the port provider reads.
QStringList& portList()
{
    static QStringList list;
    return list;
}

const QByteArray ModuleTitle = "TI Stellaris Serial2Ethernet Module";
} // namespace
// Lets Link travel in a QVariant, as the test table's column and QFETCH need. The macro
// specialises a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Link)

class TestScanCancel : public QObject
{
    Q_OBJECT
    UsbStubControls stub;
    // Empty lets the USB rows run; any other text becomes their skip message, and the other links
    // are still tested.
    QString stubMissing;

private slots:
    void initTestCase()
    {
        // The list is read again at each call and returned as a copy, so ports added by a later
        // row are seen without installing the provider again.
        RS232Thread::setPortListProvider([] { return portList(); });
        // The stand-in is loaded by name, as the link does, before its controls are looked up.
        TLibraryUSB library;
        stubMissing = stub.load();
    }
    void cleanupTestCase()
    {
        RS232Thread::setPortListProvider(nullptr);
        stub.resetIfLoaded();
    }

    void stopEndsTheScanAtOnce_data()
    {
        QTest::addColumn<Link>("which");
        QTest::addColumn<int>("startedMs");
        // Stopped in the first probe's first wait, and later in a probe's answer wait.
        for (int started : {60, 700})
        {
            const QByteArray at = " after " + QByteArray::number(started) + " ms";
            QTest::newRow("RS-232, four silent lines" + at) << Link::RS232 << started;
            QTest::newRow("USB, a silent register" + at) << Link::USB << started;
            QTest::newRow("Ethernet, a silent module" + at) << Link::Ethernet << started;
            QTest::newRow("Wi-Fi TCP, a silent peer" + at) << Link::WiFiTcp << started;
            QTest::newRow("Wi-Fi UDP, a silent peer" + at) << Link::WiFiUdp << started;
        }
    }
    // Builds the row's peer and link, lets the scan run for startedMs, asks it to stop and times
    // how long the thread takes to finish.
    void stopEndsTheScanAtOnce()
    {
        QFETCH(Link, which);
        QFETCH(int, startedMs);

        // The peers are declared before the link, so when a failed check returns early the link is
        // destroyed first, while its peers still exist.
        std::vector<std::unique_ptr<SilentLine>> lines;
        NetRegisterConfig quiet;
        quiet.silent = true;
        std::unique_ptr<NetRegisterPeer> peer;
        std::unique_ptr<LocatorPeer> locator;
        std::unique_ptr<TInterfaceThread> link;
        switch (which)
        {
        case Link::RS232:
        {
            // The list outlives a row: uncleared, the second RS-232 row would offer eight ports,
            // four of them from lines already destroyed.
            portList().clear();
            for (int i = 0; i < 4; ++i)
            {
                lines.push_back(std::make_unique<SilentLine>());
                QVERIFY(lines.back()->ok());
                portList() << lines.back()->path();
            }
            link = std::make_unique<RS232Thread>();
            break;
        }
        case Link::USB:
        {
            if (!stubMissing.isEmpty())
                QSKIP(qPrintable(stubMissing));
            stub.reset();
            stub.addDevice("00000111");
            regsim::FaultSpec silent;
            silent.silent = true;
            silent.times = 0;
            stub.sim(0)->armFault(silent);
            link = std::make_unique<USBThread>();
            break;
        }
        case Link::Ethernet:
        {
            peer = std::make_unique<NetRegisterPeer>(quiet);
            QVERIFY(peer->isListening());
            locator = std::make_unique<LocatorPeer>(
                LocatorPeer::Replies{{QHostAddress::LocalHost, {LocatorPeer::reply(ModuleTitle)}}});
            auto ethernet = std::make_unique<EthernetThread>();
            // Set while the pointer still has the concrete type; afterwards the link is held only
            // as a TInterfaceThread.
            ethernet->finder().setLocator(QHostAddress::LocalHost, locator->port(), 0);
            ethernet->setModulePort(peer->tcpPort());
            link = std::move(ethernet);
            break;
        }
        case Link::WiFiTcp:
        case Link::WiFiUdp:
        {
            peer = std::make_unique<NetRegisterPeer>(quiet);
            QVERIFY(peer->isListening());
            auto wifi = std::make_unique<WiFiThread>();
            const bool tcp = which == Link::WiFiTcp;
            // The mode and the port must agree: the UDP row passes 0 with udpPort(), the TCP row 1
            // with tcpPort().
            wifi->setParameters(tcp ? 1 : 0, QStringLiteral("127.0.0.1"),
                                tcp ? peer->tcpPort() : peer->udpPort());
            link = std::move(wifi);
            break;
        }
        }

        // Lives in the test's thread, so the queued lambdas run there and the two plain variables
        // need no lock. They change only while a wait below processes events.
        QObject receiver;
        int found = 0;
        bool ended = false;
        connect(
            link.get(), &TInterfaceThread::signalFindDevices, &receiver, [&found] { ++found; },
            Qt::QueuedConnection);
        connect(
            link.get(), &QThread::finished, &receiver, [&ended] { ended = true; }, Qt::QueuedConnection);

        link->startSearch();
        QTest::qWait(startedMs);
        // Without this check, a scan that had already ended by itself would pass the time limit
        // below without having been stopped.
        QVERIFY2(!ended && found == 0, "the scan ended before it was given up");
        QElapsedTimer clock;
        clock.start();
        // As the wizard gives a scan up: told, never waited for on the window's thread.
        link->requestStop();
        // The long timeout is not the limit under test: a scan ending after 2000 ms gets past it
        // and fails below with its measured time.
        QTRY_VERIFY_WITH_TIMEOUT(ended, 15000);
        const qint64 took = clock.elapsed();
        QVERIFY2(took <= 500, qPrintable(QStringLiteral("the scan ran on for %1 ms").arg(took)));
        // What it had found (nothing) is still told, once.
        QTRY_COMPARE(found, 1);
        QCOMPARE(link->getDeviceCount(), 0);
        link->stop();
        QTRY_VERIFY(!link->isOpen());
        // Destroys the link now rather than at the end of the function, so that it is gone before
        // the USB stub is reset.
        link.reset();
        if (which == Link::USB)
            stub.reset();
    }
};

QTEST_MAIN(TestScanCancel)
#include "tst_scancancel.moc"
