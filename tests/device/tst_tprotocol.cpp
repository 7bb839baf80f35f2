#include "answerframes.h"
#include "errorcodes.h"
#include "tabout.h"
#include "tcommonprotocollayer.h"
#include "tgetsettings.h"
#include "tsettings.h"

#include <QSignalSpy>
#include <QtTest>

using namespace testframes;

// What the base does around sessions and written-off commands, seen through real command
// classes joined to a real layer.
class TestTProtocol : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { resetAnswerParser(); }

    // A damaged frame is not the answer: the session waits for the real one, which completes
    // it, and the session waiting behind it runs after.
    void damagedFrameThenRealAnswer()
    {
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        TAbout about;
        about.attachTo(&layer);
        QSignalSpy completed(&about, &TProtocol::signalSessionCompleted);
        QSignalSpy errors(&about, qOverload<quint16>(&TProtocol::signalError));

        about.slotRequest(quint16(1));
        about.slotRequest(quint16(2));
        QByteArray damaged = answerFrame(0x45, 0, aboutAnswer("1", "A", "M", 1, 1));
        damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 0xFF);
        layer.slotGetAnswer(damaged);
        QCOMPARE(link.frames.size(), 1);
        layer.slotGetAnswer(answerFrame(0x45, 0, aboutAnswer("1", "A", "M", 1, 1)));
        QCOMPARE(completed.size(), 1);
        QCOMPARE(completed.at(0).at(0).value<quint16>(), quint16(1));
        QTRY_COMPARE(link.frames.size(), 2);
        layer.slotGetAnswer(answerFrame(0x45, 0, aboutAnswer("2", "B", "M", 2, 2)));
        QCOMPARE(completed.size(), 2);
        QCOMPARE(completed.at(1).at(0).value<quint16>(), quint16(2));
        QCOMPARE(errors.size(), 0);
    }

    // The parameter-62 case: a write queued behind a read that gets no answer. Only the read
    // ends, reported once; the write was never sent, so it goes out after it and is answered.
    void timeoutSendsQueuedWriteAfterIt()
    {
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        TGetSettings get;
        get.attachTo(&layer);
        TSettings set;
        set.attachTo(&layer);
        QSignalSpy readErrors(&get, qOverload<quint16>(&TProtocol::signalError));
        QSignalSpy writeErrors(&set, qOverload<quint16>(&TProtocol::signalError));
        QSignalSpy readDone(&get, &TProtocol::signalSessionCompleted);
        QSignalSpy writeDone(&set, &TProtocol::signalSessionCompleted);

        QQueue<quint16> numbers = queueOf<quint16>({61, 62});
        get.slotGetSettings(3, numbers);
        QQueue<quint16> writeNumbers = queueOf<quint16>({62});
        QQueue<QByteArray> values = queueOf<QByteArray>({QByteArray("\x39\x30", 2)});
        set.slotSettings(4, writeNumbers, values);
        QCOMPARE(layer.queuedFrames(), 1);

        layer.slotUpdateProtocolTimer(); // the answer time-out
        QCOMPARE(readErrors.size(), 1);
        QCOMPARE(readErrors.at(0).at(0).value<quint16>(), ErrorCode::NoAnswer);
        QTRY_VERIFY(!get.isSessionRunning());
        QTRY_COMPARE(link.frames.size(), 2);
        QCOMPARE(link.frames.at(0).command, quint8(TGetSettings::Command));
        QCOMPARE(link.frames.at(1).command, quint8(TSettings::Command));

        // The late answer to the read is nobody's; the write's own answer completes it.
        layer.slotGetAnswer(answerFrame(0x5C, 0, parameterValue(61, "x")));
        QCOMPARE(readDone.size(), 0);
        layer.slotGetAnswer(answerFrame(0x57, 0, QByteArray()));
        QCOMPARE(writeErrors.size(), 0);
        QCOMPARE(writeDone.size(), 1);
        QCOMPARE(writeDone.at(0).at(0).value<quint16>(), quint16(4));
        QCOMPARE(readErrors.size(), 1);
    }

    // The late answer to a command given up as lost is not taken for anything.
    void lateAnswerAfterLossIsIgnored()
    {
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        TGetSettings get;
        get.attachTo(&layer);
        QSignalSpy completed(&get, &TProtocol::signalSessionCompleted);
        QSignalSpy values(&get, &TGetSettings::signalBaudRateCOM1);

        QQueue<quint16> numbers = queueOf<quint16>({1, 2});
        get.slotGetSettings(3, numbers);
        layer.slotUpdateProtocolTimer(); // the answer time-out
        QTRY_VERIFY(!get.isSessionRunning());
        layer.slotGetAnswer(answerFrame(0x5C, 0, parameterValue(1, QByteArray("\x01\x00", 2))));
        QCOMPARE(values.size(), 0);
        QCOMPARE(completed.size(), 0);
        QCOMPARE(link.frames.size(), 1);
    }

    // An answer for another command code: the object in flight reports it damaged once, its
    // session ends and its next request goes out.
    void answerForAnotherCommandEndsSession()
    {
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        TAbout about;
        about.attachTo(&layer);
        QSignalSpy completed(&about, &TProtocol::signalSessionCompleted);
        QSignalSpy errors(&about, qOverload<quint16>(&TProtocol::signalError));

        about.slotRequest(quint16(1));
        about.slotRequest(quint16(2));
        layer.slotGetAnswer(answerFrame(0x5C, 0, parameterValue(10, "12345678")));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).value<quint16>(), ErrorCode::DamagedAnswer);
        QTRY_COMPARE(link.frames.size(), 2);
        QCOMPARE(about.getSession(), quint16(2));
        layer.slotGetAnswer(answerFrame(0x45, 0, aboutAnswer("2", "B", "M", 2, 2)));
        QCOMPARE(completed.size(), 1);
        QCOMPARE(completed.at(0).at(0).value<quint16>(), quint16(2));
        QCOMPARE(errors.size(), 1);
    }

    // No link: the command is written off with 0x1000 by its object; the next session runs.
    void noInterfaceFreesTheSession()
    {
        TCommonProtocolLayer layer;
        TAbout about;
        about.attachTo(&layer);
        QSignalSpy errors(&about, qOverload<quint16>(&TProtocol::signalError));
        QSignalSpy sent(&about, &TProtocol::signalCommand);
        about.slotRequest(quint16(1));
        about.slotRequest(quint16(2));
        QCOMPARE(sent.size(), 1);
        layer.linkParted();
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.at(0).at(0).value<quint16>(), ErrorCode::InterfaceNotConnected);
        QTRY_COMPARE(sent.size(), 2);
        QCOMPARE(about.getSession(), quint16(2));
    }

    // A write-off reaches only the objects that had commands in the layer.
    void writeOffLeavesOtherObjects()
    {
        TCommonProtocolLayer layer;
        FrameRecorder link(layer);
        TAbout about;
        about.attachTo(&layer);
        TGetSettings get;
        get.attachTo(&layer);
        QSignalSpy aboutErrors(&about, qOverload<quint16>(&TProtocol::signalError));
        QSignalSpy getErrors(&get, qOverload<quint16>(&TProtocol::signalError));
        QQueue<quint16> numbers = queueOf<quint16>({1});
        get.slotGetSettings(7, numbers);
        layer.slotGetAnswer(answerFrame(0x5C, 0, parameterValue(1, QByteArray("\x01\x00", 2))));
        QVERIFY(!get.isSessionRunning());

        about.slotRequest(quint16(1));
        layer.linkParted();
        QCOMPARE(aboutErrors.size(), 1);
        QCOMPARE(getErrors.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTProtocol)
#include "tst_tprotocol.moc"
