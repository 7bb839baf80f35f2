#include "deviceprofile.h"
#include "errorcodes.h"
#include "fakelink.h"
#include "framecodec.h"
#include "linkjoin.h"
#include "tcommonprotocollayer.h"

#include <QLoggingCategory>
#include <QSignalSpy>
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

// Asks the layer through a signal, as a command object does, so that it owns its commands.
class Requester : public QObject
{
    Q_OBJECT
public:
    void ask(quint8 command, QByteArray data = QByteArray()) { emit signalCommand(command, data, 1); }
signals:
    void signalCommand(quint8 quint8Command, QByteArray& qba, quint8 quint8Ack);
};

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
    void damagedFrameWaitsForRealAnswer_data();
    void damagedFrameWaitsForRealAnswer();
    void damagedFrameThenSilence();
    void damagedFrameEndsSoonWithoutGoodOne();
    void damagedFrameThenLateGoodAnswer();
    void answerForAnotherCommand();
    void bytesReadWithAnswerNotTakenForNext();
    void timeoutEndsOnlyTheSilentCommand();
    void sentIsLoggedWhenWritten();
    void tricklingAnswerEndsAtDeadline();
    void ownersHearOfWriteOff();
    void partedAfterTheFrameWentEndsUnknown_data();
    void partedAfterTheFrameWentEndsUnknown();
    void visibleCommandWaitingIsTold();
    void workingByteKeepsCommandAlive();
    void pauseReportedOnce();
    void confirmationPassesThrough();
    void silentWithAckZero();
    void clearQueueThenLateAnswerDropped();
    void tooLongRequestRefused();
    // nakopa's layer: a command past its time-out waits for a late answer.
    void lateAnswerCompletesOverdueCommand();
    void nextCommandGivesUpOverdueOne();
    void sameOwnerNextCommandGoesWithOverdueOne();
    void overdueCommandGivenUpOnRequest();
    void overdueCommandLostWithTheLink_data();
    void overdueCommandLostWithTheLink();

private:
    void request(quint8 command, const QByteArray& data = QByteArray(), quint8 ack = 1);
    // The requesters ask the layer through their signals.
    void connectRequesters(std::initializer_list<Requester*> requesters);
    // nakopa's profile and a short silence limit.
    void useLateAnswers();
    // Answers every frame with an empty good answer echoing its command code.
    static QList<QByteArray> echoAnswer(const QByteArray& frame);

    TCommonProtocolLayer* layer = nullptr;
    FakeLink* link = nullptr;
    QList<Answer> answers;
    QList<quint16> errors;
    QList<QPair<QObject*, quint16>> lostOwners;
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
    lostOwners.clear();
    connect(layer, &TCommonProtocolLayer::sendCommandLost, this,
            [this](QObject* owner, quint16 code) {
                lostOwners.append({owner, code});
            });
}

void TestProtocolLayer::useLateAnswers()
{
    DeviceProfile late;
    late.lateAnswerCompletes = true;
    DeviceProfile::install(late);
    layer->setAnswerTimeout(50);
}

void TestProtocolLayer::cleanup()
{
    DeviceProfile::install(DeviceProfile());
    delete link;
    delete layer;
    resetAnswerParser();
}

void TestProtocolLayer::request(quint8 command, const QByteArray& data, quint8 ack)
{
    QByteArray copy = data;
    layer->slotCommand(command, copy, ack);
}

void TestProtocolLayer::connectRequesters(std::initializer_list<Requester*> requesters)
{
    for (Requester* requester : requesters)
        connect(requester, &Requester::signalCommand, layer, &TCommonProtocolLayer::slotCommand);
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

void TestProtocolLayer::damagedFrameWaitsForRealAnswer_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("sameRead");
    const QByteArray read = hex("0A00");
    // A write long enough that its echo passes the CRC and looks like an answer header.
    const QByteArray write = hex("3E00040011223344");
    QByteArray badCrc = FakeLink::answerFrame(0x5C, 0, 0, 0, hex("01"));
    badCrc[5] = char(badCrc[5] ^ 0x40);
    QByteArray readFrame = read;
    QByteArray writeFrame = write;
    QTest::newRow("bad CRC") << read << badCrc << false;
    QTest::newRow("echo, apart") << read << buildCommandFrame(0x5C, readFrame) << false;
    QTest::newRow("echo and answer in one read") << read << buildCommandFrame(0x5C, readFrame) << true;
    QTest::newRow("echo of a write, one read") << write << buildCommandFrame(0x57, writeFrame) << true;
}

// The receiver keeps one frame with the link: a damaged frame or an echo is not the answer,
// and the next frame goes only after the real one.
void TestProtocolLayer::damagedFrameWaitsForRealAnswer()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, before);
    QFETCH(bool, sameRead);
    const quint8 code = data.size() > 2 ? 0x57 : 0x5C;
    link->setResponder(
        [=](const QByteArray& frame)
        {
            const QByteArray answer = FakeLink::answerFrame(commandOf(frame), 0, 0, 0, hex("AB"));
            if (commandOf(frame) != code)
                return QList<QByteArray>{answer};
            return sameRead ? QList<QByteArray>{before + answer} : QList<QByteArray>{before, answer};
        });
    request(code, data);
    request(0x45);
    QTRY_COMPARE(answers.size(), 2);
    QCOMPARE(answers.at(0).command, code);
    QCOMPARE(answers.at(0).result, quint16(0));
    QCOMPARE(answers.at(0).framesSentBefore, 1); // the second frame waited for the real answer
    QCOMPARE(answers.at(1).command, quint8(0x45));
    QCOMPARE(link->frames().size(), 2);
    QVERIFY(errors.isEmpty());
}

// A damaged frame and then nothing: one report, that the answer came damaged.
void TestProtocolLayer::damagedFrameThenSilence()
{
    layer->setAnswerTimeout(100);
    QByteArray badCrc = FakeLink::answerFrame(0x5C, 0, 0, 0, hex("01"));
    badCrc[4] = char(badCrc[4] ^ 0x01);
    link->setResponder([badCrc](const QByteArray&) { return QList<QByteArray>{badCrc}; });
    request(0x5C, hex("0A00"));
    QTRY_COMPARE(errors, QList<quint16>{ErrorCode::DamagedAnswer});
    QVERIFY(!layer->isBusy());
    QVERIFY(answers.isEmpty());
}

// The register never sends an answer twice: after a damaged frame the layer waits a short
// while for a good one, not the whole time-out, so that the requester may ask the ФН soon.
void TestProtocolLayer::damagedFrameEndsSoonWithoutGoodOne()
{
    layer->setAnswerTimeout(60000);
    QByteArray badCrc = FakeLink::answerFrame(0x53, 0, 0, 0, hex("01"));
    badCrc[badCrc.size() - 1] = char(badCrc[badCrc.size() - 1] ^ 0x01);
    link->setResponder([badCrc](const QByteArray&) { return QList<QByteArray>{badCrc}; });
    request(0x53, hex("1700"));
    QTRY_COMPARE_WITH_TIMEOUT(errors, QList<quint16>{ErrorCode::DamagedAnswer},
                              TCommonProtocolLayer::DamagedAnswerWait + 4000);
    QVERIFY(!layer->isBusy());
    QVERIFY(answers.isEmpty());
}

// A good answer that follows the damaged frame within the short wait is still the answer; a sign
// of work after a damaged frame gives the register its whole time-out back.
void TestProtocolLayer::damagedFrameThenLateGoodAnswer()
{
    layer->setAnswerTimeout(60000);
    QByteArray badCrc = FakeLink::answerFrame(0x53, 0, 0, 0, hex("01"));
    badCrc[badCrc.size() - 1] = char(badCrc[badCrc.size() - 1] ^ 0x01);
    link->setChunkPause(TCommonProtocolLayer::DamagedAnswerWait / 3);
    link->setResponder(
        [badCrc](const QByteArray& frame) {
            return QList<QByteArray>{badCrc, FakeLink::answerFrame(commandOf(frame), 0, 0, 0, hex("AB"))};
        });
    request(0x53, hex("1700"));
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.at(0).command, quint8(0x53));
    QVERIFY(errors.isEmpty());

    link->setChunkPause(0);
    link->setResponder(
        [badCrc](const QByteArray&) {
            return QList<QByteArray>{badCrc, QByteArray(1, '\x06')};
        });
    request(0x53, hex("1700"));
    QTRY_COMPARE(link->frames().size(), 2);
    // Well past the short wait: the register said it still works.
    QTest::qWait(TCommonProtocolLayer::DamagedAnswerWait * 2);
    QVERIFY(errors.isEmpty());
    link->inject({FakeLink::answerFrame(0x53, 0, 0, 0, hex("AB"))});
    QTRY_COMPARE(answers.size(), 2);
    QVERIFY(errors.isEmpty());
}

// A good answer for another command code ends the command in flight as damaged; what was
// queued behind it is written off with it and never sent; the next request goes out.
void TestProtocolLayer::answerForAnotherCommand()
{
    link->setResponder(
        [](const QByteArray& frame)
        {
            return QList<QByteArray>{FakeLink::answerFrame(commandOf(frame) == 0x5C ? 0x45 : commandOf(frame),
                                                           0, 0, 0, hex("CD"))};
        });
    request(0x5C, hex("0A00"));
    request(0x57, hex("0B00"));
    QTRY_COMPARE(errors, QList<quint16>{ErrorCode::DamagedAnswer});
    QVERIFY(answers.isEmpty());
    QVERIFY(!layer->isBusy());
    QCOMPARE(layer->queuedFrames(), 0);
    QTest::qWait(50);
    QCOMPARE(link->frames().size(), 1);

    request(0x65, hex("0000"));
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.at(0).command, quint8(0x65));
    QCOMPARE(link->frames().size(), 2);
    QCOMPARE(errors.size(), 1);
}

// An answer read together with bytes that look like the next command's answer: those bytes
// were read before the next frame went out and are not its answer.
void TestProtocolLayer::bytesReadWithAnswerNotTakenForNext()
{
    link->setResponder(
        [](const QByteArray& frame)
        {
            if (commandOf(frame) == 0x45)
                return QList<QByteArray>{FakeLink::answerFrame(0x45, 0, 0, 0, hex("01")) +
                                         FakeLink::answerFrame(0x5C, 0, 0, 0, hex("5555"))};
            return QList<QByteArray>{FakeLink::answerFrame(commandOf(frame), 0, 0, 0, hex("02"))};
        });
    request(0x45);
    request(0x5C, hex("0A00"));
    QTRY_COMPARE(answers.size(), 2);
    QCOMPARE(answers.at(1).command, quint8(0x5C));
    QCOMPARE(answers.at(1).data, hex("02"));
    QCOMPARE(answers.at(1).framesSentBefore, 2);
    QVERIFY(errors.isEmpty());
}

// Only the command that ran out of time ends, with what its owner queued behind it (its report
// covers them, so they are never sent); another requester's command was never sent either, and
// goes out after it and is answered, as does one without an owner.
void TestProtocolLayer::timeoutEndsOnlyTheSilentCommand()
{
    layer->setAnswerTimeout(50);
    link->setResponder([](const QByteArray& frame)
                       { return commandOf(frame) == 0x45 ? QList<QByteArray>() : echoAnswer(frame); });
    QSignalSpy timedOut(layer, &TCommonProtocolLayer::signalAnswerTimedOut);
    Requester silent;
    Requester other;
    connectRequesters({&silent, &other});
    silent.ask(0x45);
    silent.ask(0x5C);
    other.ask(0x57);
    request(0x65, hex("0000"));
    QTRY_COMPARE(answers.size(), 2);
    QCOMPARE(lostOwners, (QList<QPair<QObject*, quint16>>{{&silent, ErrorCode::NoAnswer}}));
    QVERIFY(errors.isEmpty());
    QCOMPARE(timedOut.size(), 1);
    QCOMPARE(answers.at(0).command, quint8(0x57));
    QCOMPARE(answers.at(1).command, quint8(0x65));
    QList<quint8> sent;
    for (const QByteArray& frame : link->frames())
        sent << commandOf(frame);
    QCOMPARE(sent, (QList<quint8>{0x45, 0x57, 0x65}));
    QVERIFY(!layer->isBusy());

    // Without an owner the silent command is told through the error signal; the next goes on.
    request(0x45);
    request(0x65, hex("0000"));
    QTRY_COMPARE(answers.size(), 3);
    QCOMPARE(errors, QList<quint16>{ErrorCode::NoAnswer});
    QCOMPARE(answers.at(2).command, quint8(0x65));
    QCOMPARE(link->frames().size(), 5);
}

namespace
{
QStringList gProtocolLines;
void keepProtocolLines(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (QLatin1String(context.category) == QLatin1String("kd.protocol"))
        gProtocolLines << text;
}
int linesWith(const char* what)
{
    int n = 0;
    for (const QString& line : qAsConst(gProtocolLines))
        n += line.contains(QLatin1String(what)) ? 1 : 0;
    return n;
}
} // namespace

// The log says a frame was sent once the link wrote it, not when it was queued behind another.
void TestProtocolLayer::sentIsLoggedWhenWritten()
{
    QLoggingCategory::setFilterRules(QStringLiteral("kd.protocol.debug=true"));
    gProtocolLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&keepProtocolLines);
    layer->setAnswerTimeout(300);
    link->setResponder([](const QByteArray& frame)
                       { return commandOf(frame) == 0x45 ? QList<QByteArray>() : echoAnswer(frame); });
    request(0x45);
    request(0x5C, hex("0A00"));
    QTRY_COMPARE(linesWith("frame sent"), 1);
    QCOMPARE(linesWith("frame queued"), 2);
    QVERIFY2(
        gProtocolLines.filter(QStringLiteral("frame sent")).first().contains(QStringLiteral("02 03 00 45")),
        qPrintable(gProtocolLines.join(QLatin1Char('\n'))));
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(linesWith("frame sent"), 2);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
}

// A header that announces 65535 bytes and then trickles: every byte comes well within the
// silence limit, and the answer is still ended, as a time-out, within its deadline.
void TestProtocolLayer::tricklingAnswerEndsAtDeadline()
{
    layer->setAnswerTimeout(300);
    // The slowest line a thousand times faster keeps the test short; the rule is the same.
    layer->setSlowestLineRate(9600 * 1000);
    const int deadline = layer->answerDeadline(65535);
    QVERIFY(deadline > layer->answerTimeout());
    QCOMPARE(TCommonProtocolLayer().answerDeadline(65535), 20000 + 2 * (65538 * 10 * 1000 / 9600));
    const int gapMs = 10;
    const int bytes = 3 * deadline / gapMs; // far longer than the deadline
    link->setChunkPause(gapMs);
    link->setResponder(
        [bytes](const QByteArray&)
        {
            QList<QByteArray> reply{hex("02FFFF5C")};
            for (int i = 0; i < bytes; ++i)
                reply.append(QByteArray(1, char(i)));
            return reply;
        });
    QElapsedTimer clock;
    clock.start();
    request(0x5C, hex("0A00"));
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 3 * deadline);
    const qint64 took = clock.elapsed();
    QCOMPARE(errors, QList<quint16>{ErrorCode::NoAnswer});
    // Scheduling on a loaded machine may add a little; a silence limit restarted by each byte
    // would never have ended it.
    QVERIFY2(took <= deadline + 250, qPrintable(QStringLiteral("%1 ms > %2 ms").arg(took).arg(deadline)));
    QVERIFY(took >= layer->answerTimeout());
    QVERIFY(!layer->isBusy());
    QVERIFY(answers.isEmpty());
}

// Each owner of written-off commands hears it once; commands without an owner are reported
// through the layer's error signal.
void TestProtocolLayer::ownersHearOfWriteOff()
{
    Requester first;
    Requester second;
    connectRequesters({&first, &second});
    first.ask(0x45);
    second.ask(0x5C);
    first.ask(0x57);
    request(0x65);
    QCOMPARE(layer->queuedFrames(), 3);
    layer->linkParted();
    QCOMPARE(lostOwners, (QList<QPair<QObject*, quint16>>{{&first, ErrorCode::InterfaceNotConnected},
                                                          {&second, ErrorCode::InterfaceNotConnected}}));
    QCOMPARE(errors, QList<quint16>{ErrorCode::InterfaceNotConnected});
    QCOMPARE(link->frames().size(), 1);
}

void TestProtocolLayer::partedAfterTheFrameWentEndsUnknown_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("withheld");
    QTest::addColumn<bool>("changes");
    // A document's type leads its data (little-endian).
    const QByteArray report("\x17\x00\x00\x00", 4);
    const QByteArray archiveRead("\x57\x00\x00\x00", 4);
    const QByteArray byDate("\x58\x00\x00\x00", 4);
    const QByteArray parameter("\x0A\x00", 2);
    for (bool withheld : {false, true})
    {
        const char* how = withheld ? "withheld" : "taken";
        QTest::newRow(qPrintable(QStringLiteral("report, %1").arg(how)))
            << 0x53 << report << withheld << true;
        QTest::newRow(qPrintable(QStringLiteral("parameter write, %1").arg(how)))
            << 0x57 << QByteArray("\x0A\x00\x01\x00\x31", 5) << withheld << true;
        QTest::newRow(qPrintable(QStringLiteral("cut, %1").arg(how)))
            << 0x52 << QByteArray("\x03\x01", 2) << withheld << true;
        QTest::newRow(qPrintable(QStringLiteral("parameter read, %1").arg(how)))
            << 0x5C << parameter << withheld << false;
        QTest::newRow(qPrintable(QStringLiteral("identification, %1").arg(how)))
            << 0x45 << QByteArray() << withheld << false;
        QTest::newRow(qPrintable(QStringLiteral("ОФД message read, %1").arg(how)))
            << 0xA1 << QByteArray() << withheld << false;
        QTest::newRow(qPrintable(QStringLiteral("archive document read, %1").arg(how)))
            << 0x53 << archiveRead << withheld << false;
        QTest::newRow(qPrintable(QStringLiteral("archive search by date, %1").arg(how)))
            << 0x53 << byDate << withheld << false;
    }
}

// The link is lost with a command under way: the command whose frame the link took is not told
// that it was not carried out when it may change the register, unless the link proved that the
// frame never went; a read changed nothing either way and is told as the commands queued behind
// it, which never went.
void TestProtocolLayer::partedAfterTheFrameWentEndsUnknown()
{
    QFETCH(int, command);
    QFETCH(QByteArray, data);
    QFETCH(bool, withheld);
    QFETCH(bool, changes);
    Requester first;
    Requester second;
    connectRequesters({&first, &second});
    first.ask(quint8(command), data);
    second.ask(0x57);
    QCOMPARE(link->frames().size(), 1);
    if (withheld)
        layer->frameWithheld();
    layer->linkParted(ErrorCode::ConnectionRestoring, ErrorCode::LostAfterSending);
    const quint16 inFlight =
        changes && !withheld ? ErrorCode::LostAfterSending : ErrorCode::ConnectionRestoring;
    QCOMPARE(lostOwners, (QList<QPair<QObject*, quint16>>{{&first, inFlight},
                                                          {&second, ErrorCode::ConnectionRestoring}}));
    QVERIFY(!layer->isBusy());
}

void TestProtocolLayer::visibleCommandWaitingIsTold()
{
    QSignalSpy waits(layer, &TCommonProtocolLayer::sendCommandWaits);
    request(0x45);
    QCOMPARE(waits.count(), 0);
    // A background command waits unseen; a visible one is told at once.
    request(0x5C, QByteArray(), 0);
    QCOMPARE(waits.count(), 0);
    request(0x57);
    QCOMPARE(waits.count(), 1);
    QCOMPARE(layer->queuedFrames(), 2);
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

// Once the layer has given its commands up, an answer that still comes is nobody's.
void TestProtocolLayer::clearQueueThenLateAnswerDropped()
{
    request(0x45);
    request(0x5C, hex("0A00"));
    QVERIFY(layer->isBusy());
    layer->clearQueue();
    QVERIFY(!layer->isBusy());
    QCOMPARE(layer->queuedFrames(), 0);
    QCOMPARE(errors, QList<quint16>{ErrorCode::InterfaceNotConnected});
    link->inject({FakeLink::answerFrame(0x45, 0, 0, 0, hex("77")), hex("06")});
    QTest::qWait(100);
    QVERIFY(answers.isEmpty());
    QVERIFY(!layer->isTimerActive());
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

// The time-out is told once; the command and the queue behind it stay. The late answer is
// broadcast and the queued command goes out after it; nobody's command was lost.
void TestProtocolLayer::lateAnswerCompletesOverdueCommand()
{
    useLateAnswers();
    Requester owner;
    connect(&owner, &Requester::signalCommand, layer, &TCommonProtocolLayer::slotCommand);
    owner.ask(0x53);
    request(0x5C, hex("C800"));
    QTRY_COMPARE(errors, QList<quint16>{ErrorCode::NoAnswer});
    QVERIFY(layer->isAnswerOverdue());
    QVERIFY(layer->isBusy());
    QCOMPARE(layer->queuedFrames(), 1);
    QTest::qWait(200);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(link->frames().size(), 1);

    link->setResponder(&TestProtocolLayer::echoAnswer);
    // The owner goes on with its chain from the late answer, as a command object does.
    connect(layer, &TCommonProtocolLayer::sendResponseToCommand, &owner,
            [&owner](quint8 command, quint16, quint16, quint8, QByteArray&)
            {
                if (command == 0x53)
                    owner.ask(0x57);
            });
    link->inject({FakeLink::answerFrame(0x53, 0, 0, 0, hex("01"))});
    QTRY_COMPARE(answers.size(), 3);
    QCOMPARE(answers.at(0).command, quint8(0x53));
    QCOMPARE(answers.at(0).framesSentBefore, 1);
    QCOMPARE(answers.at(1).command, quint8(0x5C));
    QCOMPARE(answers.at(2).command, quint8(0x57));
    QCOMPARE(link->frames().size(), 3);
    QVERIFY(!layer->isAnswerOverdue());
    QVERIFY(lostOwners.isEmpty());
    QCOMPARE(errors.size(), 1);
}

// Another requester's command gives the overdue one up: its owner hears NoAnswer once, the new
// command goes out, and the late answer that still comes before its own is not taken for it.
void TestProtocolLayer::nextCommandGivesUpOverdueOne()
{
    useLateAnswers();
    Requester reporter;
    Requester reader;
    connectRequesters({&reporter, &reader});
    reporter.ask(0x53);
    QTRY_VERIFY(layer->isAnswerOverdue());
    reader.ask(0x5C);
    QCOMPARE(lostOwners, (QList<QPair<QObject*, quint16>>{{&reporter, ErrorCode::NoAnswer}}));
    QCOMPARE(link->frames().size(), 2);
    QCOMPARE(commandOf(link->frames().at(1)), quint8(0x5C));
    QVERIFY(!layer->isAnswerOverdue());

    link->inject(
        {FakeLink::answerFrame(0x53, 0, 0, 0, hex("01")), FakeLink::answerFrame(0x5C, 0, 0, 0, hex("02"))});
    QTRY_COMPARE(answers.size(), 1);
    QTest::qWait(100);
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.at(0).command, quint8(0x5C));
    QCOMPARE(answers.at(0).data, hex("02"));
    QCOMPARE(errors, QList<quint16>{ErrorCode::NoAnswer});
    QVERIFY(!layer->isBusy());
}

// The overdue command's own requester asks again: its report takes all it has in the layer,
// so none of its commands is sent; another requester's queued command goes on.
void TestProtocolLayer::sameOwnerNextCommandGoesWithOverdueOne()
{
    useLateAnswers();
    Requester owner;
    connect(&owner, &Requester::signalCommand, layer, &TCommonProtocolLayer::slotCommand);
    owner.ask(0x53);
    request(0x5C, hex("C800"));
    QTRY_VERIFY(layer->isAnswerOverdue());
    owner.ask(0x53);
    QCOMPARE(lostOwners, (QList<QPair<QObject*, quint16>>{{&owner, ErrorCode::NoAnswer}}));
    QCOMPARE(link->frames().size(), 2);
    QCOMPARE(commandOf(link->frames().at(1)), quint8(0x5C));
    QCOMPARE(layer->queuedFrames(), 0);
}

void TestProtocolLayer::overdueCommandGivenUpOnRequest()
{
    useLateAnswers();
    Requester owner;
    connect(&owner, &Requester::signalCommand, layer, &TCommonProtocolLayer::slotCommand);
    layer->abandonLateCommand();
    owner.ask(0x57);
    layer->abandonLateCommand();
    QVERIFY(layer->isBusy());
    QVERIFY(lostOwners.isEmpty());
    QTRY_VERIFY(layer->isAnswerOverdue());
    layer->abandonLateCommand();
    QCOMPARE(lostOwners, (QList<QPair<QObject*, quint16>>{{&owner, ErrorCode::NoAnswer}}));
    QVERIFY(!layer->isBusy());
    // Its answer after all is nobody's.
    link->inject({FakeLink::answerFrame(0x57, 0, 0, 0)});
    QTest::qWait(100);
    QVERIFY(answers.isEmpty());
    QCOMPARE(errors, QList<quint16>{ErrorCode::NoAnswer});
}

// The link is lost under a command past its time-out: one that may change the register went to
// it, so its end is unknown, not merely unanswered (where the parting says so); a read is told as
// unanswered, as before.
void TestProtocolLayer::overdueCommandLostWithTheLink_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("sentError");
    QTest::addColumn<int>("expected");
    QTest::newRow("document, link lost") << 0x53 << true << int(ErrorCode::LostAfterSending);
    QTest::newRow("parameter read, link lost") << 0x5C << true << int(ErrorCode::NoAnswer);
    QTest::newRow("document, link let go") << 0x53 << false << int(ErrorCode::NoAnswer);
}

void TestProtocolLayer::overdueCommandLostWithTheLink()
{
    QFETCH(int, command);
    QFETCH(bool, sentError);
    QFETCH(int, expected);
    useLateAnswers();
    Requester owner;
    connectRequesters({&owner});
    owner.ask(quint8(command));
    QTRY_VERIFY(layer->isAnswerOverdue());
    if (sentError)
        layer->linkParted(ErrorCode::ConnectionRestoring, ErrorCode::LostAfterSending);
    else
        layer->linkParted(ErrorCode::ConnectionRestoring);
    QCOMPARE(lostOwners, (QList<QPair<QObject*, quint16>>{{&owner, quint16(expected)}}));
    QVERIFY(!layer->isBusy());
}

QTEST_GUILESS_MAIN(TestProtocolLayer)
#include "tst_protocollayer.moc"
