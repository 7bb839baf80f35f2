#ifndef FRAMEHOLD_H
#define FRAMEHOLD_H

// What a link's loop has read of a frame that is still coming. A serial driver, a TCP stream or
// a paced module hands a frame over in pieces of a few bytes, about one a millisecond at
// 115,200 baud; every link holds them here until the frame ends, so that the window's thread is
// woken once a frame, not once a piece. A frame's rest that does not come within the gap is not
// waited for: what is held goes up as it is (a damaged or cut answer reaches the layer all the
// same), and nor is more than MaxBytes held, whatever the frame announces.

#include <QByteArray>
#include <QElapsedTimer>

#include "frameparser.h"

class FrameHold
{
public:
    // Longest wait for a frame's next piece once its first bytes are in; a piece of a slow line
    // comes well within it.
    static constexpr int GapMs = 100;
    static constexpr int MaxBytes = 4096;

    // Adds what a read brought (maybe nothing) to what is held. True while what is held ends
    // inside a frame and is worth holding for its rest (under MaxBytes); the caller then waits
    // for the rest, at most the gap, instead of handing up.
    bool keep(const QByteArray& bytes);
    // What is held, handed over; nothing is held after. Where the stream is (inside a frame or
    // between frames) is kept: a frame cut at MaxBytes goes on with the next read. A frame whose
    // last piece came `gapMs` or more ago is over: what comes next is read as a new frame, and is
    // not held (nor slept for) as the rest of one that announced more than came.
    QByteArray release(int gapMs = GapMs);
    bool holding() const { return !held.isEmpty(); }
    // Whether the bytes followed so far end between frames.
    bool atBoundary() const { return scanner.atBoundary(); }
    // Whether they end inside a frame whose last piece came less than `gapMs` ago, held or not: its
    // rest may still come.
    bool underWay(int gapMs = GapMs) const
    {
        return !scanner.atBoundary() && lastPiece.isValid() && lastPiece.elapsed() < gapMs;
    }
    // Bytes the frame held still lacks, as far as its length tells and no more than may still be
    // held; 0 when nothing is known of them. A link may sleep until that many have come.
    int lacking() const;
    // Whether the last piece came `gapMs` or more ago (false when nothing is held).
    bool overdue(int gapMs = GapMs) const { return holding() && lastPiece.elapsed() >= gapMs; }
    // A new connection, or the line taken over by a search: nothing held, between frames.
    void reset();

private:
    FrameParser scanner;
    QByteArray held;
    QElapsedTimer lastPiece;
};

#endif // FRAMEHOLD_H
