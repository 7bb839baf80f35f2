// A parameter read (command 0x5C, parameter 10) through the RS-232 link over a
// pseudo-terminal and through the USB link over the stand-in libusb-0.1, each beside the
// same exchange made by a bare client on the same transport (it writes the frame and polls
// for the answer itself); then the processor time of each connected link left idle for 5 s.

#include "framecodec.h"
#include "linkjoin.h"
#include "ptytransport.h"
#include "ratioreporter.h"
#include "registersimulator.h"
#include "rs232thread.h"
#include "tcommonprotocollayer.h"
#include "tlibraryusb.h"
#include "tserialport.h"
#include "usbthread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <unistd.h>

namespace
{
constexpr const char* kUsbNumber = "00000002";
constexpr const char* kUsbBareNumber = "00000003";

// Set in main only after the link has connected and been joined to its layer. While one is null,
// its benchmark is skipped with an error. Both point at locals of main, which outlive the
// benchmark run.
TCommonProtocolLayer* gSerialLayer = nullptr;
TCommonProtocolLayer* gUsbLayer = nullptr;
// Path of a second pseudo-terminal with its own simulator, so the bare client and the link never
// take bytes from each other.
QString gSerialBarePath;
bool gUsbReady = false;

// The parameter number 10 as two bytes, low byte first: 0A 00.
QByteArray readRequest()
{
    return QByteArray::fromHex("0a00");
}

// Sum of user and system time, in clock ticks, of the process's threads with this name.
long threadTicks(const QString& name)
{
    long ticks = 0;
    // Linux keeps one directory per thread here, named by the thread id.
    const QStringList tasks = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& tid : tasks)
    {
        QFile comm("/proc/self/task/" + tid + "/comm");
        // The kernel ends the name with a newline, so it is trimmed before the comparison. A
        // thread that exits after the listing fails to open and is passed over.
        if (!comm.open(QIODevice::ReadOnly) || QString::fromLocal8Bit(comm.readAll()).trimmed() != name)
            continue;
        QFile stat("/proc/self/task/" + tid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // Fields after the command name in parentheses; utime and stime are the 14th and 15th.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // The cut leaves the third field at index 0, so field n sits at index n - 3: the 14th at
        // 11 and the 15th at 12. The size check covers both indexes.
        if (fields.size() > 12)
            ticks += fields.at(11).toLong() + fields.at(12).toLong();
    }
    return ticks;
}

// Each iteration hands one command to the layer and then runs a local event loop until the layer
// signals the response, so the time covers the whole path through the layer and the link's thread.
void layerRoundTrips(benchmark::State& state, TCommonProtocolLayer* layer)
{
    if (!layer)
    {
        state.SkipWithError("link not connected");
        return;
    }
    QEventLoop loop;
    // The loop is also the context object, so the connection ends when the loop is destroyed. The
    // benchmark library may call this function several times on the same layer, and an older
    // lambda would otherwise keep a reference to a dead loop.
    QObject::connect(layer, &TCommonProtocolLayer::sendResponseToCommand, &loop,
                     [&loop](quint8, quint16, quint16, quint8, QByteArray&) { loop.quit(); });
    for (auto _ : state)
    {
        QByteArray request = readRequest();
        layer->slotCommand(0x5C, request, 0);
        loop.exec();
    }
}

void BM_RS232Link(benchmark::State& state)
{
    layerRoundTrips(state, gSerialLayer);
}

// The port is opened and the frame built before the timed loop, which leaves only the write, the
// wait and the parsing to be measured.
void BM_RS232BareClient(benchmark::State& state)
{
    TSerialPort port;
    port.setPortName(gSerialBarePath);
    TPortSettings settings;
    // The same rate as main gives to the simulator's end of the pseudo-terminal.
    settings.baudRate = 115200;
    port.setSettings(settings);
    if (!port.open())
    {
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    QByteArray data = readRequest();
    const QByteArray frame = buildCommandFrame(0x5C, data);
    for (auto _ : state)
    {
        port.write(frame.constData(), frame.size());
        // The parser keeps its state between calls, so it is cleared before each answer. An answer
        // that arrives in pieces is fed to it piece by piece, and a nonzero result ends the round
        // trip.
        resetAnswerParser();
        int parsed = 0;
        while (parsed == 0)
        {
            port.waitForReadable(1000);
            QByteArray bytes = port.readAll();
            parsed = parseAnswerFrame(bytes);
        }
    }
}

void BM_USBLink(benchmark::State& state)
{
    layerRoundTrips(state, gUsbLayer);
}

// Straight calls into the library: write the frame, ask for the count, read it, until the
// answer frame is whole.
void BM_USBBareClient(benchmark::State& state)
{
    // True only once the library's functions were all resolved and both registers were added, so
    // the calls below have something to call.
    if (!gUsbReady)
    {
        state.SkipWithError("no stand-in libusb-0.1");
        return;
    }
    // libusb-0.1 fills its bus list in this order: busses first, then the devices on them.
    // usb_get_busses only returns what these two calls found.
    TLibraryUSB::usb_find_busses();
    TLibraryUSB::usb_find_devices();
    usb_dev_handle* handle = nullptr;
    for (usb_bus* bus = TLibraryUSB::usb_get_busses(); bus && !handle; bus = bus->next)
    {
        for (struct usb_device* device = bus->devices; device && !handle; device = device->next)
        {
            // The descriptor holds just the index of the serial string, so a device must be opened
            // before its number can be read. A handle that does not match is closed at once, and
            // both loops end on the first match.
            usb_dev_handle* h = TLibraryUSB::usb_open(device);
            char serial[256] = {};
            if (h &&
                TLibraryUSB::usb_get_string_simple(h, device->descriptor.iSerialNumber, serial,
                                                   sizeof serial) > 0 &&
                std::strcmp(serial, kUsbBareNumber) == 0)
                handle = h;
            else if (h)
                TLibraryUSB::usb_close(h);
        }
    }
    if (!handle || TLibraryUSB::usb_set_configuration(handle, 1) != 0)
    {
        state.SkipWithError("no register for the bare client");
        return;
    }
    QByteArray data = readRequest();
    const QByteArray frame = buildCommandFrame(0x5C, data);
    char buffer[4096];
    for (auto _ : state)
    {
        // A bulk transfer needs the interface claimed. It is held for the transfer alone and
        // released before the count is polled.
        TLibraryUSB::usb_claim_interface(handle, 0);
        TLibraryUSB::usb_bulk_write(handle, 0x02, frame.constData(), frame.size(), 5000);
        TLibraryUSB::usb_release_interface(handle, 0);
        resetAnswerParser();
        int parsed = 0;
        while (parsed == 0)
        {
            char count[2] = {0, 0};
            // The request goes to the control endpoint, so no claim is needed around it. A short
            // reply or a negative error code leads to another poll.
            if (TLibraryUSB::usb_control_msg(handle, 0xC1, 0xFE, 0, 0, count, 2, 1000) < 2)
                continue;
            // The count comes low byte first: 2C 01 gives 0x2C + 0x100 = 300. The casts matter
            // where char is signed, because a byte of 0x80 or more would otherwise turn the result
            // negative.
            const int n = quint8(count[0]) | (quint8(count[1]) << 8);
            if (n == 0)
                continue;
            TLibraryUSB::usb_claim_interface(handle, 0);
            // The count can be as high as 65535, so the read is capped at the size of the buffer.
            // Only the bytes really received go to the parser.
            const int got =
                TLibraryUSB::usb_bulk_read(handle, 0x81, buffer, qMin(n, int(sizeof buffer)), 5000);
            TLibraryUSB::usb_release_interface(handle, 0);
            if (got > 0)
            {
                QByteArray bytes(buffer, got);
                parsed = parseAnswerFrame(bytes);
            }
        }
    }
    TLibraryUSB::usb_close(handle);
}

// Wall time is used because most of a round trip is spent waiting or in other threads, which the
// benchmark thread's own processor time would not show. It also adds "/real_time" to the name, and
// the pairs in main must spell that.
BENCHMARK(BM_RS232Link)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RS232BareClient)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_USBLink)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_USBBareClient)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Takes the difference of two tick readings, so time spent by the thread during the benchmarks
// does not count. With 100 ticks per second, 7 ticks over 5.0 s are 0.07 s, or 1.4 %, which is
// within the limit.
void reportIdleCpu(const char* what, const QString& threadName)
{
    const long hz = sysconf(_SC_CLK_TCK);
    const long before = threadTicks(threadName);
    QElapsedTimer clock;
    clock.start();
    // The GUI side's event loop runs meanwhile, as in the program.
    QEventLoop loop;
    QTimer::singleShot(5000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    const long used = threadTicks(threadName) - before;
    const double seconds = double(used) / double(hz);
    // Divides by the time that really passed, so a timer that fires late does not distort the
    // share.
    const double percent = 100.0 * seconds / (double(clock.elapsed()) / 1000.0);
    std::printf("%s: idle connected link used %.3f s of processor time in %.1f s: %.2f %% of one core "
                "(limit 2 %%): %s\n",
                what, seconds, clock.elapsed() / 1000.0, percent, percent < 2.0 ? "ok" : "TOO HIGH");
}
} // namespace

int main(int argc, char** argv)
{
    // The USB link loads "libusb-0.1.so.4" from the library path; put the stand-in first and
    // start again, so that one run measures both links.
    if (!std::getenv("KD_BENCH_LINKS_STUB"))
    {
        // The dynamic loader reads LD_LIBRARY_PATH when a process starts, so changing it here has
        // no effect until the program is executed again. The old value is kept behind the new
        // directory.
        QByteArray path = KD_REGSIM_USBSTUB_DIR;
        if (const char* old = std::getenv("LD_LIBRARY_PATH"))
            path += QByteArray(":") + old;
        setenv("LD_LIBRARY_PATH", path.constData(), 1);
        // This mark tells the second start to skip the block; without it the program would execute
        // itself forever.
        setenv("KD_BENCH_LINKS_STUB", "1", 1);
        // Returns only on failure, so the lines after it need no condition. Passing argv on keeps
        // the benchmark options.
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }

    QCoreApplication app(argc, argv);

    // RS-232: one simulated register for the link, one for the bare client.
    regsim::RegisterSimulator serialSim;
    serialSim.setFactoryNumber("00000001");
    regsim::PtyTransport serialPty(&serialSim);
    regsim::RegisterSimulator bareSim;
    regsim::PtyTransport barePty(&bareSim);
    if (!serialPty.start(115200) || !barePty.start(115200))
    {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    gSerialBarePath = barePty.slavePath();
    const QString serialPath = serialPty.slavePath();
    // Must be set before connecting: it makes the pseudo-terminal the only port offered to the
    // link.
    RS232Thread::setPortListProvider([serialPath] { return QStringList{serialPath}; });
    RS232Thread serialLink;
    // threadTicks finds the thread by this name. Qt passes the object name to the system when a
    // thread starts, so it is set before the link connects. Linux keeps at most 15 characters of
    // it.
    serialLink.setObjectName("kd-rs232");
    serialLink.setProbeWaits(20, 100);
    TCommonProtocolLayer serialLayer;
    // Zero means connected. After a failure the layer pointer stays null and the other benchmarks
    // still run.
    if (serialLink.connectToDevice("00000001") == 0)
    {
        joinLink(serialLayer, serialLink);
        gSerialLayer = &serialLayer;
    }
    else
    {
        std::fprintf(stderr, "the RS-232 link did not connect\n");
    }

    // USB: two registers on the stand-in, one for the link, one for the bare client.
    USBThread usbLink;
    usbLink.setObjectName("kd-usb");
    usbLink.setProbeWaits(10, 2000);
    TCommonProtocolLayer usbLayer;
    {
        TLibraryUSB library;
        auto addDevice = reinterpret_cast<int (*)(const char*)>(library.resolve("regsim_usb_add_device"));
        if (addDevice && TLibraryUSB::isComplete())
        {
            addDevice(kUsbNumber);
            addDevice(kUsbBareNumber);
            gUsbReady = true;
            if (usbLink.connectToDevice(kUsbNumber) == 0)
            {
                joinLink(usbLayer, usbLink);
                gUsbLayer = &usbLayer;
            }
            else
            {
                std::fprintf(stderr, "the USB link did not connect\n");
            }
        }
        else
        {
            std::fprintf(stderr, "the stand-in libusb-0.1 was not loaded: %s\n",
                         qPrintable(library.errorString()));
        }
    }

    const int rc = runWithRatios(argc, argv,
                                 {{"BM_RS232Link/real_time", "BM_RS232BareClient/real_time"},
                                  {"BM_USBLink/real_time", "BM_USBBareClient/real_time"}});

    std::printf("\n");
    reportIdleCpu("RS-232 over a pseudo-terminal", "kd-rs232");
    if (gUsbLayer)
        reportIdleCpu("USB over the stand-in libusb-0.1", "kd-usb");
    // The links are stopped while the layers joined to them still exist, since at return each
    // layer is destroyed before its link.
    serialLink.stop();
    usbLink.stop();
    return rc;
}
