// The simulated register's registration (0x53 type 1) and re-registration (type 18) reports:
// when it refuses one, and what it keeps of one it takes.
#include "registersimulator.h"
#include "regsimcodec.h"
#include "regsimtags.h"

#include <QtTest>

using namespace regsim;

namespace
{
// These three values belong together: the end of the registration number is checked against the
// INN and the factory number. Changing one alone turns the accepted rows into 0x0019 refusals.
const QString RN = QStringLiteral("0000000001010354");
const QString INN = QStringLiteral("1234567894");
const QString Factory = QStringLiteral("12345678");

QByteArray text(quint16 tag, const QString& value)
{
    return makeTagItem(tag, toIbm866(value));
}

// The defaults form a matching set; a row passes its own rn or factory to break the match.
QByteArray identity(const QString& rn = RN, const QString& factory = Factory)
{
    return text(1037, rn) + text(1018, INN) + text(1013, factory);
}

QByteArray report(quint16 type, const QByteArray& items)
{
    return makeTagDocument(type, items);
}

// The registration details without the identity, so that a type 18 report can also be sent with
// none. The values differ enough to be traced: 1062 = 2 comes back as taxSystems, 1057 = 4 as
// agentKinds, 1207 = 1 as extendedModes, and modes as workModes.
QByteArray body(quint8 modes)
{
    return makeTagItemU8(1062, 2) + makeTagItemU8(900, modes) + makeTagItemU8(1207, 1) +
           makeTagItemU8(1057, 4) + text(1048, QStringLiteral("ООО \"Ромашка\"")) +
           text(1009, QStringLiteral("г. Тверь")) + text(1187, QStringLiteral("Зал")) +
           text(1021, QStringLiteral("Иванов")) + text(1203, QStringLiteral("500100732259"));
}

// The archive and the queue start empty, so that one entry afterwards can be nothing but the
// report under test. The counters start at 1 made and 11 left, and an accepted report moves them
// to 2 and 10.
RegisterState ready(quint8 phase)
{
    RegisterState state = RegisterState::fiscalDefaults();
    state.factoryNumber = Factory;
    state.phase = phase;
    state.archive.clear();
    state.ofdQueue.clear();
    state.registrationsMade = 1;
    state.reregistrationsLeft = 11;
    return state;
}
} // namespace

// Each test builds a state with ready(), hands it to a new simulator, runs one report through
// command 0x53 and inspects a copy of the state afterwards; nothing is shared between rows.
class TestRegsimRegistration : public QObject
{
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void registrationKept();
    void reregistrationKept();
};

void TestRegsimRegistration::refusals_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("shiftOpen");
    QTest::addColumn<int>("left");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("result");
    // With 1101 = 1 a type 18 report is taken in phase 1, where the same report with 1101 = 3 gets
    // 0x0102.
    const QByteArray newFn = makeTagItemU8(1101, 1);
    QTest::newRow("1 in phase 1") << 1 << false << 11 << report(1, body(0) + identity()) << 0;
    QTest::newRow("1 in phase 3") << 3 << false << 11 << report(1, body(0) + identity()) << 0x0102;
    QTest::newRow("18 in phase 3") << 3 << false << 11 << report(18, makeTagItemU8(1101, 3) + body(0)) << 0;
    QTest::newRow("18 in phase 1") << 1 << false << 11 << report(18, makeTagItemU8(1101, 3) + body(0))
                                   << 0x0102;
    QTest::newRow("18, new ФН, phase 1") << 1 << false << 11 << report(18, newFn + body(0) + identity()) << 0;
    QTest::newRow("18 in phase 7") << 7 << false << 11 << report(18, body(0)) << 0x0102;
    // This code is decimal 30, unlike the hexadecimal ones around it.
    QTest::newRow("shift open") << 3 << true << 11 << report(18, body(0)) << 30;
    QTest::newRow("check value") << 1 << false << 11 << report(1, body(0) + identity("0000000001010355"))
                                 << 0x0019;
    // The registration number is the good one, but its check was made for another INN, so the pair
    // is refused just like a wrong last digit.
    QTest::newRow("INN against the check")
        << 1 << false << 11
        << report(1,
                  body(0) + text(1037, RN) + text(1018, QStringLiteral("7701234567")) + text(1013, Factory))
        << 0x0019;
    QTest::newRow("another factory number")
        << 1 << false << 11 << report(1, body(0) + identity(RN, "12345679")) << 0x0019;
    // Phase and shift would allow this report; the exhausted counter alone causes the refusal.
    QTest::newRow("no registrations left") << 3 << false << 0 << report(18, body(0)) << 0x0114;
}

void TestRegsimRegistration::refusals()
{
    QFETCH(int, phase);
    QFETCH(bool, shiftOpen);
    QFETCH(int, left);
    QFETCH(QByteArray, document);
    QFETCH(int, result);
    RegisterState state = ready(quint8(phase));
    state.shiftOpen = shiftOpen;
    state.reregistrationsLeft = quint8(left);
    RegisterSimulator sim(state);
    QCOMPARE(int(sim.execute(0x53, document).result), result);
    const RegisterState after = sim.state();
    // A refusal must leave no trace: no archived document, the old phase and the old count. An
    // accepted report always ends in phase 3, whether it began in phase 1 or was already there.
    QCOMPARE(after.archive.size(), result == 0 ? 1 : 0);
    QCOMPARE(int(after.phase), result == 0 ? 3 : phase);
    QCOMPARE(int(after.registrationsMade), result == 0 ? 2 : 1);
}

void TestRegsimRegistration::registrationKept()
{
    RegisterSimulator sim(ready(1));
    // The time is set before the report because the register's clock at that moment is what
    // registrationTime keeps.
    sim.setRegisterTime(1700000500, false);
    QCOMPARE(int(sim.execute(0x53, report(1, body(0) + identity())).result), 0);
    const RegisterState s = sim.state();
    QCOMPARE(s.registrationTime, quint32(1700000500));
    QCOMPARE(s.rn, RN);
    QCOMPARE(s.inn, INN);
    QCOMPARE(int(s.taxSystems), 2);
    QCOMPARE(int(s.agentKinds), 4);
    QCOMPARE(int(s.extendedModes), 1);
    QCOMPARE(int(s.reregistrationsLeft), 10);
    // The texts of the report can be read back as parameters, still in IBM866: 207 from tag 1048,
    // 216 from 1187 and 217 from 1203.
    QCOMPARE(sim.parameter(207), toIbm866(QStringLiteral("ООО \"Ромашка\"")));
    QCOMPARE(sim.parameter(216), toIbm866(QStringLiteral("Зал")));
    QCOMPARE(sim.parameter(217), QByteArray("500100732259"));
    // Nothing in this document fills parameter 212, so it stays empty.
    QCOMPARE(sim.parameter(212), QByteArray());
    // Parameter 201: the registration document's number last.
    QCOMPARE(readU32(sim.parameter(201), 40), s.archive.last().number);
    QCOMPARE(int(s.archive.last().ffdType), 1);
    // Modes 0 means the document has to go to the ОФД, hence one queue entry; modes 2 in the next
    // test leaves the queue empty.
    QCOMPARE(s.ofdQueue.size(), 1);
}

void TestRegsimRegistration::reregistrationKept()
{
    // Autonomous: kept, nothing for the ОФД; the identity stays when none is sent.
    RegisterSimulator sim(ready(3));
    QCOMPARE(int(sim.execute(0x53, report(18, makeTagItemU8(1101, 4) + body(2))).result), 0);
    const RegisterState s = sim.state();
    QCOMPARE(int(s.workModes), 2);
    // A second ready(3) supplies the number the register had before, since the report carried no
    // tag 1037.
    QCOMPARE(s.rn, ready(3).rn);
    QCOMPARE(int(s.archive.last().ffdType), 11);
    QVERIFY(s.ofdQueue.isEmpty());
    QList<TagItem> items;
    // The archived tags must still parse as a list, and the reason sent in 1101 must be among
    // them.
    QVERIFY(parseTagItems(s.archive.last().tags, &items));
    QVERIFY(findTag(items, 1101) != nullptr);
    QCOMPARE(int(s.reregistrationsLeft), 10);
}

QTEST_MAIN(TestRegsimRegistration)
#include "tst_regsimregistration.moc"
