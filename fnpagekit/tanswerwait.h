#ifndef TANSWERWAIT_H
#define TANSWERWAIT_H

// A page's wait for a sign of the register, started again at each request of a long run: it
// times out `interval` after the last start(), as a single-shot timer started each time would.
// A start() before the timer would fire leaves the timer as it is (it fires, looks and is armed
// for what is left), and answered() leaves it armed for the next request, so that a run of
// requests does not start and stop a timer for each one. stop() ends the wait and the timer.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class TAnswerWait : public QObject
{
    Q_OBJECT
public:
    explicit TAnswerWait(QObject* parent = nullptr);

    void setInterval(int ms);
    int interval() const { return intInterval; }
    // The wait runs from now, whether or not it ran.
    void start();
    // The awaited sign came: no time-out comes from this wait. The next request's start() follows
    // at once, or stop() when none does.
    void answered();
    // No time-out, and no timer left running.
    void stop();
    bool isActive() const { return intDue >= 0; }

signals:
    void timeout();

private:
    void fired();
    void arm(qint64 at);

    QTimer objTimer{this};
    QElapsedTimer objClock;
    int intInterval = 0;
    // When the wait runs out, in nanoseconds on objClock; -1 while none runs.
    qint64 intDue = -1;
    // When the running timer fires, in nanoseconds on objClock.
    qint64 intArmedFor = 0;
};

#endif // TANSWERWAIT_H
