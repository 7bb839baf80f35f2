#ifndef ANSWERLEAD_H
#define ANSWERLEAD_H

// How soon after a frame is written the register's answer begins to come, as its recent answers
// did: a link that must ask for the first bytes (USB's status and count requests) asks then, not
// from the first millisecond on while the frame and the answer are still on the line (each ask a
// status and a count request that find nothing). Times are the caller's clock, in microseconds.

#include <QtGlobal>

class AnswerLead
{
public:
    // The frame has just been written.
    void written(qint64 nowUs);
    // An ask for the answer's first bytes after the write: `found` when it read some.
    void asked(qint64 nowUs, bool found);
    // Microseconds until the answer of the frame written is due to begin; 0 when unknown or due.
    qint64 dueInUs(qint64 nowUs) const;

    // Longer than this the answer's start is not waited for in one sleep: polled as before.
    static constexpr qint64 MaxLeadUs = 50000;

private:
    // An ask at the lead that finds the answer come shortens the lead by an eighth (this much at
    // least), so that the asks come down to the register's own lead soon after slow answers.
    static constexpr qint64 ShortenUs = 100;
    // A longer answer (a command the register worked on) lengthens the lead by this much at most.
    static constexpr qint64 LengthenUs = 1000;

    bool open = false;
    bool known = false;
    qint64 writtenUs = 0;
    // The last ask since the write that found nothing, from the write (-1: none).
    qint64 emptyUs = -1;
    qint64 leadUs = 0;
};

#endif // ANSWERLEAD_H
