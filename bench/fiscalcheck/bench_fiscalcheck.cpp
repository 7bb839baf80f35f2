// How long a person waits, after the register's answer to a fiscal document came damaged, until
// the program asks the ФН what became of the document: kassadesk's report on settlements through
// the real page stack, layer and Wi-Fi link (loopback TCP) to the register simulator, which
// answers it with a bad check sum. The time runs from the report's arrival at the register (its
// answer leaves at once) to the next request the register gets, the ФН's status read. Beside it,
// the same report answered well: from the report to the status read that names it in the popup.
// The answer time-out stays the program's own (20 s): the layer must not wait it out.

#include "benchhome.h"
#include "benchstats.h"
#include "commandclock.h"
#include "errorboxes.h"
#include "programstore.h"
#include "stackbench.h"
#include "stackregsim.h"

#include "osdpretty.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
const char* const Name = "report on settlements: from a damaged answer to the ФН check (Wi-Fi TCP)";
const char* const Goal =
    "<= 2 s above the good answer's median: the person learns what the ФН holds soon, not after the 20 s "
    "answer time-out";
const QString Item = bench::reportItem();
constexpr quint8 FiscalDocument = 0x53;
constexpr int WaitMs = 60000;

using bench::CommandClock;

// One report, its answer damaged or good: seconds from its arrival to the next request, the
// ФН's status read (the same command that was read before the report); negative on a failure.
double oneReport(StackRegsim& rig, bool damaged)
{
    regsim::RegisterSimulator* sim = rig.sim;
    MainStackedWidget* stack = rig.stack.get();
    if (!bench::waitReportFree(rig, WaitMs))
        return -1;
    sim->modifyState(
        [](regsim::RegisterState& s)
        {
            s.shiftOpen = true;
            s.shiftNumber = 1;
        });
    sim->clearCommandLog();
    if (damaged)
    {
        regsim::FaultSpec fault;
        fault.command = FiscalDocument;
        fault.badCrc = true;
        sim->armFault(fault);
    }
    ErrorBoxes errors;
    std::vector<CommandClock::Arrival> arrivals;
    {
        // A damaged answer: its box, then what the ФН holds; a good one: the popup naming the
        // report by its new number.
        const quint32 before = sim->state().archive.isEmpty() ? 0 : sim->state().archive.last().number;
        const QString named = QStringLiteral("ФД № %1").arg(before + 1);
        CommandClock clock(sim);
        if (!rig.click(Item))
            return -1;
        const bool told = QTest::qWaitFor(
            [&]
            {
                // A damaged run before left its report held (the ФН proved it made): the person
                // asks for a new one, as the box offers.
                if (!errors.boxes.isEmpty() &&
                    errors.boxes.first().actionText == QStringLiteral("Отправить новый отчёт"))
                    errors.boxes.takeFirst().action();
                return damaged ? errors.count() == 2
                               : stack->popup()->isVisible() && stack->popup()->messageText().endsWith(named);
            },
            WaitMs);
        if (!told || !rig.waitIdle())
        {
            std::fprintf(stderr, "%s answer: the person was not told (%s)\n", damaged ? "damaged" : "good",
                         qPrintable(errors.texts() + QLatin1String(" | ") + stack->popup()->messageText()));
            return -1;
        }
        arrivals = clock.arrivals();
    }
    // The ФН check found the report taken; a good answer raised no box.
    const bool toldTaken =
        damaged
            ? errors.count() == 2 && errors.boxes.at(1).text.contains(QStringLiteral("Документ принят ФН"))
            : errors.count() == 0;
    if (!toldTaken)
    {
        std::fprintf(stderr, "%s answer: told otherwise (%s)\n", damaged ? "damaged" : "good",
                     qPrintable(errors.texts()));
        return -1;
    }
    for (size_t i = 1; i + 1 < arrivals.size(); ++i)
        if (arrivals[i].command == FiscalDocument)
        {
            if (arrivals[i + 1].command != arrivals[i - 1].command)
            {
                std::fprintf(stderr, "after the report came 0x%02X, not the ФН's status read 0x%02X\n",
                             arrivals[i + 1].command, arrivals[i - 1].command);
                return -1;
            }
            return arrivals[i + 1].at - arrivals[i].at;
        }
    std::fprintf(stderr, "no ФН status read around the report\n");
    return -1;
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!bench::useHome(home))
        return 1;
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(kassadesk);

    StackRegsim rig(Wire::WiFiTcp);
    if (!bench::joinStack(rig, home, Name))
        return 0;
    const int timeout = rig.stack->protocolLayer()->answerTimeout();

    std::vector<double> m, b;
    if (!bench::alternate(
            bench::repetitions(7), [&rig] { return oneReport(rig, true); },
            [&rig] { return oneReport(rig, false); }, m, b))
    {
        bench::failed(Name, "a report was not answered as armed");
        return 0;
    }
    const double worst = *std::max_element(m.begin(), m.end());
    char measured[160];
    std::snprintf(measured, sizeof measured, "%.2f s (worst of %zu; median %s)", worst, m.size(),
                  bench::withSpread(m, 1, "s").c_str());
    char baseline[160];
    std::snprintf(baseline, sizeof baseline, "%s (good answer, report to status read; time-out %d s)",
                  bench::withSpread(b, 1, "s", "%.3f").c_str(), timeout / 1000);
    // Judged above the same run's good answer, which a loaded machine slows alike.
    bench::figure(Name, measured, baseline, std::max(0.0, worst - bench::median(b)), Goal);
    return 0;
}
