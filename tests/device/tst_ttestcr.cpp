/*
 * Checks how TTestCR runs queues of numbered tests, with or without texts, as one command per
 * test. TestRig joins it to a real layer and a recorder; a test calls slotTest or slotExTest,
 * reads the frame in link.frames, then plays the reply with answer(). The next frame and the
 * signals come inside those calls, so nothing here waits on an event loop.
 */
#include "answerframes.h"
#include "tcommonprotocollayer.h"
#include "ttestcr.h"

#include <QtTest>

using namespace testframes;

// The order of members matters: link takes layer in its initializer, so layer must be declared
// before it. The rig is no QObject, so the layer serves as the context of the lambda connections.
struct TestRig
{
    TCommonProtocolLayer layer;
    FrameRecorder link{layer};
    TTestCR test;
    QStringList events;
    TestRig()
    {
        test.attachTo(&layer);
        QObject::connect(&test, &TProtocol::signalSessionCompleted, &layer,
                         [this](quint16 s) { events << QString("session %1").arg(s); });
        QObject::connect(&test, &TProtocol::signalCompleted, &layer, [this] { events << "completed"; });
        // The code is logged in base ten, so "error 19" below is 0x13.
        QObject::connect(&test, qOverload<quint16>(&TProtocol::signalError), &layer,
                         [this](quint16 e) { events << QString("error %1").arg(e); });
    }
    // Plays a reply to command 0x65 without data; result 0 counts as a pass, and 7 stands for a
    // failure in failedTestIsPassedOverSilently.
    void answer(quint16 result) { layer.slotGetAnswer(answerFrame(0x65, result, QByteArray())); }
};

class TestTTestCR : public QObject
{
    Q_OBJECT

private slots:
    // Both slots report the session at once for an empty queue, without a "completed", since no
    // test was run.
    void emptyQueueSendsNothing()
    {
        TestRig rig;
        QQueue<quint16> tests;
        rig.test.slotTest(50, tests);
        QQueue<QString> texts;
        rig.test.slotExTest(51, tests, texts);
        QCOMPARE(rig.events, (QStringList{"session 50", "session 51"}));
        QVERIFY(rig.link.frames.isEmpty());
    }

    void testWithFactoryNumber()
    {
        TestRig rig;
        QQueue<quint16> tests = queueOf<quint16>({2});
        QQueue<QString> texts = queueOf<QString>({QString("00001234")});
        rig.test.slotExTest(55, tests, texts);
        QCOMPARE(rig.link.frames.size(), 1);
        QCOMPARE(rig.link.frames[0].command, quint8(0x65));
        // Two little-endian bytes of test number and eight of text make ten. The literal is split
        // because a hex escape takes in every hex digit after it: joined up, \x00 would swallow
        // the digits of the text.
        QCOMPARE(rig.link.frames[0].data, QByteArray("\x02\x00"
                                                     "00001234",
                                                     10));
        rig.answer(0);
        QCOMPARE(rig.events, (QStringList{"completed", "session 55"}));
    }

    // The text field keeps its eight bytes: "42" is followed by six zeros, so the data is still
    // ten bytes long.
    void shortTextIsZeroPadded()
    {
        TestRig rig;
        QQueue<quint16> tests = queueOf<quint16>({2});
        QQueue<QString> texts = queueOf<QString>({QString("42")});
        rig.test.slotExTest(55, tests, texts);
        QCOMPARE(rig.link.frames[0].data, QByteArray("\x02\x00"
                                                     "42\0\0\0\0\0\0",
                                                     10));
    }

    // A factory number that does not fit is refused, never sent cut.
    void longTextIsRefused()
    {
        TestRig rig;
        // Nine characters are one too many for the field. The refusal comes inside slotExTest, and
        // test 0 goes out in the same call as a bare two-byte number.
        QQueue<quint16> tests = queueOf<quint16>({2, 0});
        QQueue<QString> texts = queueOf<QString>({QString("123456789")});
        rig.test.slotExTest(55, tests, texts);
        QCOMPARE(rig.events, QStringList{"error 19"});
        QCOMPARE(rig.link.frames.size(), 1);
        QCOMPARE(rig.link.frames[0].data, QByteArray("\x00\x00", 2));
        rig.answer(0);
        QCOMPARE(rig.events, (QStringList{"error 19", "completed", "session 55"}));
    }

    // Result 7 brings neither an error nor a "completed"; it only lets the next test out. The
    // single "completed" belongs to test 1, so a caller can't learn of the failure from these
    // three signals.
    void failedTestIsPassedOverSilently()
    {
        TestRig rig;
        QQueue<quint16> tests = queueOf<quint16>({0, 1});
        rig.test.slotTest(54, tests);
        QCOMPARE(rig.link.frames.size(), 1);
        rig.answer(0x0007);
        QCOMPARE(rig.link.frames.size(), 2);
        QCOMPARE(rig.link.frames[1].data, QByteArray("\x01\x00", 2));
        QVERIFY(rig.events.isEmpty());
        rig.answer(0);
        QCOMPARE(rig.events, (QStringList{"completed", "session 54"}));
    }

    // Texts are not matched to tests by position: test 1 takes "first" because it leads the queue,
    // test 0 takes none and goes out as two bytes, and test 2 takes the second text.
    void laterTestTwoTakesTheNextText()
    {
        TestRig rig;
        QQueue<quint16> tests = queueOf<quint16>({1, 0, 2});
        QQueue<QString> texts = queueOf<QString>({QString("first"), QString("00000007")});
        rig.test.slotExTest(9, tests, texts);
        // The first test takes a text whatever its number.
        QCOMPARE(rig.link.frames[0].data, QByteArray("\x01\x00"
                                                     "first\0\0\0",
                                                     10));
        rig.answer(0);
        QCOMPARE(rig.link.frames[1].data, QByteArray("\x00\x00", 2));
        rig.answer(0);
        QCOMPARE(rig.link.frames[2].data, QByteArray("\x02\x00"
                                                     "00000007",
                                                     10));
        rig.answer(0);
        QCOMPARE(rig.events, (QStringList{"completed", "completed", "completed", "session 9"}));
    }

    // The second session sends nothing until the first is answered; its frame then goes out within
    // that same answer() call.
    void overlappingSessionsCompleteInTurn()
    {
        TestRig rig;
        QQueue<quint16> first = queueOf<quint16>({0});
        QQueue<quint16> second = queueOf<quint16>({1});
        rig.test.slotTest(1, first);
        rig.test.slotTest(2, second);
        QCOMPARE(rig.link.frames.size(), 1);
        rig.answer(0);
        QCOMPARE(rig.link.frames.size(), 2);
        rig.answer(0);
        QCOMPARE(rig.events, (QStringList{"completed", "session 1", "completed", "session 2"}));
    }
};

QTEST_GUILESS_MAIN(TestTTestCR)
#include "tst_ttestcr.moc"
