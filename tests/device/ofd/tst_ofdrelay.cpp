// The ОФД relay on its own against a server on loopback: what each kind of server gives under the
// settings of its two users (one attempt and the server's whole wait; eleven attempts, socket
// errors and empty answers failing an attempt).
#include "ofdserver.h"
#include "qtcpclient.h"
#include "tofdtcprelay.h"

#include <QSignalSpy>
#include <QtTest>

namespace
{
// One length for both waits of the relay. It is kept short because every silent attempt costs a
// full wait: a row with three silent attempts takes about 900 ms.
constexpr int ServerWaitMs = 300;
const QByteArray kMessage("message-0123456789");

// What the listener heard during one exchange. Failures are kept as "attempt/of reason", for
// example "2/3 не отвечает", so one list comparison checks numbering, total and reason together.
struct Run
{
    QStringList answers;
    QStringList failures;
    QStringList givenUp;
};
} // namespace

// Lets the enum be a column type of the data table and be fetched from it. The macro specialises a
// Qt template, so it has to stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(OfdServer::Mode)

class TestOfdRelay : public QObject
{
    Q_OBJECT
private slots:
    void exchange_data();
    void exchange();
    void refusedConnection_data();
    void refusedConnection();
    void closeStopsEverything();
};

void TestOfdRelay::exchange_data()
{
    QTest::addColumn<OfdServer::Mode>("mode");
    QTest::addColumn<int>("attempts");
    // The background task's settings: socket errors and empty answers leave the attempt to the
    // server's wait; otherwise the page's.
    QTest::addColumn<bool>("patient");
    // Both lists are compared whole. An empty failures list also tells the test that the first
    // connection must succeed.
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("failures");
    // Derived from the same message the test sends, so the expected answer follows if the message
    // is changed.
    const QString ticket = QString::fromLatin1(OfdServer::ticketFor(kMessage));
    QTest::newRow("answer") << OfdServer::Answer << 1 << true << QStringList{ticket} << QStringList();
    QTest::newRow("answer in two pieces")
        << OfdServer::Split << 3 << false << QStringList{ticket} << QStringList();
    QTest::newRow("answer and close")
        << OfdServer::AnswerAndClose << 3 << false << QStringList{ticket} << QStringList();
    QTest::newRow("silent, one attempt")
        << OfdServer::Silent << 1 << true << QStringList() << QStringList{"1/1 не отвечает"};
    QTest::newRow("silent, three attempts")
        << OfdServer::Silent << 3 << false << QStringList()
        << QStringList{"1/3 не отвечает", "2/3 не отвечает", "3/3 не отвечает"};
    QTest::newRow("oversized") << OfdServer::Oversized << 2 << false << QStringList()
                               << QStringList{"1/2 прислал слишком длинный ответ",
                                              "2/2 прислал слишком длинный ответ"};
    // The same server behaviour as the last row, told differently: with the patient settings the
    // closing itself is not reported, and the attempt fails only when the wait is over.
    QTest::newRow("closed without an answer, the wait runs out")
        << OfdServer::CloseEarly << 1 << true << QStringList() << QStringList{"1/1 не отвечает"};
    QTest::newRow("closed without an answer, told at once")
        << OfdServer::CloseEarly << 2 << false << QStringList()
        << QStringList{"1/2 закрыл соединение", "2/2 закрыл соединение"};
}

// Each opening sends the message; the answers and failed attempts are what the user hears.
void TestOfdRelay::exchange()
{
    QFETCH(OfdServer::Mode, mode);
    QFETCH(int, attempts);
    QFETCH(bool, patient);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, failures);
    OfdServer server;
    QVERIFY(server.listen());
    server.setMode(mode);
    // The length given here must be that of the message sent below.
    server.setExpectedLength(kMessage.size());

    TOfdTcpRelay relay;
    relay.setAttempts(attempts);
    // Both switches are the reverse of patient: a patient row turns both off, any other row turns
    // both on.
    relay.setEmptyAnswerFails(!patient);
    relay.setSocketErrorsEndAttempt(!patient);
    relay.setServerWait(ServerWaitMs);
    relay.setCollectWait(ServerWaitMs);
    Run run;
    connect(&relay, &TOfdRelay::signalOpened, &relay, [&relay]() { relay.send(kMessage); });
    connect(&relay, &TOfdRelay::signalAnswer, &relay,
            [&run](QByteArray answer) { run.answers << QString::fromLatin1(answer); });
    connect(&relay, &TOfdRelay::signalAttemptFailed, &relay,
            [&run](int attempt, int of, QString reason)
            { run.failures << QStringLiteral("%1/%2 %3").arg(attempt).arg(of).arg(reason); });
    connect(&relay, &TOfdRelay::signalGivenUp, &relay, [&run](QString reason) { run.givenUp << reason; });

    relay.open(QStringLiteral("127.0.0.1"), server.port());
    // A failed attempt alone does not end this loop, since another may follow; only an answer or
    // giving up does. For three attempts the ceiling is 4 * 3 * 300 + 5000 = 8600 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!run.answers.isEmpty() || !run.givenUp.isEmpty(),
                             4 * attempts * ServerWaitMs + 5000);
    QCOMPARE(run.answers, answers);
    QCOMPARE(run.failures, failures);
    QCOMPARE(relay.failedAttempts(), failures.size());
    // In this table a row either succeeds at once or fails in every attempt. So "answer and close"
    // must leave one connection although three attempts are allowed, and a failing row leaves as
    // many as it was allowed.
    QCOMPARE(server.connections(), failures.isEmpty() ? 1 : attempts);
    if (!failures.isEmpty())
    {
        QCOMPARE(run.givenUp.size(), 1);
        QVERIFY(!relay.isOpen());
    }
    else
        QVERIFY(run.givenUp.isEmpty());
    QVERIFY(!relay.isWaitingForServer());
}

// One refused port, two tellings: the setting decides only which reason the user hears.
void TestOfdRelay::refusedConnection_data()
{
    QTest::addColumn<bool>("socketErrorsEnd");
    QTest::addColumn<QString>("reason");
    QTest::newRow("socket errors end the attempt") << true << "отказал в соединении";
    QTest::newRow("the server's wait runs out") << false << "не отвечает";
}

void TestOfdRelay::refusedConnection()
{
    QFETCH(bool, socketErrorsEnd);
    QFETCH(QString, reason);
    // A port that was just free: nothing listens there.
    QTcpServer probe;
    // Port 0 lets the system choose a free port; its number is noted before the probe closes.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();

    TOfdTcpRelay relay;
    relay.setAttempts(3);
    relay.setSocketErrorsEndAttempt(socketErrorsEnd);
    relay.setServerWait(ServerWaitMs);
    QSignalSpy failed(&relay, &TOfdRelay::signalAttemptFailed);
    QSignalSpy givenUp(&relay, &TOfdRelay::signalGivenUp);
    // The socket client is looked up among the relay's children, so it must exist before open. Its
    // errors are counted apart from the failed attempts: three refusals are expected even when
    // they do not end the attempt.
    QSignalSpy refusals(relay.findChild<QTCPClient*>(), &QTCPClient::signalError);
    relay.open(QStringLiteral("127.0.0.1"), port);
    // Three attempts that each run out their wait need about 900 ms; 3000 ms leaves room for that.
    QVERIFY(givenUp.wait(10 * ServerWaitMs));
    QCOMPARE(failed.count(), 3);
    QCOMPARE(refusals.count(), 3);
    QCOMPARE(givenUp.first().first().toString(), reason);
    QCOMPARE(relay.failedAttempts(), 3);
}

void TestOfdRelay::closeStopsEverything()
{
    OfdServer server;
    QVERIFY(server.listen());
    server.setMode(OfdServer::Silent);
    server.setExpectedLength(kMessage.size());
    TOfdTcpRelay relay;
    relay.setAttempts(5);
    relay.setServerWait(ServerWaitMs);
    // Connected before the closing handler below, so the failure is recorded before the relay is
    // closed.
    QSignalSpy failed(&relay, &TOfdRelay::signalAttemptFailed);
    // Closed by whoever hears of the first failed attempt: no further one.
    connect(&relay, &TOfdRelay::signalAttemptFailed, &relay, [&relay]() { relay.close(); });
    connect(&relay, &TOfdRelay::signalOpened, &relay, [&relay]() { relay.send(kMessage); });
    relay.open(QStringLiteral("127.0.0.1"), server.port());
    QVERIFY(failed.wait(4 * ServerWaitMs));
    // A further attempt would be connecting by now: it starts as soon as the failure is told.
    QVERIFY(!relay.isWaitingForServer());
    QVERIFY(!relay.isOpen());
    // Five attempts were allowed, so a single connection shows that close, called from inside the
    // failure signal, cancelled the other four.
    QCOMPARE(server.connections(), 1);
}

QTEST_MAIN(TestOfdRelay)
#include "tst_ofdrelay.moc"
