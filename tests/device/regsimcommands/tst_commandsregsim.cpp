/*
 * Runs identification, parameter reads and parameter writes against a simulated register and
 * checks which signals come back and in what order. Handlers turn the signals into lines of one
 * shared log; a test prepares the simulator, starts sessions through slots, waits until enough of
 * them have ended, and compares the whole log, so a missing, extra or misplaced signal fails it.
 * The rig must be running before the command objects attach to its layer, and they are released
 * before it stops.
 */
#include "framecodec.h"
#include "lsrecords.h"
#include "registersimulator.h"
#include "regsimcodec.h"
#include "regsimrig.h"
#include "rs232thread.h"
#include "tabout.h"
#include "tcommonprotocollayer.h"
#include "tgetsettings.h"
#include "tsettings.h"

#include <QtTest>

#include <cstring>
#include <memory>

namespace
{
// A ceiling, not a delay: waiting ends soon after the expected completions are logged.
constexpr int WaitMs = 10000;

// The leading zeros matter: the number has to travel as text, since a conversion to an integer
// would lose them.
const QString FactoryNumber = QStringLiteral("00314159");

// Copies the record's memory as it lies, padding included. Comparing the result with a register
// parameter therefore holds only while the structure has exactly the size and field order of the
// bytes sent.
template <typename Record> QByteArray recordBytes(const Record& record)
{
    return QByteArray(reinterpret_cast<const char*>(&record), int(sizeof(Record)));
}

// Reads up to the first zero byte or the full width, whichever comes first. A field filled to its
// end has no terminator: the 16 digits of "9287440300112233" take all 16 bytes, and without the
// bound the reading would run into the next field.
QString fixedText(const char* field, int width)
{
    return QString::fromLatin1(QByteArray(field, int(qstrnlen(field, uint(width)))));
}

// Low byte first: 7001 is 0x1B59 and becomes 59 1B.
QByteArray u16Bytes(quint16 value)
{
    QByteArray out;
    out.append(char(value & 0xFF)).append(char(value >> 8));
    return out;
}
} // namespace

// The command objects joined to a real protocol layer, the layer to the RS-232 link, and the
// link over a pseudo-terminal to the register simulator: what the requester sees, in order.
class TestCommandsRegsim : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void identification_data();
    void identification();
    void readsTypedRecordsInOrder();
    void refusedParameterSkipped_data();
    void refusedParameterSkipped();
    void refusedWriteReportedNextWritten();
    void overlappingReadsBothComplete_data();
    void overlappingReadsBothComplete();
    void overlappingRequestsOfEachObject_data();
    void overlappingRequestsOfEachObject();
    void settingsBlockArrivesWhole();
    void unansweredReadFreesNextSession();

private:
    void joinReads();
    // Waits until the given number of session completions has been logged.
    bool waitCompletions(int count);
    int completions() const;

    // Declared ahead of the references below, which bind to its members, and of the command
    // objects, which are thus destroyed before it.
    RegsimRig rig;
    // This and the next member are references to the rig's own pointers, so they show whatever the
    // rig currently holds there.
    regsim::RegisterSimulator*& sim = rig.sim;
    std::unique_ptr<TCommonProtocolLayer>& layer = rig.layer;
    std::unique_ptr<TAbout> about;
    std::unique_ptr<TGetSettings> getSettings;
    std::unique_ptr<TSettings> settings;
    // One log for all objects, so the order between different signals is kept too. Reads, writes
    // and identification are told apart by the first word or words of a line.
    QStringList events;
    LS::TStatusFN lastStatus{};
    LS::TFiscalizationResultFN lastFiscalization{};
    QByteArray lastBytes;
};

// QtTest calls this before every test function and every data row, so each starts with a newly
// started register and new command objects.
void TestCommandsRegsim::init()
{
    regsim::RegisterState state = regsim::RegisterState::fiscalDefaults();
    state.factoryNumber = FactoryNumber;
    const QString error = rig.start(state);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A layer error also counts as an ended session in completions, so a broken link makes a test
    // show its log instead of waiting out the ceiling.
    connect(layer.get(), &TCommonProtocolLayer::signalError, this,
            [this](quint16 code) { events << QStringLiteral("layer error %1").arg(code); });

    events.clear();
    // The test object outlives each test function. Without clearing, a record left by an earlier
    // test could pass for one just read.
    std::memset(&lastStatus, 0, sizeof lastStatus);
    std::memset(&lastFiscalization, 0, sizeof lastFiscalization);

    about.reset(new TAbout);
    about->attachTo(layer.get());
    // The session and five fields are joined by "|", which shows where each field ends. The texts
    // are put in by a single arg call, so a percent sign inside one of them is not taken for a
    // further placeholder.
    connect(about.get(), &TAbout::signalAbout, this,
            [this](quint16 session, QString& number, QString& name, QString& maker, QString& version,
                   QString& build)
            {
                events << QStringLiteral("about %1|%2|%3|%4|%5|%6")
                              .arg(session)
                              .arg(number, name, maker, version, build);
            });
    connect(about.get(), &TProtocol::signalSessionCompleted, this,
            [this](quint16 session) { events << QStringLiteral("about session %1").arg(session); });
    connect(about.get(), &TProtocol::signalCompleted, this,
            [this] { events << QStringLiteral("about completed"); });
    connect(about.get(), qOverload<quint16>(&TProtocol::signalError), this,
            [this](quint16 code) { events << QStringLiteral("about error %1").arg(code); });

    getSettings.reset(new TGetSettings);
    getSettings->attachTo(layer.get());
    joinReads();

    settings.reset(new TSettings);
    settings->attachTo(layer.get());
    connect(settings.get(), &TProtocol::signalCompleted, this,
            [this] { events << QStringLiteral("write completed"); });
    connect(settings.get(), qOverload<quint16>(&TProtocol::signalError), this,
            [this](quint16 code) { events << QStringLiteral("write error %1").arg(code); });
    connect(settings.get(), &TProtocol::signalSessionCompleted, this,
            [this](quint16 session) { events << QStringLiteral("write session %1").arg(session); });
}

// Gives each kind of parameter its own log line, with the session number in it, so that answers of
// overlapping sessions can be told apart.
void TestCommandsRegsim::joinReads()
{
    TGetSettings* get = getSettings.get();
    connect(get, &TGetSettings::signalGetStatusFN, this,
            [this](quint16 session, LS::TStatusFN& status)
            {
                // The signal passes a reference; the record is copied because the tests look at it
                // after the handler has returned.
                lastStatus = status;
                events << QStringLiteral("status %1").arg(session);
            });
    connect(get, &TGetSettings::signalGetFiscalizationResultFN, this,
            [this](quint16 session, LS::TFiscalizationResultFN& result)
            {
                lastFiscalization = result;
                events << QStringLiteral("fiscalization %1").arg(session);
            });
    connect(get, &TGetSettings::signalAutomatNumber, this,
            [this](quint16 session, QString& text)
            { events << QStringLiteral("automat %1 %2").arg(session).arg(text); });
    connect(get, &TGetSettings::signalPortOFD, this,
            [this](quint16 session, quint16 value)
            { events << QStringLiteral("port %1 %2").arg(session).arg(value); });
    connect(get, &TGetSettings::signalTimerServer, this,
            [this](quint16 session, quint16 value)
            { events << QStringLiteral("timer server %1 %2").arg(session).arg(value); });
    connect(get, &TGetSettings::signalSettingsBackup, this,
            [this](quint16 session, QByteArray& value)
            {
                lastBytes = value;
                events << QStringLiteral("backup %1").arg(session);
            });
    connect(get, &TProtocol::signalSessionCompleted, this,
            [this](quint16 session) { events << QStringLiteral("read session %1").arg(session); });
    // The reading object reports neither errors nor plain completions.
    connect(get, &TProtocol::signalCompleted, this, [this] { events << QStringLiteral("read completed"); });
    // A refused parameter leaves no line here, as refusedParameterSkipped expects. A parameter
    // that is never answered gives 4113, which completions counts as the end of its session.
    connect(get, qOverload<quint16>(&TProtocol::signalError), this,
            [this](quint16 code) { events << QStringLiteral("read error %1").arg(code); });
}

// The objects are attached to the rig's layer, so they go first and the rig stops last.
void TestCommandsRegsim::cleanup()
{
    about.reset();
    getSettings.reset();
    settings.reset();
    rig.stop();
}

// Counts ended sessions, whatever their outcome. The spaces around "session" match "read session
// 7" but not "write completed". "read error 4113" is counted because a session given up that way
// logs no completion; other object errors, such as "write error 269", are not, because the session
// goes on after them.
int TestCommandsRegsim::completions() const
{
    int count = 0;
    for (const QString& event : events)
        count += event.contains(QLatin1String(" session ")) || event.contains(QLatin1String("layer error")) ||
                 event == QLatin1String("read error 4113");
    return count;
}

// Runs the event loop in 10 ms steps, since the handlers need it to be called. The count covers
// the log from its last clearing, so a second phase in one test must clear the log first. The
// extra wait also catches "about completed", which comes after the session line that ended the
// loop.
bool TestCommandsRegsim::waitCompletions(int count)
{
    QElapsedTimer timer;
    timer.start();
    while (completions() < count && timer.elapsed() < WaitMs)
        QTest::qWait(10);
    // A little longer, so that anything sent after the last completion is seen too.
    QTest::qWait(50);
    return completions() >= count;
}

void TestCommandsRegsim::identification_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("maker");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("build");

    QTest::newRow("cyrillic") << QStringLiteral("00314159") << QStringLiteral("Тальвир-88К Особый")
                              << QStringLiteral("ЗАО \"Кассы Севера\"") << 23 << 4711;
    // Every field filled to its last byte: none may run into the next.
    QTest::newRow("full fields") << QStringLiteral("12345678901234567890") << QString(30, QChar(0x0416))
                                 << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123") << 65535 << 0;
}

void TestCommandsRegsim::identification()
{
    QFETCH(QString, number);
    QFETCH(QString, model);
    QFETCH(QString, maker);
    QFETCH(int, version);
    QFETCH(int, build);
    sim->modifyState(
        [&](regsim::RegisterState& s)
        {
            s.factoryNumber = number;
            s.model = model;
            s.maker = maker;
            s.version = quint16(version);
            s.build = quint16(build);
        });

    // An arbitrary session number, which must come back both in the answer and in the completion.
    about->slotRequest(quint16(41));
    QVERIFY2(waitCompletions(1), qPrintable(events.join("; ")));
    // The order is part of the check: the data first, then the end of the session, then the plain
    // completion.
    const QStringList expected{
        QStringLiteral("about 41|%1|%2|%3|%4|%5").arg(number, model, maker).arg(version).arg(build),
        QStringLiteral("about session 41"), QStringLiteral("about completed")};
    QCOMPARE(events, expected);
    // Zero means that no session is current any more.
    QCOMPARE(about->getSession(), quint16(0));
}

void TestCommandsRegsim::readsTypedRecordsInOrder()
{
    // The values are set apart from one another so that a field read from the wrong offset shows.
    // Each one checked below must appear in its own record: the counter 4321 and the open shift in
    // the status, the work modes 0x22 in the fiscalization result.
    sim->modifyState(
        [](regsim::RegisterState& s)
        {
            s.shiftOpen = true;
            s.shiftNumber = 12;
            s.documentCounter = 4321;
            s.fnNumber = QStringLiteral("9287440300112233");
            s.inn = QStringLiteral("7812345678");
            s.rn = QStringLiteral("0001234567089012");
            s.workModes = 0x22;
        });
    // Stored in the register's IBM 866 encoding; the log must hold it as ordinary text again, so
    // the decoding is checked as well.
    sim->setParameter(212, regsim::toIbm866(QStringLiteral("АВТ-0042")));

    QQueue<quint16> numbers;
    // Three numbers with three different signals: 200 gives the status, 201 the fiscalization
    // result, 212 the automat number.
    numbers << 200 << 201 << 212;
    getSettings->slotGetSettings(quint16(7), numbers);
    QVERIFY2(waitCompletions(1), qPrintable(events.join("; ")));
    const QStringList expected{QStringLiteral("status 7"), QStringLiteral("fiscalization 7"),
                               QStringLiteral("automat 7 АВТ-0042"), QStringLiteral("read session 7")};
    QCOMPARE(events, expected);

    // The records are the register's bytes as they are; the fields read where they belong.
    QCOMPARE(recordBytes(lastStatus), sim->parameter(200));
    QCOMPARE(lastStatus.quint8Phase, quint8(3));
    QCOMPARE(lastStatus.quint8Shift, quint8(1));
    QCOMPARE(lastStatus.quint32LastDocumentNumber, quint32(4321));
    QCOMPARE(fixedText(lastStatus.charNumberFN, 16), QStringLiteral("9287440300112233"));
    QCOMPARE(recordBytes(lastFiscalization), sim->parameter(201));
    QCOMPARE(fixedText(lastFiscalization.charINN, 12), QStringLiteral("7812345678"));
    QCOMPARE(fixedText(lastFiscalization.charRegistrationNumber, 20), QStringLiteral("0001234567089012"));
    QCOMPARE(lastFiscalization.quint8WorkModes, quint8(0x22));
    QCOMPARE(getSettings->getSession(), quint16(0));
}

// The place of the refusal matters: after a refused first or middle parameter the queue must move
// on, and after a refused last one the session must still complete though no further answer comes.
void TestCommandsRegsim::refusedParameterSkipped_data()
{
    QTest::addColumn<int>("refused");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("first") << 200 << QStringList{"fiscalization 9", "automat 9 АВТ-7", "read session 9"};
    QTest::newRow("middle") << 201 << QStringList{"status 9", "automat 9 АВТ-7", "read session 9"};
    QTest::newRow("last") << 212 << QStringList{"status 9", "fiscalization 9", "read session 9"};
}

void TestCommandsRegsim::refusedParameterSkipped()
{
    QFETCH(int, refused);
    QFETCH(QStringList, expected);
    sim->setParameter(212, regsim::toIbm866(QStringLiteral("АВТ-7")));
    regsim::FaultSpec fault;
    // The fault is tied to both the command and one parameter number, so the other two reads are
    // answered as usual.
    fault.command = TGetSettings::Command;
    fault.parameter = refused;
    fault.result = 20;
    sim->armFault(fault);

    QQueue<quint16> numbers;
    numbers << 200 << 201 << 212;
    getSettings->slotGetSettings(quint16(9), numbers);
    QVERIFY2(waitCompletions(1), qPrintable(events.join("; ")));
    QCOMPARE(events, expected);
    // The refusal came from the register: the fault was used up, all three were asked for.
    QCOMPARE(sim->faults().size(), 0);
}

void TestCommandsRegsim::refusedWriteReportedNextWritten()
{
    const QByteArray portBefore = sim->parameter(62);
    // The new values must differ from those already held; otherwise the comparisons after the
    // write could not tell a refused write from a done one.
    QVERIFY(portBefore != u16Bytes(7001));
    QVERIFY(sim->parameter(64) != u16Bytes(77));
    regsim::FaultSpec fault;
    fault.command = TSettings::Command;
    fault.parameter = 62;
    fault.result = 269;
    sim->armFault(fault);

    QQueue<quint16> numbers;
    // Numbers and values are parallel queues, matched by position: 62 gets 7001 and 64 gets 77.
    numbers << 62 << 64;
    QQueue<QByteArray> values;
    values << u16Bytes(7001) << u16Bytes(77);
    settings->slotSettings(quint16(15), numbers, values);
    QVERIFY2(waitCompletions(1), qPrintable(events.join("; ")));
    // The refusal is reported as it happens, yet the session goes on. The plain completion comes
    // once for the whole session, not once per parameter, and for writes it precedes the session
    // line.
    QCOMPARE(events, (QStringList{"write error 269", "write completed", "write session 15"}));
    QCOMPARE(sim->parameter(62), portBefore);
    QCOMPARE(sim->parameter(64), u16Bytes(77));

    // And the program reads back what the register now holds.
    events.clear();
    QQueue<quint16> readBack;
    readBack << 62 << 64;
    getSettings->slotGetSettings(quint16(16), readBack);
    QVERIFY2(waitCompletions(1), qPrintable(events.join("; ")));
    // Puts the number together low byte first: 90 1F would give 0x1F90, or 8080. The casts to
    // quint8 are needed because char may be signed: 0x90 would then widen to a negative number and
    // spoil the high byte.
    const quint16 port = quint16(quint8(portBefore[0]) | (quint8(portBefore[1]) << 8));
    QCOMPARE(events,
             (QStringList{QStringLiteral("port 16 %1").arg(port), "timer server 16 77", "read session 16"}));
}

void TestCommandsRegsim::overlappingReadsBothComplete_data()
{
    QTest::addColumn<bool>("fromFirstAnswer");
    QTest::newRow("asked at once") << false;
    QTest::newRow("asked from the first's answer") << true;
}

// The second request comes while the first session is still running, either straight after it or
// from inside a handler of its first answer. Both ways must give the same log.
void TestCommandsRegsim::overlappingReadsBothComplete()
{
    QFETCH(bool, fromFirstAnswer);
    sim->setParameter(212, regsim::toIbm866(QStringLiteral("А-1")));
    QQueue<quint16> first;
    first << 200 << 212;
    QQueue<quint16> second;
    second << 201 << 212;

    QMetaObject::Connection trigger;
    // This handler is connected after the one from joinReads, and Qt calls slots in the order of
    // connection, so "status 1" is logged before the second request is made. It disconnects itself
    // to fire only once.
    if (fromFirstAnswer)
        trigger = connect(getSettings.get(), &TGetSettings::signalGetStatusFN, this,
                          [&](quint16, LS::TStatusFN&)
                          {
                              disconnect(trigger);
                              getSettings->slotGetSettings(quint16(2), second);
                          });
    getSettings->slotGetSettings(quint16(1), first);
    if (!fromFirstAnswer)
        getSettings->slotGetSettings(quint16(2), second);

    QVERIFY2(waitCompletions(2), qPrintable(events.join("; ")));
    // The sessions must not mix: "fiscalization 2" may come only after "read session 1". The
    // shared parameter 212 is read once for each session.
    QCOMPARE(events, (QStringList{"status 1", "automat 1 А-1", "read session 1", "fiscalization 2",
                                  "automat 2 А-1", "read session 2"}));
    QCOMPARE(getSettings->pendingSessions(), 0);
    QVERIFY(!getSettings->isSessionRunning());
}

// "ID" stands for the identification fields, which the test fills in from the simulator's state,
// as the table is built without it.
void TestCommandsRegsim::overlappingRequestsOfEachObject_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("identification") << "about"
                                    << QStringList{"about 1|ID", "about session 1", "about completed",
                                                   "about 2|ID", "about session 2", "about completed"};
    QTest::newRow("writes") << "write"
                            << QStringList{"write completed", "write session 1", "write completed",
                                           "write session 2"};
}

// Every object serves a second request after the first instead of in its place.
void TestCommandsRegsim::overlappingRequestsOfEachObject()
{
    QFETCH(QString, object);
    QFETCH(QStringList, expected);
    const regsim::RegisterState state = sim->state();
    // Only the lines holding "ID" change, so the rows for writes pass through untouched.
    expected.replaceInStrings(QStringLiteral("ID"), QStringLiteral("%1|%2|%3|%4|%5")
                                                        .arg(state.factoryNumber, state.model, state.maker)
                                                        .arg(state.version)
                                                        .arg(state.build));
    // Both writes go to parameter 63, first 61 and then 62, so the value left at the end shows
    // which was written last.
    QQueue<quint16> firstNumbers;
    firstNumbers << 63;
    QQueue<QByteArray> firstValues;
    firstValues << u16Bytes(61);
    QQueue<quint16> secondNumbers;
    secondNumbers << 63;
    QQueue<QByteArray> secondValues;
    secondValues << u16Bytes(62);
    if (object == QLatin1String("about"))
    {
        about->slotRequest(quint16(1));
        about->slotRequest(quint16(2));
    }
    else
    {
        settings->slotSettings(quint16(1), firstNumbers, firstValues);
        settings->slotSettings(quint16(2), secondNumbers, secondValues);
    }
    // Two ended sessions are awaited, not the number of log lines, which is six for identification
    // and four for writes.
    QVERIFY2(waitCompletions(2), qPrintable(events.join("; ")));
    QCOMPARE(events, expected);
    if (object == QLatin1String("write"))
        QCOMPARE(sim->parameter(63), u16Bytes(62)); // written in the order asked
}

// The settings block is far longer than one read of the line: it must come whole.
void TestCommandsRegsim::settingsBlockArrivesWhole()
{
    // Sixty Cyrillic letters take one byte each in IBM 866. They and the address are set before
    // parameter 85 is fetched for comparison, so the expected block is taken from the final state.
    sim->setParameter(76, regsim::toIbm866(QString(60, QChar(0x0444))));
    sim->setParameter(80, regsim::toIbm866(QStringLiteral("127.0.0.1")));
    const QByteArray block = sim->parameter(85);
    // Guards the purpose of the test: a shorter block might arrive in a single read and prove
    // nothing about joining the pieces.
    QVERIFY2(block.size() > 512, qPrintable(QString::number(block.size())));

    QQueue<quint16> numbers;
    numbers << 85;
    getSettings->slotGetSettings(quint16(3), numbers);
    QVERIFY2(waitCompletions(1), qPrintable(events.join("; ")));
    QCOMPARE(events, (QStringList{"backup 3", "read session 3"}));
    QCOMPARE(lastBytes, block);
    // The value also stays available from the object after the session has ended, equal to what
    // the signal carried.
    QCOMPARE(getSettings->getValue(), block);
}

// A parameter the register never answers: the reading object reports it written off, the
// session is given up without completion, and the next requester's session is still served.
void TestCommandsRegsim::unansweredReadFreesNextSession()
{
    // One second, so that the unanswered parameter is written off well within the ten seconds a
    // test waits.
    layer->setAnswerTimeout(1000);
    sim->setParameter(212, regsim::toIbm866(QStringLiteral("Б-5")));
    regsim::FaultSpec fault;
    fault.command = TGetSettings::Command;
    fault.parameter = 201;
    // No answer at all, unlike a refusal, which carries a result code and lets the same session go
    // on.
    fault.silent = true;
    sim->armFault(fault);

    QQueue<quint16> first;
    first << 200 << 201 << 212;
    QQueue<quint16> second;
    second << 212;
    getSettings->slotGetSettings(quint16(4), first);
    // Queued before the first session stalls, so it can be served only if giving up session 4
    // releases the object.
    getSettings->slotGetSettings(quint16(5), second);
    QVERIFY2(waitCompletions(2), qPrintable(events.join("; ")));
    // Parameter 212 of the first session is dropped with it, so there is neither "automat 4" nor
    // "read session 4". The two ends awaited are the 4113 error for session 4 and the completion
    // of session 5.
    QCOMPARE(events, (QStringList{"status 4", "read error 4113", "automat 5 Б-5", "read session 5"}));
    QCOMPARE(getSettings->pendingSessions(), 0);
}

QTEST_MAIN(TestCommandsRegsim)
#include "tst_commandsregsim.moc"
