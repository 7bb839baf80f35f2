// Every link beside a bare client of its transport, both talking to the register simulator:
// - round trip of one parameter read (command 0x5C, parameter 10) through the protocol layer,
//   against raw termios on a pseudo-terminal, raw sockets, raw libusb-0.1 calls;
// - 500 distinct archive documents read in a row (type 87, each read started from the last
//   one's completion, as the archive page does), against the bare client sending the same frames;
// - the same round trips and archive reads on a paced line (pacedline.h): the simulator carries
//   the bytes at 115,200 baud and hands the answers over in small pieces, as a serial driver does;
// - wake-ups of every thread of the process while the link is connected and idle, and with no
//   link at all, over KD_BENCH_IDLE_SECONDS (default 30).
// What a person feels decides: the share of one core that the program's own work (the processor
// time of the window's thread and the link's over a whole pass) takes on the paced line, how much
// longer than the line's own time (the bare client's) an exchange takes, and on the paced line the
// program's processor time against its floor's: the same bare client behind the two thread hops
// every exchange of a link makes (the frame handed to a worker thread woken as that link is woken,
// the answer handed back by a queued call, the next frame handed over from its handling in one run
// of the window's loop), sleeping through a frame as the links do. The hops alone are timed against
// a queued call that stays on one thread.
// The round trips and the archive reads count, exchange by exchange, the processor time, system
// calls and instructions of the window's thread and of the link's (or the floor's) thread. Where
// the processor has no counters, the instructions are counted in a child under callgrind
// (instructioncount.h).
// The simulator runs as its own program (tools/regsim), so its threads are not counted; the
// USB stand-in is a library that carries each call to that program's USB socket, where a bulk
// read waits for its bytes as the kernel's does.

#include "archivestate.h"
#include "bareclients.h"
#include "benchstats.h"
#include "ethernetthread.h"
#include "frameparser.h"
#include "instructioncount.h"
#include "linkjoin.h"
#include "pacedline.h"
#include "processwakes.h"
#include "registersimulator.h"
#include "rs232thread.h"
#include "tcommonprotocollayer.h"
#include "threadcounts.h"
#include "tlibraryusb.h"
#include "treadarchivedocumentfn.h"
#include "usbthread.h"
#include "wifithread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace
{
// Enough repetitions for a median that holds still on a shared machine.
const int Repetitions = bench::repetitions(15);
// The round trips run in short blocks, link, bare client and floor in turn, so that the three
// of a repetition meet the same load; the link's ratio to its floor is taken pair by pair.
const int RoundTripBlocks = 4 * Repetitions;
constexpr int RoundTrips = 50;
// The counting pass takes its ratios pair by pair too, over as many pairs as there are
// repetitions (a round-trip block is as long as a repetition of the archive reads needs to
// tell a typical exchange from the rest).
const int CountBlocks = std::max(3, Repetitions);
const int CountRepetitions = std::max(3, Repetitions);
constexpr int HopTrips = 2000;
// Round trips of the counted pass under callgrind.
constexpr int CountedTrips = 200;
constexpr quint32 ArchiveReads = 500;
// At the line's pace: a pass of round trips and one of archive documents, repeated alternately
// with the bare client's (a document takes some 20 ms of the line).
constexpr int PacedTrips = 30;
constexpr int PacedDocuments = 40;
// As many as the unpaced rows: each pass is a few milliseconds of processor time, and a verdict
// must not turn with the load beside the bench.
const int PacedRepetitions = std::max(3, Repetitions);
const int IdleSeconds = bench::fromEnvironment("KD_BENCH_IDLE_SECONDS", 30);
const char* const Number = "00000042";

// The register simulator as a program of its own; its "regsim: <what> <where>" lines.
class Regsim
{
public:
    bool start(const QStringList& args)
    {
        process.setProgram(QStringLiteral(KD_REGSIM_PROGRAM));
        process.setArguments(args);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForStarted(5000))
            return false;
        for (;;)
        {
            while (!process.canReadLine())
                if (!process.waitForReadyRead(5000))
                    return false;
            const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
            const QStringList words = line.split(' ');
            if (words.size() >= 3 && words[0] == "regsim:")
                where.insert(words[1], words.mid(2));
            if (line.startsWith("regsim: ready"))
                return true;
        }
    }
    ~Regsim()
    {
        process.terminate();
        process.waitForFinished(3000);
    }
    quint16 port(const QString& what) const
    {
        return quint16(where.value(what).value(0).section(':', 1).toUInt());
    }
    QString pty() const { return where.value("pty").value(0); }
    // Paces the register's line (regsim's control channel, when started with one); 0 ends it.
    bool setLinePace(int pieceBytes)
    {
        const QString path = where.value("control").value(0);
        QLocalSocket control;
        control.connectToServer(path);
        if (path.isEmpty() || !control.waitForConnected(5000))
            return false;
        control.write(
            QStringLiteral("{\"op\":\"setTiming\",\"linePieceBytes\":%1}\n").arg(pieceBytes).toUtf8());
        while (!control.canReadLine())
            if (!control.waitForReadyRead(5000))
                return false;
        return control.readLine().contains("\"ok\":true");
    }

private:
    QProcess process;
    QMap<QString, QStringList> where;
};

QByteArray parameterRead()
{
    return QByteArray::fromHex("0a00");
}

// The archive read's command data for document `number`, as the command object builds it.
QByteArray archiveRequest(quint32 number)
{
    TReadArchiveDocumentFN reader;
    QByteArray request;
    QObject::connect(&reader, &TReadArchiveDocumentFN::signalCommand,
                     [&request](quint8, QByteArray& data, quint8) { request = data; });
    reader.slotReadArchiveDocumentFN(number);
    return request;
}

regsim::RegisterState archiveState(const char* number)
{
    return bench::archiveState(number, ArchiveReads);
}

// A register whose archive holds documents 1 to ArchiveReads, kept in a state file for the
// simulator program.
bool writeArchiveState(const QString& path)
{
    QString error;
    if (regsim::RegisterSimulator(archiveState(Number)).saveStateFile(path, &error))
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return false;
}

using namespace bench;

// ---- the program's side: the layer joined to the link, as the page stack joins it -----------

class LinkRig
{
public:
    explicit LinkRig(TInterfaceThread& link) : link(link)
    {
        joinLink(layer, link);
        QObject::connect(&layer, &TCommonProtocolLayer::sendResponseToCommand, &loop,
                         [this](quint8, quint16, quint16 result, quint8, QByteArray&)
                         {
                             if (archiveLeft > 0)
                                 return; // the archive reader's answers end at its completion
                             ok = result == 0;
                             if (!ok || tripsLeft <= 0)
                             {
                                 tripsLeft = 0;
                                 loop.quit();
                                 return;
                             }
                             bench::exchangeEnded();
                             if (--tripsLeft > 0)
                                 askParameter();
                             else
                                 loop.quit();
                         });
        QObject::connect(&layer, &TCommonProtocolLayer::signalError, &loop,
                         [this]
                         {
                             ok = false;
                             archiveLeft = 0;
                             tripsLeft = 0;
                             loop.quit();
                         });
        QObject::connect(&reader, &TReadArchiveDocumentFN::signalCommand, &layer,
                         &TCommonProtocolLayer::slotCommand);
        QObject::connect(&layer, &TCommonProtocolLayer::sendResponseToCommand, &reader,
                         &TReadArchiveDocumentFN::slotAnswer);
        QObject::connect(&reader, qOverload<quint16>(&TReadArchiveDocumentFN::signalError), &loop,
                         [this](quint16)
                         {
                             ok = false;
                             archiveLeft = 0;
                             loop.quit();
                         });
        QObject::connect(&reader, &TReadArchiveDocumentFN::signalCompleted, &loop,
                         [this]
                         {
                             bench::exchangeEnded();
                             if (--archiveLeft > 0)
                                 reader.slotReadArchiveDocumentFN(nextDocument());
                             else
                                 loop.quit();
                         });
    }
    ~LinkRig()
    {
        partLink(layer, link);
        link.stop();
    }

    // Seconds per parameter read, negative on a failure. Each answer asks the next read from its
    // handler, as a page does, in one run of the loop: a loop left and entered again for each
    // exchange would cost the window's thread a wake-up call and a pass of its own, which the
    // program never makes.
    double roundTrips(int count)
    {
        ok = false;
        tripsLeft = count;
        const double start = bench::nowSeconds();
        askParameter();
        loop.exec();
        const double seconds = bench::nowSeconds() - start;
        const bool whole = ok && tripsLeft == 0;
        tripsLeft = 0;
        return whole ? seconds / count : -1;
    }
    // Documents a second over documents 1 to count, negative on a failure.
    double archiveRate(int count)
    {
        ok = true;
        archiveLeft = count;
        document = 0;
        const double start = bench::nowSeconds();
        reader.slotReadArchiveDocumentFN(nextDocument());
        loop.exec();
        const double seconds = bench::nowSeconds() - start;
        archiveLeft = 0;
        return ok ? count / seconds : -1;
    }

    TInterfaceThread& link;
    TCommonProtocolLayer layer;
    TReadArchiveDocumentFN reader;
    QEventLoop loop;
    bool ok = false;
    int archiveLeft = 0;
    quint32 document = 0;

private:
    quint32 nextDocument() { return ++document; }
    void askParameter()
    {
        QByteArray data = parameterRead();
        layer.slotCommand(0x5C, data, 0);
    }
    int tripsLeft = 0;
};

template <class Client> double bareRoundTrips(Client& client, const QByteArray& frame, int count)
{
    const double start = bench::nowSeconds();
    for (int i = 0; i < count; ++i)
    {
        if (client.exchange(frame) != 1)
            return -1;
        bench::exchangeEnded();
    }
    return (bench::nowSeconds() - start) / count;
}

// The same documents as the link reads, one frame each.
template <class Client> double bareArchiveRate(Client& client, const QVector<QByteArray>& frames)
{
    const double start = bench::nowSeconds();
    for (const QByteArray& frame : frames)
    {
        if (client.exchange(frame) != 1)
            return -1;
        bench::exchangeEnded();
    }
    return frames.size() / (bench::nowSeconds() - start);
}

// The floor's passes: the same exchanges across the hops, in one run of the window's loop.
double bareRoundTrips(HopClient& floor, const QByteArray& frame, int count)
{
    return floor.pass(count, [&frame](int) { return frame; });
}

double bareArchiveRate(HopClient& floor, const QVector<QByteArray>& frames)
{
    const double seconds = floor.pass(frames.size(), [&frames](int i) { return frames.at(i); });
    return seconds > 0 ? 1 / seconds : -1;
}

// Documents a second as seconds a document.
std::vector<double> secondsEach(const std::vector<double>& rates)
{
    std::vector<double> seconds;
    for (double rate : rates)
        seconds.push_back(rate > 0 ? 1 / rate : 0);
    return seconds;
}

// Seconds per empty exchange across the two hops; the baseline is a queued call the main thread
// makes to itself, the event-loop part of the exchange without the thread crossing.
void hopFigure(const char* name, HopClient::Wake wake)
{
    HopClient hops(wake, nullptr);
    QObject home;
    QEventLoop loop;
    const QByteArray nothing;
    std::vector<double> m, b;
    bench::alternate(
        Repetitions, [&] { return bareRoundTrips(hops, nothing, HopTrips); },
        [&]
        {
            const double start = bench::nowSeconds();
            for (int i = 0; i < HopTrips; ++i)
            {
                QMetaObject::invokeMethod(
                    &home, [&loop] { loop.quit(); }, Qt::QueuedConnection);
                loop.exec();
            }
            return (bench::nowSeconds() - start) / HopTrips;
        },
        m, b);
    bench::timeFigure(name, m, b, "- (hop cost; baseline: a queued call on one thread)");
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wake-ups a second of every thread of this process while the main thread runs its event loop
// and nobody asks anything, over IdleSeconds; the processor share beside it.
void idleFigure(const QString& what, const char* goal)
{
    QEventLoop settle;
    QTimer::singleShot(1000, &settle, &QEventLoop::quit);
    settle.exec();
    QEventLoop loop;
    QTimer::singleShot(IdleSeconds * 1000, &loop, &QEventLoop::quit);
    const bench::ProcessWakes before = bench::processWakes(getpid());
    const double cpu = processCpuSeconds();
    const double start = bench::nowSeconds();
    loop.exec();
    const bench::ProcessWakes after = bench::processWakes(getpid());
    const double wall = bench::nowSeconds() - start;
    const double share = (processCpuSeconds() - cpu) / wall * 100;
    // The quit timer itself wakes the main thread once.
    int ended = 0;
    const double rate = double(qMax<long long>(0, after.since(before, &ended) - 1)) / wall;
    char measured[160];
    std::snprintf(measured, sizeof measured,
                  "%.2f wake-ups/s (%d threads, %d ended, %.0f s), %.3f %% of a core", rate, after.threads,
                  ended, wall, share);
    const QByteArray name = ("idle, every thread of the bench process, " + what).toUtf8();
    bench::figure(name.constData(), measured, "-", rate, goal);
}

// The link's and the bare client's round trips and archive reads at the line's pace (`pace` sets
// both registers' lines; 0 ends it): the program's own processor time against the bare client's.
void pacedRows(const QByteArray& tag, LinkRig& rig, BareClient& bare, HopClient& floor,
               const QByteArray& readFrame, const QVector<QByteArray>& archiveFrames,
               const std::function<bool(int)>& pace)
{
    if (!pace(bench::LinePieceBytes))
    {
        bench::failed(("round trip, " + tag + ", paced line").constData(), "the line could not be paced");
        return;
    }
    const std::vector<std::string> workers{rig.link.metaObject()->className()};
    const QVector<QByteArray> documents = archiveFrames.mid(0, PacedDocuments);
    struct Row
    {
        QByteArray what;
        std::function<double()> program, baseline, floor;
        int exchanges;
    };
    const Row rows[] = {{"round trip, " + tag, [&] { return rig.roundTrips(PacedTrips); },
                         [&] { return bareRoundTrips(bare, readFrame, PacedTrips); },
                         [&] { return bareRoundTrips(floor, readFrame, PacedTrips); }, PacedTrips},
                        {QByteArray::number(PacedDocuments) + " distinct archive documents in a row, " + tag,
                         [&] { return rig.archiveRate(PacedDocuments); },
                         [&] { return bareArchiveRate(bare, documents); },
                         [&] { return bareArchiveRate(floor, documents); }, PacedDocuments}};
    for (const Row& row : rows)
        bench::pacedRow(row.what.toStdString(), workers, row.program, row.baseline, row.floor,
                        PacedRepetitions, row.exchanges);
    pace(0);
}

template <class Connect>
void linkCase(const char* name, TInterfaceThread& link, Connect connect,
              const std::function<std::unique_ptr<BareClient>()>& makeBare, HopClient::Wake wake,
              const bench::InstructionCounts& instructions, const std::function<bool(int)>& pace)
{
    const QByteArray tag(name);
    if (!connect())
    {
        bench::failed(("round trip, " + tag).constData(), "the link did not connect");
        return;
    }
    std::unique_ptr<BareClient> bare = makeBare();
    if (!bare)
    {
        bench::failed(("round trip, " + tag).constData(), "no bare client");
        link.stop();
        return;
    }
    LinkRig rig(link);
    FrameParser codec;
    const QByteArray readFrame = codec.buildCommandFrame(0x5C, parameterRead());
    QVector<QByteArray> archiveFrames;
    for (quint32 n = 1; n <= ArchiveReads; ++n)
        archiveFrames.append(codec.buildCommandFrame(0x53, archiveRequest(n)));
    // The same bare client, run from the worker thread while the main thread waits in its loop.
    auto floor = std::make_unique<HopClient>(wake, bare.get());
    const char* const floorGoal = "- (information: the bare client behind the two thread hops)";
    const char* const linkGoal = "- (information: what the link adds above the hops, to find waste)";

    // After each timed pass, a counting pass runs the same cases again, counting their work
    // exchange by exchange on the window's thread and on the thread that serves it: the link's
    // own, none for the bare client, the floor's worker.
    const std::vector<std::string> workers{link.metaObject()->className(), {}, "HopClient"};
    if (bench::underCallgrind())
    {
        // The child that counts instructions: each case warmed, then counted, nothing timed.
        const std::vector<std::function<double()>> trips{
            [&] { return rig.roundTrips(CountedTrips); },
            [&] { return bareRoundTrips(*bare, readFrame, CountedTrips); },
            [&] { return bareRoundTrips(*floor, readFrame, CountedTrips); }};
        const std::vector<std::function<double()>> reads{
            [&] { return rig.archiveRate(int(ArchiveReads)); },
            [&] { return bareArchiveRate(*bare, archiveFrames); },
            [&] { return bareArchiveRate(*floor, archiveFrames); }};
        bench::countRowInstructions(std::string(name) + "|round trip", trips);
        bench::countRowInstructions(std::string(name) + "|archive", reads);
        return;
    }
    const auto withInstructions = [&](std::vector<bench::CountTally> tallies, const char* row, int exchanges)
    {
        bench::setInstructionsAboveBare(tallies, instructions, std::string(name) + "|" + row, exchanges);
        return tallies;
    };

    // The bytes of an exchange on the line, request and answer, as the bare client sends and reads them.
    const double tripBytes = bytesOnLine(*bare, {readFrame});
    const double documentBytes = bytesOnLine(*bare, archiveFrames);

    std::vector<std::vector<double>> f;
    const std::vector<std::function<double()>> roundTrips{
        [&] { return rig.roundTrips(RoundTrips); },
        [&] { return bareRoundTrips(*bare, readFrame, RoundTrips); },
        [&] { return bareRoundTrips(*floor, readFrame, RoundTrips); }};
    if (tripBytes > 0 && bench::rotate(RoundTripBlocks, roundTrips, f))
    {
        const std::vector<bench::CountTally> c =
            withInstructions(bench::countPass(CountBlocks, workers, roundTrips), "round trip", CountedTrips);
        const auto time = [](const std::vector<double>& seconds)
        { return bench::withSpread(seconds, 1e6, "us"); };
        const QByteArray what = "round trip, " + tag;
        // What a person feels: how much longer than the line an exchange takes, and how much of a
        // core the program needs to keep up with a 115,200-baud line.
        bench::aboveLineFigure((what + ": time above the line's own").constData(), f[0], f[1]);
        bench::shareFigure((what + ": share of one core to keep up with 115,200 baud").constData(), c[0],
                           tripBytes, bench::ShareInformation);
        // Where the work goes: the hops a link on its own thread makes, and what the link adds above them.
        bench::countedFigure((what + ", floor against bare").constData(), time(f[2]), time(f[1]),
                             bench::median(f[2]) / bench::median(f[1]), {}, floorGoal, bench::Sense::Cost,
                             c[2], c[1]);
        bench::countedFigure((what + ", link against the floor").constData(), time(f[0]), time(f[2]),
                             bench::pairedRatio(f[0], f[2]), {}, linkGoal, bench::Sense::Cost, c[0], c[2]);
    }
    else
    {
        bench::failed(("round trip, " + tag).constData(), "an exchange failed");
    }

    const std::vector<std::function<double()>> archive{[&] { return rig.archiveRate(int(ArchiveReads)); },
                                                       [&] { return bareArchiveRate(*bare, archiveFrames); },
                                                       [&]
                                                       { return bareArchiveRate(*floor, archiveFrames); }};
    if (documentBytes > 0 && bench::rotate(Repetitions, archive, f))
    {
        const std::vector<bench::CountTally> c = withInstructions(
            bench::countPass(CountRepetitions, workers, archive), "archive", int(ArchiveReads));
        const auto rate = [](const std::vector<double>& docs)
        { return bench::withSpread(docs, 1, "docs/s", "%.0f"); };
        const double b = bench::median(f[1]), h = bench::median(f[2]);
        const QByteArray what = "500 distinct archive documents in a row, " + tag;
        bench::aboveLineFigure((what + ": time above the line's own, a document").constData(),
                               secondsEach(f[0]), secondsEach(f[1]), bench::AboveLineInformation);
        bench::shareFigure((what + ": share of one core to keep up with 115,200 baud").constData(), c[0],
                           documentBytes, bench::ShareInformation);
        bench::countedFigure((what + ", floor against bare").constData(), rate(f[2]), rate(f[1]), h / b, {},
                             floorGoal, bench::Sense::Rate, c[2], c[1]);
        bench::countedFigure((what + ", link against the floor").constData(), rate(f[0]), rate(f[2]),
                             bench::pairedRatio(f[0], f[2]), {}, linkGoal, bench::Sense::Rate, c[0], c[2]);
    }
    else
    {
        bench::failed(("500 distinct archive documents in a row, " + tag).constData(), "a read failed");
    }
    pacedRows(tag, rig, *bare, *floor, readFrame, archiveFrames, pace);
    floor.reset();
    bare.reset();
    // Nothing here tells the USB link of device changes (no udev, no bus watch): it looks itself.
    const bool usb = qobject_cast<USBThread*>(&link) != nullptr;
    idleFigure(QString::fromUtf8(name) + " connected" +
                   (usb ? QStringLiteral(", no device-change notices (no udev stand-in)") : QString()),
               "<= 1 wake-up/s");
}
} // namespace

int main(int argc, char** argv)
{
    // The USB link loads "libusb-0.1.so.4" from the library path: put the stand-in first and
    // start again.
    if (!std::getenv("KD_BENCH_WIRE_STUB"))
    {
        QByteArray path = KD_REGSIM_USBSTUB_DIR;
        if (const char* old = std::getenv("LD_LIBRARY_PATH"))
            path += QByteArray(":") + old;
        setenv("LD_LIBRARY_PATH", path.constData(), 1);
        setenv("KD_BENCH_WIRE_STUB", "1", 1);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    QCoreApplication app(argc, argv);
    const QStringList only = app.arguments().mid(1);
    const auto wanted = [&only](const char* name) { return only.isEmpty() || only.contains(name); };

    // One simulated register on every transport for the links; a second one on its own
    // pseudo-terminal for the bare serial client (a line has one reader).
    // Both keep their archive in a state file of their own.
    QTemporaryDir states;
    const QString state = states.filePath("link.json"), bareState = states.filePath("bare.json");
    if (!states.isValid() || !writeArchiveState(state) || !writeArchiveState(bareState))
        return 1;
    Regsim sim;
    Regsim bareSerial;
    const QString usbSocket = states.filePath("usb.socket");
    if (!sim.start({"--pty", "--baud", "115200", "--tcp", "127.0.0.1:0", "--udp", "127.0.0.1:0", "--module",
                    "127.0.0.1:0", "--locator", "127.0.0.1:0", "--usb-socket", usbSocket, "--factory-number",
                    Number, "--state", state, "--control", states.filePath("link.control")}) ||
        !bareSerial.start({"--pty", "--baud", "115200", "--factory-number", Number, "--state", bareState,
                           "--control", states.filePath("bare.control")}))
    {
        std::fprintf(stderr, "the register simulator did not start\n");
        return 1;
    }

    bench::countsNote();
    // Instructions where the processor's counters are missing: the links' cases once more, in a
    // child under callgrind (KD_BENCH_INSTRUCTIONS=0 leaves it out).
    QStringList links;
    for (const char* key : {"rs232", "usb", "ethernet", "wifi-tcp", "wifi-udp"})
        if (wanted(key))
            links << key;
    const bench::InstructionCounts instructions = bench::childInstructions(links, !links.isEmpty());
    if (wanted("idle") && !bench::underCallgrind())
        idleFigure("no link", "<= 0 wake-ups/s");
    if (wanted("hops") && !bench::underCallgrind())
    {
        hopFigure("thread hops alone, pipe wake (RS-232, network)", HopClient::Wake::Pipe);
        hopFigure("thread hops alone, dispatcher wake (for comparison)", HopClient::Wake::Dispatcher);
        hopFigure("thread hops alone, condition-variable wake (USB)", HopClient::Wake::Condition);
        hopFigure("thread hops alone, QWaitCondition wake (for comparison)", HopClient::Wake::QtCondition);
    }

    // The network links and their bare clients share the one register; the serial ones have one each.
    const auto paceSim = [&sim](int pieceBytes) { return sim.setLinePace(pieceBytes); };
    if (wanted("rs232"))
    {
        const QString path = sim.pty();
        RS232Thread::setPortListProvider([path] { return QStringList{path}; });
        RS232Thread link;
        link.setProbeWaits(20, 100);
        linkCase(
            "RS-232 (pty)", link, [&] { return link.connectToDevice(Number) == 0; },
            [&] { return barePty(bareSerial.pty()); }, HopClient::Wake::Pipe, instructions,
            [&](int pieceBytes)
            { return sim.setLinePace(pieceBytes) && bareSerial.setLinePace(pieceBytes); });
    }
    if (wanted("usb"))
    {
        // The register is the simulator program's, on its USB socket: the stand-in libusb carries
        // each call there and a bulk read sleeps until its bytes come, as the kernel's does, so
        // the register's work is in neither the link's thread nor the bare client's. The link
        // and the bare client share it, as the network links share theirs.
        qputenv("REGSIM_USB_SOCKET", QFile::encodeName(usbSocket));
        TLibraryUSB library;
        if (TLibraryUSB::isComplete())
        {
            USBThread link;
            link.setProbeWaits(10, 2000);
            linkCase(
                "USB (stand-in)", link, [&] { return link.connectToDevice(Number) == 0; },
                []() -> std::unique_ptr<BareClient>
                {
                    auto client = std::make_unique<BareUsb>();
                    return client->open(Number) ? std::move(client) : nullptr;
                },
                HopClient::Wake::Condition, instructions, paceSim);
        }
        else
        {
            bench::failed("round trip, USB (stand-in)", "the stand-in libusb-0.1 was not loaded");
        }
    }
    if (wanted("ethernet"))
    {
        EthernetThread link;
        link.finder().setLocator(QHostAddress(QHostAddress::LocalHost), sim.port("locator"), 0);
        link.setModulePort(sim.port("module"));
        link.setProbeWaits(1000, 50, 1000);
        linkCase(
            "Ethernet", link, [&] { return link.connectToDevice(Number) == 0; },
            [&] { return bareSocket(SOCK_STREAM, sim.port("module"), 6); }, HopClient::Wake::Pipe,
            instructions, paceSim);
    }
    if (wanted("wifi-tcp"))
    {
        WiFiThread link;
        link.setParameters(1, "127.0.0.1", sim.port("tcp"));
        link.setProbeWaits(1000, 50, 1000);
        linkCase(
            "Wi-Fi TCP", link, [&] { return link.connectToDevice(Number) == 0; },
            [&] { return bareSocket(SOCK_STREAM, sim.port("tcp"), 0); }, HopClient::Wake::Pipe, instructions,
            paceSim);
    }
    if (wanted("wifi-udp"))
    {
        WiFiThread link;
        link.setParameters(0, "127.0.0.1", sim.port("udp"));
        link.setProbeWaits(1000, 50, 1000);
        linkCase(
            "Wi-Fi UDP", link, [&] { return link.connectToDevice(Number) == 0; },
            [&] { return bareSocket(SOCK_DGRAM, sim.port("udp"), 0); }, HopClient::Wake::Pipe, instructions,
            paceSim);
    }
    return 0;
}
