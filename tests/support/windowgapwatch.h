#ifndef WINDOWGAPWATCH_H
#define WINDOWGAPWATCH_H

// Watches the window's thread while it is alive: a 20 ms timer, and the moments its event loop
// goes back to waiting for events. A thread that blocks shows as a late tick; one that spins a
// nested loop of its own (processEvents in a slot) ticks on time but never goes back to waiting.
// Either shows as a gap longer than the bound.

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class WindowGapWatch : public QObject
{
public:
    static constexpr int TickMs = 20;
    static constexpr int BoundMs = 100;

    WindowGapWatch()
    {
        clock.start();
        lastTick = lastWait = 0;
        connect(&timer, &QTimer::timeout, this, [this] { note(lastTick, worstTick); });
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { note(lastWait, worstWait); });
        timer.start(TickMs);
    }

    // The longest the thread went without a tick, and without going back to its event loop.
    qint64 worstTickGap() const { return qMax(worstTick, clock.elapsed() - lastTick); }
    qint64 worstWaitGap() const { return qMax(worstWait, clock.elapsed() - lastWait); }
    bool keptLive() const { return worstTickGap() <= BoundMs && worstWaitGap() <= BoundMs; }
    QByteArray report() const
    {
        return "longest gap between ticks " + QByteArray::number(worstTickGap()) +
               " ms, between returns to the event loop " + QByteArray::number(worstWaitGap()) + " ms";
    }

private:
    void note(qint64& last, qint64& worst)
    {
        const qint64 now = clock.elapsed();
        worst = qMax(worst, now - last);
        last = now;
    }

    QElapsedTimer clock;
    QTimer timer;
    qint64 lastTick = 0;
    qint64 lastWait = 0;
    qint64 worstTick = 0;
    qint64 worstWait = 0;
};

#endif // WINDOWGAPWATCH_H
