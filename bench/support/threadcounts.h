#ifndef THREADCOUNTS_H
#define THREADCOUNTS_H

// Work of single threads, counted by the kernel for that thread alone (perf_event_open on its
// task id): the processor time it ran (task-clock, in user space and in the kernel), the system
// calls it made and the instructions it ran in user space. A load beside the bench stretches and
// scatters the times of an exchange, which are mostly waits; a thread's processor time counts
// only its own running, so a wait for a processor adds nothing to it.
//
// The instructions decide where they are counted (see countedFigure): a load moves them least.
// They leave the kernel's part out, so they judge the work our code adds above the
// transport's calls, which the floor makes too. Where the processor's counters are missing,
// callgrind counts them (instructioncount.h). The processor time, user space and kernel together,
// decides where no instructions are counted; a load moves it less than the times but still
// moves it (another thread's work between two exchanges leaves the caches cold). The system calls
// tell where the time went and decide nothing: a call's cost ranges from a flag read to a sleep,
// and how many calls an exchange takes moves with the timing (an answer read in one piece or two,
// a wake that finds its work already done).
//
// Processor time needs only perf_event_open; instructions need the processor's counters, which
// a virtual machine may not pass on; system calls need the id of the raw_syscalls:sys_enter
// trace point, which only a tracing folder the user may read gives. A kind that cannot be
// counted is reported as such, never guessed. Linux only.

#include "benchstats.h"

#include <dirent.h>
#include <linux/perf_event.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench
{
inline int perfEventOpen(perf_event_attr& attr, pid_t tid, int group)
{
    return int(syscall(SYS_perf_event_open, &attr, tid, -1, group, PERF_FLAG_FD_CLOEXEC));
}

inline long long syscallTracepointId()
{
    for (const char* path : {"/sys/kernel/tracing/events/raw_syscalls/sys_enter/id",
                             "/sys/kernel/debug/tracing/events/raw_syscalls/sys_enter/id"})
    {
        std::ifstream file(path);
        long long id = -1;
        if (file >> id && id >= 0)
            return id;
    }
    return -1;
}

// The kinds this machine lets us count on our own threads, and why a kind is missing; found
// once by trying them on the calling thread.
struct CountKinds
{
    bool instructions = false;
    bool syscalls = false;
    bool cpuTime = false;
    std::string instructionsWhy;
    std::string syscallsWhy;
    std::string cpuTimeWhy;
    long long syscallId = -1;
};

inline perf_event_attr counterAttributes(uint32_t type, uint64_t config)
{
    perf_event_attr attr{};
    attr.size = sizeof attr;
    attr.type = type;
    attr.config = config;
    // Instructions in user space only, which every user may count on their own threads; a trace
    // point fires in the kernel, so excluding the kernel would hide every call; the processor
    // time takes the kernel's part too, the calls' cost.
    attr.exclude_kernel = type == PERF_TYPE_HARDWARE ? 1 : 0;
    attr.exclude_hv = 1;
    attr.read_format = PERF_FORMAT_GROUP;
    return attr;
}

// Whether a counter opens on the calling thread; why not, when it does not.
inline bool opens(uint32_t type, uint64_t config, std::string& why)
{
    perf_event_attr attr = counterAttributes(type, config);
    const int fd = perfEventOpen(attr, 0, -1);
    if (fd >= 0)
    {
        ::close(fd);
        return true;
    }
    const int error = errno;
    why = type == PERF_TYPE_HARDWARE && (error == ENOENT || error == EOPNOTSUPP || error == ENODEV)
              ? "no processor counters here (virtual machine without a PMU)"
              : std::string("perf_event_open: ") + std::strerror(error);
    return false;
}

inline const CountKinds& countKinds()
{
    static const CountKinds kinds = []
    {
        CountKinds k;
        k.instructions = opens(PERF_TYPE_HARDWARE, PERF_COUNT_HW_INSTRUCTIONS, k.instructionsWhy);
        k.cpuTime = opens(PERF_TYPE_SOFTWARE, PERF_COUNT_SW_TASK_CLOCK, k.cpuTimeWhy);
        k.syscallId = syscallTracepointId();
        if (k.syscallId < 0)
            k.syscallsWhy = "the sys_enter trace point's id is not readable (tracing folder)";
        else
            k.syscalls = opens(PERF_TYPE_TRACEPOINT, uint64_t(k.syscallId), k.syscallsWhy);
        return k;
    }();
    return kinds;
}

// The threads of this process whose name (comm, as QThread sets it from the object's name or
// class) is `name`.
inline std::vector<pid_t> threadsNamed(const std::string& name)
{
    std::vector<pid_t> found;
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return found;
    while (const dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name.substr(0, 15))
            found.push_back(pid_t(std::stol(entry->d_name)));
    }
    closedir(dir);
    return found;
}

// What is counted on a thread, where the machine allows.
enum Kind
{
    Instructions,
    Syscalls,
    CpuTime, // nanoseconds
    Kinds
};

inline bool counted(int kind)
{
    const CountKinds& kinds = countKinds();
    return kind == Instructions ? kinds.instructions : kind == Syscalls ? kinds.syscalls : kinds.cpuTime;
}

// One thread's counters, read together in one call.
class ThreadCounter
{
public:
    explicit ThreadCounter(pid_t tid)
    {
        const CountKinds& kinds = countKinds();
        // The clock leads the group: read as a member behind a trace point, it is brought up to
        // date only when the thread leaves its processor, not at the reading.
        if (kinds.cpuTime)
            open(tid, PERF_TYPE_SOFTWARE, PERF_COUNT_SW_TASK_CLOCK, CpuTime);
        if (kinds.instructions)
            open(tid, PERF_TYPE_HARDWARE, PERF_COUNT_HW_INSTRUCTIONS, Instructions);
        if (kinds.syscalls)
            open(tid, PERF_TYPE_TRACEPOINT, uint64_t(kinds.syscallId), Syscalls);
    }
    ~ThreadCounter()
    {
        for (int fd : fds)
            ::close(fd);
    }
    ThreadCounter(const ThreadCounter&) = delete;
    ThreadCounter& operator=(const ThreadCounter&) = delete;

    // Every kind so far (-1 where not counted); one read call.
    void read(long long (&values)[Kinds]) const
    {
        for (long long& v : values)
            v = -1;
        uint64_t group[1 + Kinds] = {};
        if (fds.empty() || ::read(fds.front(), group, sizeof group) < ssize_t(sizeof(uint64_t)))
            return;
        for (int k = 0; k < Kinds; ++k)
            if (at[k] >= 0)
                values[k] = (long long)group[1 + at[k]];
    }

private:
    void open(pid_t tid, uint32_t type, uint64_t config, Kind kind)
    {
        perf_event_attr attr = counterAttributes(type, config);
        const int fd = perfEventOpen(attr, tid, fds.empty() ? -1 : fds.front());
        if (fd < 0)
            return;
        at[kind] = int(fds.size());
        fds.push_back(fd);
    }
    std::vector<int> fds;
    int at[Kinds] = {-1, -1, -1};
};

// What one reading of a thread's own counters adds to them between two readings (the end of one
// read call and the start of the next): one system call and the processor time of the two
// halves, the median of back-to-back readings on the calling thread.
inline const long long (&ownReading())[Kinds]
{
    static const auto cost = []
    {
        struct Cost
        {
            long long k[Kinds] = {0, 1, 0};
        } c;
        ThreadCounter self(pid_t(syscall(SYS_gettid)));
        std::vector<double> deltas;
        long long before[Kinds], after[Kinds];
        self.read(before);
        for (int i = 0; i < 201; ++i)
        {
            self.read(after);
            if (before[CpuTime] >= 0 && after[CpuTime] >= 0)
                deltas.push_back(double(after[CpuTime] - before[CpuTime]));
            std::copy(after, after + Kinds, before);
        }
        c.k[CpuTime] = deltas.empty() ? 0 : (long long)(median(deltas));
        return c;
    }();
    return cost.k;
}

// A thread held on one processor, at the lowest real-time priority where the user may set it, for
// a while; then let go as it ran before. Above every ordinary thread, the counted ones take turns
// on their processor as on an idle one: a busy thread sharing it would otherwise let their work
// pile up between turns and be done in fewer wakes, cheaper the busier the machine (the page's
// archive reads over RS-232 counted 0.71 of their floor's work on a quiet machine and 0.91 beside
// two busy loops).
class PinnedThread
{
public:
    PinnedThread(pid_t tid, int cpu) : tid(tid)
    {
        cpu_set_t one;
        CPU_ZERO(&one);
        if (cpu >= 0)
            CPU_SET(cpu, &one);
        pinned = cpu >= 0 && sched_getaffinity(tid, sizeof before, &before) == 0 &&
                 sched_setaffinity(tid, sizeof one, &one) == 0;
        policy = sched_getscheduler(tid);
        const sched_param first{sched_get_priority_min(SCHED_FIFO)};
        raised = policy >= 0 && sched_getparam(tid, &param) == 0 &&
                 sched_setscheduler(tid, SCHED_FIFO, &first) == 0;
    }
    ~PinnedThread()
    {
        if (raised)
            sched_setscheduler(tid, policy, &param);
        if (pinned)
            sched_setaffinity(tid, sizeof before, &before);
    }
    PinnedThread(const PinnedThread&) = delete;
    PinnedThread& operator=(const PinnedThread&) = delete;

    // Whether the user may raise a thread's priority so (tried once on the calling thread).
    static bool mayRaise()
    {
        static const bool may = []
        {
            const PinnedThread self(pid_t(syscall(SYS_gettid)), -1);
            return self.raised;
        }();
        return may;
    }

private:
    const pid_t tid;
    cpu_set_t before;
    bool pinned = false;
    int policy = -1;
    sched_param param{};
    bool raised = false;
};

// Each exchange (or document) of the counted runs of one case: its count of each kind on the
// window's (main) thread and on the worker thread that serves it, the link's thread or the
// floor's. Empty where not counted.
struct CountTally
{
    std::vector<double> window[Kinds], worker[Kinds];
    std::vector<double> seconds; // each exchange's time, readings and waits left out
    std::vector<int> run;        // each exchange's run: the repetition of the counting pass
    int runs = 0;
    // Where the processor's counters are missing: the user-space instructions of an exchange,
    // counted under callgrind (instructioncount.h), and what they are; negative when not counted.
    double instructions = -1;
    std::string instructionsWhat;
};

// Counts a run of a case exchange by exchange on the window's thread and on every thread named
// `worker` (the link's thread by its class name, the floor's "HopClient"; none when empty). The
// case tells the end of each exchange by exchangeEnded(). Counted exchange by exchange, a
// typical one is told from the rest (see typicalExchanges and middleMean).
class CountedRun
{
public:
    CountedRun(const std::string& worker, CountTally& tally) : tally(tally), run(tally.runs++)
    {
        ownReading(); // measured before the first reading, not inside an exchange
        window.push_back(std::make_unique<ThreadCounter>(pid_t(getpid())));
        if (!worker.empty())
            workerIds = threadsNamed(worker);
        for (pid_t tid : workerIds)
        {
            // On the window thread's processor (see countPass).
            pinned.push_back(std::make_unique<PinnedThread>(tid, sched_getcpu()));
            workers.push_back(std::make_unique<ThreadCounter>(tid));
        }
        sum(workers, lastWorker);
        sum(window, lastWindow);
        started = nowSeconds();
        current() = this;
    }
    ~CountedRun() { current() = nullptr; }
    CountedRun(const CountedRun&) = delete;
    CountedRun& operator=(const CountedRun&) = delete;

    // The run counting now on this (the main) thread, if any.
    static CountedRun*& current()
    {
        static CountedRun* run = nullptr;
        return run;
    }

    void exchangeEnded()
    {
        const long long(&own)[Kinds] = ownReading();
        long long nowWindow[Kinds], nowWorker[Kinds], resumed[Kinds];
        sum(window, nowWindow);
        tally.seconds.push_back(nowSeconds() - started);
        tally.run.push_back(run);
        // A worker ends its part of an exchange after handing the answer on (a look for more
        // events, the call that puts it to sleep): it is read once asleep, so that its part is
        // counted in this exchange, not in the next. The window thread's work on the waiting and
        // the readings falls between its two readings and is not counted.
        for (pid_t tid : workerIds)
            waitAsleep(tid);
        sum(workers, nowWorker);
        sum(window, resumed);
        for (int k = 0; k < Kinds; ++k)
        {
            // Its reading counts itself.
            add(tally.window[k], lastWindow[k], nowWindow[k], own[k]);
            add(tally.worker[k], lastWorker[k], nowWorker[k], 0);
            lastWindow[k] = resumed[k];
            lastWorker[k] = nowWorker[k];
        }
        started = nowSeconds();
    }

private:
    using Counters = std::vector<std::unique_ptr<ThreadCounter>>;
    // Summed over the counters; a kind no counter counted stays -1, and no counters count 0.
    static void sum(const Counters& counters, long long (&totals)[Kinds])
    {
        for (long long& t : totals)
            t = counters.empty() ? 0 : -1;
        for (const auto& c : counters)
        {
            long long values[Kinds];
            c->read(values);
            for (int k = 0; k < Kinds; ++k)
                if (values[k] >= 0)
                    totals[k] = std::max(totals[k], 0LL) + values[k];
        }
    }
    // Waits (at most a fifth of a second) until the thread sleeps: its state in
    // /proc/self/task/<tid>/stat is no longer R (running or ready to run).
    static void waitAsleep(pid_t tid)
    {
        const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
        for (int tries = 0; tries < 4000; ++tries)
        {
            std::ifstream stat(path);
            std::string line;
            if (!std::getline(stat, line))
                return;
            const size_t paren = line.rfind(')');
            if (paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] != 'R')
                return;
            usleep(50);
        }
    }
    static void add(std::vector<double>& into, long long before, long long after, long long own)
    {
        if (before >= 0 && after >= 0)
            into.push_back(double(std::max(0LL, after - before - own)));
    }
    CountTally& tally;
    const int run;
    std::vector<pid_t> workerIds;
    std::vector<std::unique_ptr<PinnedThread>> pinned;
    Counters window, workers;
    long long lastWindow[Kinds], lastWorker[Kinds];
    double started = 0;
};

// Called by a case at the end of each exchange; nothing while no run is counted.
inline void exchangeEnded()
{
    if (CountedRun* run = CountedRun::current())
        run->exchangeEnded();
}

// The counting pass, after the timed one (its readings cost the window's thread a call or two an
// exchange): every case run `repetitions` times in rotation, counted exchange by exchange on the
// window's thread and on the threads named as its worker. Empty tallies when a run failed.
// The counted threads run on one processor, the one the window's thread is on, for the whole
// pass: a thread's processor time moves with where it runs (a wake across processors, data
// fetched from another's cache, a sibling thread of the same core busy), and the scheduler
// places the threads anew from run to run as the load moves, which turned the ratio of the same
// two cases by a third from one pass to the next.
inline std::vector<CountTally> countPass(int repetitions, const std::vector<std::string>& workers,
                                         const std::vector<std::function<double()>>& cases)
{
    const PinnedThread window(pid_t(syscall(SYS_gettid)), sched_getcpu());
    std::vector<CountTally> tallies(cases.size());
    std::vector<std::function<double()>> counted;
    for (size_t i = 0; i < cases.size(); ++i)
        counted.push_back(
            [&, i]
            {
                CountedRun counter(i < workers.size() ? workers[i] : std::string(), tallies[i]);
                return cases[i]();
            });
    std::vector<std::vector<double>> times;
    if (!rotate(repetitions, counted, times))
        return std::vector<CountTally>(cases.size());
    return tallies;
}

// How a row's figures read: costs (seconds per exchange, less is better) or rates (documents a
// second, more is better).
enum class Sense
{
    Cost,
    Rate
};

// The mean of the middle half of the values (the interquartile mean). An exchange's count takes
// one of a few paths (a wake that came before the sleep or after it, an
// answer inside the hold or late), so its median jumps from one path to the next as their shares
// cross; the middle half's mean moves only as far as the shares move, and drops the late tail.
inline double middleMean(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t quarter = values.size() / 4;
    double sum = 0;
    for (size_t i = quarter; i < values.size() - quarter; ++i)
        sum += values[i];
    return sum / double(values.size() - 2 * quarter);
}

// The exchanges of one run (of every run when `run` is negative) that a typical exchange is told
// from: the cheaper half by processor time of both threads. An exchange costs more, never less,
// when something else had its processor between (its caches cold, a sibling thread of the core
// busy), and a load makes that more often. Where processor time is not counted, the quickest
// quarter: a link that holds its report a moment for the answer makes more calls when the answer
// comes later, and a load makes answers later; among the quickest, they came as on an idle
// machine.
inline std::vector<size_t> typicalExchanges(const CountTally& t, int run)
{
    const bool byWork = counted(CpuTime);
    std::vector<size_t> inRun;
    std::vector<double> cost;
    for (size_t i = 0; i < t.seconds.size() && i < t.run.size(); ++i)
    {
        if (run >= 0 && t.run[i] != run)
            continue;
        if (byWork && (i >= t.window[CpuTime].size() || i >= t.worker[CpuTime].size()))
            continue;
        inRun.push_back(i);
        cost.push_back(byWork ? t.window[CpuTime][i] + t.worker[CpuTime][i] : t.seconds[i]);
    }
    const double limit = quantile(cost, byWork ? 0.5 : 0.25);
    std::vector<size_t> kept;
    for (size_t j = 0; j < inRun.size(); ++j)
        if (cost[j] <= limit)
            kept.push_back(inRun[j]);
    return kept;
}

// A typical exchange's count of one kind on one thread or on both, summed (middleMean of the
// typical exchanges); negative when not counted.
inline double typical(const CountTally& t, int kind, bool window, bool worker, int run = -1)
{
    std::vector<double> values;
    for (size_t i : typicalExchanges(t, run))
        if (i < t.window[kind].size() && i < t.worker[kind].size())
            values.push_back((window ? t.window[kind][i] : 0) + (worker ? t.worker[kind][i] : 0));
    return middleMean(values);
}

// Both threads' count of one kind for a typical exchange of every run.
inline double countTotal(const CountTally& t, int kind)
{
    return typical(t, kind, true, true);
}

// Whether the tally's instructions were counted by callgrind (the processor's counters, where
// they count, go exchange by exchange into the tally instead).
inline bool countedByCallgrind(const CountTally& t)
{
    return !counted(Instructions) && t.instructions > 0;
}

// Measured against baseline in the goal's sense (a rate row sets the baseline's count over the
// measured one), run by run: each run of the one beside the run of the other that the counting
// pass made next to it, so that a load that changes over the pass moves both of a pair alike;
// the median of the pairs. Negative when not counted or nothing to divide.
inline double countRatio(const CountTally& m, const CountTally& b, int kind, Sense sense)
{
    if (kind == Instructions && countedByCallgrind(m) && countedByCallgrind(b))
        return sense == Sense::Cost ? m.instructions / b.instructions : b.instructions / m.instructions;
    if (!counted(kind))
        return -1;
    std::vector<double> ratios;
    for (int r = 0; r < m.runs && r < b.runs; ++r)
    {
        const double mm = typical(m, kind, true, true, r), bb = typical(b, kind, true, true, r);
        if (mm > 0 && bb > 0)
            ratios.push_back(sense == Sense::Cost ? mm / bb : bb / mm);
    }
    return ratios.empty() ? -1 : median(ratios);
}

// "sys 14.0 (window 6.0, worker 8.0), ins -, cpu 41.2 us (window 20.1, worker 21.1)": a typical
// exchange (countTotal) of both threads together, of the window's thread and of the worker's;
// "-" for a kind not counted here.
inline std::string countsCell(const CountTally& t)
{
    std::string cell;
    for (int k : {int(Syscalls), int(Instructions), int(CpuTime)})
    {
        const char* kind = k == Syscalls ? "sys" : k == Instructions ? "ins" : "cpu";
        const double both = counted(k) ? countTotal(t, k) : -1;
        const double window = typical(t, k, true, false), worker = typical(t, k, false, true);
        char text[96];
        if (k == Instructions && countedByCallgrind(t))
            std::snprintf(text, sizeof text, "%s %.1fk (%s)", kind, t.instructions / 1e3,
                          t.instructionsWhat.c_str());
        else if (both < 0)
            std::snprintf(text, sizeof text, "%s -", kind);
        else if (k == CpuTime)
            std::snprintf(text, sizeof text, "%s %.1f us (window %.1f, worker %.1f)", kind, both / 1e3,
                          window / 1e3, worker / 1e3);
        else if (both >= 10000)
            std::snprintf(text, sizeof text, "%s %.1fk (window %.1fk, worker %.1fk)", kind, both / 1e3,
                          window / 1e3, worker / 1e3);
        else
            std::snprintf(text, sizeof text, "%s %.1f (window %.1f, worker %.1f)", kind, both, window,
                          worker);
        cell += (cell.empty() ? "" : ", ") + std::string(text);
    }
    return cell;
}

// The spread of paired ratios: their interquartile range over their median.
inline double relativeSpread(const std::vector<double>& ratios)
{
    const double middle = median(ratios);
    return middle > 0 ? (quantile(ratios, 0.75) - quantile(ratios, 0.25)) / middle : 0;
}

// One row with its counts beside its times. `ratios` are the repetitions' paired ratios, read as
// the goal reads them (the row's ratio is their median). The instructions decide wherever they are
// counted: both threads' (every thread's under callgrind), measured against baseline in the goal's
// sense (countRatio). A load moves them least (instructioncount.h), and every row's ratio lies
// farther from its bound than that. The processor time moved more: the TCP archive reads against
// their floor came to 0.85-0.93 from run to run, quiet or loaded, across a bound of 0.90, so
// their verdict turned from one run to the next.
// Where no instructions are counted, the processor time decides, and the times decide only where
// neither is counted: times hold still on a quiet machine and scatter on a busy one, and a
// verdict that went by them while their spread (relativeSpread) stayed within the goal's margin
// (its bound's distance from 1) changed with the load. The spread and the processor time's ratio
// are printed beside the verdict. System calls decide nothing (see the top of this file). With no
// bound there is nothing to decide and `ratio` is printed as given.
inline void countedFigure(const char* name, const std::string& measured, const std::string& baseline,
                          double ratio, const std::vector<double>& ratios, const char* goal, Sense sense,
                          const CountTally& m, const CountTally& b)
{
    std::string countRatios;
    double cpu = -1, instructions = -1;
    for (int k : {int(Syscalls), int(Instructions), int(CpuTime)})
    {
        const char* kind = k == Syscalls ? "sys" : k == Instructions ? "ins" : "cpu";
        const double r = countRatio(m, b, k, sense);
        char text[32];
        if (r > 0)
        {
            if (k == CpuTime)
                cpu = r;
            if (k == Instructions)
                instructions = r;
            std::snprintf(text, sizeof text, "%s %.2f", kind, r);
        }
        else
        {
            std::snprintf(text, sizeof text, "%s -", kind);
        }
        countRatios += (countRatios.empty() ? "" : ", ") + std::string(text);
    }

    bool atMost = false;
    double bound = 0;
    std::string verdict = "-", by = "-";
    if (goalBound(goal, atMost, bound))
    {
        const double spread = relativeSpread(ratios);
        const double margin = std::fabs(bound - 1);
        const double work = instructions > 0 ? instructions : cpu;
        // The ratio column shows the figure that decides, so that it reads beside its goal.
        ratio = work < 0 ? median(ratios) : work;
        verdict = met(ratio, goal);
        char cpuText[24] = "";
        if (instructions > 0 && cpu > 0)
            std::snprintf(cpuText, sizeof cpuText, "cpu %.2f, ", cpu);
        char text[128];
        std::snprintf(text, sizeof text, "%s (%stime spread %.0f %% %s margin %.0f %%)",
                      instructions > 0 ? "ins"
                      : cpu > 0        ? "cpu"
                                       : "time",
                      cpuText, spread * 100, spread <= margin ? "<=" : ">", margin * 100);
        by = text;
    }
    std::printf("FIGURE\t%s\t%s\t%s\t%.2f\t%s\t%s\t%s\t%s\t%s\t%s\n", name, measured.c_str(),
                baseline.c_str(), ratio, goal, verdict.c_str(), by.c_str(), countsCell(m).c_str(),
                countsCell(b).c_str(), countRatios.c_str());
    std::fflush(stdout);
}

// ---- what a person feels: the program's own work against a 115,200-baud line -------------

// The register's serial line at its usual rate, 8 data bits with a start and a stop bit: the
// yardstick of the links' rows on every transport, since a person's register talks at this
// rate at best over RS-232 and the program must keep up with it on any link.
constexpr double LineBaud = 115200;
// The counted pass hands each answer over whole and at once, its threads on one processor: what it
// reads is less than a person's machine spends on a real line, whose rows (pacedline.h) decide.
constexpr const char* ShareInformation =
    "- (information: the counted pass, answers whole at once; the paced line's rows decide)";
// How much longer than the line's own time a round trip may take: a click asks the register a few
// things, and 10 ms each stays well below the 100 ms a person notices. A tighter bound judged the
// load: beside two busy loops the Wi-Fi TCP round trip came to 1.5 ms above the line, on a quiet
// machine to 0.04 ms.
constexpr const char* AboveLineGoal = "<= 10 ms above the line (a click's few exchanges, unnoticed)";
// The same for each document of a bulk read, told only: the share of a core decides there. A load
// stretches every wait between the documents (a link's thread woken late), so the figure moved
// from 0.2 to 1.05 ms a document over RS-232 between a quiet and a loaded machine.
constexpr const char* AboveLineInformation = "- (information: a document's time above the line's own)";

inline double lineSeconds(double bytes)
{
    return bytes * 10 / LineBaud;
}

// The share of one core (in percent) that the measured case's own work needs to keep up with a
// 115,200-baud line: the processor time of a typical exchange (or document), of the window's
// thread and the link's together (countTotal), over the time the exchange's bytes take on that
// line (`bytes` an exchange, request and answer). Told only: an absolute share judges the
// machine's load as much as the program; the ratios to the floors decide.
inline void shareFigure(const char* name, const CountTally& m, double bytes,
                        const char* goal = ShareInformation)
{
    const double cpu = counted(CpuTime) ? countTotal(m, CpuTime) : -1;
    const double line = lineSeconds(bytes);
    if (cpu < 0 || line <= 0)
    {
        std::printf("FIGURE\t%s\tnot counted: %s\t-\t-\t%s\tNO\tcpu\t-\t-\t-\n", name,
                    counted(CpuTime) ? "no exchange counted" : countKinds().cpuTimeWhy.c_str(), goal);
        std::fflush(stdout);
        return;
    }
    const double share = cpu / 1e9 / line * 100;
    char measured[160], baseline[96];
    std::snprintf(measured, sizeof measured, "%.1f us of processor time (window %.1f, link %.1f)", cpu / 1e3,
                  typical(m, CpuTime, true, false) / 1e3, typical(m, CpuTime, false, true) / 1e3);
    std::snprintf(baseline, sizeof baseline, "%.2f ms on a 115,200-baud line (%.0f bytes)", line * 1e3,
                  bytes);
    std::printf("FIGURE\t%s\t%s\t%s\t%.2f\t%s\t%s\tcpu (%% of one core; a typical exchange of the counted "
                "pass)\t%s\t-\t-\n",
                name, measured, baseline, share, goal, met(share, goal), countsCell(m).c_str());
    std::fflush(stdout);
}

// How much longer a round trip (or a document) takes than the line's own time, which is the bare
// client's on the same line and register: the median of the paired differences of the
// repetitions (`m` and `b` seconds, run side by side), in milliseconds as the goal reads it. A goal
// that is no bound ("- (…)") makes the row information.
inline void aboveLineFigure(const char* name, const std::vector<double>& m, const std::vector<double>& b,
                            const char* goal = AboveLineGoal)
{
    std::vector<double> above;
    for (size_t i = 0; i < m.size() && i < b.size(); ++i)
        above.push_back((m[i] - b[i]) * 1e3);
    const double ms = median(above);
    char spread[96];
    std::snprintf(spread, sizeof spread, "time (IQR of the differences %.3f-%.3f ms)", quantile(above, 0.25),
                  quantile(above, 0.75));
    std::printf("FIGURE\t%s\t%s\t%s (the line's own: bare client)\t%.2f\t%s\t%s\t%s\t-\t-\t-\n", name,
                withSpread(m, 1e3, "ms", "%.3f").c_str(), withSpread(b, 1e3, "ms", "%.3f").c_str(), ms, goal,
                met(ms, goal), spread);
    std::fflush(stdout);
}

// What the counts stand on here, for the summary's foot.
inline void countsNote()
{
    const CountKinds& kinds = countKinds();
    std::printf("COUNTS\tprocessor time: %s; system calls: %s; instructions: %s\n",
                kinds.cpuTime ? PinnedThread::mayRaise()
                                    ? "counted (task-clock per thread, the counted threads on one processor "
                                      "at real-time priority)"
                                    : "counted (task-clock per thread, the counted threads on one processor; "
                                      "real-time priority not allowed here)"
                              : kinds.cpuTimeWhy.c_str(),
                kinds.syscalls ? "counted (raw_syscalls:sys_enter per thread)" : kinds.syscallsWhy.c_str(),
                kinds.instructions ? "counted (user-space instructions per thread)"
                                   : kinds.instructionsWhy.c_str());
    std::fflush(stdout);
}
} // namespace bench

#endif // THREADCOUNTS_H
