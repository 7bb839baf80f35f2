// The notice that USB devices came or went.
#include "tdevicechangenotifier.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Checks how USB arrivals and removals turn into the deviceNodesChanged signal. The test of kernel
// messages needs no notifier object: it hands built byte strings to a static check. The other
// tests drive a live notifier, either by calling slotNotify() directly or by letting it poll a
// temporary folder whose subfolders play the devices. They shorten the settle and poll intervals,
// and a QSignalSpy counts the notices.
class TestDeviceChangeNotifier : public QObject
{
    Q_OBJECT
private slots:
    void kernelEvent_data();
    void kernelEvent();
    void burstGivesOneNotice();
    void pollingSeesDevicesComeAndGo();
    void pollingQuietWithoutChange();
    void startsListening();
};

// Builds a kernel message from its fields, with a NUL after each one. Fields "a" and "b" give the
// four bytes a, NUL, b, NUL; with terminated false the final NUL is cut and three bytes are left.
static QByteArray uevent(const QList<QByteArray>& fields, bool terminated = true)
{
    QByteArray data;
    for (const QByteArray& f : fields)
        data += f + '\0';
    if (!terminated)
        data.chop(1);
    return data;
}

// A row is true when ACTION is exactly add or remove and SUBSYSTEM is exactly usb. Other actions,
// such as bind, and other subsystems are false.
void TestDeviceChangeNotifier::kernelEvent_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("usb");
    const QByteArray head = "add@/devices/pci0000:00/0000:00:14.0/usb1/1-2";
    QTest::newRow("usb add") << uevent({head, "ACTION=add", "DEVPATH=/devices/x/usb1/1-2", "SUBSYSTEM=usb",
                                        "DEVTYPE=usb_device", "SEQNUM=4211"})
                             << true;
    QTest::newRow("usb remove") << uevent({"remove@/devices/x", "ACTION=remove", "SUBSYSTEM=usb"}) << true;
    QTest::newRow("usb bind") << uevent({"bind@/devices/x", "ACTION=bind", "SUBSYSTEM=usb"}) << false;
    QTest::newRow("tty add") << uevent({"add@/devices/x/tty/ttyUSB0", "ACTION=add", "SUBSYSTEM=tty"})
                             << false;
    QTest::newRow("usb-serial is not usb")
        << uevent({"add@/x", "ACTION=add", "SUBSYSTEM=usb-serial"}) << false;
    // The last field may end with the data instead of a NUL, and it still counts.
    QTest::newRow("last field unterminated")
        << uevent({"add@/x", "ACTION=add", "SUBSYSTEM=usb"}, false) << true;
    // The data ends one letter before "usb" is complete, so a comparison that ran on past the end
    // could match by accident.
    QTest::newRow("cut inside the field") << uevent({"add@/x", "ACTION=add", "SUBSYSTEM=us"}, false) << false;
    // "added" begins with "add": the whole value has to be compared, not just its start.
    QTest::newRow("value as prefix") << uevent({"add@/x", "ACTION=added", "SUBSYSTEM=usb"}) << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("only NULs") << QByteArray(16, '\0') << false;
}

void TestDeviceChangeNotifier::kernelEvent()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, usb);
    // A copy of exactly the message's bytes, so that the sanitizer sees any read past them.
    std::vector<char> bytes(data.begin(), data.end());
    QCOMPARE(TDeviceChangeNotifier::isUsbAddOrRemove(bytes.data(), int(bytes.size())), usb);
}

void TestDeviceChangeNotifier::burstGivesOneNotice()
{
    TDeviceChangeNotifier notifier;
    notifier.setSettleInterval(50);
    QSignalSpy spy(&notifier, &TDeviceChangeNotifier::deviceNodesChanged);
    notifier.slotNotify();
    notifier.slotNotify();
    notifier.slotNotify();
    QTRY_COMPARE(spy.count(), 1);
    // Longer than the 50 ms settle interval, so a second notice left over from the burst would
    // have come by now.
    QTest::qWait(120);
    QCOMPARE(spy.count(), 1);
    notifier.slotNotify();
    QTRY_COMPARE(spy.count(), 2);
}

void TestDeviceChangeNotifier::pollingSeesDevicesComeAndGo()
{
    QTemporaryDir devices;
    QVERIFY(devices.isValid());
    QVERIFY(QDir(devices.path()).mkdir("1-1"));
    TDeviceChangeNotifier notifier;
    notifier.setSettleInterval(10);
    notifier.setPollInterval(20);
    QSignalSpy spy(&notifier, &TDeviceChangeNotifier::deviceNodesChanged);
    QCOMPARE(notifier.startPolling(devices.path()), TDeviceChangeNotifier::Polling);

    QVERIFY(QDir(devices.path()).mkdir("1-2"));
    // The two folders may be seen in one poll or in two, so the test asks for at least one notice
    // and not for an exact count.
    QVERIFY(QDir(devices.path()).mkdir("1-2:1.0"));
    QTRY_VERIFY(spy.count() >= 1);
    const int afterPlug = spy.count();
    QVERIFY(QDir(devices.path()).rmdir("1-2:1.0"));
    QVERIFY(QDir(devices.path()).rmdir("1-2"));
    QTRY_VERIFY(spy.count() > afterPlug);

    notifier.stop();
    QCOMPARE(notifier.mode(), TDeviceChangeNotifier::Off);
    const int stopped = spy.count();
    QVERIFY(QDir(devices.path()).mkdir("1-3"));
    // Five poll periods of 20 ms: a poll still running after stop() would have found the new
    // folder.
    QTest::qWait(100);
    QCOMPARE(spy.count(), stopped);
}

// The folder already holds an entry when polling starts. What is there at the start is not an
// arrival, so ten poll periods pass without a notice.
void TestDeviceChangeNotifier::pollingQuietWithoutChange()
{
    QTemporaryDir devices;
    QVERIFY(QDir(devices.path()).mkdir("usb1"));
    TDeviceChangeNotifier notifier;
    notifier.setSettleInterval(10);
    notifier.setPollInterval(10);
    QSignalSpy spy(&notifier, &TDeviceChangeNotifier::deviceNodesChanged);
    notifier.startPolling(devices.path());
    QTest::qWait(100);
    QCOMPARE(spy.count(), 0);
}

void TestDeviceChangeNotifier::startsListening()
{
    // A device folder that exists, so the fallback is always there to be taken: kernel events
    // where the sandbox allows them, else the poll of that folder.
    QTemporaryDir devices;
    QVERIFY(devices.isValid());
    TDeviceChangeNotifier notifier;
    const TDeviceChangeNotifier::Mode mode = notifier.start(devices.path());
    QVERIFY(mode == TDeviceChangeNotifier::KernelEvents || mode == TDeviceChangeNotifier::Polling);
    QCOMPARE(notifier.mode(), mode);
    // A new folder is noticed by the poll alone. Kernel events would need a real device, so in
    // that mode just the start and the stop are checked.
    if (mode == TDeviceChangeNotifier::Polling)
    {
        notifier.setSettleInterval(10);
        notifier.setPollInterval(20);
        QSignalSpy spy(&notifier, &TDeviceChangeNotifier::deviceNodesChanged);
        QVERIFY(QDir(devices.path()).mkdir("1-4"));
        QTRY_VERIFY(spy.count() >= 1);
    }
    notifier.stop();
    QCOMPARE(notifier.mode(), TDeviceChangeNotifier::Off);
}

QTEST_MAIN(TestDeviceChangeNotifier)
#include "tst_devicechangenotifier.moc"
