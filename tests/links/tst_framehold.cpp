// What a link holds of a frame still coming: how much of it is known to be lacking, and where the
// stream is once it is handed over.

#include <QtTest>

#include "framehold.h"

class TestFrameHold : public QObject
{
    Q_OBJECT
private slots:
    void lackingAndWhereTheStreamIs_data();
    void lackingAndWhereTheStreamIs();
    void frameHandedOverIsUnderWayUntilItsGap();
};

void TestFrameHold::lackingAndWhereTheStreamIs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("lacking");
    // The gap that release() is given (0: it has passed since the last piece).
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("boundaryAfter");

    const QByteArray whole = QByteArray::fromHex("0203004501020304");
    const QByteArray begun = QByteArray::fromHex("02200045");
    QTest::newRow("a whole frame") << whole << false << 0 << 0 << true;
    QTest::newRow("begun, handed over within the gap") << begun << true << 31 << 60000 << false;
    QTest::newRow("begun, its rest not come within the gap") << begun << true << 31 << 0 << true;
    QTest::newRow("its length not in yet") << QByteArray::fromHex("0220") << true << 0 << 60000 << false;
    QTest::newRow("announcing more than is held")
        << QByteArray::fromHex("02ffff45") << true << FrameHold::MaxBytes - 4 << 60000 << false;
}

void TestFrameHold::lackingAndWhereTheStreamIs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, kept);
    QFETCH(int, lacking);
    QFETCH(int, gapMs);
    QFETCH(bool, boundaryAfter);
    FrameHold hold;
    QCOMPARE(hold.lacking(), 0);
    QCOMPARE(hold.keep(bytes), kept);
    QCOMPARE(hold.lacking(), lacking);
    QCOMPARE(hold.release(gapMs), bytes);
    QCOMPARE(hold.lacking(), 0);
    QCOMPARE(hold.atBoundary(), boundaryAfter);
}

// A frame whose held bytes were handed over before it ended is still under way, though nothing is
// held, until its gap has passed without its rest: a link that waits on it for nothing more than
// the gap then asks the register again.
void TestFrameHold::frameHandedOverIsUnderWayUntilItsGap()
{
    FrameHold hold;
    QVERIFY(!hold.underWay());
    QVERIFY(hold.keep(QByteArray::fromHex("02200045")));
    QVERIFY(hold.underWay());
    QCOMPARE(hold.release(), QByteArray::fromHex("02200045"));
    QVERIFY(!hold.holding());
    QVERIFY(!hold.atBoundary());
    QVERIFY(hold.underWay());
    constexpr int GapMs = 20;
    QTRY_VERIFY(!hold.underWay(GapMs));
}

QTEST_GUILESS_MAIN(TestFrameHold)
#include "tst_framehold.moc"
