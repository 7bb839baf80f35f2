// A page's wait for the register: a time-out the interval after the last start however often it
// was started, none after answered() or stop(), and no timer left running after stop().

#include "tanswerwait.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace
{
constexpr int Interval = 200;

// Runs the event loop until a reference timer of `ms` has fired: whatever was due before it has
// been told by then.
bool passes(int ms)
{
    QTimer reference;
    reference.setSingleShot(true);
    QSignalSpy fired(&reference, &QTimer::timeout);
    reference.start(ms);
    return fired.wait(ms * 10);
}
} // namespace

class TestAnswerWait : public QObject
{
    Q_OBJECT
private slots:
    void timesOutAfterTheLastStart_data();
    void timesOutAfterTheLastStart();
    void endedWaitsTellNothing_data();
    void endedWaitsTellNothing();
};

void TestAnswerWait::timesOutAfterTheLastStart_data()
{
    QTest::addColumn<int>("starts");
    QTest::addColumn<bool>("answeredBetween");
    QTest::newRow("started once") << 1 << false;
    QTest::newRow("started four times, each before it would time out") << 4 << false;
    QTest::newRow("answered and started again, three times") << 4 << true;
}

void TestAnswerWait::timesOutAfterTheLastStart()
{
    QFETCH(int, starts);
    QFETCH(bool, answeredBetween);
    TAnswerWait wait;
    wait.setInterval(Interval);
    QSignalSpy timeouts(&wait, &TAnswerWait::timeout);
    // Started before the wait: it has run at least as long when the wait ends.
    QElapsedTimer sinceLast;
    sinceLast.start();
    wait.start();
    // Each later start comes at half the interval, long before the wait would run out.
    QTimer again;
    again.setInterval(Interval / 2);
    int started = 1;
    connect(&again, &QTimer::timeout, &wait,
            [&]
            {
                if (answeredBetween)
                    wait.answered();
                sinceLast.start();
                wait.start();
                if (++started == starts)
                    again.stop();
            });
    if (starts > 1)
        again.start();
    QVERIFY(timeouts.wait(Interval * (starts + 10)));
    QCOMPARE(started, starts);
    QVERIFY2(sinceLast.elapsed() >= Interval, qPrintable(QString::number(sinceLast.elapsed())));
    QVERIFY(!wait.isActive());
    // Once: the wait is over.
    QVERIFY(passes(Interval * 2));
    QCOMPARE(timeouts.count(), 1);
}

void TestAnswerWait::endedWaitsTellNothing_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("answered") << false;
    QTest::newRow("stopped") << true;
}

void TestAnswerWait::endedWaitsTellNothing()
{
    QFETCH(bool, stopped);
    TAnswerWait wait;
    wait.setInterval(Interval);
    QSignalSpy timeouts(&wait, &TAnswerWait::timeout);
    wait.start();
    QVERIFY(wait.isActive());
    if (stopped)
        wait.stop();
    else
        wait.answered();
    QVERIFY(!wait.isActive());
    auto* timer = wait.findChild<QTimer*>();
    QVERIFY(timer);
    // A stop leaves no timer to wake the thread; an answer leaves it for the next request.
    QCOMPARE(timer->isActive(), !stopped);
    QVERIFY(passes(Interval * 3));
    QCOMPARE(timeouts.count(), 0);
    QVERIFY(!timer->isActive());
}

QTEST_GUILESS_MAIN(TestAnswerWait)
#include "tst_answerwait.moc"
