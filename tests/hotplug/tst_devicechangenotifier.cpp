// The notice that USB devices came or went: which events count, one notice for the events read
// together, and udev's monitor opened in the program.
//
// Real udev events cannot be made here: CI has no udev daemon, and a made-up event on the udev
// group would reach every program of the machine. The events go through the notifier's source
// seam instead, over a socket pair that the notifier watches as it watches udev's.
#include "tdevicechangenotifier.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

Q_DECLARE_METATYPE(TDeviceChangeNotifier::Event)

namespace
{
// One event a message: "action subsystem [devtype]".
class PairSource : public TDeviceChangeNotifier::EventSource
{
public:
    PairSource(int fd, int* read) : intFd(fd), pRead(read) {}
    ~PairSource() override { ::close(intFd); }
    int fd() const override { return intFd; }
    bool next(TDeviceChangeNotifier::Event& event) override
    {
        char buffer[256];
        const ssize_t n = ::recv(intFd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            return false;
        const QList<QByteArray> fields = QByteArray(buffer, int(n)).split(' ');
        event.action = fields.value(0);
        event.subsystem = fields.value(1);
        event.devtype = fields.value(2);
        ++*pRead;
        return true;
    }

private:
    int intFd;
    int* pRead;
};

TDeviceChangeNotifier::Event deviceEvent(const char* action, const char* subsystem, const char* devtype = "")
{
    return TDeviceChangeNotifier::Event{action, subsystem, devtype};
}
} // namespace

class TestDeviceChangeNotifier : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void whichEventsCount_data();
    void whichEventsCount();
    void eventsReadTogetherGiveOneNotice();
    void otherEventsAreQuiet();
    void stopClosesTheSource();
    void opensUdevMonitor();
    void simulatedBusTellsItsRegisterComingAndGoing();

private:
    // The test's end of the pair; the notifier's source holds the other.
    bool send(const QByteArray& message);
    int intTestEnd = -1;
    // Events the notifier has read.
    int intRead = 0;
    TDeviceChangeNotifier* pNotifier = nullptr;
};

void TestDeviceChangeNotifier::init()
{
    int fds[2];
    QVERIFY(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0);
    intTestEnd = fds[0];
    intRead = 0;
    pNotifier = new TDeviceChangeNotifier;
    QCOMPARE(pNotifier->start(std::make_unique<PairSource>(fds[1], &intRead)),
             TDeviceChangeNotifier::DeviceEvents);
    QCOMPARE(pNotifier->mode(), TDeviceChangeNotifier::DeviceEvents);
}

void TestDeviceChangeNotifier::cleanup()
{
    delete pNotifier;
    pNotifier = nullptr;
    ::close(intTestEnd);
}

bool TestDeviceChangeNotifier::send(const QByteArray& message)
{
    return ::send(intTestEnd, message.constData(), size_t(message.size()), MSG_NOSIGNAL) == message.size();
}

void TestDeviceChangeNotifier::whichEventsCount_data()
{
    QTest::addColumn<TDeviceChangeNotifier::Event>("event");
    QTest::addColumn<bool>("counts");
    QTest::newRow("USB device added") << deviceEvent("add", "usb", "usb_device") << true;
    QTest::newRow("USB device removed") << deviceEvent("remove", "usb", "usb_device") << true;
    QTest::newRow("terminal added") << deviceEvent("add", "tty") << true;
    QTest::newRow("terminal removed") << deviceEvent("remove", "tty") << true;
    QTest::newRow("USB interface") << deviceEvent("add", "usb", "usb_interface") << false;
    QTest::newRow("USB device bound") << deviceEvent("bind", "usb", "usb_device") << false;
    QTest::newRow("USB device changed") << deviceEvent("change", "usb", "usb_device") << false;
    QTest::newRow("usb-serial is not usb") << deviceEvent("add", "usb-serial") << false;
    QTest::newRow("action as prefix") << deviceEvent("added", "usb", "usb_device") << false;
    QTest::newRow("input device") << deviceEvent("add", "input") << false;
    QTest::newRow("empty") << deviceEvent("", "") << false;
}

void TestDeviceChangeNotifier::whichEventsCount()
{
    QFETCH(TDeviceChangeNotifier::Event, event);
    QFETCH(bool, counts);
    QCOMPARE(TDeviceChangeNotifier::isDeviceAddOrRemove(event), counts);
}

void TestDeviceChangeNotifier::eventsReadTogetherGiveOneNotice()
{
    QSignalSpy spy(pNotifier, &TDeviceChangeNotifier::deviceNodesChanged);
    // A register plugged in: its device, its interface, its terminal, all waiting at one wake.
    QVERIFY(send("add usb usb_device"));
    QVERIFY(send("add usb usb_interface"));
    QVERIFY(send("add tty"));
    QVERIFY(spy.wait(5000));
    QCOMPARE(intRead, 3);
    QCOMPARE(spy.count(), 1);
    // Pulled out later: a notice of its own.
    QVERIFY(send("remove usb usb_device"));
    QTRY_COMPARE(intRead, 4);
    QCOMPARE(spy.count(), 2);
}

void TestDeviceChangeNotifier::otherEventsAreQuiet()
{
    QSignalSpy spy(pNotifier, &TDeviceChangeNotifier::deviceNodesChanged);
    QVERIFY(send("change usb usb_device"));
    QVERIFY(send("add input"));
    QVERIFY(send("bind usb usb_interface"));
    // Everything read, and nothing told.
    QTRY_COMPARE(intRead, 3);
    QCOMPARE(spy.count(), 0);
    QVERIFY(send("add usb usb_device"));
    QVERIFY(spy.wait(5000));
    QCOMPARE(intRead, 4);
    QCOMPARE(spy.count(), 1);
}

void TestDeviceChangeNotifier::stopClosesTheSource()
{
    pNotifier->stop();
    QCOMPARE(pNotifier->mode(), TDeviceChangeNotifier::Off);
    // The source is closed with the monitor: nothing can reach the notifier any more.
    QVERIFY(!send("add usb usb_device"));
    QCOMPARE(errno, EPIPE);
}

void TestDeviceChangeNotifier::opensUdevMonitor()
{
    TDeviceChangeNotifier notifier;
    QCOMPARE(notifier.start(), TDeviceChangeNotifier::DeviceEvents);
    // udev's monitor is a netlink socket for device events: find it among the open descriptors.
    int monitors = 0;
    for (int fd = 3; fd < 1024; ++fd)
    {
        int domain = 0;
        int protocol = 0;
        socklen_t length = sizeof domain;
        if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0 || domain != AF_NETLINK)
            continue;
        length = sizeof protocol;
        if (::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &length) == 0 &&
            protocol == NETLINK_KOBJECT_UEVENT)
            ++monitors;
    }
    QCOMPARE(monitors, 1);
    // Opened, it hears something only while udev's daemon runs (none in CI).
    QCOMPARE(notifier.tellsEveryChange(), QFile::exists(QStringLiteral("/run/udev/control")));
    notifier.stop();
    QVERIFY(!notifier.tellsEveryChange());
    QCOMPARE(notifier.mode(), TDeviceChangeNotifier::Off);
}

// The simulator's USB side on a Unix socket: no udev event tells of it, so the socket itself is
// watched. Its hang-up is the register pulled out, a connection made again one plugged in.
void TestDeviceChangeNotifier::simulatedBusTellsItsRegisterComingAndGoing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("usb"));
    QLocalServer bus;
    QVERIFY(bus.listen(path));
    qputenv("KD_USB_BUS_SOCKET", QFile::encodeName(path));
    const auto unset = qScopeGuard([] { qunsetenv("KD_USB_BUS_SOCKET"); });
    TDeviceChangeNotifier notifier;
    QCOMPARE(notifier.start(), TDeviceChangeNotifier::DeviceEvents);
    QVERIFY(notifier.tellsEveryChange());
    QSignalSpy changes(&notifier, &TDeviceChangeNotifier::deviceNodesChanged);
    QVERIFY(bus.waitForNewConnection(5000));
    QLocalSocket* watcher = bus.nextPendingConnection();
    QVERIFY(watcher);
    // Connected and quiet: nothing to tell.
    QTest::qWait(200);
    QCOMPARE(changes.count(), 0);

    bus.close();
    watcher->abort();
    QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 1000);
    QVERIFY(bus.listen(path));
    QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 2, 5000);
    QVERIFY(bus.waitForNewConnection(1000) || bus.hasPendingConnections());
    notifier.stop();
    QCOMPARE(notifier.mode(), TDeviceChangeNotifier::Off);
}

QTEST_MAIN(TestDeviceChangeNotifier)
#include "tst_devicechangenotifier.moc"
