/*
 * Measures bytes per nanosecond from a frame's first read on, and turns the bytes still lacking
 * into a sleep.
 */
#include "framepace.h"

#include "framehold.h"

#include <QtGlobal>

void FramePace::add(int bytes, bool begins, bool more, bool prompt)
{
    if (begins)
    {
        clock.start();
        since = 0;
        return;
    }
    since += bytes;
    const qint64 ns = clock.nsecsElapsed();
    if (since < MeasuredBytes || ns <= 0)
        return;
    if (measure == Measure::Stretches && more)
        pace = qMax(pace, double(since) / double(ns));
    else if (measure == Measure::WholeFrames && !more && prompt)
        pace = double(since) / double(ns);
}

qint64 FramePace::restUs(int lacking, qint64 measuringUs) const
{
    if (lacking <= 0 || pace <= 0)
        return measuringUs;
    constexpr double NsPerUs = 1e3;
    // At 10 bytes a millisecond, 100 lacking bytes give about 10000 - 300 = 9700 us; 5 give 200,
    // raised to 500.
    return qBound<qint64>(ShortestRestUs, qint64(lacking / pace / NsPerUs) - ReadLagUs,
                          FrameHold::GapMs * 1000);
}
