#ifndef STACKBENCH_H
#define STACKBENCH_H

// kassadesk's page stack for a bench: its store in the bench's temporary home (never the user's),
// the stack joined to the register simulator and shown, as the tests' own rig makes it.

#include "benchstats.h"
#include "programstore.h"
#include "stackregsim.h"

#include <QTemporaryDir>

#include <cstdio>

namespace bench
{
// The task-panel item of the report on settlements.
inline QString reportItem()
{
    return QStringLiteral("Отчёт о текущем состоянии расчетов");
}

// Waits until the report's task is free again: the report before has ended, however it was told.
// False, said on stderr, when it stayed busy.
inline bool waitReportFree(StackRegsim& rig, int waitMs)
{
    MainStackedWidget* stack = rig.stack.get();
    const auto free = [&rig, stack]
    {
        return rig.item(reportItem()) && rig.item(reportItem())->isEnabled() && rig.idle() &&
               !stack->targetCalculationReport()->requestLock()->isLocked();
    };
    if (QTest::qWaitFor(free, waitMs))
        return true;
    std::fprintf(stderr, "the report's task stayed busy after the one before\n");
    return false;
}

// False when the stack did not join; the row `name` is then told failed.
inline bool joinStack(StackRegsim& rig, const QTemporaryDir& home, const char* name)
{
    useTemporaryProgramStore(home.path());
    // No look for a new version while the bench runs.
    store().setValue("Update", 1);
    if (!rig.join())
    {
        failed(name, "the stack did not join the register simulator");
        return false;
    }
    rig.stack->show();
    return true;
}
} // namespace bench

#endif // STACKBENCH_H
