#ifndef STALLWATCH_H
#define STALLWATCH_H

// The longest stretch in which the window's thread took no event: a 10 ms timer on that thread,
// and the longest wall time between two of its ticks, whatever the thread did meanwhile
// (computing, waiting or both), as the person at the window sees it.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace bench
{
class StallWatch : public QObject
{
public:
    static constexpr int TickMs = 10;

    StallWatch()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(TickMs);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { tick(); });
    }
    void start()
    {
        longest = 0;
        clock.start();
        timer.start();
    }
    // Milliseconds of the longest stretch, the last one up to now included.
    double stop()
    {
        tick();
        timer.stop();
        return longest / 1e6;
    }

private:
    void tick()
    {
        const qint64 gap = clock.nsecsElapsed();
        clock.restart();
        if (gap > longest)
            longest = gap;
    }
    QTimer timer;
    QElapsedTimer clock;
    qint64 longest = 0;
};

// The goal of every stall row: the longest stretch at most 100 ms. The ratio column is the
// stretch over the goal.
constexpr double StallGoalMs = 100;
constexpr const char* StallGoal = "<= 1.00 (100 ms)";
} // namespace bench

#endif // STALLWATCH_H
