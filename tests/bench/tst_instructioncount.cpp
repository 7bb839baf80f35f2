// The instructions a bench counts under callgrind where the processor has no counters: a pass
// of known work, half on the main thread and half on a worker thread, counts as much as the same
// work on either thread alone; neither the warm-up pass before it nor the work since the program
// started reaches its count.

#include "instructioncount.h"

#include <QtTest>

class TestInstructionCount : public QObject
{
    Q_OBJECT

private slots:
    void countsEveryThreadOnce();
};

void TestInstructionCount::countsEveryThreadOnce()
{
    if (!KD_BENCH_HAS_CALLGRIND)
        QSKIP("valgrind's headers were not there when this test was built");
    if (QStandardPaths::findExecutable(QStringLiteral("valgrind")).isEmpty())
        QSKIP("valgrind is not installed");
    const long steps = 2000000;
    const bench::InstructionCounts counts = bench::InstructionCounts::ofProgram(
        qEnvironmentVariable("KD_INSTRUCTIONCOUNT_CHILD"), {QString::number(steps)}, 240);
    QVERIFY2(counts.any(), counts.why.c_str());
    const double split = counts.perExchange("split", 1), main = counts.perExchange("main", 1),
                 worker = counts.perExchange("worker", 1);
    QVERIFY(split > 0 && main > 0 && worker > 0);
    // Each step is a few instructions: the work dwarfs the waking and waiting around it.
    QVERIFY2(main > 2.0 * steps * 3, qPrintable(QString::number(main)));
    const QString figures = QStringLiteral("split %1, main %2, worker %3").arg(split).arg(main).arg(worker);
    QVERIFY2(qAbs(split / main - 1) < 0.03, qPrintable(figures));
    QVERIFY2(qAbs(worker / main - 1) < 0.03, qPrintable(figures));
}

QTEST_GUILESS_MAIN(TestInstructionCount)
#include "tst_instructioncount.moc"
