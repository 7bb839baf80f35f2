// nakopa's parameter reads through the real layer and RS-232 link to the register simulator:
// one typed signal per number the register answers, refusals and unknown numbers skipped, one
// completion per session; and the probes' text helper.
#include "nakopavariants.h"
#include "regsimrig.h"
#include "tgetsettings.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{
const QString FactoryNumber = QStringLiteral("00314159");
} // namespace

class TestNakopaSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void session_data();
    void session();
    void otherCommandChangesNothing();
    void textAnswerWithTrailingBytes();

private:
    RegsimRig rig;
    regsim::RegisterSimulator*& sim = rig.sim;
    std::unique_ptr<TCommonProtocolLayer>& layer = rig.layer;
    std::unique_ptr<TGetSettings> settings;
    QStringList events;
};

void TestNakopaSettings::initTestCase()
{
    installNakopaVariants();
}

void TestNakopaSettings::init()
{
    regsim::RegisterState state = regsim::RegisterState::fiscalDefaults();
    state.factoryNumber = FactoryNumber;
    const QString failure = rig.start(state);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    settings.reset(new TGetSettings);
    settings->attachTo(layer.get());
    sim->clearCommandLog();

    // The signals nakopa's pages take, as one list of events in their order.
    events.clear();
    TGetSettings* s = settings.get();
    connect(s, &TGetSettings::signalGetStatusFN, this,
            [this](quint16 session, LS::TStatusFN&) { events << QStringLiteral("status %1").arg(session); });
    connect(s, &TGetSettings::signalGetVersionFN, this,
            [this](quint16 session, LS::TVersionFN&)
            { events << QStringLiteral("version %1").arg(session); });
    connect(s, &TGetSettings::signalUserFN, this,
            [this](quint16 session, QString& text)
            { events << QStringLiteral("user %1 %2").arg(session).arg(text); });
    connect(s, &TGetSettings::signalDateTime, this,
            [this](quint16 session, time_t time)
            { events << QStringLiteral("clock %1 %2").arg(session).arg(qint64(time)); });
    connect(s, &TProtocol::signalSessionCompleted, this,
            [this, s](quint16 session)
            { events << QStringLiteral("completed %1, now %2").arg(session).arg(s->getSession()); });
}

void TestNakopaSettings::cleanup()
{
    settings.reset();
    rig.stop();
}

void TestNakopaSettings::session_data()
{
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<int>("refused");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("requests");

    QTest::newRow("empty queue: completion at once, nothing sent")
        << QList<int>{} << -1 << QStringList{"completed 7, now 0"} << 0;
    QTest::newRow("unknown number skipped")
        << QList<int>{200, 15, 203} << -1 << QStringList{"status 7", "version 7", "completed 7, now 0"} << 3;
    QTest::newRow("refused number skipped, the next one asked")
        << QList<int>{200, 203} << 200 << QStringList{"version 7", "completed 7, now 0"} << 1;
    QTest::newRow("text up to its NUL")
        << QList<int>{207} << -1 << QStringList{"user 7 ABC", "completed 7, now 0"} << 1;
    QTest::newRow("time never negative")
        << QList<int>{11} << -1 << QStringList{"clock 7 2147483648", "completed 7, now 0"} << 1;
}

void TestNakopaSettings::session()
{
    QFETCH(QList<int>, numbers);
    QFETCH(int, refused);
    QFETCH(QStringList, expected);
    QFETCH(int, requests);
    sim->setParameter(207, QByteArray("ABC\0DE", 6));
    // The clock's value bytes 00 00 00 80.
    sim->setRegisterTime(Q_INT64_C(2147483648), false);
    if (refused >= 0)
    {
        regsim::FaultSpec refusal;
        refusal.command = 0x5C;
        refusal.parameter = refused;
        refusal.result = 1;
        sim->armFault(refusal);
    }
    QQueue<quint16> queue;
    for (int number : numbers)
        queue.enqueue(quint16(number));
    const QQueue<quint16> asked = queue;
    settings->slotGetSettings(7, queue);
    QTRY_VERIFY_WITH_TIMEOUT(events.size() >= expected.size(), 10000);
    // Nothing more follows the completion.
    QTest::qWait(100);
    QCOMPARE(events, expected);
    QCOMPARE(queue, asked);
    // Requests the register carried out (a refused one is not carried out).
    int carried = 0;
    for (const auto& entry : sim->commandLog())
        carried += entry.command == 0x5C ? 1 : 0;
    QCOMPARE(carried, requests);
}

void TestNakopaSettings::otherCommandChangesNothing()
{
    QQueue<quint16> queue;
    queue << 200 << 203;
    settings->slotGetSettings(9, queue);
    // An answer to another command while the read is out: no signal, the chain does not move.
    QByteArray data = QByteArray::fromHex("C8001D00") + QByteArray(29, '\0');
    settings->slotAnswer(0x57, 0, 0, 0, data);
    QCOMPARE(events, QStringList());
    QCOMPARE(settings->getSession(), quint16(9));
    QTRY_COMPARE_WITH_TIMEOUT(events, (QStringList{"status 9", "version 9", "completed 9, now 0"}), 10000);
}

void TestNakopaSettings::textAnswerWithTrailingBytes()
{
    TGetSettings probe;
    QCOMPARE(TGetSettings::buildRequest(10), QByteArray::fromHex("0A00"));
    // Parameter 10 followed by the frame's two CRC bytes, as a probe hands it over.
    QVERIFY(probe.decodeTextAnswer(QByteArray::fromHex("0A000800") + FactoryNumber.toLatin1() +
                                   QByteArray::fromHex("BEEF")));
    QCOMPARE(probe.getText(), FactoryNumber);
    QCOMPARE(probe.getNumber(), quint16(10));
}

QTEST_MAIN(TestNakopaSettings)
#include "tst_nakopasettings.moc"
