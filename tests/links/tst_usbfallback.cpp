// The USB link on a libusb-0.1 that lacks entry points: every call falls back to its
// "not there" answer, and scans and opens find nothing.

#include "tlibraryusb.h"
#include "tusb.h"
#include "usbthread.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QtTest>

#include <dlfcn.h>

class TestUsbFallback : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Found by name on the library path, as the link finds it; another libusb-0.1 there (the
        // system's, outside ctest) has every entry point, and these cases would fail on it.
        QLibrary partial(QStringLiteral("usb-0.1"), 4);
        if (!partial.resolve("partialusb_init_calls"))
            QSKIP("the libusb-0.1 on the library path is not the partial stand-in; put "
                  "tests/links/partialusb of the build on LD_LIBRARY_PATH");
    }

    // The first library object tells which entry points are missing.
    void tellsWhatIsMissing()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("kd.link.usb.warning=true"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("lacks .*usb_find_devices")));
        TLibraryUSB library;
        QLoggingCategory::setFilterRules(QString());
    }

    void loadsTheLibraryByName()
    {
        TLibraryUSB library;
        QVERIFY2(library.isLoaded(), qPrintable(library.errorString()));
        // The constructor of TUSB calls usb_init, which this library has.
        auto initCalls = reinterpret_cast<int (*)()>(library.resolve("partialusb_init_calls"));
        QVERIFY(initCalls);
        const int before = initCalls();
        TUSB usb;
        QCOMPARE(initCalls(), before + 1);
        QVERIFY(!TLibraryUSB::isComplete());
    }

    void missingEntriesGiveTheirFallback()
    {
        TLibraryUSB library;
        QCOMPARE(TLibraryUSB::usb_find_devices(), -1);
        QVERIFY(TLibraryUSB::usb_get_busses() != nullptr);
        QVERIFY(TLibraryUSB::usb_open(TLibraryUSB::usb_get_busses()->devices) == nullptr);
        char bytes[4] = {};
        auto* fakeHandle = reinterpret_cast<usb_dev_handle*>(bytes);
        QCOMPARE(TLibraryUSB::usb_close(fakeHandle), -1);
        QCOMPARE(TLibraryUSB::usb_claim_interface(fakeHandle, 0), -1);
        QCOMPARE(TLibraryUSB::usb_release_interface(fakeHandle, 0), -1);
        QCOMPARE(TLibraryUSB::usb_release_interface(nullptr, 0), -1);
        QCOMPARE(TLibraryUSB::usb_bulk_write(fakeHandle, 2, bytes, 4, 10), -1);
        QCOMPARE(TLibraryUSB::usb_bulk_read(fakeHandle, 0x81, bytes, 4, 10), -1);
        QCOMPARE(TLibraryUSB::usb_control_msg(fakeHandle, 0xC1, 0xFD, 0, 0, bytes, 2, 10), -1);
        QCOMPARE(TLibraryUSB::usb_set_configuration(fakeHandle, 1), -1);
        QCOMPARE(TLibraryUSB::usb_get_string_simple(fakeHandle, 3, bytes, 4), -1);
    }

    void scansAndOpensFindNothing()
    {
        TUSB usb;
        usb.setProbeWaits(0, 50);
        QVERIFY(usb.scanDevices() < 0);
        QVERIFY(!usb.open("00000001"));
        QVERIFY(!usb.isOpen());
        QVERIFY(usb.isDevicePresent() < 0);
        quint16 count = 7;
        QCOMPARE(usb.getBytesAvailable(count), -1);
        QCOMPARE(count, quint16(0));

        USBThread link;
        QCOMPARE(link.findDevices(), 0);
        QCOMPARE(link.getDeviceCount(), 0);
        QCOMPARE(link.connectToDevice("00000001"), -1);
        QVERIFY(!link.isOpen());
        QVERIFY(!link.isRunning());
        QByteArray frame = QByteArray::fromHex("020300458dad");
        QCOMPARE(link.slotFullCommand(frame), -1);
    }
};

QTEST_MAIN(TestUsbFallback)
#include "tst_usbfallback.moc"
