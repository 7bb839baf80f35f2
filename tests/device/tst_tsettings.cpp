/*
 * Checks how TSettings turns paired queues of parameter numbers and values into write commands,
 * and which signals it gives back. Tests that put frames on a link join it to a real layer. With a
 * FrameRecorder the test plays the answers itself through slotGetAnswer; with a FakeLink and
 * FakeRegister the answers come through the event loop, so the test has to wait for them. record()
 * writes the three signals as text into events, so one list comparison checks both what was told
 * and in what order.
 */
#include "answerframes.h"
#include "errorcodes.h"
#include "fakelink.h"
#include "fakeregister.h"
#include "linkjoin.h"
#include "tcommonprotocollayer.h"
#include "tsettings.h"

#include <QSignalSpy>
#include <QtTest>

using namespace testframes;

class TestTSettings : public QObject
{
    Q_OBJECT

private:
    QStringList events;
    // Call it before slotSettings: some signals are given inside that call, as in
    // emptyQueueCompletesAtOnce, and would be missed by a later connection.
    void record(TSettings& set)
    {
        connect(&set, &TProtocol::signalSessionCompleted, this,
                [this](quint16 s) { events << QString("session %1").arg(s); });
        connect(&set, &TProtocol::signalCompleted, this, [this] { events << "completed"; });
        // Base 16 without prefix or padding: 0x0014 is logged as "error 14".
        connect(&set, qOverload<quint16>(&TProtocol::signalError), this,
                [this](quint16 e) { events << QString("error %1").arg(e, 0, 16); });
    }

private slots:
    // QtTest runs this before each test function on the same object, so without it the events of
    // one test would carry over into the next.
    void init() { events.clear(); }

    // Two little-endian 16-bit words, the number and the length, stand before the value: 62 gives
    // 3E 00 and two bytes give 02 00, while 300 bytes are 0x012C and give 2C 01. The explicit
    // sizes keep the zero bytes, at which a plain C string would end.
    void requestLayout()
    {
        QCOMPARE(TSettings::buildRequest(62, QByteArray("\x15\x00", 2)),
                 QByteArray("\x3E\x00\x02\x00\x15\x00", 6));
        QCOMPARE(TSettings::buildRequest(85, QByteArray(300, 'x')).left(4),
                 QByteArray("\x55\x00\x2C\x01", 4));
    }

    // The first write refused: one error, the second still written, then its completion
    // and the session's.
    void refusedWriteDoesNotStopTheSession()
    {
        TCommonProtocolLayer layer;
        FakeLink link;
        joinLink(layer, link);
        FakeRegister kkt(link);
        kkt.refuse(60, 0x0014);
        TSettings set;
        set.attachTo(&layer);
        record(set);

        QSignalSpy done(&set, &TProtocol::signalSessionCompleted);
        QQueue<quint16> numbers = queueOf<quint16>({60, 62});
        QQueue<QByteArray> values =
            queueOf<QByteArray>({QByteArray("ofd.example"), QByteArray("\x15\x00", 2)});
        set.slotSettings(25, numbers, values);
        QVERIFY(done.wait(5000));
        QCOMPARE(events, (QStringList{"error 14", "completed", "session 25"}));
        // The register lists only the write it accepted, while the link below has seen both
        // frames.
        QCOMPARE(kkt.writes(), QList<QByteArray>{TSettings::buildRequest(62, QByteArray("\x15\x00", 2))});
        QCOMPARE(link.frames().size(), 2);
    }

    // No layer is attached here: the session completes inside slotSettings itself, with no command
    // and no "completed" for a write.
    void emptyQueueCompletesAtOnce()
    {
        TSettings set;
        record(set);
        QSignalSpy sent(&set, &TProtocol::signalCommand);
        QQueue<quint16> numbers;
        QQueue<QByteArray> values;
        set.slotSettings(8, numbers, values);
        QCOMPARE(events, QStringList{"session 8"});
        QCOMPARE(sent.size(), 0);
    }

    // A value too long for one frame is reported and skipped; the rest is written.
    void overlongValueIsRefused()
    {
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        TSettings set;
        set.attachTo(&layer);
        record(set);

        // With its four bytes of number and length, the value for 85 is four bytes past the limit.
        // The error comes inside slotSettings, and 63 is on the link before any answer is played.
        QQueue<quint16> numbers = queueOf<quint16>({85, 63});
        QQueue<QByteArray> values =
            queueOf<QByteArray>({QByteArray(Frame::MaxCommandData, 'x'), QByteArray("\x3C\x00", 2)});
        set.slotSettings(3, numbers, values);
        QCOMPARE(events, QStringList{QString("error %1").arg(ErrorCode::CommandTooLong, 0, 16)});
        QCOMPARE(link.frames.size(), 1);
        QCOMPARE(link.frames[0].data, TSettings::buildRequest(63, QByteArray("\x3C\x00", 2)));
        layer.slotGetAnswer(answerFrame(0x57, 0, QByteArray()));
        QCOMPARE(events.mid(1), (QStringList{"completed", "session 3"}));
    }

    // The largest value a frame can carry goes out whole.
    void largestValueIsWritten()
    {
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        TSettings set;
        set.attachTo(&layer);
        QQueue<quint16> numbers = queueOf<quint16>({85});
        QQueue<QByteArray> values = queueOf<QByteArray>({QByteArray(Frame::MaxCommandData - 4, 'y')});
        set.slotSettings(3, numbers, values);
        QCOMPARE(link.frames.size(), 1);
        QCOMPARE(link.frames[0].data.size(), Frame::MaxCommandData);
    }

    // A number without its value is not written with whatever happens to follow.
    void numbersWithoutValuesAreNotWritten()
    {
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        TSettings set;
        set.attachTo(&layer);
        record(set);
        QQueue<quint16> numbers = queueOf<quint16>({4, 5});
        QQueue<QByteArray> values = queueOf<QByteArray>({QByteArray("\x02\x00", 2)});
        set.slotSettings(6, numbers, values);
        // This answer would let a second write out if 5 were still queued, so the frames are
        // counted after it. 5 is dropped without an error and the session still completes.
        layer.slotGetAnswer(answerFrame(0x57, 0, QByteArray()));
        QCOMPARE(link.frames.size(), 1);
        QCOMPARE(events, (QStringList{"completed", "session 6"}));
    }

    // The second request arrives while session 24 still has writes to make, so it waits: 70 and 71
    // complete and session 24 ends before 63 completes. A session is reported once, after the
    // "completed" of its last write.
    void overlappingWritesBothComplete()
    {
        TCommonProtocolLayer layer;
        FakeLink link;
        joinLink(layer, link);
        FakeRegister kkt(link);
        TSettings set;
        set.attachTo(&layer);
        record(set);

        QSignalSpy done(&set, &TProtocol::signalSessionCompleted);
        QQueue<quint16> first = queueOf<quint16>({70, 71});
        QQueue<QByteArray> firstValues = queueOf<QByteArray>({QByteArray("smtp"), QByteArray("\x19\x00", 2)});
        QQueue<quint16> second = queueOf<quint16>({63});
        QQueue<QByteArray> secondValues = queueOf<QByteArray>({QByteArray("\x3C\x00", 2)});
        set.slotSettings(24, first, firstValues);
        set.slotSettings(25, second, secondValues);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 5000);
        QCOMPARE(events, (QStringList{"completed", "completed", "session 24", "completed", "session 25"}));
        QCOMPARE(kkt.writes().size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestTSettings)
#include "tst_tsettings.moc"
