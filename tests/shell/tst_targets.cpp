// The shell's tasks: what each click sends, the identification chain and the factory-number
// question, and that a second click sends nothing while the first is still under way.
#include "targetcalculationreport.h"
#include "targetinitfn.h"
#include "targetprintlogo.h"
#include "targetshiftreport.h"
#include "targettestcr.h"
#include "tworkmonitor.h"

#include <QSignalSpy>
#include <QTest>

namespace
{
// One captured request. The signals hand over their queues by non-const reference, so the values
// are copied here and stay comparable whatever later happens to the sender's queue.
struct Sent
{
    quint16 session;
    QList<quint16> numbers;
    QList<QString> texts;
};

// The end of the work, as the page stack reports it.
void endWork()
{
    TWorkMonitor::instance()->slotWorkEnded();
    QCoreApplication::processEvents();
}
} // namespace

class TestTargets : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void simpleTasksSendOncePerWork();
    void initFNAsksFirst_data();
    void initFNAsksFirst();
    void oneOffTest();
    void identification_data();
    void identification();
    void identificationCancelled();
    void statusOfOtherSessionsIgnored();
    void completionsOfOtherSessionsIgnored();

private:
    void record(TargetTestCR& task);
    // Filled by the lambdas that record() connects: plain tests, tests that also carry text, and
    // settings reads are kept apart so that a test can assert which kind was sent and that the
    // others stayed empty.
    QList<Sent> tests;
    QList<Sent> exTests;
    QList<Sent> reads;
};

// Qt Test runs this before every test function and every data row. The asker and the question are
// static, and some tests install lambdas that capture their locals by reference, so a hook left in
// place would outlive what it refers to.
void TestTargets::init()
{
    TWorkMonitor::instance()->setIdleCheck(nullptr);
    tests.clear();
    exTests.clear();
    reads.clear();
    TargetTestCR::setSerialNumberAsker(nullptr);
    TargetInitFN::setQuestion(nullptr);
}

// Call this before triggering the task, since earlier emissions are not captured. The connections
// end with the local task, but the lists belong to the fixture and are emptied in init().
void TestTargets::record(TargetTestCR& task)
{
    connect(&task, &TargetTestCR::signalTest, this,
            [this](quint16 s, QQueue<quint16>& q) {
                tests << Sent{s, q, {}};
            });
    connect(&task, &TargetTestCR::signalExTest, this,
            [this](quint16 s, QQueue<quint16>& q, QQueue<QString>& t) {
                exTests << Sent{s, q, t};
            });
    connect(&task, &TargetTestCR::signalGetSettings, this,
            [this](quint16 s, QQueue<quint16>& q) {
                reads << Sent{s, q, {}};
            });
}

void TestTargets::simpleTasksSendOncePerWork()
{
    TargetPrintLogo logo;
    TargetShiftReport shift;
    TargetCalculationReport calculation;
    QSignalSpy logoSpy(&logo, &TargetPrintLogo::signalPrintLogo);
    QSignalSpy shiftSpy(&shift, &TargetShiftReport::signalShiftReport);
    QSignalSpy calculationSpy(&calculation, &TargetCalculationReport::signalPrintCalculationReport);
    // The report is a fiscal document: the ФН's last number is read before it and after it.
    // Answered here at once, as a register would.
    TDocumentOutcome* outcome = calculation.outcome();
    // The session number is handed back unchanged, so the answer matches whichever read is asking.
    // The status goes first and the completion after it, and the last document number is 7 for
    // each read.
    connect(outcome, &TDocumentOutcome::signalGetSettings, this,
            [outcome](quint16 quint16Session, QQueue<quint16>&)
            {
                LS::TStatusFN status{};
                status.quint8Phase = LS::PhaseFN::Fiscal;
                status.quint32LastDocumentNumber = 7;
                outcome->slotGetStatusFN(quint16Session, status);
                outcome->slotSessionCompleted(quint16Session);
            });
    logo.slotPrintLogo();
    logo.slotPrintLogo();
    // The logo work has not ended yet, and this task must still send: being under way holds back a
    // repeat of the same task, not a different one.
    shift.slotShiftReport();
    shift.slotShiftReport();
    calculation.slotPrintCalculationReport();
    calculation.slotPrintCalculationReport();
    QCOMPARE(logoSpy.count(), 1);
    QCOMPARE(shiftSpy.count(), 1);
    QCOMPARE(calculationSpy.count(), 1);
    // The register answers the report.
    outcome->slotCompleted();
    endWork();
    // The spies are not cleared, so one further emission per task takes each count from 1 to 2.
    logo.slotPrintLogo();
    shift.slotShiftReport();
    calculation.slotPrintCalculationReport();
    QCOMPARE(logoSpy.count(), 2);
    QCOMPARE(shiftSpy.count(), 2);
    QCOMPARE(calculationSpy.count(), 2);
}

void TestTargets::initFNAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no or Esc") << false;
}

void TestTargets::initFNAsksFirst()
{
    QFETCH(bool, yes);
    QString title, text;
    // The slot asks synchronously, so title and text are already filled when slotInitFN() returns.
    TargetInitFN::setQuestion(
        [&](const QString& t, const QString& x)
        {
            title = t;
            text = x;
            return yes;
        });
    TargetInitFN task;
    QSignalSpy spy(&task, &TargetInitFN::signalInitFN);
    task.slotInitFN();
    QCOMPARE(title, QString("Подтверждение"));
    QCOMPARE(text, QString("<h3>Выполнить инициализацию ФН?</h3>"));
    QCOMPARE(spy.count(), yes ? 1 : 0);
    // A refusal must leave the lock free, otherwise the user could not ask again; agreement keeps
    // it held while the work runs.
    QCOMPARE(task.requestLock()->isLocked(), yes);
}

void TestTargets::oneOffTest()
{
    TargetTestCR task;
    record(task);
    QSignalSpy completed(&task, &TargetTestCR::signalCompleted);
    task.slotTest();
    task.slotTest();
    QCOMPARE(tests.size(), 1);
    QCOMPARE(tests[0].session, quint16(60));
    QCOMPARE(tests[0].numbers, QList<quint16>{0});
    task.slotSessionCompleted(60);
    QCOMPARE(completed.count(), 1);
}

void TestTargets::identification_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("asks");
    QTest::newRow("phase 0") << 0 << true;
    QTest::newRow("phase 1") << 1 << true;
    QTest::newRow("phase 2") << 2 << true;
    QTest::newRow("fiscal mode") << 3 << false;
    QTest::newRow("post-fiscal") << 7 << false;
    QTest::newRow("archive") << 15 << false;
    // -1 is not a phase: it marks the row where no status is delivered before the read completes.
    QTest::newRow("refused read") << -1 << true;
}

// Follows the chain: a read in session 50, then a request in session 61 chosen by phase. Phase 1
// asks for the number and sends {2} with "00000001"; phase 3 sends {1} without asking.
void TestTargets::identification()
{
    QFETCH(int, phase);
    QFETCH(bool, asks);
    int asked = 0;
    TargetTestCR task;
    record(task);
    QSignalSpy completed(&task, &TargetTestCR::signalCompleted);
    // Stays -1 if the asker never runs, which differs from 0, meaning it ran before any completion
    // was signalled.
    int completedBeforeAsking = -1;
    TargetTestCR::setSerialNumberAsker(
        [&](QString* number)
        {
            ++asked;
            completedBeforeAsking = completed.count();
            *number = "00000001";
            return true;
        });
    task.slotIdentificator();
    QCOMPARE(reads.size(), 1);
    QCOMPARE(reads[0].session, quint16(50));
    QCOMPARE(reads[0].numbers, QList<quint16>{200});
    if (phase >= 0)
    {
        LS::TStatusFN status{};
        status.quint8Phase = quint8(phase);
        task.slotGetStatusFN(50, status);
    }
    task.slotSessionCompleted(50);
    if (asks)
    {
        QCOMPARE(asked, 1);
        QCOMPARE(completedBeforeAsking, 1); // the progress dialog closed before the question
        QVERIFY(tests.isEmpty());
        QCOMPARE(exTests.size(), 1);
        QCOMPARE(exTests[0].session, quint16(61));
        QCOMPARE(exTests[0].numbers, QList<quint16>{2});
        QCOMPARE(exTests[0].texts, QList<QString>{"00000001"});
    }
    else
    {
        QCOMPARE(asked, 0);
        // With no question to show, the work carries straight on into session 61, so nothing is
        // reported complete yet.
        QCOMPARE(completed.count(), 0);
        QCOMPARE(tests.size(), 1);
        QCOMPARE(tests[0].session, quint16(61));
        QCOMPARE(tests[0].numbers, QList<quint16>{1});
    }
    // The asking path has already signalled once and the direct path not at all, so the totals end
    // at 2 and 1.
    const int before = completed.count();
    task.slotSessionCompleted(61);
    QCOMPARE(completed.count(), before + 1);
}

// No status is delivered, so the chain reaches the question. The single completion is the one
// signalled before asking; declining sends nothing.
void TestTargets::identificationCancelled()
{
    TargetTestCR::setSerialNumberAsker([](QString*) { return false; });
    TargetTestCR task;
    record(task);
    QSignalSpy completed(&task, &TargetTestCR::signalCompleted);
    task.slotIdentificator();
    task.slotSessionCompleted(50);
    QCOMPARE(completed.count(), 1);
    QVERIFY(tests.isEmpty());
    QVERIFY(exTests.isEmpty());
    endWork();
    QVERIFY(!task.requestLock()->isLocked());
}

void TestTargets::statusOfOtherSessionsIgnored()
{
    TargetTestCR task;
    LS::TStatusFN status{};
    status.quint8Phase = 3;
    task.slotGetStatusFN(50, status);
    QCOMPARE(task.phaseFN(), quint8(3));
    status.quint8Phase = 1;
    // Were this accepted, phase 1 would replace 3 and the identification would ask for a number
    // instead of sending its test directly.
    task.slotGetStatusFN(38, status); // the page stack's own status read
    QCOMPARE(task.phaseFN(), quint8(3));
}

void TestTargets::completionsOfOtherSessionsIgnored()
{
    TargetTestCR task;
    record(task);
    QSignalSpy completed(&task, &TargetTestCR::signalCompleted);
    // Includes the direct neighbours of the task's own sessions 50, 60 and 61, which would expose
    // a range check that is off by one.
    for (quint16 session : {0, 38, 49, 51, 59, 62, 79})
        task.slotSessionCompleted(session);
    QCOMPARE(completed.count(), 0);
    QVERIFY(tests.isEmpty() && exTests.isEmpty());
}

// Generates main(). The moc output is included below because the Q_OBJECT class is defined in this
// source file, not in a header.
QTEST_MAIN(TestTargets)
#include "tst_targets.moc"
