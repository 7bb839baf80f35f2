#ifndef FRAMEPACE_H
#define FRAMEPACE_H

// The pace at which a register hands a frame over in pieces, and so how long a frame's rest takes,
// for a link that cannot ask the line to wake it only once the rest is in (USB's polls, a module's
// datagrams). Measured by a read inside a frame, over the bytes that came since the frame's first
// read: they came while the frame was coming. A read that ends the frame measures nothing: its
// bytes may have waited. A register's line keeps its pace, so the fastest pace measured stands for
// the next frames: their rest is slept through from their first read on.

#include <QElapsedTimer>

class FramePace
{
public:
    enum class Measure
    {
        // The fastest stretch of a frame, the read that ends it left out (USB's polls).
        Stretches,
        // A whole frame, up to its last read when that read took a piece as it came (a
        // datagram waited for, not one found after a sleep). A sender that bunches its pieces
        // now and then (a module's timer) makes a stretch look far faster than its line; over a
        // frame the bunching counts little. The last frame so measured stands.
        WholeFrames
    };
    explicit FramePace(Measure measure = Measure::Stretches) : measure(measure) {}

    // A read of `bytes`: `begins` the first of a frame, from which the pace is measured, and
    // `more` when the frame lacks bytes still after it; `prompt` when it took them as they came.
    void add(int bytes, bool begins, bool more, bool prompt = true);
    // How long to sleep for `lacking` bytes more (microseconds): up to a little before they have
    // come at the pace measured, since the reads that measure it come a little after the bytes
    // they find; at most the frame's gap. `measuringUs` while no pace is known (or nothing of the
    // rest), so that it is measured meanwhile.
    qint64 restUs(int lacking, qint64 measuringUs) const;

private:
    // Bytes enough for a pace that a millisecond's rounding does not spoil much.
    static constexpr int MeasuredBytes = 32;
    // How long after its bytes a read comes, as a rule (the wake-up, the transfers before it).
    static constexpr qint64 ReadLagUs = 300;
    static constexpr qint64 ShortestRestUs = 500;
    const Measure measure;
    QElapsedTimer clock;
    qint64 since = 0;
    double pace = 0; // bytes a nanosecond
};

#endif // FRAMEPACE_H
