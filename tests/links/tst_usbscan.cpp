// Searches and connects on the USB link's own thread, through the stand-in libusb-0.1 whose
// plugged-in devices are simulated registers.

#include "deviceprofile.h"
#include "faultspec.h"
#include "registersimulator.h"
#include "usbstubcontrols.h"
#include "usbthread.h"

#include <QTimer>
#include <QtTest>

class TestUsbScan : public QObject
{
    Q_OBJECT
    UsbStubControls stub;
    // What the link reported, received queued on this thread.
    QList<int> found;
    QList<int> connected;
    int finished = 0;
    QTimer ticker;
    int ticks = 0;

    void join(USBThread& link, QObject& receiver)
    {
        link.setProbeWaits(10, 2000);
        // Joined before the thread first starts.
        connect(
            &link, &TInterfaceThread::signalFindDevices, &receiver, [this](int n) { found << n; },
            Qt::QueuedConnection);
        connect(
            &link, &TInterfaceThread::signalConnectToDevice, &receiver,
            [this](int result) { connected << result; }, Qt::QueuedConnection);
        connect(
            &link, &QThread::finished, &receiver, [this] { ++finished; }, Qt::QueuedConnection);
    }

private slots:
    void initTestCase()
    {
        // nakopa's rule: a register is known by the number it keeps.
        DeviceProfile profile;
        profile.identityByStoredNumber = true;
        DeviceProfile::install(profile);
        // The GUI thread's loop runs throughout, as it does under the wizard.
        connect(&ticker, &QTimer::timeout, this, [this] { ++ticks; });
        ticker.start(10);
        TLibraryUSB library;
        const QString missing = stub.load();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        QVERIFY2(library.isLoaded(), qPrintable(library.errorString()));
    }
    void init()
    {
        stub.reset();
        found.clear();
        connected.clear();
        finished = 0;
    }
    void cleanupTestCase()
    {
        stub.resetIfLoaded();
        DeviceProfile::install(DeviceProfile());
    }

    // A device whose answers fail a probe's checks is skipped; the other one is still found.
    void badAnswersSkipTheDevice_data()
    {
        QTest::addColumn<bool>("search");
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("answerCommand");
        QTest::addColumn<bool>("badCrc");
        // An identification of 60 data bytes still holds the number and the name, but its
        // answer (71 bytes) is short of a whole one.
        QByteArray shortIdentification(60, '\0');
        shortIdentification.replace(0, 8, "00000111");
        shortIdentification.replace(20, 4, "TEST");
        QTest::newRow("short identification") << true << 0x45 << shortIdentification << -1 << false;
        QTest::newRow("damaged identification") << true << 0x45 << QByteArray() << -1 << true;
        // The parameter answer without its value.
        QTest::newRow("short parameter answer")
            << false << 0x5C << QByteArray::fromHex("0a00") << -1 << false;
        QTest::newRow("parameter answer echoing 0x45") << false << 0x5C << QByteArray() << 0x45 << false;
        QTest::newRow("damaged parameter answer") << false << 0x5C << QByteArray() << -1 << true;
    }
    void badAnswersSkipTheDevice()
    {
        QFETCH(bool, search);
        QFETCH(int, command);
        QFETCH(QByteArray, data);
        QFETCH(int, answerCommand);
        QFETCH(bool, badCrc);
        stub.addDevice("00000111");
        stub.addDevice("00000222");
        regsim::FaultSpec fault;
        fault.command = command;
        if (!data.isEmpty())
        {
            fault.result = 0;
            fault.resultData = data;
        }
        fault.answerCommand = answerCommand;
        fault.badCrc = badCrc;
        fault.times = 0;
        stub.sim(0)->armFault(fault);

        QObject receiver;
        USBThread link;
        join(link, receiver);
        const int ticksBefore = ticks;
        if (search)
        {
            link.startSearch();
            QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 10000);
            QCOMPARE(found.first(), 3);
            QCOMPARE(link.getDeviceInfo(2), QStringLiteral("00000222"));
        }
        else
        {
            link.startConnect(QStringLiteral("00000111"));
            QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
            QCOMPARE(connected.first(), -1);
            QTRY_COMPARE_WITH_TIMEOUT(finished, 1, 10000);
            // The sound one answers the same connect.
            link.startConnect(QStringLiteral("00000222"));
            QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 10000);
            QCOMPARE(connected.at(1), 0);
        }
        QVERIFY(ticks > ticksBefore);
        // No probe leaves the skipped device open.
        QCOMPARE(stub.openHandles(0), 0);
        link.stop();
    }

    // The probe's status request aborts with wValue 1; the search reads the identification only
    // and the connect the kept number only.
    void probeRequests()
    {
        stub.addDevice("00000111");
        QObject receiver;
        USBThread link;
        join(link, receiver);
        link.startSearch();
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 10000);
        QCOMPARE(found.first(), 3);
        QCOMPARE(stub.wValues(0), QVector<int>{1});
        QCOMPARE(stub.sim(0)->commandLog().size(), 1);
        QCOMPARE(stub.sim(0)->commandLog().first().command, quint8(0x45));

        stub.sim(0)->clearCommandLog();
        link.startConnect(QStringLiteral("00000111"));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
        QCOMPARE(connected.first(), 0);
        QCOMPARE(stub.wValues(0).mid(0, 2), (QVector<int>{1, 1}));
        QCOMPARE(stub.sim(0)->commandLog().first().command, quint8(0x5C));
        QCOMPARE(stub.sim(0)->commandLog().first().data, QByteArray::fromHex("0a00"));
        link.stop();
    }

    // A register keeping another number than its factory number is listed by the latter, and a
    // connect by it finds nothing.
    void storedNumberDiffers()
    {
        stub.addDevice("00000111");
        stub.sim(0)->modifyState([](regsim::RegisterState& s)
                                 { s.storedNumber = QStringLiteral("00000999"); });
        QObject receiver;
        USBThread link;
        join(link, receiver);
        link.startSearch();
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 10000);
        QCOMPARE(found.first(), 3);
        QCOMPARE(link.getDeviceInfo(2), QStringLiteral("00000111"));
        link.startConnect(QStringLiteral("00000111"));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
        QCOMPARE(connected.first(), -1);
        QTRY_COMPARE_WITH_TIMEOUT(finished, 1, 10000);
    }

    void searchWhileConnectedReopens()
    {
        stub.addDevice("00000111");
        stub.addDevice("00000222");
        QObject receiver;
        USBThread link;
        join(link, receiver);

        link.startConnect(QStringLiteral("00000222"));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
        QCOMPARE(connected.first(), 0);

        link.startSearch();
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 10000);
        QCOMPARE(found.first(), 6);
        QCOMPARE(link.getDeviceInfo(5), QStringLiteral("00000222"));
        // Closed for the scan, opened again by its identifier; the loop goes on.
        QCOMPARE(link.getDeviceID(), QStringLiteral("00000222"));
        QCOMPARE(link.runMode(), quint8(TInterfaceThread::RunWork));
        QCOMPARE(stub.openHandles(0), 0);
        QCOMPARE(stub.openHandles(1), 1);
        QCOMPARE(finished, 0);
        link.stop();
    }

    void searchAfterTheRegisterWentEnds()
    {
        stub.addDevice("00000111");
        QObject receiver;
        USBThread link;
        join(link, receiver);
        link.startConnect(QStringLiteral("00000111"));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
        QCOMPARE(connected.first(), 0);

        stub.unplug(0);
        link.startSearch();
        // The search is reported, then the loop ends: nothing to go back to.
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 10000);
        QCOMPARE(found.first(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(finished, 1, 10000);
        QCOMPARE(link.runMode(), quint8(TInterfaceThread::RunStop));
        QVERIFY(link.getDeviceID().isEmpty());
    }

    void connectToAbsentRegisterEndsTheLoop()
    {
        QObject receiver;
        USBThread link;
        join(link, receiver);
        link.startConnect(QStringLiteral("00000999"));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
        QCOMPARE(connected.first(), -1);
        QTRY_COMPARE_WITH_TIMEOUT(finished, 1, 10000);
        QVERIFY(!link.isOpen());
    }
};

QTEST_MAIN(TestUsbScan)
#include "tst_usbscan.moc"
