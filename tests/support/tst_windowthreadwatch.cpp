// The watch on the window's thread tells a live thread from one that blocks or spins inside a call.

#include "windowthreadwatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

class TestWindowThreadWatch : public QObject
{
    Q_OBJECT
private slots:
    void tellsLiveFromStuck_data();
    void tellsLiveFromStuck();
};

void TestWindowThreadWatch::tellsLiveFromStuck_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("live");
    QTest::newRow("waits in the event loop") << 0 << true;
    QTest::newRow("sleeps") << 1 << false;
    QTest::newRow("spins events inside a call") << 2 << false;
    QTest::newRow("a slot spins events of its own") << 3 << false;
    QTest::newRow("a real loop waits") << 4 << true;
    // Watching computing too: a long computation stands the thread still as well.
    QTest::newRow("computes, computing watched") << 5 << false;
    QTest::newRow("waits in the event loop, computing watched") << 6 << true;
}

void TestWindowThreadWatch::tellsLiveFromStuck()
{
    QFETCH(int, how);
    QFETCH(bool, live);
    WindowThreadWatch watch(how >= 5   ? WindowThreadWatch::Computing
                            : how >= 3 ? WindowThreadWatch::ReturnsToLoop
                                       : WindowThreadWatch::Ticks);
    QEventLoop loop;
    switch (how)
    {
    case 0:
    case 6:
        QTest::qWait(300);
        break;
    case 5:
    {
        QElapsedTimer clock;
        clock.start();
        volatile quint64 sum = 0;
        while (clock.elapsed() < WindowThreadWatch::BuildLimitMs + 200)
            sum = sum + 1;
        break;
    }
    case 1:
        QThread::msleep(WindowThreadWatch::BuildLimitMs + 200);
        break;
    case 2:
        watch.call(
            []()
            {
                QElapsedTimer clock;
                clock.start();
                while (clock.elapsed() < 300)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            });
        break;
    case 3:
        // The nested loop of a socket slot: ticks come on time, the thread never goes back to wait.
        QTimer::singleShot(0, &loop,
                           [&loop]()
                           {
                               QElapsedTimer clock;
                               clock.start();
                               while (clock.elapsed() < WindowThreadWatch::BuildLimitMs + 400)
                                   QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                               loop.quit();
                           });
        loop.exec();
        break;
    default:
        QTimer::singleShot(300, &loop, &QEventLoop::quit);
        loop.exec();
        break;
    }
    const bool finished = watch.finish();
    QVERIFY2(finished == live, qPrintable(watch.report()));
    if (live)
        QVERIFY(watch.ticks() >= 5);
}

QTEST_MAIN(TestWindowThreadWatch)
#include "tst_windowthreadwatch.moc"
