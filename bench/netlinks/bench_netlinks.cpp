// Round-trip time of one parameter read through the protocol layer over each network link,
// beside a bare socket of the same kind sending the same frame to the same loopback register;
// and the CPU that a connected, idle link uses. The links wait 5 ms after the first byte of
// an answer so that it is usually read whole; that wait is most of their round trip here.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

#include "ethernetthread.h"
#include "framecodec.h"
#include "linkjoin.h"
#include "netregisterpeer.h"
#include "ratioreporter.h"
#include "tcommonprotocollayer.h"
#include "wifithread.h"

namespace
{
const QByteArray kTitle = "TI Stellaris Serial2Ethernet Module";
// The length is given explicitly because the second byte is zero and would end a plain C string.
const QByteArray kRequestData("\x0B\x00", 2);

// Request frame and the size of its answer, the same for every case.
QByteArray requestFrame()
{
    QByteArray data = kRequestData;
    return buildCommandFrame(0x5C, data);
}
// Asks the simulated register directly for its answer to the same frame. The bare clients then
// only count bytes up to this size and need no parser.
int answerSize()
{
    NetRegisterConfig config;
    return NetRegisterPeer::answerFor(config, requestFrame()).size();
}

// A register and its locator, shared by every case of the run.
struct Peers
{
    // The lambda builds the configuration in place, as the member needs it at construction. The
    // greeting is six bytes long, and BM_BareTcp reads exactly that many before it starts timing.
    NetRegisterPeer reg{[]
                        {
                            NetRegisterConfig c;
                            c.greeting = QByteArray::fromHex("fffb01fffb03");
                            return c;
                        }()};
    LocatorPeer locator{{{QHostAddress(QHostAddress::LocalHost), {LocatorPeer::reply(kTitle)}}}};
};
// Points at a local of main, set before any benchmark runs.
Peers* peers = nullptr;

// Turns the layer's signals into a blocking call: attach connects them to the loop, and roundTrip
// sends a command and runs the loop until one of them arrives. Without attach nothing would end
// the loop.
class LinkRig
{
public:
    void attach(TInterfaceThread& link)
    {
        joinLink(layer, link);
        QObject::connect(&layer, &TCommonProtocolLayer::sendResponseToCommand, &loop, &QEventLoop::quit);
        QObject::connect(&layer, &TCommonProtocolLayer::signalError, &loop,
                         [this]
                         {
                             // Set before the loop is left, so roundTrip sees it on return. It is
                             // never cleared, so one error makes every later round trip of this
                             // rig fail too; each run therefore has its own rig.
                             failed = true;
                             loop.quit();
                         });
    }
    bool roundTrip()
    {
        QByteArray data = kRequestData;
        layer.slotCommand(0x5C, data, 0);
        loop.exec();
        return !failed;
    }
    TCommonProtocolLayer layer;
    QEventLoop loop;
    bool failed = false;
};

template <class Link> void runLink(benchmark::State& state, Link& link)
{
    LinkRig rig;
    rig.attach(link);
    for (auto _ : state)
    {
        if (!rig.roundTrip())
        {
            // Leaves the loop instead of returning, so that the link is still stopped below. That
            // happens while the rig and its layer are alive.
            state.SkipWithError("the register did not answer");
            break;
        }
    }
    link.stop();
}

// Finding the register and connecting take place before the timed loop, so the result holds round
// trips alone.
void BM_EthernetLink(benchmark::State& state)
{
    EthernetThread link;
    link.finder().setLocator(QHostAddress(QHostAddress::LocalHost), peers->locator.port(), 0);
    link.setModulePort(peers->reg.tcpPort());
    link.setProbeWaits(1000, 50, 1000);
    if (link.connectToDevice("00000042") != 0)
        return state.SkipWithError("Ethernet link did not connect");
    runLink(state, link);
}

void BM_WiFiLink(benchmark::State& state)
{
    // The benchmark argument picks the transport: 1 takes the register's TCP port and 0 its UDP
    // port.
    const quint8 protocol = quint8(state.range(0));
    WiFiThread link;
    link.setParameters(protocol, "127.0.0.1", protocol ? peers->reg.tcpPort() : peers->reg.udpPort());
    link.setProbeWaits(1000, 50, 1000);
    if (link.connectToDevice("00000042") != 0)
        return state.SkipWithError("Wi-Fi link did not connect");
    runLink(state, link);
}

// The bare client: write the frame, read until the whole answer is in.
void BM_BareTcp(benchmark::State& state)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), peers->reg.tcpPort());
    if (!socket.waitForConnected(1000))
        return state.SkipWithError("no connection");
    // The module's greeting comes first on every connection.
    QByteArray greeting;
    // Reads no more than the rest of the six bytes. Left in the socket, the greeting would count
    // towards the first answer, and that round trip would end six bytes early.
    while (greeting.size() < 6 && socket.waitForReadyRead(1000))
        greeting += socket.read(6 - greeting.size());
    const QByteArray frame = requestFrame();
    const int expected = answerSize();
    for (auto _ : state)
    {
        socket.write(frame);
        // Qt buffers TCP writes, so the flush hands the frame to the system at once.
        socket.flush();
        int got = 0;
        // TCP may deliver the answer in pieces, so their sizes are added up. Each wait lasts up to
        // 1000 ms; a timeout leaves the sum short and ends the benchmark with an error.
        while (got < expected && socket.waitForReadyRead(1000))
            got += socket.readAll().size();
        if (got < expected)
            return state.SkipWithError("short answer");
    }
}

void BM_BareUdp(benchmark::State& state)
{
    QUdpSocket socket;
    // For UDP this only fixes the peer address, which allows a plain write without naming the
    // target each time.
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), peers->reg.udpPort());
    if (!socket.waitForConnected(1000))
        return state.SkipWithError("no connection");
    const QByteArray frame = requestFrame();
    const int expected = answerSize();
    for (auto _ : state)
    {
        socket.write(frame);
        int got = 0;
        // The inner loop empties the queue, because Qt does not announce new datagrams while an
        // earlier one is still unread.
        while (got < expected && socket.waitForReadyRead(1000))
            while (socket.hasPendingDatagrams())
                got += int(socket.receiveDatagram().data().size());
        if (got < expected)
            return state.SkipWithError("short answer");
    }
}

// Adds user and system time over all threads, so the work of the simulated peers in this process
// is included.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU of the whole process per wall second, as a share of one core, while the GUI thread
// keeps processing events as the program's would.
double idleCpuShare(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    // Read right before the loop starts, so setting up the link is left out. For example, 0.03 s
    // of processor time over 2000 ms gives 0.015, printed as 1.50 %.
    const double before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    loop.exec();
    return (cpuSeconds() - before) / (double(wall.elapsed()) / 1000.0);
}

// Connects through the given function with the timer paused, then measures two idle seconds. The
// share goes both into the benchmark's counters and to the console.
template <class Connect> void idleCase(benchmark::State& state, const char* name, Connect connectLink)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        const bool connected = connectLink();
        state.ResumeTiming();
        if (!connected)
            return state.SkipWithError("link did not connect");
        const double share = idleCpuShare(2000);
        state.counters["cpu_percent_of_core"] = share * 100.0;
        std::printf("  %s: idle CPU %.2f %% of one core (limit 2 %%)\n", name, share * 100.0);
    }
}

// The baseline: what the peers and the event loop use with no link at all. The other idle figures
// contain this amount as well, since they cover the whole process.
void BM_IdleUnconnected(benchmark::State& state)
{
    idleCase(state, "unconnected", [] { return true; });
}

void BM_IdleEthernetLink(benchmark::State& state)
{
    // Declared outside the lambda so that the link stays connected during the measurement, and
    // stopped only after it.
    EthernetThread link;
    idleCase(state, "Ethernet link",
             [&]
             {
                 link.finder().setLocator(QHostAddress(QHostAddress::LocalHost), peers->locator.port(), 0);
                 link.setModulePort(peers->reg.tcpPort());
                 link.setProbeWaits(1000, 50, 1000);
                 return link.connectToDevice("00000042") == 0;
             });
    link.stop();
}

void BM_IdleWiFiLink(benchmark::State& state)
{
    const quint8 protocol = quint8(state.range(0));
    WiFiThread link;
    // The label follows the same argument as the port: nonzero for TCP, zero for UDP.
    idleCase(state, protocol ? "Wi-Fi link over TCP" : "Wi-Fi link over UDP",
             [&]
             {
                 link.setParameters(protocol, "127.0.0.1",
                                    protocol ? peers->reg.tcpPort() : peers->reg.udpPort());
                 link.setProbeWaits(1000, 50, 1000);
                 return link.connectToDevice("00000042") == 0;
             });
    link.stop();
}
} // namespace

BENCHMARK(BM_EthernetLink)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareTcp)->UseRealTime()->Unit(benchmark::kMicrosecond);
// The argument becomes part of the name, as in "BM_WiFiLink/1/real_time", and the pairs in main
// must match it exactly.
BENCHMARK(BM_WiFiLink)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WiFiLink)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareUdp)->UseRealTime()->Unit(benchmark::kMicrosecond);
// One iteration is fixed because each lasts two seconds; otherwise the library would choose the
// count itself and connect again for every iteration.
BENCHMARK(BM_IdleUnconnected)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleEthernetLink)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleWiFiLink)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleWiFiLink)->Arg(0)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Created after the application object, which Qt needs for its event handling, and destroyed
    // before it. All the benchmarks use this one set of peers.
    Peers shared;
    peers = &shared;
    // Each link is set against the bare socket of its own transport, so BM_BareTcp serves for two
    // pairs. The idle cases have no counterpart and are left out.
    return runWithRatios(argc, argv,
                         {{"BM_EthernetLink/real_time", "BM_BareTcp/real_time"},
                          {"BM_WiFiLink/1/real_time", "BM_BareTcp/real_time"},
                          {"BM_WiFiLink/0/real_time", "BM_BareUdp/real_time"}});
}
