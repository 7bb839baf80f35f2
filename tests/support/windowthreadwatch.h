#ifndef WINDOWTHREADWATCH_H
#define WINDOWTHREADWATCH_H

// Watches the window's thread while a test drives it: a 20 ms timer runs on the thread that
// builds the watch, and a gap of more than 100 ms between two of its ticks (or between the last
// tick and the end) means the thread was blocked. A call made through call() must also return
// within the limit: one that spins events inside lets the timer tick, but its caller stands
// still all the same, so its whole length counts as a gap.
// A stall of our code is told from a starved machine. What counts against the limit is the time
// the thread stands still waiting (sleeping, blocked on a lock, a socket, a port), less what the
// machine kept from running in the same stretch, whichever is most: the thread's own wait for a
// processor (schedstat), the lateness of calibrating threads that only sleep a few milliseconds
// at a time (one on each processor, as a host may stop one processor of a virtual machine), and
// (between ticks and around a call) the wait for a processor of any other thread of the process,
// which may hold a lock the thread waits for. The time the thread computes (slow under the
// sanitizers) is left out, but counts against a ceiling of three times the limit in processor
// time (ten under the sanitizers), which a starved machine does not make longer: a busy loop on
// the thread fails under any load. The watch's own readings are not counted as the thread's.
// A slot that spins a nested loop of its own (processEvents) lets the timer tick on time but keeps
// the thread from going back to waiting for events: with ReturnsToLoop the longest stretch between
// two such returns counts as a gap too (the test then waits in a real loop, QSignalSpy::wait, not
// in QTRY_*, which spins events itself).
// With Computing the time the thread computes counts too (only its wait for a processor is left
// out): for steps whose cost is their own work, a layout or a library loaded, not a wait.
// Use:
//     WindowThreadWatch watch;
//     watch.call([&] { stack.slotServiceFN(); });
//     ... wait on signals ...
//     QVERIFY2(watch.finish(), qPrintable(watch.report()));

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

// The watch's own reading of /proc, kept cheap: on the window's thread it runs every tick, and
// under the sanitizers a QFile's growing buffers cost the thread more than the code it watches.
namespace watchproc
{
// Up to size - 1 bytes of a small file, zero-terminated; the length read, 0 when none.
inline size_t read(const char* path, char* buffer, size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t got = ::read(fd, buffer, size - 1);
    ::close(fd);
    buffer[got > 0 ? got : 0] = '\0';
    return got > 0 ? size_t(got) : 0;
}

inline long threadId()
{
    return long(syscall(SYS_gettid));
}

// The watch's own threads (calibrating clocks, the sampler): they hold no lock of the code under
// watch and are left out of what is read of the process's threads.
inline std::mutex& ownMutex()
{
    static std::mutex mutex;
    return mutex;
}
inline std::vector<long>& ownThreads()
{
    static std::vector<long> threads;
    return threads;
}
inline void addOwn(long tid)
{
    std::lock_guard<std::mutex> lock(ownMutex());
    ownThreads().push_back(tid);
}
inline void removeOwn(long tid)
{
    std::lock_guard<std::mutex> lock(ownMutex());
    auto& threads = ownThreads();
    threads.erase(std::remove(threads.begin(), threads.end(), tid), threads.end());
}
inline bool isOwn(long tid)
{
    std::lock_guard<std::mutex> lock(ownMutex());
    const auto& threads = ownThreads();
    return std::find(threads.begin(), threads.end(), tid) != threads.end();
}

// Every other thread of the process, the watch's own left out.
template <typename Fn> void forOtherThreads(long self, Fn fn)
{
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir))
    {
        if (entry->d_name[0] == '.')
            continue;
        const long tid = std::strtol(entry->d_name, nullptr, 10);
        if (tid != self && !isOwn(tid))
            fn(tid);
    }
    ::closedir(dir);
}

inline qint64 threadCpuNs()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}
} // namespace watchproc

// GCC names a sanitized build by macros, clang by its feature test.
#if defined(__has_feature)
#define KD_CLANG_SANITIZED (__has_feature(address_sanitizer) || __has_feature(thread_sanitizer))
#else
#define KD_CLANG_SANITIZED 0
#endif

// Tells how long the machine kept a thread that only sleeps from running: its lateness, summed,
// with the lateness of a wake still due counted as it grows. Held to one processor when given
// one: a virtual machine's processor that its host stops for a while stops every thread on it,
// the sleepers too, and the system inside counts none of it as a wait for a processor.
class StarvationClock
{
public:
    static constexpr qint64 PeriodNs = 5 * 1000 * 1000;

    explicit StarvationClock(int cpu = -1)
        : thread(
              [this, cpu]()
              {
                  if (cpu >= 0)
                  {
                      cpu_set_t set;
                      CPU_ZERO(&set);
                      CPU_SET(cpu, &set);
                      pthread_setaffinity_np(pthread_self(), sizeof set, &set);
                  }
                  run();
              })
    {
    }
    ~StarvationClock()
    {
        stopping = true;
        thread.join();
    }
    StarvationClock(const StarvationClock&) = delete;
    StarvationClock& operator=(const StarvationClock&) = delete;

    // Never falls: a late wake adds to the sum what was counted as due.
    qint64 lateMs() const
    {
        const qint64 due = nowNs() - lastWakeNs.load() - PeriodNs;
        return (lateNs.load() + qMax<qint64>(due, 0)) / 1000000;
    }

    static qint64 nowNs()
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }

private:
    void run()
    {
        const long self = watchproc::threadId();
        watchproc::addOwn(self);
        lastWakeNs = nowNs();
        while (!stopping)
        {
            const timespec period{0, long(PeriodNs)};
            clock_nanosleep(CLOCK_MONOTONIC, 0, &period, nullptr);
            const qint64 now = nowNs();
            // The sum first, then the wake: a reader between the two sees a little more, never less.
            lateNs += qMax<qint64>(now - lastWakeNs.load() - PeriodNs, 0);
            lastWakeNs = now;
        }
        watchproc::removeOwn(self);
    }

    std::atomic<bool> stopping{false};
    std::atomic<qint64> lateNs{0};
    std::atomic<qint64> lastWakeNs{0};
    std::thread thread;
};

// Notes every few milliseconds what a thread is doing (its state and where it waits in the
// kernel) and which other threads of the process run meanwhile: a stall's report then says what
// the thread waited for, the clues a failure on a distant machine leaves.
class ThreadStates
{
public:
    static constexpr int PeriodMs = 4;

    explicit ThreadStates(long tid) : target(QByteArray::number(qlonglong(tid))), thread([this]() { run(); })
    {
    }
    ~ThreadStates()
    {
        stopping = true;
        thread.join();
    }
    ThreadStates(const ThreadStates&) = delete;
    ThreadStates& operator=(const ThreadStates&) = delete;

    // How long, in all, the thread was seen waiting for the disk to take a file synced to it: the
    // stretches between two looks that both saw it so.
    qint64 diskMs() const { return diskNs.load() / 1000000; }

    // What was seen from `fromMs` to `toMs` (StarvationClock's clock, in ms), most often first.
    QString summary(qint64 fromMs, qint64 toMs) const
    {
        QHash<QByteArray, int> states;
        QHash<QByteArray, int> running;
        qint64 faultsFirst = -1;
        qint64 faultsLast = -1;
        int seen = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (const Seen& one : samples)
            {
                if (one.ms < fromMs || one.ms > toMs)
                    continue;
                ++seen;
                states[one.where] += 1;
                for (const QByteArray& other : one.running)
                    running[other] += 1;
                if (faultsFirst < 0)
                    faultsFirst = one.majorFaults;
                faultsLast = one.majorFaults;
            }
        }
        if (seen == 0)
            return QString();
        return QStringLiteral("; in %1 looks: %2; others running: %3; major faults: %4")
            .arg(seen)
            .arg(mostOften(states), mostOften(running))
            .arg(faultsLast - faultsFirst);
    }

private:
    struct Seen
    {
        qint64 ms = 0;
        qint64 majorFaults = 0;
        QByteArray where;
        QList<QByteArray> running;
    };

    static QString mostOften(const QHash<QByteArray, int>& counts)
    {
        QList<QPair<int, QByteArray>> sorted;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            sorted.append({it.value(), it.key()});
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        QStringList parts;
        for (int i = 0; i < sorted.size() && i < 5; ++i)
            parts << QStringLiteral("%1 ×%2")
                         .arg(QString::fromLatin1(sorted.at(i).second))
                         .arg(sorted.at(i).first);
        return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
    }

    // A wait inside a call that puts a file on the disk: the sync calls, and a rename, which
    // waits for the renamed file's data first (the settings store saves so).
    static bool syncsToDisk(const QByteArray& call)
    {
        bool ok = false;
        const long number = call.toLong(&ok);
        if (!ok)
            return false;
        for (const long one :
             {long(SYS_fsync), long(SYS_fdatasync), long(SYS_sync), long(SYS_syncfs),
              long(SYS_sync_file_range), long(SYS_rename), long(SYS_renameat), long(SYS_renameat2)})
            if (number == one)
                return true;
        return false;
    }

    static QByteArray read(const QByteArray& path)
    {
        char buffer[512];
        const size_t got = watchproc::read(path.constData(), buffer, sizeof buffer);
        return QByteArray(buffer, int(got)).trimmed();
    }

    // The state letter and the fields after it of /proc/…/stat (the name before may hold blanks).
    static QList<QByteArray> statFields(const QByteArray& task)
    {
        const QByteArray stat = read("/proc/self/task/" + task + "/stat");
        const int end = stat.lastIndexOf(')');
        return end < 0 ? QList<QByteArray>() : stat.mid(end + 2).split(' ');
    }

    void run()
    {
        const long self = watchproc::threadId();
        watchproc::addOwn(self);
        qint64 diskSinceNs = -1;
        while (!stopping)
        {
            Seen one;
            const qint64 nowNs = StarvationClock::nowNs();
            one.ms = nowNs / 1000000;
            bool onDisk = false;
            const QList<QByteArray> fields = statFields(target);
            if (fields.size() > 9)
            {
                // Where a thread that is not running waits: the kernel function, and the call it made.
                one.majorFaults = fields.at(9).toLongLong();
                one.where = fields.at(0);
                if (fields.at(0) != "R")
                {
                    const QByteArray call =
                        read("/proc/self/task/" + target + "/syscall").split(' ').value(0);
                    one.where += ' ' + read("/proc/self/task/" + target + "/wchan") + " syscall " + call;
                    // Uninterruptible inside a sync: the thread waits for the disk, not our code.
                    onDisk = fields.at(0) == "D" && syncsToDisk(call);
                    const long targetId = target.toLong();
                    watchproc::forOtherThreads(self,
                                               [&](long tid)
                                               {
                                                   const QByteArray id = QByteArray::number(qlonglong(tid));
                                                   if (tid != targetId && statFields(id).value(0) == "R")
                                                       one.running << read("/proc/self/task/" + id + "/comm");
                                               });
                }
            }
            if (onDisk && diskSinceNs >= 0)
                diskNs += nowNs - diskSinceNs;
            diskSinceNs = onDisk ? nowNs : -1;
            {
                std::lock_guard<std::mutex> lock(mutex);
                samples.push_back(std::move(one));
            }
            const timespec period{0, long(PeriodMs) * 1000 * 1000};
            clock_nanosleep(CLOCK_MONOTONIC, 0, &period, nullptr);
        }
        watchproc::removeOwn(self);
    }

    const QByteArray target;
    std::atomic<bool> stopping{false};
    std::atomic<qint64> diskNs{0};
    mutable std::mutex mutex;
    std::deque<Seen> samples;
    std::thread thread;
};

// A calibrating thread on each processor the process may run on, and one free to move: how late
// the latest of them came tells what the machine kept from a thread in the same stretch.
class StarvationClocks
{
public:
    StarvationClocks()
    {
        clocks.emplace_back(new StarvationClock);
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) != 0)
            return;
        for (int cpu = 0; cpu < CPU_SETSIZE && clocks.size() <= 16; ++cpu)
            if (CPU_ISSET(cpu, &set))
                clocks.emplace_back(new StarvationClock(cpu));
    }

    std::vector<qint64> lateMs() const
    {
        std::vector<qint64> late;
        for (const std::unique_ptr<StarvationClock>& clock : clocks)
            late.push_back(clock->lateMs());
        return late;
    }

    // The most any one of them was kept from running between two readings.
    static qint64 mostLate(const std::vector<qint64>& from, const std::vector<qint64>& to)
    {
        qint64 most = 0;
        for (size_t i = 0; i < from.size() && i < to.size(); ++i)
            most = qMax(most, to[i] - from[i]);
        return most;
    }

private:
    std::vector<std::unique_ptr<StarvationClock>> clocks;
};

class WindowThreadWatch : public QObject
{
public:
    static constexpr int TickMs = 20;
    static constexpr int LimitMs = 100;
    // The sanitizers' own locks (the allocator's quarantine, the race detector's shadow) stop a
    // thread now and then for a while on a loaded machine; the limit grows with them. A wait of
    // the program's own (a probe, a connect: seconds) stays far beyond it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || KD_CLANG_SANITIZED
    static constexpr int BuildLimitMs = 3 * LimitMs;
#else
    static constexpr int BuildLimitMs = LimitMs;
#endif
    // Processor time the thread may spend in one stretch, as a multiple of the limit. The
    // sanitizers make the same work ten to thirty times slower, and a loaded machine slower
    // still (the e-mail test's receipt body took 0.8 s of a processor there); the release
    // bench holds the window's stalls to 100 ms.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || KD_CLANG_SANITIZED
    static constexpr int ComputeCeiling = 10;
#else
    static constexpr int ComputeCeiling = 3;
#endif

    enum Watch
    {
        Ticks,
        ReturnsToLoop,
        Computing
    };

    explicit WindowThreadWatch(Watch what = Ticks, int limitMs = BuildLimitMs)
        : intLimitMs(limitMs), boolCountComputing(what == Computing)
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(TickMs);
        QObject::connect(&timer, &QTimer::timeout, this, [this]() { tick(); });
        if (what == ReturnsToLoop)
        {
            boolWatchReturns = true;
            QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                             this, [this]() { backToWaiting(); });
        }
        restart();
    }

    // Measures afresh from now (what came before is forgotten).
    void restart()
    {
        intLongestMs = 0;
        intTicks = 0;
        intNestedTicks = 0;
        qstrWhere.clear();
        clockTotal.start();
        atTick = Sample::now(starvation, states, costNs, true);
        atWait = Sample::now(starvation, states, costNs);
        timer.start();
    }

    // Ends the watch; true when no gap went over the limit.
    bool finish()
    {
        if (timer.isActive())
        {
            tick();
            if (boolWatchReturns)
                backToWaiting();
            timer.stop();
        }
        return intLongestMs <= intLimitMs && intNestedTicks == 0;
    }

    // Runs fn on this thread; its length counts as a gap, and a tick of the watch inside it (an
    // event loop run by the call) fails the watch.
    template <typename Fn> void call(Fn fn)
    {
        const Sample before = Sample::now(starvation, states, costNs, true);
        boolInCall = true;
        fn();
        boolInCall = false;
        const Sample after = Sample::now(starvation, states, costNs, true);
        note(stillFor(before, after, boolCountComputing), QStringLiteral(" (a call that did not return)"),
             before.wall, after.wall);
    }

    qint64 longestGapMs() const
    {
        return intLongestMs;
    }
    int ticks() const
    {
        return intTicks;
    }
    QString report() const
    {
        if (intNestedTicks > 0)
            return QStringLiteral("a call ran the window's event loop inside (%1 ticks)").arg(intNestedTicks);
        return QStringLiteral("the window's thread stood still for %1 ms%5 (limit %2 ms; %3 ticks in %4 ms)")
            .arg(intLongestMs)
            .arg(intLimitMs)
            .arg(intTicks)
            .arg(clockTotal.elapsed())
            .arg(qstrWhere);
    }

private:
    // The clocks at one moment, in ms: the wall, this thread's time on a processor and waiting for
    // one (0 when the system does not tell), the calibrating threads' lateness, and with threads
    // the time each other thread of the process has waited for a processor.
    struct Sample
    {
        qint64 wall = 0;
        qint64 run = 0;
        qint64 queued = 0;
        qint64 disk = 0;
        // The watch's own reading on this thread, summed up to this sample, in ns.
        qint64 cost = 0;
        std::vector<qint64> late;
        std::vector<std::pair<long, qint64>> others;

        static Sample now(const StarvationClocks& clock, const ThreadStates& states, qint64& cost,
                          bool threads = false)
        {
            const qint64 started = watchproc::threadCpuNs();
            Sample sample;
            sample.wall = StarvationClock::nowNs() / 1000000;
            qint64 fields[2];
            if (schedstat("/proc/thread-self/schedstat", fields))
            {
                sample.run = fields[0] / 1000000;
                sample.queued = fields[1] / 1000000;
            }
            sample.late = clock.lateMs();
            sample.disk = states.diskMs();
            if (threads)
                watchproc::forOtherThreads(watchproc::threadId(),
                                           [&sample](long tid)
                                           {
                                               char path[64];
                                               std::snprintf(path, sizeof path,
                                                             "/proc/self/task/%ld/schedstat", tid);
                                               qint64 other[2];
                                               if (schedstat(path, other))
                                                   sample.others.emplace_back(tid, other[1] / 1000000);
                                           });
            cost += watchproc::threadCpuNs() - started;
            sample.cost = cost;
            return sample;
        }

        // The time on a processor and the wait for one, in ns.
        static bool schedstat(const char* path, qint64 (&fields)[2])
        {
            char buffer[128];
            if (watchproc::read(path, buffer, sizeof buffer) == 0)
                return false;
            char* end = nullptr;
            fields[0] = std::strtoll(buffer, &end, 10);
            fields[1] = std::strtoll(end, &end, 10);
            return true;
        }

        qint64 othersWait(long tid) const
        {
            for (const auto& other : others)
                if (other.first == tid)
                    return other.second;
            return 0;
        }
    };

    // How long the thread stood still from `from` to `to` by our code's doing: its waiting part
    // less what the machine kept from running, or the whole stretch when it computed past the
    // ceiling.
    qint64 stillFor(const Sample& from, const Sample& to, bool computeCounts = false) const
    {
        const qint64 wall = to.wall - from.wall;
        // The watch's own readings are not the watched code's work.
        const qint64 run = qMax<qint64>(to.run - from.run - (to.cost - from.cost) / 1000000, 0);
        if (run > qint64(intLimitMs) * ComputeCeiling)
            return wall;
        // The thread's own waits for a processor and for the disk come one after another; the
        // clocks of other threads may have run late through either.
        qint64 starved = qMax((to.queued - from.queued) + (to.disk - from.disk),
                              StarvationClocks::mostLate(from.late, to.late));
        // A lock this thread waits for may be held by a thread that waits for a processor.
        // A thread started in the stretch waited all its wait within it.
        for (const auto& other : to.others)
            starved = qMax(starved, other.second - from.othersWait(other.first));
        return qMax<qint64>(wall - (computeCounts ? 0 : run) - starved, 0);
    }

    void note(qint64 gap, const QString& where, qint64 fromMs, qint64 toMs)
    {
        if (gap > intLongestMs)
        {
            intLongestMs = gap;
            qstrWhere = where;
            // Only what goes over the limit is told: the summary costs a walk through the looks.
            if (gap > intLimitMs)
                qstrWhere += states.summary(fromMs, toMs);
        }
    }

    void tick()
    {
        const Sample now = Sample::now(starvation, states, costNs, true);
        const qint64 gap = stillFor(atTick, now, boolCountComputing);
        const qint64 from = atTick.wall;
        atTick = now;
        if (boolInCall)
            ++intNestedTicks;
        note(gap, QString(), from, now.wall);
        ++intTicks;
    }

    void backToWaiting()
    {
        if (!timer.isActive())
            return;
        // A nested loop that spins counts whole, whether it computes or waits; only what the
        // machine kept from it is left out.
        const Sample now = Sample::now(starvation, states, costNs);
        const qint64 gap = stillFor(atWait, now, true);
        const qint64 from = atWait.wall;
        atWait = now;
        note(gap, QStringLiteral(" (without going back to its event loop)"), from, now.wall);
    }

    StarvationClocks starvation;
    qint64 costNs = 0;
    ThreadStates states{long(syscall(SYS_gettid))};
    int intLimitMs;
    bool boolCountComputing;
    QTimer timer;
    QElapsedTimer clockTotal;
    Sample atTick;
    Sample atWait;
    qint64 intLongestMs = 0;
    int intTicks = 0;
    int intNestedTicks = 0;
    bool boolInCall = false;
    bool boolWatchReturns = false;
    QString qstrWhere;
};

#endif // WINDOWTHREADWATCH_H
