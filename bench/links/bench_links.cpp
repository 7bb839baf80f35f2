// A parameter read (command 0x5C, parameter 10) through the RS-232 link over a
// pseudo-terminal, beside the same exchange made by a bare client that writes the frame and
// polls the descriptor itself; then the processor time of the connected link left idle.

#include "framecodec.h"
#include "ptyresponder.h"
#include "ratioreporter.h"
#include "rs232thread.h"
#include "tcommonprotocollayer.h"
#include "tserialport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace
{
struct Rig
{
    std::unique_ptr<PtyResponder> reg;
    std::unique_ptr<RS232Thread> link;
    std::unique_ptr<TCommonProtocolLayer> layer;
    int answers = 0;
};
Rig* gRig = nullptr;

QByteArray readRequest()
{
    return QByteArray::fromHex("0a00");
}

// Sum of user and system time, in clock ticks, of the process's threads with this name.
long threadTicks(const QString& name)
{
    long ticks = 0;
    const QStringList tasks = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& tid : tasks)
    {
        QFile comm("/proc/self/task/" + tid + "/comm");
        if (!comm.open(QIODevice::ReadOnly) || QString::fromLocal8Bit(comm.readAll()).trimmed() != name)
            continue;
        QFile stat("/proc/self/task/" + tid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // Fields after the command name in parentheses; utime and stime are the 14th and 15th.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            ticks += fields.at(11).toLong() + fields.at(12).toLong();
    }
    return ticks;
}

void BM_RS232LinkRoundTrip(benchmark::State& state)
{
    QEventLoop loop;
    QObject::connect(gRig->layer.get(), &TCommonProtocolLayer::sendResponseToCommand, &loop,
                     [&loop](quint8, quint16, quint16, quint8, QByteArray&) { loop.quit(); });
    for (auto _ : state)
    {
        QByteArray request = readRequest();
        gRig->layer->slotCommand(0x5C, request, 0);
        loop.exec();
    }
}

// The same frame and answer, written and read by hand on the same kind of pseudo-terminal.
void BM_BarePtyRoundTrip(benchmark::State& state)
{
    PtyResponder reg;
    reg.setParameter(10, "00000001");
    if (!reg.start())
    {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    TSerialPort port;
    port.setPortName(reg.slavePath());
    TPortSettings settings;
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

BENCHMARK(BM_RS232LinkRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BarePtyRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void reportIdleCpu(const char* what, const QString& threadName)
{
    const long hz = sysconf(_SC_CLK_TCK);
    const long before = threadTicks(threadName);
    QElapsedTimer clock;
    clock.start();
    // Keep the GUI side's event loop running as the program would.
    QEventLoop loop;
    QTimer::singleShot(5000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    const long used = threadTicks(threadName) - before;
    const double seconds = double(used) / double(hz);
    const double percent = 100.0 * seconds / (double(clock.elapsed()) / 1000.0);
    std::printf("%s: idle connected link used %.3f s of processor time in %.1f s: %.2f %% of one core "
                "(limit 2 %%): %s\n",
                what, seconds, clock.elapsed() / 1000.0, percent, percent < 2.0 ? "ok" : "TOO HIGH");
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    Rig rig;
    gRig = &rig;
    rig.reg = std::make_unique<PtyResponder>();
    rig.reg->setParameter(10, "00000001");
    rig.reg->setIdentity("00000001", "Talvir-01F");
    if (!rig.reg->start())
    {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    const QString path = rig.reg->slavePath();
    RS232Thread::setPortListProvider([path] { return QStringList{path}; });
    rig.link = std::make_unique<RS232Thread>();
    rig.link->setObjectName("kd-rs232");
    rig.link->setProbeWaits(20, 100);
    if (rig.link->connectToDevice("00000001") != 0)
    {
        std::fprintf(stderr, "the link did not connect\n");
        return 1;
    }
    rig.layer = std::make_unique<TCommonProtocolLayer>();
    QObject::connect(rig.layer.get(), &TCommonProtocolLayer::sendFullCommand, rig.link.get(),
                     &RS232Thread::slotFullCommand);
    QObject::connect(rig.link.get(), &RS232Thread::sendGetAnswer, rig.layer.get(),
                     &TCommonProtocolLayer::slotGetAnswer);
    QObject::connect(rig.link.get(), &RS232Thread::sendCommandIsSend, rig.layer.get(),
                     &TCommonProtocolLayer::slotCommandIsSend);

    const int rc = runWithRatios(argc, argv, {{"BM_RS232LinkRoundTrip/real_time", "BM_BarePtyRoundTrip/real_time"}});

    reportIdleCpu("RS-232 over a pseudo-terminal", "kd-rs232");
    rig.link->stop();
    return rc;
}
