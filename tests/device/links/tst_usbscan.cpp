// Searches and connects on the USB link's own thread, through the stand-in libusb-0.1 whose
// plugged-in devices are simulated registers.

#include "usbthread.h"

#include <QtTest>

#include <dlfcn.h>

namespace
{
struct StubControls
{
    int (*addDevice)(const char*) = nullptr;
    int (*unplug)(int) = nullptr;
    void (*reset)() = nullptr;
    int (*openHandles)(int) = nullptr;

    bool load()
    {
        // If the process has already loaded a library of this soname, dlopen returns that same
        // instance, so the controls and the link then work on one set of devices.
        void* lib = dlopen("libusb-0.1.so.4", RTLD_NOW);
        if (!lib)
            return false;
        addDevice = reinterpret_cast<int (*)(const char*)>(dlsym(lib, "regsim_usb_add_device"));
        unplug = reinterpret_cast<int (*)(int)>(dlsym(lib, "regsim_usb_unplug"));
        reset = reinterpret_cast<void (*)()>(dlsym(lib, "regsim_usb_reset"));
        openHandles = reinterpret_cast<int (*)(int)>(dlsym(lib, "regsim_usb_open_handles"));
        // One missing symbol fails the whole load. An ordinary libusb has no regsim_ functions, so
        // it is refused here and no null pointer gets called later.
        return addDevice && unplug && reset && openHandles;
    }
};
} // namespace

class TestUsbScan : public QObject
{
    Q_OBJECT
    StubControls stub;
    // What the link reported, received queued on this thread.
    QList<int> found;
    QList<int> connected;
    int finished = 0;

    // The receiver lives on the test's thread, so the queued lambdas run there, while QTRY_COMPARE
    // spins the event loop. That is why the lists and the counter need no lock.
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
        TLibraryUSB library;
        QVERIFY2(library.isLoaded(), qPrintable(library.errorString()));
        QVERIFY(stub.load());
    }
    void init()
    {
        stub.reset();
        found.clear();
        connected.clear();
        finished = 0;
    }
    void cleanupTestCase() { stub.reset(); }

    void searchWhileConnectedReopens()
    {
        stub.addDevice("00000111");
        stub.addDevice("00000222");
        QObject receiver;
        USBThread link;
        join(link, receiver);

        // Connects to the second device, so that reopening the first one found by the scan would
        // show up below.
        link.startConnect(QStringLiteral("00000222"));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
        QCOMPARE(connected.first(), 0);

        link.startSearch();
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 10000);
        // Three strings per device: two devices give 6, and index 5 is the third string of the
        // second device, its identifier.
        QCOMPARE(found.first(), 6);
        QCOMPARE(link.getDeviceInfo(5), QStringLiteral("00000222"));
        // Closed for the scan, opened again by its identifier; the loop goes on.
        QCOMPARE(link.getDeviceID(), QStringLiteral("00000222"));
        QCOMPARE(link.runMode(), quint8(TInterfaceThread::RunWork));
        // Handles are counted per device in the order they were added. Device 0 was only scanned
        // and must be closed again; device 1 must have exactly one handle, so the scan left no
        // extra one.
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

        // Unplugged only after the connection was reported, so the thread already holds the device
        // when it goes.
        stub.unplug(0);
        link.startSearch();
        // The search is reported, then the loop ends: nothing to go back to.
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 1, 10000);
        // An empty search is still reported, as 0, so whoever waits for the signal is not left
        // hanging.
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
        // Failure arrives through the same signal as success, as -1 where a good connection gives
        // 0.
        QCOMPARE(connected.first(), -1);
        QTRY_COMPARE_WITH_TIMEOUT(finished, 1, 10000);
        QVERIFY(!link.isOpen());
    }
};

QTEST_MAIN(TestUsbScan)
#include "tst_usbscan.moc"
