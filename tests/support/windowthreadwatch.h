#ifndef WINDOWTHREADWATCH_H
#define WINDOWTHREADWATCH_H

// Watches the window's thread while a test drives it: a 20 ms timer runs on the thread that
// builds the watch, and a gap of more than 100 ms between two of its ticks (or between the last
// tick and the end) means the thread was blocked. A call made through call() must also return
// within the limit: one that spins events inside lets the timer tick, but its caller stands
// still all the same, so its whole length counts as a gap. What is measured is the time the
// thread stands still waiting (sleeping, blocked on a lock, a socket, a port): the time it
// computes (slow under the sanitizers) or waits for a processor on a loaded machine is left out
// where the system tells it (schedstat), but counts against a ceiling of ten times the limit.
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
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

// GCC names a sanitized build by macros, clang by its feature test.
#if defined(__has_feature)
#define KD_CLANG_SANITIZED (__has_feature(address_sanitizer) || __has_feature(thread_sanitizer))
#else
#define KD_CLANG_SANITIZED 0
#endif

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
        clockSinceTick.start();
        clockSinceWait.start();
        intBusyMs = busyMs();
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
        QElapsedTimer clock;
        clock.start();
        const qint64 busyBefore = busyMs();
        boolInCall = true;
        fn();
        boolInCall = false;
        const qint64 spent = stillFor(clock.elapsed(), busyMs() - busyBefore);
        if (spent > intLongestMs)
        {
            intLongestMs = spent;
            qstrWhere = QStringLiteral(" (a call that did not return)");
        }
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
    // How long this thread has run on a processor (unless computing counts) or waited for one
    // while ready to run, in ms (0 when the system does not tell).
    qint64 busyMs() const
    {
        QFile file(QStringLiteral("/proc/thread-self/schedstat"));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = file.readAll().simplified().split(' ');
        if (fields.size() < 2)
            return 0;
        return ((boolCountComputing ? 0 : fields.at(0).toLongLong()) + fields.at(1).toLongLong()) / 1000000;
    }

    // A stretch of `wall` ms with `busy` ms of it computing or queued: its waiting part, or the
    // whole stretch when that is past the ceiling.
    qint64 stillFor(qint64 wall, qint64 busy) const
    {
        return wall > intLimitMs * 10 ? wall : wall - busy;
    }

    void tick()
    {
        const qint64 busy = busyMs();
        const qint64 gap = stillFor(clockSinceTick.restart(), busy - intBusyMs);
        intBusyMs = busy;
        if (boolInCall)
            ++intNestedTicks;
        if (gap > intLongestMs)
        {
            intLongestMs = gap;
            qstrWhere.clear();
        }
        ++intTicks;
    }

    void backToWaiting()
    {
        if (!timer.isActive())
            return;
        // Wall time: a nested loop that spins counts whole, whether it computes or waits.
        const qint64 gap = clockSinceWait.restart();
        if (gap > intLongestMs)
        {
            intLongestMs = gap;
            qstrWhere = QStringLiteral(" (without going back to its event loop)");
        }
    }

    int intLimitMs;
    bool boolCountComputing;
    QTimer timer;
    QElapsedTimer clockTotal;
    QElapsedTimer clockSinceTick;
    QElapsedTimer clockSinceWait;
    qint64 intLongestMs = 0;
    qint64 intBusyMs = 0;
    int intTicks = 0;
    int intNestedTicks = 0;
    bool boolInCall = false;
    bool boolWatchReturns = false;
    QString qstrWhere;
};

#endif // WINDOWTHREADWATCH_H
