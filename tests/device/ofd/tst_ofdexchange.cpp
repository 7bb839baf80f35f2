/*
 * Runs the whole ОФД exchange: the task reads its settings from the register, polls the ФН's
 * queue, sends a message found there to a real local TCP server and writes the server's answer
 * back as a ticket. Bench joins the objects by signals, and each test sets up the register and the
 * server before slotConnectFR() starts the exchange. Results are judged at both ends, by what the
 * server received and what the register was sent, and by the task's state. Intervals are
 * shortened, so waits are in milliseconds and the two poll intervals differ enough to tell which
 * one is in force.
 */
#include "fakelink.h"
#include "linkjoin.h"
#include "ofdserver.h"
#include "regsimrig.h"

#include "targetreadmessageforofd.h"
#include "tcommonprotocollayer.h"
#include "tgetsettings.h"
#include "treadmessageforofd.h"
#include "twriteticketfromofd.h"
#include "windowthreadwatch.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>

#include <ctime>
#include <memory>

namespace
{
// One second of the register's intervals lasts this long here: a poll every 2 s takes 60 ms.
constexpr int Second = 30;
// In milliseconds the normal poll interval is 2 * 30 = 60 and the one after a server failure 7 *
// 30 = 210. They must stay different, since pollInterval() is how the tests see which applies.
constexpr quint16 PollSeconds = 2;
constexpr quint16 ServerSeconds = 7;
// These waits are plain milliseconds and are not scaled by Second. ServerWait also sets the delays
// in serverBehaviour_data(), so the late rows follow when it changes.
constexpr int Collect = 150;
constexpr int ServerWait = 500;
// Upper limit for waits that end as soon as their condition holds, so a large value costs time
// only in a failing test.
constexpr int Patience = 10000;

// The device side as the page stack holds and joins it for the exchange, with the register
// simulator behind a fake link.
struct Bench
{
    // Order matters: reg takes link in its initialiser, so link has to be declared before it.
    // Members are destroyed in reverse, which leaves the layer until last, after the objects
    // attached to it.
    TCommonProtocolLayer layer;
    FakeLink link;
    SimulatedRegister reg{link};
    TGetSettings settings;
    TReadMessageForOFD reader;
    TWriteTicketFromOFD tickets[3];
    TargetReadMessageForOFD task;
    QStringList notifications;

    // Everything is joined before the first slotConnectFR(), because the task talks to the command
    // objects through these signals alone.
    Bench()
    {
        layer.setAnswerTimeout(2000);
        joinLink(layer, link);
        reg.setIntervals(PollSeconds, ServerSeconds);
        settings.attachTo(&layer);
        reader.attachTo(&layer);
        // All three writers share the layer, but just the first is connected to the task, so the
        // other two must stay out of the exchange.
        for (TWriteTicketFromOFD& writer : tickets)
            writer.attachTo(&layer);
        task.setSecondLength(Second);
        task.setCollectTime(Collect);
        task.setServerWait(ServerWait);

        // The relay loop: the task asks for a read, the reader returns the message, the task
        // passes the server's answer to tickets[0], and its completion comes back to the task.
        QObject::connect(&task, &TargetReadMessageForOFD::signalReadMessageForOFD, &reader,
                         &TReadMessageForOFD::slotReadMessageForOFD);
        QObject::connect(&reader, &TReadMessageForOFD::signalMessageForOFD, &task,
                         &TargetReadMessageForOFD::slotMessageForOFD);
        QObject::connect(&task, &TargetReadMessageForOFD::signalWriteTicketFromOFD, &tickets[0],
                         &TWriteTicketFromOFD::slotWriteDateOFD);
        QObject::connect(&tickets[0], &TWriteTicketFromOFD::signalSessionCompleted, &task,
                         &TargetReadMessageForOFD::slotWriteTicketCompleted);
        // The settings loop: one request with a queue of parameter numbers goes out, each value
        // returns through its own signal, and signalSessionCompleted ends the reading.
        QObject::connect(&task, &TargetReadMessageForOFD::signalGetSettings, &settings,
                         qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
        QObject::connect(&settings, &TGetSettings::signalGetStatusFN, &task,
                         &TargetReadMessageForOFD::slotGetGetStatusFN);
        QObject::connect(&settings, &TGetSettings::signalGetFiscalizationResultFN, &task,
                         &TargetReadMessageForOFD::slotGetFiscalizationResultFN);
        QObject::connect(&settings, &TGetSettings::signalIPOFD, &task, &TargetReadMessageForOFD::slotIPOFD);
        QObject::connect(&settings, &TGetSettings::signalPortOFD, &task,
                         &TargetReadMessageForOFD::slotPortOFD);
        QObject::connect(&settings, &TGetSettings::signalTimerFN, &task,
                         &TargetReadMessageForOFD::slotTimerFN);
        QObject::connect(&settings, &TGetSettings::signalTimerServer, &task,
                         &TargetReadMessageForOFD::slotTimerServer);
        QObject::connect(&settings, &TGetSettings::signalSessionCompleted, &task,
                         &TargetReadMessageForOFD::slotSessionCompleted);
        // The text comes by non-const reference; append() keeps a copy for the test.
        QObject::connect(&task, &TargetReadMessageForOFD::signalOSD, &task,
                         [this](QString& text) { notifications.append(text); });
    }

    // Replaces the whole queue, dropping whatever was held before.
    void holdMessages(const QList<regsim::OfdMessage>& messages)
    {
        reg.core.modifyState([&](regsim::RegisterState& state) { state.ofdQueue = messages; });
    }
    int queued() const { return reg.core.state().ofdQueue.size(); }
    // What went to the register, faulted commands included.
    QList<QByteArray> sent(quint8 command) const
    {
        // Rebuilt from the link's record on each call, so the numbers cover the bench's whole
        // life. Tests that look for silence compare two calls.
        QList<QByteArray> found;
        for (const QByteArray& frame : link.frames())
            if (SimulatedRegister::commandOf(frame) == command)
                found.append(SimulatedRegister::dataOf(frame));
        return found;
    }
    int reads() const { return sent(0xA1).size(); }
    QList<QByteArray> writes() const { return sent(0xA2); }
};

quint32 registerTime(int year, int month, int day, int hour, int minute)
{
    return quint32(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch());
}

regsim::OfdMessage message(quint32 number, quint32 time, const QByteArray& bytes)
{
    regsim::OfdMessage m;
    m.number = number;
    m.time = time;
    m.message = bytes;
    return m;
}

// Every byte value turns up, so a message that is not passed on unchanged shows.
QByteArray messageBytes(int size, int seed)
{
    // The step 7 is odd, so 256 bytes in a row take each value once; the seed shifts the start and
    // keeps messages apart. Size 3 with seed 3 gives 3, 10, 17.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0xFF);
    return bytes;
}

// What the register should get in 0xA2 for this server answer, with type 0 for an ОФД ticket.
QByteArray ticketData(const QByteArray& answer)
{
    return TWriteTicketFromOFD::buildRequest(0, answer);
}
} // namespace

class tst_OfdExchange : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void threeMessagesRelayed();
    void pollOnlyWhenAllowed_data();
    void pollOnlyWhenAllowed();
    void intervalsFromParameters_data();
    void intervalsFromParameters();
    void serverBehaviour_data();
    void serverBehaviour();
    void windowStaysLiveWhileTheServerThinks();
    void connectionRefused();
    void refusedTicketIsSentAgain();
    void oversizedAnswerRefused();
    void shortReadAnswerMeansNoMessage();
    void newAddressRestartsWithNewServer();
    void disconnectStopsPolling();
    void notificationText_data();
    void notificationText();

private:
    std::unique_ptr<Bench> bench;
    std::unique_ptr<OfdServer> server;
};

// The old bench goes before the new one is built and before the old server is replaced, so no
// earlier task is left polling. The port is known only after listen(), and it has to be in the
// register's parameters before slotConnectFR() makes the task read them.
void tst_OfdExchange::init()
{
    bench.reset();
    bench.reset(new Bench);
    server.reset(new OfdServer);
    QVERIFY(server->listen());
    bench->reg.setOfdServer(QStringLiteral("127.0.0.1"), server->port());
}

void tst_OfdExchange::threeMessagesRelayed()
{
    const QList<regsim::OfdMessage> messages{
        message(101, registerTime(2020, 2, 1, 10, 0), messageBytes(40, 1)),
        message(102, registerTime(2021, 12, 31, 23, 59), messageBytes(700, 2)),
        message(103, registerTime(2022, 6, 5, 0, 1), messageBytes(3, 3))};
    bench->holdMessages(messages);
    // The shortest of the three messages has 3 bytes, and one setting serves all three
    // connections.
    server->setExpectedLength(3);

    bench->task.slotConnectFR();
    QTRY_COMPARE_WITH_TIMEOUT(bench->queued(), 0, Patience);
    // Waited for separately: the register drops the last message when it carries out the ticket
    // command, before the answer has come back to the task.
    QTRY_COMPARE_WITH_TIMEOUT(bench->notifications.size(), 3, Patience);

    QList<QByteArray> sent, expectedTickets;
    QStringList expectedTexts;
    for (const regsim::OfdMessage& m : messages)
    {
        sent.append(m.message);
        expectedTickets.append(ticketData(OfdServer::ticketFor(m.message)));
        // The expected text comes from the same function the task offers, so the literal
        // comparison below is what fixes the wording and the date format.
        expectedTexts.append(TargetReadMessageForOFD::notificationText(qint32(m.number), qint32(m.time)));
    }
    QCOMPARE(server->messages(), sent);
    QCOMPARE(bench->writes(), expectedTickets);
    QCOMPARE(bench->notifications, expectedTexts);
    QCOMPARE(bench->notifications.first(),
             QStringLiteral("Документ 101 от 01.02.2020 10:00 отправлен на сервер ОФД"));
    // One connection for each message, not one kept open for all.
    QCOMPARE(server->connections(), 3);
    QVERIFY(bench->task.isPolling());
    QCOMPARE(bench->task.pollInterval(), PollSeconds * Second);
}

void tst_OfdExchange::pollOnlyWhenAllowed_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("workModes");
    QTest::addColumn<bool>("pollingBefore");
    QTest::addColumn<bool>("polls");

    QTest::newRow("phase 3") << 3 << 0 << false << true;
    // Bit 0x02 of the work modes means autonomous. 0x3D has every other bit of the low six set and
    // still polls, while 0x3F adds that bit and does not.
    QTest::newRow("phase 7, other modes") << 7 << 0x3D << false << true;
    QTest::newRow("phase 1") << 1 << 0 << false << false;
    QTest::newRow("phase 15") << 15 << 0 << false << false;
    QTest::newRow("phase 3, autonomous") << 3 << 0x02 << false << false;
    QTest::newRow("phase 7, autonomous among others") << 7 << 0x3F << false << false;
    // Read again (new ОФД address, register reconnected): a poll left running stops too.
    QTest::newRow("was polling, now phase 15") << 15 << 0 << true << false;
    QTest::newRow("was polling, now autonomous") << 3 << 0x02 << true << false;
}

void tst_OfdExchange::pollOnlyWhenAllowed()
{
    QFETCH(int, phase);
    QFETCH(int, workModes);
    QFETCH(bool, pollingBefore);
    QFETCH(bool, polls);

    QSignalSpy completed(&bench->task, &TargetReadMessageForOFD::signalCompleted);
    int sessionsBefore = 0;
    if (pollingBefore)
    {
        bench->task.slotConnectFR();
        // Two completed sessions, the ФН status and then the rest of the settings, make up one
        // full reading.
        QTRY_COMPARE(completed.count(), 2);
        QVERIFY(bench->task.isPolling());
        // Waits for a real read, so the second reading meets a timer that is already running.
        QTRY_VERIFY_WITH_TIMEOUT(bench->reads() > 0, Patience);
        sessionsBefore = 2;
    }
    bench->reg.core.modifyState(
        [&](regsim::RegisterState& state)
        {
            state.phase = quint8(phase);
            state.workModes = quint8(workModes);
            // A message from the start only: one held while the earlier polls ran could go out
            // during the second reading, as it should.
            if (!pollingBefore)
                state.ofdQueue = {message(7, 0, messageBytes(20, 0))};
        });
    server->setExpectedLength(20);

    bench->task.slotConnectFR();
    // Phases 3 and 7 go on to read the fiscalisation result; the others stop after the first read.
    const int sessions = (phase == 3 || phase == 7) ? 2 : 1;
    QTRY_COMPARE(completed.count(), sessionsBefore + sessions);
    QCOMPARE(bench->task.isPolling(), polls);
    if (polls)
    {
        QTRY_COMPARE_WITH_TIMEOUT(server->messages().size(), 1, Patience);
        return;
    }
    // Several poll intervals go by without a single read of the ФН's queue.
    QTest::qWait(50);
    const int reads = bench->reads();
    QTest::qWait(3 * PollSeconds * Second);
    QCOMPARE(bench->reads(), reads);
    QCOMPARE(server->connections(), 0);
}

void tst_OfdExchange::intervalsFromParameters_data()
{
    QTest::addColumn<int>("timerFN");
    QTest::addColumn<int>("timerServer");
    QTest::addColumn<int>("expectedFN");
    QTest::addColumn<int>("expectedServer");

    // A parameter of 0 selects the default, 60 s for polls and 300 s after a server failure. Other
    // values are taken as seconds, down to 1.
    QTest::newRow("both 0") << 0 << 0 << 60000 << 300000;
    QTest::newRow("120 and 30") << 120 << 30 << 120000 << 30000;
    QTest::newRow("1 and 1") << 1 << 1 << 1000 << 1000;
}

void tst_OfdExchange::intervalsFromParameters()
{
    QFETCH(int, timerFN);
    QFETCH(int, timerServer);
    QFETCH(int, expectedFN);
    QFETCH(int, expectedServer);

    // Back to real seconds, so the expected values are true milliseconds. The test reads the
    // intervals and does not wait for one to pass.
    bench->task.setSecondLength(1000);
    bench->reg.setIntervals(quint16(timerFN), quint16(timerServer));
    // Before the settings are read the default applies.
    QCOMPARE(bench->task.pollInterval(), TargetReadMessageForOFD::DefaultPollInterval);
    QSignalSpy completed(&bench->task, &TargetReadMessageForOFD::signalCompleted);

    bench->task.slotConnectFR();
    QTRY_COMPARE(completed.count(), 2);
    QCOMPARE(bench->task.intervalFN(), expectedFN);
    QCOMPARE(bench->task.intervalServer(), expectedServer);
    QCOMPARE(bench->task.pollInterval(), expectedFN);
    QVERIFY(bench->task.isPolling());
    QCOMPARE(bench->task.hostOFD(), QStringLiteral("127.0.0.1"));
    QCOMPARE(bench->task.portOFD(), server->port());
}

void tst_OfdExchange::serverBehaviour_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("slowDelay");
    QTest::addColumn<bool>("ticket");

    QTest::newRow("answers in two pieces") << int(OfdServer::Split) << 0 << true;
    // 500 / 8 gives 62 ms, well inside the wait for the server; the last row's 1000 ms is twice
    // that wait.
    QTest::newRow("answers late but in time") << int(OfdServer::Slow) << ServerWait / 8 << true;
    QTest::newRow("silent") << int(OfdServer::Silent) << 0 << false;
    QTest::newRow("closes without answer") << int(OfdServer::CloseEarly) << 0 << false;
    QTest::newRow("answers after the wait") << int(OfdServer::Slow) << 2 * ServerWait << false;
}

void tst_OfdExchange::serverBehaviour()
{
    QFETCH(int, mode);
    QFETCH(int, slowDelay);
    QFETCH(bool, ticket);

    const QByteArray bytes = messageBytes(64, 9);
    bench->holdMessages({message(55, registerTime(2023, 3, 3, 3, 3), bytes)});
    server->setMode(OfdServer::Mode(mode));
    server->setSlowDelay(slowDelay);
    server->setExpectedLength(bytes.size());
    QSignalSpy received(server.get(), &OfdServer::messageReceived);

    bench->task.slotConnectFR();
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, Patience);
    if (ticket)
    {
        QTRY_COMPARE_WITH_TIMEOUT(bench->queued(), 0, Patience);
        QTRY_COMPARE(bench->notifications.size(), 1);
        // The ticket holds the complete answer, also in the row where it comes in two pieces.
        QCOMPARE(bench->writes(), QList<QByteArray>{ticketData(OfdServer::ticketFor(bytes))});
        QCOMPARE(bench->task.pollInterval(), PollSeconds * Second);
        return;
    }
    // The wait for the server ends, the connection is closed and the next poll comes after
    // the server time-out interval (parameter 64).
    QTRY_VERIFY_WITH_TIMEOUT(!bench->task.isWaitingForServer() && bench->task.isPolling(), Patience);
    // 210 ms rather than 60 shows that the failure interval was chosen.
    QCOMPARE(bench->task.pollInterval(), ServerSeconds * Second);
    QVERIFY(bench->writes().isEmpty());
    QVERIFY(bench->notifications.isEmpty());
    QCOMPARE(bench->queued(), 1);
    // The message is still in the ФН and goes out again.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, Patience);
    QCOMPARE(server->messages().last(), bytes);
}

// A server that thinks for 4 s: the window's thread goes on with its events all the while, and
// the whole answer is taken as soon as it is in, not after the longest wait.
void tst_OfdExchange::windowStaysLiveWhileTheServerThinks()
{
    constexpr int Thinking = 4000;
    const QByteArray bytes = messageBytes(64, 5);
    bench->holdMessages({message(56, registerTime(2023, 3, 3, 3, 4), bytes)});
    // Bench shortens both waits, so they are set again here: the collection to its default, and
    // the server wait to 6000 ms, longer than the 4000 ms of thinking.
    bench->task.setCollectTime(QTCPClient::DefaultCollectWait);
    bench->task.setServerWait(Thinking + 2000);
    server->setMode(OfdServer::Slow);
    server->setSlowDelay(Thinking);
    server->setSessionAnswers(true);
    server->setExpectedLength(bytes.size());
    QSignalSpy received(server.get(), &OfdServer::messageReceived);
    QSignalSpy written(&bench->tickets[0], &TWriteTicketFromOFD::signalSessionCompleted);

    // Waits on signals only, in a real event loop, as the program's own loop waits.
    WindowThreadWatch watch(WindowThreadWatch::ReturnsToLoop);
    bench->task.slotConnectFR();
    QVERIFY(received.wait(Patience));
    // The clock starts once the server has the whole message, so neither the settings reads nor
    // the first poll count towards the limit.
    QElapsedTimer sinceSent;
    sinceSent.start();
    QVERIFY(written.wait(3 * Thinking));
    const qint64 took = sinceSent.elapsed();
    QVERIFY2(watch.finish(), qPrintable(watch.report()));
    QCOMPARE(bench->writes(), QList<QByteArray>{ticketData(OfdServer::sessionTicketFor(bytes))});
    // Well before the server's time and the longest collection added up.
    QVERIFY2(took < Thinking + QTCPClient::DefaultCollectWait / 2, qPrintable(QString::number(took)));
}

void tst_OfdExchange::connectionRefused()
{
    bench->holdMessages({message(12, 0, messageBytes(10, 8))});
    // The port is already in the register's parameters, so the task still tries it and finds
    // nobody listening.
    server->close();

    bench->task.slotConnectFR();
    // The attempt has to be seen starting first. Polling without waiting also holds between the
    // settings reading and the first message, so the next check alone could pass too early.
    QTRY_VERIFY_WITH_TIMEOUT(bench->task.isWaitingForServer(), Patience);
    QTRY_VERIFY_WITH_TIMEOUT(!bench->task.isWaitingForServer() && bench->task.isPolling(), Patience);
    QCOMPARE(bench->task.pollInterval(), ServerSeconds * Second);
    QVERIFY(bench->writes().isEmpty());
    QVERIFY(bench->notifications.isEmpty());
    QCOMPARE(bench->queued(), 1);
}

void tst_OfdExchange::refusedTicketIsSentAgain()
{
    const QByteArray bytes = messageBytes(30, 4);
    bench->holdMessages({message(77, registerTime(2024, 1, 2, 3, 4), bytes)});
    regsim::FaultSpec refusal;
    refusal.command = 0xA2;
    refusal.result = regsim::Result::FnTicketRefused;
    // The fault meets the first ticket write. The one after the second sending has to go through,
    // so it must not outlast that first use.
    bench->reg.core.armFault(refusal);
    server->setExpectedLength(bytes.size());
    QSignalSpy refused(&bench->tickets[0], qOverload<quint16>(&TWriteTicketFromOFD::signalError));
    QSignalSpy completed(&bench->task, &TargetReadMessageForOFD::signalCompleted);

    bench->task.slotConnectFR();
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, Patience);
    QCOMPARE(refused.first().at(0).toUInt(), uint(regsim::Result::FnTicketRefused));
    QVERIFY(bench->notifications.isEmpty());
    // A refused ticket does not count as a completed step of the task.
    QCOMPARE(completed.count(), 2); // the two settings reads only
    QCOMPARE(bench->queued(), 1);

    // The next poll finds the same message and sends it again; this time the ticket is taken.
    QTRY_COMPARE_WITH_TIMEOUT(bench->queued(), 0, Patience);
    QTRY_COMPARE(bench->notifications.size(), 1);
    QCOMPARE(server->messages(), (QList<QByteArray>{bytes, bytes}));
    // Both attempts count, the refused one included, since writes() reads the link's record.
    QCOMPARE(bench->writes().size(), 2);
    QCOMPARE(bench->notifications.first(),
             TargetReadMessageForOFD::notificationText(77, qint32(registerTime(2024, 1, 2, 3, 4))));
}

void tst_OfdExchange::oversizedAnswerRefused()
{
    const QByteArray bytes = messageBytes(20, 5);
    bench->holdMessages({message(8, 0, bytes)});
    server->setMode(OfdServer::Oversized);
    server->setExpectedLength(bytes.size());
    QSignalSpy received(server.get(), &OfdServer::messageReceived);

    bench->task.slotConnectFR();
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, Patience);
    QTRY_VERIFY_WITH_TIMEOUT(bench->task.isPolling(), Patience);
    QCOMPARE(bench->task.pollInterval(), ServerSeconds * Second);
    // An answer too large for a ticket is handled like a missing one: nothing is written to the
    // register, no text is shown and the message stays queued.
    QVERIFY(bench->writes().isEmpty());
    QVERIFY(bench->notifications.isEmpty());
    QCOMPARE(bench->queued(), 1);
    // The second sending proves that the exchange goes on after such an answer.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, Patience);
    QVERIFY(bench->writes().isEmpty());
}

void tst_OfdExchange::shortReadAnswerMeansNoMessage()
{
    bench->holdMessages({message(9, 0, messageBytes(20, 6))});
    regsim::FaultSpec shortAnswer;
    shortAnswer.command = 0xA1;
    shortAnswer.result = 0;
    // Nine bytes: number 9, time 0 and just the first byte of the two-byte flag. Although that
    // byte is 1, the answer is too short to hold a message.
    shortAnswer.resultData = QByteArray::fromHex("090000000000000001");
    // The fault has to last through all the reads below, or the held message would reach the
    // server and the connection count would not stay 0.
    shortAnswer.times = 0;
    bench->reg.core.armFault(shortAnswer);

    bench->task.slotConnectFR();
    // Three reads show that a short answer does not stop the polling.
    QTRY_VERIFY_WITH_TIMEOUT(bench->reads() >= 3, Patience);
    QVERIFY(bench->task.isPolling());
    QCOMPARE(server->connections(), 0);
}

void tst_OfdExchange::newAddressRestartsWithNewServer()
{
    // The first server takes the message but never answers; the user then writes the address
    // of another server, and the exchange starts again with that one without waiting out
    // the first.
    const QByteArray bytes = messageBytes(25, 7);
    bench->holdMessages({message(31, registerTime(2025, 5, 5, 5, 5), bytes)});
    // Longer than Patience, so the test can pass only if the second slotConnectFR() drops the
    // running wait.
    bench->task.setServerWait(60000);
    server->setMode(OfdServer::Silent);
    server->setExpectedLength(bytes.size());
    QSignalSpy firstReceived(server.get(), &OfdServer::messageReceived);
    bench->task.slotConnectFR();
    QTRY_COMPARE_WITH_TIMEOUT(firstReceived.count(), 1, Patience);
    QVERIFY(bench->task.isWaitingForServer());

    OfdServer second;
    QVERIFY(second.listen());
    second.setExpectedLength(bytes.size());
    bench->reg.setOfdServer(QStringLiteral("127.0.0.1"), second.port());
    // The same slot as for the first connection: it reads all settings again, which is how the new
    // port reaches the task.
    bench->task.slotConnectFR();

    QTRY_COMPARE_WITH_TIMEOUT(bench->queued(), 0, Patience);
    QTRY_COMPARE(bench->notifications.size(), 1);
    QCOMPARE(bench->task.portOFD(), second.port());
    QCOMPARE(second.messages(), QList<QByteArray>{bytes});
    // The first server got the message once, so the repeat went to the new address alone.
    QCOMPARE(server->messages().size(), 1);
    QVERIFY(!bench->task.isWaitingForServer());
}

void tst_OfdExchange::disconnectStopsPolling()
{
    QSignalSpy completed(&bench->task, &TargetReadMessageForOFD::signalCompleted);
    bench->task.slotConnectFR();
    QTRY_COMPARE(completed.count(), 2);
    // At least one poll has to be seen, or the silence after the disconnection would prove
    // nothing.
    QTRY_VERIFY_WITH_TIMEOUT(bench->reads() >= 1, Patience);

    bench->task.slotDisconnectFR();
    // Checked without waiting: both states are cleared by the time the slot returns.
    QVERIFY(!bench->task.isPolling());
    QVERIFY(!bench->task.isWaitingForServer());
    QTest::qWait(50);
    const int reads = bench->reads();
    QTest::qWait(3 * PollSeconds * Second);
    QCOMPARE(bench->reads(), reads);
}

void tst_OfdExchange::notificationText_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("Moscow") << QByteArray("Europe/Moscow");
    QTest::newRow("Vladivostok") << QByteArray("Asia/Vladivostok");
    QTest::newRow("New York") << QByteArray("America/New_York");
}

void tst_OfdExchange::notificationText()
{
    QFETCH(QByteArray, zone);
    // A null result means the variable was not set, which differs from set but empty; the
    // restoring below needs to know which.
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", zone);
    // The C library takes up the changed TZ here.
    tzset();
    const QString text =
        TargetReadMessageForOFD::notificationText(123, qint32(registerTime(2020, 2, 1, 10, 0)));
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the zone changed for later rows.
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
    // The text must not shift with the zone: turned into Moscow time, this moment would read
    // 13:00, and in New York 05:00.
    QCOMPARE(text, QStringLiteral("Документ 123 от 01.02.2020 10:00 отправлен на сервер ОФД"));
}

QTEST_GUILESS_MAIN(tst_OfdExchange)
#include "tst_ofdexchange.moc"
