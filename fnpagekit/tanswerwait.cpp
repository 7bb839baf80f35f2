#include "tanswerwait.h"

TAnswerWait::TAnswerWait(QObject* parent) : QObject(parent)
{
    objClock.start();
    objTimer.setSingleShot(true);
    connect(&objTimer, &QTimer::timeout, this, &TAnswerWait::fired);
}

void TAnswerWait::setInterval(int ms)
{
    intInterval = ms;
}

void TAnswerWait::start()
{
    intDue = objClock.nsecsElapsed() + qint64(intInterval) * 1000000;
    // A timer that fires no later than the new end looks then and is armed for the rest.
    if (!objTimer.isActive() || intArmedFor > intDue)
        arm(intDue);
}

void TAnswerWait::answered()
{
    intDue = -1;
}

void TAnswerWait::stop()
{
    intDue = -1;
    objTimer.stop();
}

void TAnswerWait::arm(qint64 at)
{
    intArmedFor = at;
    // Whole milliseconds, rounded up: the wait never ends before its interval.
    const qint64 left = qMax<qint64>(0, at - objClock.nsecsElapsed());
    objTimer.start(int((left + 999999) / 1000000));
}

void TAnswerWait::fired()
{
    if (intDue < 0)
        return;
    if (objClock.nsecsElapsed() < intDue)
    {
        arm(intDue);
        return;
    }
    intDue = -1;
    emit timeout();
}
