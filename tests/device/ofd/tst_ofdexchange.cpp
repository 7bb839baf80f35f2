#include "fakelink.h"
#include "fakeregister.h"
#include "ofdserver.h"

#include "targetreadmessageforofd.h"
#include "tcommonprotocollayer.h"
#include "tgetsettings.h"
#include "treadmessageforofd.h"
#include "twriteticketfromofd.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>

#include <ctime>
#include <memory>

namespace
{
// One "second" of the register's intervals lasts this long here, so a poll every 2 s takes 100 ms.
constexpr int Second = 50;
constexpr int Collect = 100;
constexpr int ServerWait = 400;
constexpr int Patience = 10000;

// The device side as the page stack holds and joins it for the exchange.
struct Bench
{
    TCommonProtocolLayer layer;
    FakeLink link;
    FakeRegister reg;
    TGetSettings settings;
    TReadMessageForOFD reader;
    TWriteTicketFromOFD tickets[3];
    TargetReadMessageForOFD task;
    QStringList notifications;

    Bench()
    {
        layer.setAnswerTimeout(2000);
        link.attach(&layer);
        reg.serve(link);
        reg.timerFN = 2;
        reg.timerServer = 7;
        settings.attachTo(&layer);
        reader.attachTo(&layer);
        for (TWriteTicketFromOFD& writer : tickets)
            writer.attachTo(&layer);
        task.setSecondLength(Second);
        task.setCollectTime(Collect);
        task.setServerWait(ServerWait);

        QObject::connect(&task, &TargetReadMessageForOFD::signalReadMessageForOFD, &reader,
                         &TReadMessageForOFD::slotReadMessageForOFD);
        QObject::connect(&reader, &TReadMessageForOFD::signalMessageForOFD, &task,
                         &TargetReadMessageForOFD::slotMessageForOFD);
        QObject::connect(&task, &TargetReadMessageForOFD::signalWriteTicketFromOFD, &tickets[0],
                         &TWriteTicketFromOFD::slotWriteDateOFD);
        QObject::connect(&tickets[0], &TWriteTicketFromOFD::signalSessionCompleted, &task,
                         &TargetReadMessageForOFD::slotWriteTicketCompleted);
        QObject::connect(&task, &TargetReadMessageForOFD::signalGetSettings, &settings,
                         qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
        QObject::connect(&settings, &TGetSettings::signalGetStatusFN, &task,
                         &TargetReadMessageForOFD::slotGetGetStatusFN);
        QObject::connect(&settings, &TGetSettings::signalGetFiscalizationResultFN, &task,
                         &TargetReadMessageForOFD::slotGetFiscalizationResultFN);
        QObject::connect(&settings, &TGetSettings::signalIPOFD, &task, &TargetReadMessageForOFD::slotIPOFD);
        QObject::connect(&settings, &TGetSettings::signalPortOFD, &task, &TargetReadMessageForOFD::slotPortOFD);
        QObject::connect(&settings, &TGetSettings::signalTimerFN, &task, &TargetReadMessageForOFD::slotTimerFN);
        QObject::connect(&settings, &TGetSettings::signalTimerServer, &task,
                         &TargetReadMessageForOFD::slotTimerServer);
        QObject::connect(&settings, &TGetSettings::signalSessionCompleted, &task,
                         &TargetReadMessageForOFD::slotSessionCompleted);
        QObject::connect(&task, &TargetReadMessageForOFD::signalOSD, &task,
                         [this](QString& text) { notifications.append(text); });
    }

    int framesOf(quint8 command) const
    {
        int count = 0;
        for (const QByteArray& frame : link.frames())
            count += FakeRegister::commandOf(frame) == command ? 1 : 0;
        return count;
    }
};

qint32 registerTime(int year, int month, int day, int hour, int minute)
{
    return qint32(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch());
}

QByteArray messageBytes(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0xFF);
    return bytes;
}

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
    void serverFailures_data();
    void serverFailures();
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

void tst_OfdExchange::init()
{
    bench.reset();
    bench.reset(new Bench);
    server.reset(new OfdServer);
    QVERIFY(server->listen());
    bench->reg.portOFD = server->port();
}

void tst_OfdExchange::threeMessagesRelayed()
{
    const QList<FakeRegister::Message> messages{{101, registerTime(2020, 2, 1, 10, 0), messageBytes(40, 1)},
                                               {102, registerTime(2021, 12, 31, 23, 59), messageBytes(700, 2)},
                                               {103, registerTime(2022, 6, 5, 0, 1), messageBytes(3, 3)}};
    bench->reg.queue = messages;
    server->setExpectedLength(3);

    bench->task.slotConnectFR();
    QTRY_VERIFY_WITH_TIMEOUT(bench->reg.queue.isEmpty(), Patience);
    QTRY_COMPARE_WITH_TIMEOUT(bench->notifications.size(), 3, Patience);

    QList<QByteArray> sent, expectedTickets;
    QStringList expectedTexts;
    for (const FakeRegister::Message& message : messages)
    {
        sent.append(message.bytes);
        expectedTickets.append(ticketData(OfdServer::ticketFor(message.bytes)));
        expectedTexts.append(TargetReadMessageForOFD::notificationText(message.number, message.date));
    }
    QCOMPARE(server->messages(), sent);
    QCOMPARE(bench->reg.tickets, expectedTickets);
    QCOMPARE(bench->notifications, expectedTexts);
    QCOMPARE(bench->notifications.first(), QStringLiteral("Документ 101 от 01.02.2020 10:00 отправлен на сервер ОФД"));
    QCOMPARE(server->connections(), 3);
    QVERIFY(bench->task.isPolling());
    QCOMPARE(bench->task.pollInterval(), 2 * Second);
}

void tst_OfdExchange::pollOnlyWhenAllowed_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("workModes");
    QTest::addColumn<bool>("polls");

    QTest::newRow("phase 3") << 3 << 0 << true;
    QTest::newRow("phase 7") << 7 << 0x05 << true;
    QTest::newRow("phase 1") << 1 << 0 << false;
    QTest::newRow("phase 15") << 15 << 0 << false;
    QTest::newRow("phase 3, autonomous") << 3 << 0x02 << false;
    QTest::newRow("phase 7, autonomous among others") << 7 << 0x3F << false;
}

void tst_OfdExchange::pollOnlyWhenAllowed()
{
    QFETCH(int, phase);
    QFETCH(int, workModes);
    QFETCH(bool, polls);

    bench->reg.phase = quint8(phase);
    bench->reg.workModes = quint8(workModes);
    bench->reg.queue = {{7, 0, messageBytes(20, 0)}};
    QSignalSpy completed(&bench->task, &TargetReadMessageForOFD::signalCompleted);

    bench->task.slotConnectFR();
    // Phases 3 and 7 go on to read the fiscalisation result; the others stop after the first read.
    const int reads = (phase == 3 || phase == 7) ? 2 : 1;
    QTRY_COMPARE(completed.count(), reads);
    QCOMPARE(bench->task.isPolling(), polls);
    if (polls)
    {
        QTRY_VERIFY_WITH_TIMEOUT(bench->framesOf(0xA1) > 0, Patience);
    }
    else
    {
        // Several poll intervals go by without a single read of the ФН's queue.
        QTest::qWait(6 * Second);
        QCOMPARE(bench->framesOf(0xA1), 0);
        QCOMPARE(server->connections(), 0);
    }
}

void tst_OfdExchange::intervalsFromParameters_data()
{
    QTest::addColumn<int>("timerFN");
    QTest::addColumn<int>("timerServer");
    QTest::addColumn<int>("expectedFN");
    QTest::addColumn<int>("expectedServer");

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

    bench->task.setSecondLength(1000);
    bench->reg.timerFN = quint16(timerFN);
    bench->reg.timerServer = quint16(timerServer);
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

void tst_OfdExchange::serverFailures_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("slowDelay");
    QTest::addColumn<bool>("ticket");

    QTest::newRow("silent") << int(OfdServer::Silent) << 0 << false;
    QTest::newRow("closes without answer") << int(OfdServer::CloseEarly) << 0 << false;
    QTest::newRow("answers after the wait") << int(OfdServer::Slow) << 3 * ServerWait << false;
    QTest::newRow("answers late but in time") << int(OfdServer::Slow) << ServerWait / 3 << true;
}

void tst_OfdExchange::serverFailures()
{
    QFETCH(int, mode);
    QFETCH(int, slowDelay);
    QFETCH(bool, ticket);

    const QByteArray message = messageBytes(64, 9);
    bench->reg.queue = {{55, registerTime(2023, 3, 3, 3, 3), message}};
    server->setMode(OfdServer::Mode(mode));
    server->setSlowDelay(slowDelay);
    server->setExpectedLength(message.size());
    QSignalSpy received(server.get(), &OfdServer::messageReceived);

    bench->task.slotConnectFR();
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, Patience);
    if (ticket)
    {
        QTRY_VERIFY_WITH_TIMEOUT(bench->reg.queue.isEmpty(), Patience);
        QTRY_COMPARE(bench->notifications.size(), 1);
        QCOMPARE(bench->reg.tickets, QList<QByteArray>{ticketData(OfdServer::ticketFor(message))});
        QTRY_COMPARE(bench->task.pollInterval(), 2 * Second);
        return;
    }
    // The wait for the server ends, the connection is closed and the next poll comes after
    // the server time-out interval (parameter 64).
    QTRY_VERIFY_WITH_TIMEOUT(!bench->task.isWaitingForServer() && bench->task.isPolling(), Patience);
    QCOMPARE(bench->task.pollInterval(), 7 * Second);
    QVERIFY(bench->reg.tickets.isEmpty());
    QVERIFY(bench->notifications.isEmpty());
    QCOMPARE(bench->reg.queue.size(), 1);
    // The message is still in the ФН and goes out again.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, Patience);
    QCOMPARE(server->messages().last(), message);
}

void tst_OfdExchange::refusedTicketIsSentAgain()
{
    const QByteArray message = messageBytes(30, 4);
    bench->reg.queue = {{77, registerTime(2024, 1, 2, 3, 4), message}};
    bench->reg.refuseTickets = 1;
    server->setExpectedLength(message.size());
    QSignalSpy refused(&bench->tickets[0], qOverload<quint16>(&TWriteTicketFromOFD::signalError));
    QSignalSpy done(&bench->task, &TargetReadMessageForOFD::signalCompleted);

    bench->task.slotConnectFR();
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, Patience);
    QCOMPARE(refused.first().at(0).toUInt(), uint(bench->reg.refusalCode));
    QVERIFY(bench->notifications.isEmpty());
    QCOMPARE(done.count(), 2); // the two settings reads only
    QCOMPARE(bench->reg.queue.size(), 1);

    // The next poll finds the same message and sends it again; this time the ticket is taken.
    QTRY_VERIFY_WITH_TIMEOUT(bench->reg.queue.isEmpty(), Patience);
    QTRY_COMPARE(bench->notifications.size(), 1);
    QCOMPARE(server->messages(), (QList<QByteArray>{message, message}));
    QCOMPARE(bench->reg.tickets.size(), 2);
    QCOMPARE(bench->notifications.first(), TargetReadMessageForOFD::notificationText(77, registerTime(2024, 1, 2, 3, 4)));
}

void tst_OfdExchange::oversizedAnswerRefused()
{
    const QByteArray message = messageBytes(20, 5);
    bench->reg.queue = {{8, 0, message}};
    server->setMode(OfdServer::Oversized);
    server->setExpectedLength(message.size());
    QSignalSpy received(server.get(), &OfdServer::messageReceived);

    bench->task.slotConnectFR();
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, Patience);
    QTRY_VERIFY_WITH_TIMEOUT(bench->task.isPolling(), Patience);
    QCOMPARE(bench->task.pollInterval(), 7 * Second);
    QCOMPARE(bench->framesOf(0xA2), 0);
    QVERIFY(bench->notifications.isEmpty());
    QCOMPARE(bench->reg.queue.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, Patience);
    QCOMPARE(bench->framesOf(0xA2), 0);
}

void tst_OfdExchange::shortReadAnswerMeansNoMessage()
{
    bench->reg.shortReadAnswer = 9;
    bench->reg.queue = {{9, 0, messageBytes(20, 6)}};

    bench->task.slotConnectFR();
    QTRY_VERIFY_WITH_TIMEOUT(bench->reg.reads >= 3, Patience);
    QVERIFY(bench->task.isPolling());
    QCOMPARE(server->connections(), 0);
}

void tst_OfdExchange::newAddressRestartsWithNewServer()
{
    // The first server takes the message but never answers; the user then writes the address
    // of another server, and the exchange starts again with that one without waiting out
    // the first.
    const QByteArray message = messageBytes(25, 7);
    bench->reg.queue = {{31, registerTime(2025, 5, 5, 5, 5), message}};
    bench->task.setServerWait(60000);
    server->setMode(OfdServer::Silent);
    server->setExpectedLength(message.size());
    QSignalSpy firstReceived(server.get(), &OfdServer::messageReceived);
    bench->task.slotConnectFR();
    QTRY_COMPARE_WITH_TIMEOUT(firstReceived.count(), 1, Patience);
    QVERIFY(bench->task.isWaitingForServer());

    OfdServer second;
    QVERIFY(second.listen());
    second.setExpectedLength(message.size());
    bench->reg.portOFD = second.port();
    bench->task.slotConnectFR();

    QTRY_VERIFY_WITH_TIMEOUT(bench->reg.queue.isEmpty(), Patience);
    QTRY_COMPARE(bench->notifications.size(), 1);
    QCOMPARE(bench->task.portOFD(), second.port());
    QCOMPARE(second.messages(), QList<QByteArray>{message});
    QCOMPARE(server->messages().size(), 1);
    QVERIFY(!bench->task.isWaitingForServer());
}

void tst_OfdExchange::disconnectStopsPolling()
{
    QSignalSpy completed(&bench->task, &TargetReadMessageForOFD::signalCompleted);
    bench->task.slotConnectFR();
    QTRY_COMPARE(completed.count(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(bench->reg.reads >= 1, Patience);

    bench->task.slotDisconnectFR();
    QVERIFY(!bench->task.isPolling());
    QVERIFY(!bench->task.isWaitingForServer());
    QTest::qWait(50);
    const int reads = bench->reg.reads;
    QTest::qWait(6 * Second);
    QCOMPARE(bench->reg.reads, reads);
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
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    const QString text = TargetReadMessageForOFD::notificationText(123, registerTime(2020, 2, 1, 10, 0));
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
    QCOMPARE(text, QStringLiteral("Документ 123 от 01.02.2020 10:00 отправлен на сервер ОФД"));
}

QTEST_GUILESS_MAIN(tst_OfdExchange)
#include "tst_ofdexchange.moc"
