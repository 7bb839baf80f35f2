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
// processor (schedstat), the lateness of a calibrating thread that only sleeps a few milliseconds
// at a time, and (between ticks and around a call) the wait for a processor of any other thread
// of the process, which may hold a lock the thread waits for. The time the thread computes (slow under the
// sanitizers) is left out, but counts against a ceiling of three times the limit in processor
// time, which a starved machine does not make longer: a busy loop on the thread fails under any
// load.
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
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <thread>
#include <time.h>

// GCC names a sanitized build by macros, clang by its feature test.
#if defined(__has_feature)
#define KD_CLANG_SANITIZED (__has_feature(address_sanitizer) || __has_feature(thread_sanitizer))
#else
#define KD_CLANG_SANITIZED 0
#endif

// Tells how long the machine kept a thread that only sleeps from running: its lateness, summed,
// with the lateness of a wake still due counted as it grows.
class StarvationClock
{
public:
    static constexpr qint64 PeriodNs = 5 * 1000 * 1000;

    StarvationClock() : thread([this]() { run(); }) {}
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
    }

    std::atomic<bool> stopping{false};
    std::atomic<qint64> lateNs{0};
    std::atomic<qint64> lastWakeNs{0};
    std::thread thread;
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
    // Processor time the thread may spend in one stretch, as a multiple of the limit.
    static constexpr int ComputeCeiling = 3;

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
        atTick = Sample::now(starvation, true);
        atWait = Sample::now(starvation);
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
        const Sample before = Sample::now(starvation, true);
        boolInCall = true;
        fn();
        boolInCall = false;
        note(stillFor(before, Sample::now(starvation, true), boolCountComputing),
             QStringLiteral(" (a call that did not return)"));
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
    // one (0 when the system does not tell), the calibrating thread's lateness, and with threads
    // the time each other thread of the process has waited for a processor.
    struct Sample
    {
        qint64 wall = 0;
        qint64 run = 0;
        qint64 queued = 0;
        qint64 late = 0;
        QHash<QByteArray, qint64> others;

        static Sample now(const StarvationClock& clock, bool threads = false)
        {
            Sample sample;
            sample.wall = StarvationClock::nowNs() / 1000000;
            const QList<QByteArray> own = schedstat(QStringLiteral("/proc/thread-self/schedstat"));
            if (own.size() >= 2)
            {
                sample.run = own.at(0).toLongLong() / 1000000;
                sample.queued = own.at(1).toLongLong() / 1000000;
            }
            sample.late = clock.lateMs();
            if (threads)
            {
                const QByteArray self = QFile::symLinkTarget(QStringLiteral("/proc/thread-self")).toLatin1();
                const QStringList tasks =
                    QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
                for (const QString& task : tasks)
                {
                    if (self.endsWith('/' + task.toLatin1()))
                        continue;
                    const QList<QByteArray> fields =
                        schedstat(QStringLiteral("/proc/self/task/%1/schedstat").arg(task));
                    if (fields.size() >= 2)
                        sample.others.insert(task.toLatin1(), fields.at(1).toLongLong() / 1000000);
                }
            }
            return sample;
        }

        static QList<QByteArray> schedstat(const QString& path)
        {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll().simplified().split(' ')
                                                  : QList<QByteArray>();
        }
    };

    // How long the thread stood still from `from` to `to` by our code's doing: its waiting part
    // less what the machine kept from running, or the whole stretch when it computed past the
    // ceiling.
    qint64 stillFor(const Sample& from, const Sample& to, bool computeCounts = false) const
    {
        const qint64 wall = to.wall - from.wall;
        const qint64 run = to.run - from.run;
        if (run > qint64(intLimitMs) * ComputeCeiling)
            return wall;
        qint64 starved = qMax(to.queued - from.queued, to.late - from.late);
        // A lock this thread waits for may be held by a thread that waits for a processor.
        // A thread started in the stretch waited all its wait within it.
        for (auto other = to.others.cbegin(); other != to.others.cend(); ++other)
            starved = qMax(starved, other.value() - from.others.value(other.key(), 0));
        return qMax<qint64>(wall - (computeCounts ? 0 : run) - starved, 0);
    }

    void note(qint64 gap, const QString& where)
    {
        if (gap > intLongestMs)
        {
            intLongestMs = gap;
            qstrWhere = where;
        }
    }

    void tick()
    {
        const Sample now = Sample::now(starvation, true);
        const qint64 gap = stillFor(atTick, now, boolCountComputing);
        atTick = now;
        if (boolInCall)
            ++intNestedTicks;
        note(gap, QString());
        ++intTicks;
    }

    void backToWaiting()
    {
        if (!timer.isActive())
            return;
        // A nested loop that spins counts whole, whether it computes or waits; only what the
        // machine kept from it is left out.
        const Sample now = Sample::now(starvation);
        const qint64 gap = stillFor(atWait, now, true);
        atWait = now;
        note(gap, QStringLiteral(" (without going back to its event loop)"));
    }

    StarvationClock starvation;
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
