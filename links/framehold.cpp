/*
 * Gathers a frame's pieces: keep() tells whether to wait for more, release() hands them up.
 */
#include "framehold.h"

bool FrameHold::keep(const QByteArray& bytes)
{
    if (!bytes.isEmpty())
    {
        scanner.follow(bytes);
        held += bytes;
        lastPiece.start();
    }
    return holding() && !scanner.atBoundary() && held.size() < MaxBytes;
}

QByteArray FrameHold::release(int gapMs)
{
    // Asked before the swap: with nothing held overdue() is false, and the scanner would stay
    // inside the dead frame.
    if (overdue(gapMs))
        scanner.reset();
    QByteArray bytes;
    bytes.swap(held);
    return bytes;
}

int FrameHold::lacking() const
{
    return holding() ? qMax(0, qMin(scanner.frameBytesLeft(), MaxBytes - held.size())) : 0;
}

void FrameHold::reset()
{
    scanner.reset();
    held.clear();
}
