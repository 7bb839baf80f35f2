#include "answerlead.h"

void AnswerLead::written(qint64 nowUs)
{
    writtenUs = nowUs;
    emptyUs = -1;
    open = true;
}

void AnswerLead::asked(qint64 nowUs, bool found)
{
    if (!open)
        return;
    const qint64 sinceUs = nowUs - writtenUs;
    if (!found)
    {
        emptyUs = sinceUs;
        return;
    }
    open = false;
    if (!known)
    {
        known = true;
        leadUs = qMin(sinceUs, MaxLeadUs);
    }
    else if (emptyUs < 0)
    {
        // Found at the first ask: the answer began by the lead, perhaps well before. The time of
        // the ask itself would hold the loop's own lateness too, and a lead taken from it would
        // come out longer each exchange and the asks ever later: the lead is shortened instead,
        // until an ask comes too early.
        leadUs = qMax<qint64>(0, leadUs - qMax(ShortenUs, leadUs / 8));
    }
    else
    {
        // It began between the last ask that found nothing and this one: the lead is taken up to
        // this ask, so that the next asks do not come too early again while it is shortened. A
        // longer answer than the lead (a command the register worked on) lengthens it a little only.
        leadUs = qMin(qMin(sinceUs, leadUs + LengthenUs), MaxLeadUs);
    }
}

qint64 AnswerLead::dueInUs(qint64 nowUs) const
{
    if (!open || !known)
        return 0;
    return qBound<qint64>(0, leadUs - (nowUs - writtenUs), MaxLeadUs);
}
