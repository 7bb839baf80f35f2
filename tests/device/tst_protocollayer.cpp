#include "errorcodes.h"
#include "fakelink.h"
#include "framecodec.h"
#include "linkjoin.h"
#include "tcommonprotocollayer.h"

#include <QtTest>

namespace
{
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

struct Answer
{
    quint8 command;
    quint16 result;
    QByteArray data;
    int framesSentBefore; // how many frames the link had when the answer was broadcast
};

quint8 commandOf(const QByteArray& frame)
{
    return quint8(frame[3]);
}
} // namespace

// The layer between a real byte path (a link on another thread) and the command objects.
class TestProtocolLayer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void queuesAndSendsAfterAnswer();
    void chainFromAnswerHandler();
    void answerOneByteAtATime();
    void damagedAnswers_data();
    void damagedAnswers();
    void timeoutKeepsQueue();
    void workingByteKeepsCommandAlive();
    void pauseReportedOnce();
    void confirmationPassesThrough();
    void silentWithAckZero();
    void clearQueueThenLateAnswer();
    void tooLongRequestRefused();

private:
    void request(quint8 command, const QByteArray& data = QByteArray(), quint8 ack = 1);
    // Answers every frame with an empty good answer echoing its command code.
    static QList<QByteArray> echoAnswer(const QByteArray& frame);

    TCommonProtocolLayer* layer = nullptr;
    FakeLink* link = nullptr;
    QList<Answer> answers;
    QList<quint16> errors;
};

void TestProtocolLayer::init()
{
    layer = new TCommonProtocolLayer;
    link = new FakeLink;
    joinLink(*layer, *link);
    answers.clear();
    errors.clear();
    connect(layer, &TCommonProtocolLayer::sendResponseToCommand, this,
            [this](quint8 command, quint16, quint16 result, quint8, QByteArray& data) {
                answers.append({command, result, data, link->frames().size()});
            });
    connect(layer, &TCommonProtocolLayer::signalError, this, [this](quint16 code) { errors.append(code); });
}

void TestProtocolLayer::cleanup()
{
    delete link;
    delete layer;
    resetAnswerParser();
}

void TestProtocolLayer::request(quint8 command, const QByteArray& data, quint8 ack)
{
    QByteArray copy = data;
    layer->slotCommand(command, copy, ack);
}

QList<QByteArray> TestProtocolLayer::echoAnswer(const QByteArray& frame)
{
    return {FakeLink::answerFrame(commandOf(frame), 0, 0, 0, hex("AB"))};
}

void TestProtocolLayer::queuesAndSendsAfterAnswer()
{
    link->setResponder(&TestProtocolLayer::echoAnswer);
    request(0x45);
    request(0x5C, hex("0A00"));
    QCOMPARE(link->frames().size(), 1);
    QCOMPARE(link->frames().at(0), hex("02030045AD8D"));
    QTRY_COMPARE(answers.size(), 2);
    QCOMPARE(link->frames().at(1), hex("0205005C0A003FF6"));
    // The first answer was broadcast before the second frame went out.
    QCOMPARE(answers.at(0).command, quint8(0x45));
    QCOMPARE(answers.at(0).framesSentBefore, 1);
    QCOMPARE(answers.at(0).data, hex("AB"));
    QCOMPARE(answers.at(1).command, quint8(0x5C));
    QTRY_VERIFY(!layer->isBusy());
    QVERIFY(errors.isEmpty());
}

void TestProtocolLayer::chainFromAnswerHandler()
{
    link->setResponder(&TestProtocolLayer::echoAnswer);
    const QList<quint8> chain = {0x45, 0x5C, 0x57, 0x65};
    connect(layer, &TCommonProtocolLayer::sendResponseToCommand, this,
            [this, chain](quint8 command, quint16, quint16, quint8, QByteArray&)
            {
                const int next = chain.indexOf(command) + 1;
                if (next < chain.size())
                    request(chain.at(next));
            });
    request(chain.first());
    QTRY_COMPARE(answers.size(), chain.size());
    const QList<QByteArray> frames = link->frames();
    QCOMPARE(frames.size(), chain.size());
    for (int i = 0; i < chain.size(); ++i)
        QCOMPARE(commandOf(frames.at(i)), chain.at(i));
}

void TestProtocolLayer::answerOneByteAtATime()
{
    const QByteArray data = hex("0102030405060708090A");
    const QByteArray frame = FakeLink::answerFrame(0x5C, 0x0102, 0, 0x33, data);
    link->setResponder([frame](const QByteArray&) { return FakeLink::chunks(frame, 1); });
    QSignalSpy reads(layer, &TCommonProtocolLayer::sendReadAnswer);
    QSignalSpy ecr(layer, &TCommonProtocolLayer::sendECRStatus);
    QSignalSpy printer(layer, &TCommonProtocolLayer::sendPrinterStatus);
    QSignalSpy stops(layer, &TCommonProtocolLayer::sendStopCommunication);
    request(0x5C, hex("0A00"));
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.at(0).data, data);
    // Every byte after the start byte but the last is a sign of progress.
    QCOMPARE(reads.size(), frame.size() - 2);
    QCOMPARE(ecr.size(), 1);
    QCOMPARE(ecr.at(0).at(0).value<quint16>(), quint16(0x0102));
    QCOMPARE(printer.at(0).at(0).value<quint8>(), quint8(0x33));
    QCOMPARE(stops.size(), 1);
    QVERIFY(!layer->isTimerActive());
}

void TestProtocolLayer::damagedAnswers_data()
{
    QTest::addColumn<QByteArray>("reply");
    QByteArray badCrc = FakeLink::answerFrame(0x45, 0, 0, 0, hex("01"));
    badCrc[5] = char(badCrc[5] ^ 0x40);
    QTest::newRow("bad CRC") << badCrc;
    QTest::newRow("echoed command frame") << hex("02030045AD8D");
}

void TestProtocolLayer::damagedAnswers()
{
    QFETCH(QByteArray, reply);
    link->setResponder([reply](const QByteArray& frame)
                       { return commandOf(frame) == 0x45 ? QList<QByteArray>{reply} : echoAnswer(frame); });
    request(0x45);
    request(0x5C, hex("0A00"));
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.at(0).command, quint8(0x5C)); // the damaged one was not broadcast
    QCOMPARE(errors, QList<quint16>{ErrorCode::DamagedAnswer});
    QCOMPARE(link->frames().size(), 2);
}

void TestProtocolLayer::timeoutKeepsQueue()
{
    layer->setAnswerTimeout(50);
    request(0x45);
    request(0x5C, hex("0A00"));
    QTRY_COMPARE(errors, QList<quint16>{ErrorCode::NoAnswer});
    QVERIFY(!layer->isBusy());
    QCOMPARE(link->frames().size(), 1);
    QCOMPARE(layer->queuedFrames(), 1);
    // Nothing is re-sent on its own and the time-out is reported once.
    QTest::qWait(150);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(link->frames().size(), 1);
    // The next request sends the oldest waiting frame first, its own after that answer.
    link->setResponder(&TestProtocolLayer::echoAnswer);
    request(0x57, hex("0B00"));
    QTRY_COMPARE(answers.size(), 2);
    const QList<QByteArray> frames = link->frames();
    QCOMPARE(frames.size(), 3);
    QCOMPARE(commandOf(frames.at(1)), quint8(0x5C));
    QCOMPARE(commandOf(frames.at(2)), quint8(0x57));
}

void TestProtocolLayer::workingByteKeepsCommandAlive()
{
    layer->setAnswerTimeout(1500);
    link->setChunkPause(250);
    // Ten 0x06 bytes 250 ms apart span 2.5 s, longer than the time-out, then the answer.
    link->setResponder(
        [](const QByteArray& frame)
        {
            QList<QByteArray> reply;
            for (int i = 0; i < 10; ++i)
                reply.append(hex("06"));
            reply.append(FakeLink::answerFrame(commandOf(frame), 0, 0, 0));
            return reply;
        });
    QSignalSpy executing(layer, &TCommonProtocolLayer::sendCommandIsExecuted);
    request(0x53, hex("0100"));
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
    QVERIFY(errors.isEmpty());
    QCOMPARE(executing.size(), 10);
}

void TestProtocolLayer::pauseReportedOnce()
{
    link->setResponder([](const QByteArray&) { return QList<QByteArray>{hex("05"), hex("42")}; });
    QSignalSpy paused(layer, &TCommonProtocolLayer::sendErrorExecuted);
    request(0x53, hex("0100"));
    QTRY_COMPARE(paused.size(), 1);
    QCOMPARE(paused.at(0).at(0).value<quint8>(), quint8(0x42));
    QVERIFY(!layer->isTimerActive());
    QVERIFY(layer->isBusy());
    QCOMPARE(link->frames().size(), 1);
    QVERIFY(answers.isEmpty());
}

void TestProtocolLayer::confirmationPassesThrough()
{
    emit layer->sendSetConfirmation(Frame::Continue, 2);
    emit layer->sendSetConfirmation(Frame::Abort, 2);
    QCOMPARE(link->confirmations(), (QList<quint8>{Frame::Continue, Frame::Abort}));
}

void TestProtocolLayer::silentWithAckZero()
{
    link->setResponder(
        [](const QByteArray& frame) {
            return QList<QByteArray>{hex("06"), FakeLink::answerFrame(commandOf(frame), 0, 0, 0, hex("01"))};
        });
    QSignalSpy sent(layer, &TCommonProtocolLayer::sendCommandIsSend);
    QSignalSpy executing(layer, &TCommonProtocolLayer::sendCommandIsExecuted);
    QSignalSpy reads(layer, &TCommonProtocolLayer::sendReadAnswer);
    QSignalSpy stops(layer, &TCommonProtocolLayer::sendStopCommunication);
    request(0xA1, QByteArray(), 0);
    QTRY_COMPARE(answers.size(), 1);
    QVERIFY(sent.isEmpty());
    QVERIFY(executing.isEmpty());
    QVERIFY(reads.isEmpty());
    QVERIFY(stops.isEmpty());

    // A pause is reported whatever the flag.
    QSignalSpy paused(layer, &TCommonProtocolLayer::sendErrorExecuted);
    link->setResponder([](const QByteArray&) { return QList<QByteArray>{hex("0501")}; });
    request(0xA1, QByteArray(), 0);
    QTRY_COMPARE(paused.size(), 1);
}

void TestProtocolLayer::clearQueueThenLateAnswer()
{
    request(0x45);
    request(0x5C, hex("0A00"));
    QVERIFY(layer->isBusy());
    layer->clearQueue();
    QVERIFY(!layer->isBusy());
    QCOMPARE(layer->queuedFrames(), 0);
    link->inject({FakeLink::answerFrame(0x45, 0, 0, 0, hex("77"))});
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.at(0).data, hex("77"));
    QCOMPARE(link->frames().size(), 1);
}

void TestProtocolLayer::tooLongRequestRefused()
{
    request(0x53, QByteArray(Frame::MaxCommandData + 1, '\0'));
    QCOMPARE(errors, QList<quint16>{ErrorCode::CommandTooLong});
    QVERIFY(link->frames().isEmpty());
    QVERIFY(!layer->isBusy());
    request(0x53, QByteArray(Frame::MaxCommandData, '\0'));
    QCOMPARE(link->frames().size(), 1);
    QCOMPARE(link->frames().at(0).size(), Frame::MaxCommandData + 6);
}

QTEST_GUILESS_MAIN(TestProtocolLayer)
#include "tst_protocollayer.moc"
