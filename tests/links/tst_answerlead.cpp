// When a link that must ask for an answer's first bytes asks: at the lead the register's recent
// answers had, never later than they come, whatever the loop's own lateness.

#include <QtTest>

#include "answerlead.h"

namespace
{
// A loop as the USB link's: the frame written at `clock`, the first ask at the lead's due time
// (at once while none is known), `lateUs` after the time it meant (its wake-up and transfers),
// then polls a millisecond apart until the answer that begins `beginsUs` after the write is found.
// Returns how long after the answer began it was found; the clock moves past the exchange.
qint64 exchange(AnswerLead& lead, qint64& clock, qint64 beginsUs, qint64 lateUs)
{
    lead.written(clock);
    qint64 at = clock + lead.dueInUs(clock) + lateUs;
    while (at - clock < beginsUs)
    {
        lead.asked(at, false);
        at += 1000 + lateUs;
    }
    lead.asked(at, true);
    const qint64 found = at - clock - beginsUs;
    clock = at + 500;
    return found;
}
} // namespace

class TestAnswerLead : public QObject
{
    Q_OBJECT
private slots:
    void askedAtOnceUntilALeadIsKnown()
    {
        AnswerLead lead;
        lead.written(1000);
        QCOMPARE(lead.dueInUs(1000), 0);
        lead.asked(1300, false);
        QCOMPARE(lead.dueInUs(1300), 0);
    }

    // However late the loop's asks come, a register whose answers begin at the same lead is asked
    // at about that lead, not later with each exchange; and after answers the register worked on
    // for a while, quick answers are soon asked for at their own lead again.
    void waitFollowsTheRegistersLead_data()
    {
        QTest::addColumn<qint64>("slowUs");
        QTest::addColumn<qint64>("leadUs");
        QTest::addColumn<qint64>("lateUs");
        QTest::newRow("unpaced, prompt loop") << qint64(0) << qint64(50) << qint64(20);
        QTest::newRow("unpaced, late loop") << qint64(0) << qint64(50) << qint64(400);
        QTest::newRow("paced line, late loop") << qint64(0) << qint64(2000) << qint64(300);
        QTest::newRow("after slow answers, unpaced") << qint64(30000) << qint64(50) << qint64(200);
        QTest::newRow("after slow answers, paced") << qint64(30000) << qint64(2000) << qint64(200);
    }
    void waitFollowsTheRegistersLead()
    {
        QFETCH(qint64, slowUs);
        QFETCH(qint64, leadUs);
        QFETCH(qint64, lateUs);
        AnswerLead lead;
        qint64 clock = 0;
        for (int i = 0; slowUs > 0 && i < 16; ++i)
            exchange(lead, clock, slowUs, lateUs);
        // Some exchanges to come back to the register's pace, then a page's worth of reads.
        for (int i = 0; i < 32; ++i)
            exchange(lead, clock, leadUs, lateUs);
        qint64 worst = 0;
        for (int i = 0; i < 200; ++i)
            worst = qMax(worst, exchange(lead, clock, leadUs, lateUs));
        // Found within a poll (and the loop's lateness) of the answer's start.
        QVERIFY2(worst <= 1000 + 2 * lateUs, qPrintable(QStringLiteral("found %1 us late").arg(worst)));
    }

    // One answer the register worked on does not make the next quick one wait for as long.
    void oneSlowAnswerDoesNotHoldTheNext()
    {
        AnswerLead lead;
        qint64 clock = 0;
        for (int i = 0; i < 8; ++i)
            exchange(lead, clock, 2000, 100);
        exchange(lead, clock, 40000, 100);
        QVERIFY(exchange(lead, clock, 2000, 100) <= 2500);
    }
};

QTEST_APPLESS_MAIN(TestAnswerLead)
#include "tst_answerlead.moc"
