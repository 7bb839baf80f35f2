// The stand-in libusb-0.1: loaded by name the way the program's USB link loads it, and
// driven through libusb-0.1's own calls with the register's vendor requests.

#include "regsimusb.h"
#include "usb01.h"

#include "registersimulator.h"
#include "regsimcodec.h"
#include "usbremote.h"
#include "usbsocketserver.h"
#include "usbwire.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <unistd.h>

using namespace regsim;

namespace
{

QByteArray hex(const char* text)
{
    return fromHex(QString::fromLatin1(text));
}

RegisterSimulator* core(int index)
{
    return static_cast<RegisterSimulator*>(regsim_usb_device_core(index));
}

QList<struct usb_device*> listDevices()
{
    QList<struct usb_device*> out;
    usb_find_busses();
    usb_find_devices();
    for (struct usb_bus* bus = usb_get_busses(); bus; bus = bus->next)
        for (struct usb_device* dev = bus->devices; dev; dev = dev->next)
            out.append(dev);
    return out;
}

QByteArray status(usb_dev_handle* handle, int confirmation)
{
    char answer[2] = {0, 0};
    const int n = usb_control_msg(handle, 0xC1, 0xFD, confirmation, 0, answer, 2, 1000);
    return n == 2 ? QByteArray(answer, 2) : QByteArray();
}

int bytesReady(usb_dev_handle* handle)
{
    char count[2] = {0, 0};
    if (usb_control_msg(handle, 0xC1, 0xFE, 0, 0, count, 2, 1000) != 2)
        return -1;
    return quint8(count[0]) | (quint8(count[1]) << 8);
}

// The sockets this process holds open.
int openSockets()
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
    {
        char target[64] = {};
        const QByteArray path = QFile::encodeName(fds.filePath(name));
        if (::readlink(path.constData(), target, sizeof target - 1) > 0 &&
            qstrncmp(target, "socket:", 7) == 0)
            ++count;
    }
    return count;
}

// Writes a frame and reads the whole answer, as the link's loop does.
QByteArray transact(usb_dev_handle* handle, const QByteArray& frame, int timeoutMs = 3000)
{
    if (usb_bulk_write(handle, 0x02, frame.constData(), frame.size(), 5000) != frame.size())
        return QByteArray();
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (!parseAnswerFrame(answer).complete && timer.elapsed() < timeoutMs)
    {
        const int ready = bytesReady(handle);
        if (ready <= 0)
            continue;
        QByteArray buffer(ready, '\0');
        usb_claim_interface(handle, 0);
        const int n = usb_bulk_read(handle, 0x81, buffer.data(), ready, 5000);
        usb_release_interface(handle, 0);
        if (n > 0)
            answer += buffer.left(n);
    }
    return answer;
}

} // namespace

class TestRegsimUsb : public QObject
{
    Q_OBJECT

private slots:
    // Every socket the process holds before the first test: a test's leftovers end with it.
    void initTestCase() { processSockets = openSockets(); }
    void init()
    {
        qunsetenv("REGSIM_USB_SOCKET");
        regsim_usb_reset();
    }
    void cleanup() { qunsetenv("REGSIM_USB_SOCKET"); }
    void loadsByNameWithEveryEntryPoint();
    void scanAndIdentify();
    void workingAndPausedThroughStatusRequest();
    void unplugAndReplug();
    void testThreeLeavesForTheBootLoader();
    void faultsOverUsb();
    void statusHistoryBounded();
    void remoteRegisterSharedByHandles();
    void remoteRegisterGoneWithItsProcess();
    void remoteRegisterLetGoWhenClosed();
    void remoteRegisterRunsItsBootLoader();

private:
    int processSockets = 0;
};

void TestRegsimUsb::loadsByNameWithEveryEntryPoint()
{
    void* library = dlopen("libusb-0.1.so.4", RTLD_NOW);
    QVERIFY2(library, dlerror());
    // The same library as the one this test is linked with, not the system's.
    QCOMPARE(dlsym(library, "regsim_usb_add_device"), reinterpret_cast<void*>(&regsim_usb_add_device));
    const char* entries[] = {"usb_init",
                             "usb_find_busses",
                             "usb_find_devices",
                             "usb_get_busses",
                             "usb_open",
                             "usb_close",
                             "usb_claim_interface",
                             "usb_release_interface",
                             "usb_reap_async",
                             "usb_free_async",
                             "usb_submit_async",
                             "usb_bulk_setup_async",
                             "usb_bulk_write",
                             "usb_bulk_read",
                             "usb_control_msg",
                             "usb_set_configuration",
                             "usb_strerror",
                             "usb_get_string_simple",
                             "usb_reset"};
    for (const char* name : entries)
        QVERIFY2(dlsym(library, name), name);
    dlclose(library);
}

void TestRegsimUsb::scanAndIdentify()
{
    QCOMPARE(regsim_usb_add_device("00001234"), 0);
    QCOMPARE(regsim_usb_add_device("00005678"), 1);
    usb_init();
    const QList<struct usb_device*> devices = listDevices();
    QCOMPARE(devices.size(), 2);
    QStringList numbers;
    for (struct usb_device* dev : devices)
    {
        QCOMPARE(dev->descriptor.idVendor, quint16(0x0483));
        QCOMPARE(dev->descriptor.idProduct, quint16(0xFFF0));
        QCOMPARE(QByteArray(dev->bus->dirname), QByteArray("001"));
        usb_dev_handle* handle = usb_open(dev);
        QVERIFY(handle);
        QCOMPARE(usb_set_configuration(handle, 1), 0);
        QCOMPARE(status(handle, 0x01), hex("00 00"));
        const AnswerFrame frame = parseAnswerFrame(transact(handle, hex("02 03 00 45 AD 8D")));
        QVERIFY(frame.complete && frame.crcOk);
        QCOMPARE(frame.frameSize, 95);
        numbers << fromIbm866(frame.data.left(20));
        char serial[256];
        QVERIFY(usb_get_string_simple(handle, dev->descriptor.iSerialNumber, serial, sizeof serial) > 0);
        QCOMPARE(QString::fromLatin1(serial), numbers.last());
        QCOMPARE(regsim_usb_open_handles(devices.indexOf(dev)), 1);
        QCOMPARE(usb_close(handle), 0);
    }
    QCOMPARE(numbers, QStringList({"00001234", "00005678"}));
    // The second register answers parameter 10 with its own number.
    usb_dev_handle* handle = usb_open(devices[1]);
    QCOMPARE(parseAnswerFrame(transact(handle, hex("02 05 00 5C 0A 00 3F F6"))).data,
             hex("0A 00 08 00") + QByteArray("00005678"));
    usb_close(handle);
}

void TestRegsimUsb::workingAndPausedThroughStatusRequest()
{
    regsim_usb_add_device("00000001");
    core(0)->setWorkTimeMs(0x52, 1000);
    usb_dev_handle* handle = usb_open(listDevices().first());
    QVERIFY(handle);
    const QByteArray feed = buildCommandFrame(0x52, hex("02 01"));
    QCOMPARE(usb_bulk_write(handle, 0x02, feed.constData(), feed.size(), 5000), feed.size());
    // No 0x06 byte in the stream: the status request says "working" instead.
    QCOMPARE(status(handle, 0), hex("06 00"));
    QCOMPARE(bytesReady(handle), 0);
    QTRY_COMPARE(status(handle, 0), hex("00 00"));
    QCOMPARE(bytesReady(handle), 11);

    FaultSpec pause;
    pause.pause = true;
    pause.pauseStatus = 0x12;
    core(0)->armFault(pause);
    core(0)->setWorkTimeMs(0x52, 0);
    QByteArray drain(11, '\0');
    QCOMPARE(usb_bulk_read(handle, 0x81, drain.data(), 11, 1000), 11);
    QCOMPARE(usb_bulk_write(handle, 0x02, feed.constData(), feed.size(), 5000), feed.size());
    QCOMPARE(status(handle, 0), hex("05 12"));
    QCOMPARE(status(handle, 0), hex("05 12"));
    QCOMPARE(status(handle, 0x04), hex("00 00"));
    QCOMPARE(parseAnswerFrame(transact(handle, QByteArray(), 3000)).result, quint16(0));
    QVector<int> values(4096);
    const int count = regsim_usb_status_requests(0, values.data(), values.size());
    QVERIFY(count >= 5 && count <= values.size());
    QCOMPARE(values[count - 1], 0x04);
    QCOMPARE(values[count - 2], 0);
    usb_close(handle);
}

void TestRegsimUsb::unplugAndReplug()
{
    regsim_usb_add_device("00000011");
    regsim_usb_add_device("00000022");
    struct usb_device* first = listDevices().first();
    usb_dev_handle* handle = usb_open(first);
    QVERIFY(handle);
    QCOMPARE(regsim_usb_unplug(0), 0);
    const QByteArray frame = buildCommandFrame(0x45);
    QCOMPARE(usb_bulk_write(handle, 0x02, frame.constData(), frame.size(), 5000), -ENODEV);
    QVERIFY(status(handle, 0).isEmpty());
    const QList<struct usb_device*> left = listDevices();
    QCOMPARE(left.size(), 1);
    QVERIFY(!usb_open(first));
    usb_close(handle);

    QCOMPARE(regsim_usb_replug(0), 0);
    QCOMPARE(listDevices().size(), 2);
    handle = usb_open(first);
    QVERIFY(handle);
    QCOMPARE(fromIbm866(parseAnswerFrame(transact(handle, frame)).data.left(20)), QStringLiteral("00000011"));
    usb_close(handle);
    QCOMPARE(regsim_usb_unplug(7), -1);
}

// Test 3 sends the register into its boot loader: the hook comes only once the program has read
// the answer's last byte, so the answer is never lost to the swap.
void TestRegsimUsb::testThreeLeavesForTheBootLoader()
{
    regsim_usb_add_device("00000011");
    auto* sim = static_cast<regsim::RegisterSimulator*>(regsim_usb_device_core(0));
    int calls = 0;
    sim->setBootLoaderHook(
        [&calls]()
        {
            ++calls;
            regsim_usb_unplug(0);
        });
    usb_dev_handle* handle = usb_open(listDevices().first());
    QVERIFY(handle);
    const QByteArray frame = buildCommandFrame(0x65, QByteArray::fromHex("0300"));
    QCOMPARE(usb_bulk_write(handle, 0x02, frame.constData(), frame.size(), 5000), frame.size());
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (!parseAnswerFrame(answer).complete && timer.elapsed() < 3000)
    {
        QCOMPARE(calls, 0);
        char byte = 0;
        if (bytesReady(handle) > 0 && usb_bulk_read(handle, 0x81, &byte, 1, 1000) == 1)
            answer += byte;
    }
    QVERIFY(parseAnswerFrame(answer).complete);
    QCOMPARE(parseAnswerFrame(answer).result, quint16(0));
    QCOMPARE(calls, 1);
    QCOMPARE(usb_bulk_write(handle, 0x02, frame.constData(), frame.size(), 5000), -ENODEV);
    usb_close(handle);
}

// A link polls the status for as long as it is connected: the stand-in keeps only the newest.
void TestRegsimUsb::statusHistoryBounded()
{
    regsim_usb_add_device("00000011");
    usb_dev_handle* handle = usb_open(listDevices().first());
    QVERIFY(handle);
    for (int i = 0; i < REGSIM_USB_STATUS_HISTORY + 10; ++i)
        QCOMPARE(status(handle, 0), hex("00 00"));
    QCOMPARE(status(handle, 0x04), hex("00 00"));
    QCOMPARE(regsim_usb_status_requests(0, nullptr, 0), REGSIM_USB_STATUS_HISTORY);
    QVector<int> values(REGSIM_USB_STATUS_HISTORY);
    QCOMPARE(regsim_usb_status_requests(0, values.data(), values.size()), REGSIM_USB_STATUS_HISTORY);
    QCOMPARE(values.last(), 0x04);
    QCOMPARE(values.first(), 0);
    usb_close(handle);
}

void TestRegsimUsb::faultsOverUsb()
{
    regsim_usb_add_device("00000033");
    FaultSpec fault;
    fault.command = 0x45;
    fault.result = 4;
    core(0)->armFault(fault);
    usb_dev_handle* handle = usb_open(listDevices().first());
    const AnswerFrame refused = parseAnswerFrame(transact(handle, buildCommandFrame(0x45)));
    QCOMPARE(refused.result, quint16(4));
    QCOMPARE(core(0)->commandLog().size(), 0); // a refused command is not carried out
    const AnswerFrame frame = parseAnswerFrame(transact(handle, buildCommandFrame(0x45)));
    QCOMPARE(frame.result, quint16(0));
    QCOMPARE(core(0)->commandLog().size(), 1);
    // A read with nothing ready times out instead of blocking for ever.
    char buffer[8];
    QCOMPARE(usb_bulk_read(handle, 0x81, buffer, 8, 50), -ETIMEDOUT);
    usb_close(handle);
}

// Remote mode: the register of a regsim USB socket is one device on the bus, whose every
// handle talks to the same conversation, as two programs do one after the other.
void TestRegsimUsb::remoteRegisterSharedByHandles()
{
    QTemporaryDir dir;
    RegisterSimulator sim;
    sim.setFactoryNumber(QStringLiteral("00000777"));
    UsbSocketServer server(&sim);
    QString error;
    QVERIFY2(server.start(dir.filePath(QStringLiteral("usb")), &error), qPrintable(error));
    qputenv("REGSIM_USB_SOCKET", QFile::encodeName(server.socketPath()));

    const QList<struct usb_device*> devices = listDevices();
    QCOMPARE(devices.size(), 1);
    QCOMPARE(QByteArray(devices[0]->bus->dirname), QByteArray("001"));
    QCOMPARE(devices[0]->descriptor.idProduct, quint16(0xFFF0));
    usb_dev_handle* first = usb_open(devices[0]);
    usb_dev_handle* second = usb_open(devices[0]);
    QVERIFY(first && second);
    char serial[64];
    QCOMPARE(usb_get_string_simple(first, 3, serial, sizeof serial), 8);
    QCOMPARE(QByteArray(serial), QByteArray("00000777"));
    const AnswerFrame about = parseAnswerFrame(transact(first, buildCommandFrame(0x45)));
    QVERIFY(about.complete && about.crcOk);
    QCOMPARE(fromIbm866(about.data.left(20)), QStringLiteral("00000777"));
    usb_close(first);
    QCOMPARE(parseAnswerFrame(transact(second, hex("02 05 00 5C 0A 00 3F F6"))).data,
             hex("0A 00 08 00") + QByteArray("00000777"));
    QCOMPARE(sim.commandLog().size(), 2);

    // Working and paused reach a handle through the status request, the confirmation on wValue.
    sim.setWorkTimeMs(0x45, 600);
    const QByteArray frame = buildCommandFrame(0x45);
    QCOMPARE(usb_bulk_write(second, 0x02, frame.constData(), frame.size(), 5000), frame.size());
    QCOMPARE(status(second, 0), hex("06 00"));
    QCOMPARE(bytesReady(second), 0);
    QTRY_COMPARE(status(second, 0), hex("00 00"));
    QCOMPARE(parseAnswerFrame(transact(second, QByteArray())).result, quint16(0));
    sim.setWorkTimeMs(0x45, 0);
    FaultSpec pause;
    pause.pause = true;
    pause.pauseStatus = 0x21;
    sim.armFault(pause);
    QCOMPARE(usb_bulk_write(second, 0x02, frame.constData(), frame.size(), 5000), frame.size());
    QCOMPARE(status(second, 0), hex("05 21"));
    QCOMPARE(status(second, 0x01), hex("00 00"));
    QCOMPARE(parseAnswerFrame(transact(second, QByteArray())).result, quint16(10));
    char buffer[8];
    QCOMPARE(usb_bulk_read(second, 0x81, buffer, 8, 50), -ETIMEDOUT);
    usb_close(second);
}

void TestRegsimUsb::remoteRegisterGoneWithItsProcess()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("usb"));
    qputenv("REGSIM_USB_SOCKET", QFile::encodeName(path));
    QVERIFY(listDevices().isEmpty());

    RegisterSimulator sim;
    auto server = std::make_unique<UsbSocketServer>(&sim);
    QVERIFY(server->start(path));
    QList<struct usb_device*> devices = listDevices();
    QCOMPARE(devices.size(), 1);
    const int number = devices[0]->devnum;
    usb_dev_handle* handle = usb_open(devices[0]);
    QVERIFY(handle);
    server.reset();
    const QByteArray frame = buildCommandFrame(0x45);
    QCOMPARE(usb_bulk_write(handle, 0x02, frame.constData(), frame.size(), 5000), -ENODEV);
    QVERIFY(status(handle, 0).isEmpty());
    usb_close(handle);
    QVERIFY(listDevices().isEmpty());
    QVERIFY(!usb_open(devices[0]));

    // Back again: the same device on the bus under a new number, as a replugged one.
    server = std::make_unique<UsbSocketServer>(&sim);
    QVERIFY(server->start(path));
    devices = listDevices();
    QCOMPARE(devices.size(), 1);
    QVERIFY(devices[0]->devnum != number);
    handle = usb_open(devices[0]);
    QCOMPARE(parseAnswerFrame(transact(handle, frame)).result, quint16(0));
    usb_close(handle);
}

// A program that closes the register lets it go: the handle's connection to the socket ends, and
// so does the one a bus scan makes to see whether the register is there. Another program then
// finds the register as a first one would. The stand-in's own watch for the register's hang-up
// (a connection, both its ends in this process) stays while the register is on the bus.
void TestRegsimUsb::remoteRegisterLetGoWhenClosed()
{
    // The earlier tests' connections end on their own threads, which a loaded machine may keep a
    // while: the count is taken once they have gone (taken before, it held two of theirs).
    QTRY_COMPARE(openSockets(), processSockets);
    QTemporaryDir dir;
    RegisterSimulator sim;
    UsbSocketServer server(&sim);
    QVERIFY(server.start(dir.filePath(QStringLiteral("usb"))));
    qputenv("REGSIM_USB_SOCKET", QFile::encodeName(server.socketPath()));
    const int before = openSockets() + 2;
    for (int round = 0; round < 3; ++round)
    {
        const QList<struct usb_device*> devices = listDevices();
        QCOMPARE(devices.size(), 1);
        usb_dev_handle* handle = usb_open(devices[0]);
        QVERIFY(handle);
        QCOMPARE(parseAnswerFrame(transact(handle, buildCommandFrame(0x45))).result, quint16(0));
        usb_close(handle);
        // The socket's own end goes when its thread sees the hang-up.
        QTRY_COMPARE(openSockets(), before);
    }
}

// Remote mode, as regsim sets it up: test 3 sends the register off the bus into its boot
// loader, which a program's stand-in libusb-1.0 asks the socket about; its manifestation with
// the flashed image brings the register back with the firmware the image names.
void TestRegsimUsb::remoteRegisterRunsItsBootLoader()
{
    QTemporaryDir dir;
    RegisterSimulator sim;
    sim.modifyState(
        [](RegisterState& state)
        {
            state.version = 2;
            state.build = 5;
        });
    UsbSocketServer server(&sim);
    QVERIFY(server.start(dir.filePath(QStringLiteral("usb"))));
    sim.setBootLoaderHook([&server]() { server.enterBootLoader(); });
    qputenv("REGSIM_USB_SOCKET", QFile::encodeName(server.socketPath()));
    UsbRemote bootLoader;
    QVERIFY(bootLoader.open(server.socketPath().toStdString()));
    QCOMPARE(bootLoader.call(usbwire::BootLoader, 0, 0, nullptr, 0, nullptr, 0), 0);

    QList<struct usb_device*> devices = listDevices();
    QCOMPARE(devices.size(), 1);
    usb_dev_handle* handle = usb_open(devices[0]);
    QVERIFY(handle);
    const QByteArray test3 = buildCommandFrame(0x65, QByteArray::fromHex("0300"));
    const AnswerFrame answered = parseAnswerFrame(transact(handle, test3));
    QVERIFY(answered.complete);
    QCOMPARE(answered.result, quint16(0));
    QVERIFY(server.inBootLoader());
    QCOMPARE(bootLoader.call(usbwire::BootLoader, 0, 0, nullptr, 0, nullptr, 0), 1);
    const QByteArray about = buildCommandFrame(0x45);
    QCOMPARE(usb_bulk_write(handle, 0x02, about.constData(), about.size(), 5000), -ENODEV);
    usb_close(handle);
    QVERIFY(listDevices().isEmpty());

    QByteArray image(int(usbwire::kImageHead), '\xFF');
    const QByteArray mark = QByteArray(usbwire::kFirmwareMark) + "2.6";
    image.replace(0x200, mark.size() + 1, mark + '\0');
    QCOMPARE(bootLoader.call(usbwire::Manifest, 0, 0, image.constData(), image.size(), nullptr, 0), 0);
    QVERIFY(!server.inBootLoader());
    QCOMPARE(int(sim.state().version), 2);
    QCOMPARE(int(sim.state().build), 6);
    devices = listDevices();
    QCOMPARE(devices.size(), 1);
    handle = usb_open(devices[0]);
    QVERIFY(handle);
    QCOMPARE(parseAnswerFrame(transact(handle, about)).result, quint16(0));
    usb_close(handle);
}

QTEST_GUILESS_MAIN(TestRegsimUsb)
#include "tst_regsimusb.moc"
