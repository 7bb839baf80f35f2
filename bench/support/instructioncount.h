#ifndef INSTRUCTIONCOUNT_H
#define INSTRUCTIONCOUNT_H

// Instructions counted by valgrind's callgrind, where the processor's own counters are not
// passed on (a virtual machine). The bench runs once more as a child under callgrind; the
// child runs each case of a row once to warm it, then once counted, and dumps that pass under
// the case's label. Callgrind runs the program's threads one at a time on a simulated
// processor, so what else the machine is doing reaches the count only through the simulator, a
// program of its own whose answers come sooner or later: a wait that finds the answer there or
// not takes a pass of the loop more or less. Over four runs, quiet and beside two busy loops, a
// row's ratio moved by up to 9 %, each less than its distance from the goal's bound, where the
// processor time's ratio of the TCP archive reads went from 0.85 to 0.91 across their bound.
// It is the user-space part of every thread of the process (the window's thread, the link's or
// the floor's worker); the kernel's part is left out.

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#include <valgrind/valgrind.h>
#define KD_BENCH_HAS_CALLGRIND 1
#else
#define KD_BENCH_HAS_CALLGRIND 0
#endif

#include "threadcounts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace bench
{
// The dumps that end each warm-up pass; never read.
constexpr const char* WarmLabel = "warm-up, not counted";

// Whether this process is the child that counts.
inline bool underCallgrind()
{
#if KD_BENCH_HAS_CALLGRIND
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

// In the child: the case warmed, then counted and dumped under `label`; the child's log says
// which passes failed (a failed pass is not dumped, so its row shows no count).
// Callgrind's zeroing request resets the calling thread alone: a link's or a worker's thread
// would bring its warm-up pass, and in the first dump all it did since the program started, into
// the count. A dump ends every thread's share of the process's count instead, so the whole
// process is zeroed after the warm-up by a dump that is not read.
inline void countInstructions(const std::string& label, const std::function<double()>& run)
{
    bool counted = false;
#if KD_BENCH_HAS_CALLGRIND
    if (run() >= 0)
    {
        CALLGRIND_DUMP_STATS_AT(WarmLabel);
        counted = run() >= 0;
        if (counted)
            CALLGRIND_DUMP_STATS_AT(label.c_str());
    }
#endif
    std::printf("INSTRUCTIONS\t%s\t%s\n", label.c_str(), counted ? "counted" : "failed");
    std::fflush(stdout);
}

// The child's counts: every instruction of the process in each labelled pass.
class InstructionCounts
{
public:
    // Per exchange of a pass of `exchanges`; negative when not counted.
    double perExchange(const std::string& label, int exchanges) const
    {
        const auto found = totals.find(label);
        return found == totals.end() || exchanges <= 0 ? -1 : found->second / exchanges;
    }
    bool any() const { return !totals.empty(); }
    // Why nothing was counted, for the summary's foot.
    std::string why;

    // Runs this program again under callgrind with `arguments` (the child sees the environment
    // as it is now) and reads the counts it dumped.
    static InstructionCounts ofChild(const QStringList& arguments, int timeoutSeconds = 1200)
    {
        return ofProgram(QCoreApplication::applicationFilePath(), arguments, timeoutSeconds);
    }
    // The same for another program that counts with countInstructions.
    static InstructionCounts ofProgram(const QString& program, const QStringList& arguments,
                                       int timeoutSeconds = 1200)
    {
        InstructionCounts counts;
        if (!KD_BENCH_HAS_CALLGRIND)
        {
            counts.why = "valgrind's headers were not there when the bench was built";
            return counts;
        }
        const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
        if (valgrind.isEmpty())
        {
            counts.why = "valgrind is not installed";
            return counts;
        }
        QTemporaryDir folder;
        if (!folder.isValid())
        {
            counts.why = "no temporary folder";
            return counts;
        }
        QProcess child;
        child.setProgram(valgrind);
        child.setArguments(
            QStringList{"--tool=callgrind", "--callgrind-out-file=" + folder.filePath("out"), program} +
            arguments);
        // Nobody reads the child while it runs: its output goes to a file, so a full pipe cannot stop it.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.setStandardOutputFile(folder.filePath("log"));
        child.start();
        if (!child.waitForFinished(timeoutSeconds * 1000))
        {
            child.kill();
            child.waitForFinished(5000);
            counts.why = "the counting run did not end";
            return counts;
        }
        // Each dump of the run: "desc: Trigger: Client Request: <label>" and "summary: <count>".
        const QString prefix = QStringLiteral("desc: Trigger: Client Request: ");
        for (const QString& name : QDir(folder.path()).entryList({"out.*"}, QDir::Files))
        {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            std::string label;
            double summary = -1;
            while (!file.atEnd())
            {
                const QString line = QString::fromUtf8(file.readLine()).trimmed();
                if (line.startsWith(prefix))
                    label = line.mid(prefix.size()).toStdString();
                else if (line.startsWith(QStringLiteral("summary: ")))
                    summary = line.mid(9).section(' ', 0, 0).toDouble();
            }
            if (!label.empty() && label != WarmLabel && summary > 0)
                counts.totals[label] = summary;
        }
        if (counts.totals.empty())
        {
            QFile log(folder.filePath("log"));
            const QByteArray tail =
                log.open(QIODevice::ReadOnly) ? log.readAll().trimmed().split('\n').last() : "";
            counts.why = "the counting run counted nothing (exit " + std::to_string(child.exitCode()) + ": " +
                         tail.toStdString() + ")";
        }
        return counts;
    }

private:
    std::map<std::string, double> totals;
};

// The label of a row's case under callgrind: the measured one, the bare client, the floor.
inline std::string instructionLabel(const std::string& row, int which)
{
    static const char* const cases[] = {"measured", "bare", "floor"};
    return row + "|" + cases[which < 0 || which > 2 ? 0 : which];
}

// Gives the measured case's and the floor's tallies (the first and the third) what each adds above
// the bare client per exchange. A simulator inside the bench (the USB stand-in, page 20's) works
// in every case alike; taking out the bare client's count leaves it out with the bare client's
// few instructions. The bare client's own tally stays uncounted.
inline void setInstructionsAboveBare(std::vector<CountTally>& tallies, const InstructionCounts& counts,
                                     const std::string& row, int exchanges)
{
    const double bare = counts.perExchange(instructionLabel(row, 1), exchanges);
    for (size_t i : {size_t(0), size_t(2)})
    {
        const double all = counts.perExchange(instructionLabel(row, int(i)), exchanges);
        if (i < tallies.size() && all > 0 && bare > 0 && all > bare)
        {
            tallies[i].instructions = all - bare;
            tallies[i].instructionsWhat = "above the bare client, callgrind";
        }
    }
}

// In the child: a row's three cases counted in turn (see countInstructions).
inline void countRowInstructions(const std::string& row, const std::vector<std::function<double()>>& cases)
{
    for (size_t i = 0; i < cases.size() && i < 3; ++i)
        countInstructions(instructionLabel(row, int(i)), cases[i]);
}

// What the instructions stand on here, for the summary's foot.
inline void callgrindNote(const InstructionCounts& counts);

// The counts of this run's rows from a child under callgrind, where the processor's counters are
// missing and the run has rows to count (`arguments` tell the child which); the summary's foot
// is told what they stand on. Empty in the child itself and where the processor counts.
inline InstructionCounts childInstructions(const QStringList& arguments, bool rowsWanted = true)
{
    InstructionCounts counts;
    if (underCallgrind() || countKinds().instructions || !rowsWanted)
        return counts;
    // fromEnvironment takes only counts above 0: "0" is read here.
    const char* wanted = std::getenv("KD_BENCH_INSTRUCTIONS");
    if (wanted && std::strcmp(wanted, "0") == 0)
        counts.why = "left out (KD_BENCH_INSTRUCTIONS=0)";
    else
        counts = InstructionCounts::ofChild(arguments);
    callgrindNote(counts);
    return counts;
}

inline void callgrindNote(const InstructionCounts& counts)
{
    std::printf(
        "COUNTS\tinstructions, where the processor's counters are missing: %s\n",
        counts.any()
            ? "counted by callgrind (every thread of the process, user space, a pass of "
              "its own after one to warm; the measured case's and the floor's above the bare client's)"
            : counts.why.c_str());
    std::fflush(stdout);
}
} // namespace bench

#endif // INSTRUCTIONCOUNT_H
