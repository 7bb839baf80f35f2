#ifndef WINDOWPULSE_H
#define WINDOWPULSE_H

// A 20 ms timer on the window's thread that notes the longest gap between its ticks while it
// runs: a step that waits on that thread (a blocking call, a busy loop) shows as a long gap.
// Start it after the heavy setup (building pages, starting servers), stop it at the outcome.

#include <QElapsedTimer>
#include <QTimer>

class WindowPulse
{
public:
    static constexpr int IntervalMs = 20;
    // A gap longer than this means the window did not answer.
    static constexpr int MaxGapMs = 100;

    WindowPulse()
    {
        objTimer.setTimerType(Qt::PreciseTimer);
        objTimer.setInterval(IntervalMs);
        QObject::connect(&objTimer, &QTimer::timeout, [this]() { tick(); });
    }

    void start()
    {
        qint64Longest = 0;
        intTicks = 0;
        objClock.start();
        objTimer.start();
    }
    void stop()
    {
        tick();
        objTimer.stop();
    }

    qint64 longestGapMs() const { return qint64Longest; }
    int ticks() const { return intTicks; }
    bool live() const { return qint64Longest <= MaxGapMs; }

private:
    void tick()
    {
        qint64Longest = qMax(qint64Longest, objClock.restart());
        ++intTicks;
    }

    QTimer objTimer;
    QElapsedTimer objClock;
    qint64 qint64Longest = 0;
    int intTicks = 0;
};

#endif // WINDOWPULSE_H
