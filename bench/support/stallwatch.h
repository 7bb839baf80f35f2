#ifndef STALLWATCH_H
#define STALLWATCH_H

// The longest stretch in which the window's thread took no event: a 10 ms timer on that thread,
// and the longest time between two of its ticks, whatever the thread did meanwhile (computing,
// waiting or both), as the person at the window sees it. The time the thread only waited for a
// processor that other programs held (the system tells it) is left out: a busy machine is not
// the program's stall.

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QObject>
#include <QTimer>

#include <algorithm>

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
        queued = queuedNs();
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
    // Nanoseconds this thread has waited for a processor while ready to run; 0 when unknown.
    static qint64 queuedNs()
    {
        QFile file(QStringLiteral("/proc/thread-self/schedstat"));
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = file.readAll().simplified().split(' ');
        return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
    }
    void tick()
    {
        const qint64 now = queuedNs();
        const qint64 gap = clock.nsecsElapsed() - (now - queued);
        queued = now;
        clock.restart();
        if (gap > longest)
            longest = gap;
    }
    QTimer timer;
    QElapsedTimer clock;
    qint64 longest = 0;
    qint64 queued = 0;
};

// The goal of every stall row: the program's own longest stretch at most 100 ms, that is the
// longest stretch above the longest of a bare event loop watched for as long in the same run,
// since a loaded machine lengthens both. The ratio column is that over the goal.
constexpr double StallGoalMs = 100;
constexpr const char* StallGoal =
    "<= 1.00 (longest stall above the same run's bare loop / 100 ms: no freeze a person sees)";
inline double stallRatio(double stallMs, double bareMs)
{
    return std::max(0.0, stallMs - bareMs) / StallGoalMs;
}
} // namespace bench

#endif // STALLWATCH_H
