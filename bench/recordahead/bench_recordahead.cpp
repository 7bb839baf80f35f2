// What writing a fiscal document's record ahead costs the person who presses: kassadesk keeps the
// record through the checked settings store (a synced write) before the document's frame goes, so
// that a program that ends before the answer finds it at the next start. The report on
// settlements through the real page stack, layer and RS-232 link (a pseudo-terminal) to the
// register simulator, its line paced at 115,200 baud: from the press of the report's item to the
// report's frame at the register (the simulator's command log, watched from a thread of its own),
// which spans the ФН's status read before it, the record's write and the frame.
//
// Baseline: the same pass less the record's write alone. The program has no way to go without the
// record, so the write is timed on its own in the same run, on the same store in the bench's
// temporary home: TUnknownDocuments::keep of the same kind of record for the same ФН, as the
// program calls it before the frame, then forget, as it calls it after the answer (told, not on
// the path to the frame). Each pass is paired with the write timed next to it, their order turned
// every time; the figure is the median of the pairs' ratios, press to frame over the same less the
// write.

#include "benchhome.h"
#include "benchstats.h"
#include "commandclock.h"
#include "pacedline.h"
#include "programstore.h"
#include "stackbench.h"
#include "stackregsim.h"

#include "fiscaldocument.h"
#include "fiscalkinds.h"
#include "osdpretty.h"
#include "tdocumentmark.h"
#include "tunknowndocuments.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const char* const Name =
    "report on settlements: press to frame with its record written ahead (RS-232, paced 115,200-baud line)";
const char* const Goal =
    "<= 1.1x (press to frame with the record over the same less the record's synced write: "
    "the write ahead must not slow the document)";
const QString Item = bench::reportItem();
constexpr quint8 FiscalDocument = 0x53;
constexpr int WaitMs = 60000;
constexpr double NoTimeLeft = 99;

struct Pass
{
    double pressToFrame = 0; // seconds
    bool recordAtFrame = false;
};

// One report pressed and answered: the seconds from the press to its frame at the register, and
// whether the settings file held its record as the frame came; a negative time on a failure.
Pass onePress(StackRegsim& rig, const QString& settingsFile)
{
    regsim::RegisterSimulator* sim = rig.sim;
    MainStackedWidget* stack = rig.stack.get();
    Pass pass;
    pass.pressToFrame = -1;
    if (!bench::waitReportFree(rig, WaitMs))
        return pass;
    sim->clearCommandLog();
    const quint32 before = sim->state().archive.isEmpty() ? 0 : sim->state().archive.last().number;
    const QString named = QStringLiteral("ФД № %1").arg(before + 1);
    std::atomic<bool> recorded{false};
    std::atomic<bool> looked{false};
    std::vector<bench::CommandClock::Arrival> arrivals;
    double pressed = 0;
    {
        // As the frame arrives, the file on disk must already hold the record: else this pass
        // would time a path without it.
        bench::CommandClock clock(sim,
                                  [&](quint8 command)
                                  {
                                      if (command != FiscalDocument || looked.exchange(true))
                                          return;
                                      QFile file(settingsFile);
                                      recorded = file.open(QIODevice::ReadOnly) &&
                                                 file.readAll().contains("underWay");
                                  });
        pressed = bench::nowSeconds();
        if (!rig.click(Item))
            return pass;
        const bool told = QTest::qWaitFor(
            [&] { return stack->popup()->isVisible() && stack->popup()->messageText().endsWith(named); },
            WaitMs);
        if (!told || !rig.waitIdle())
        {
            std::fprintf(stderr, "the report was not told made (%s)\n",
                         qPrintable(stack->popup()->messageText()));
            return pass;
        }
        arrivals = clock.arrivals();
    }
    for (const auto& arrival : arrivals)
        if (arrival.command == FiscalDocument)
        {
            pass.pressToFrame = arrival.at - pressed;
            pass.recordAtFrame = recorded;
            return pass;
        }
    std::fprintf(stderr, "the report's frame never reached the register\n");
    return pass;
}

// The record the program writes before a report's frame: its kind, when it went, under way, and
// the ФН's state read before it.
TUnknownDocuments::Record reportRecord(regsim::RegisterSimulator* sim)
{
    TUnknownDocuments::Record record;
    record.intKind = int(FiscalDocument::Kind::CalculationReport);
    record.boolUnderWay = true;
    record.qint64SentAt = QDateTime::currentSecsSinceEpoch();
    TDocumentMark& mark = record.objBefore;
    mark.boolStatus = true;
    mark.objStatus.quint8Phase = 3;
    mark.objStatus.quint8Shift = 1;
    mark.objStatus.quint32LastDocumentNumber =
        sim->state().archive.isEmpty() ? 0 : sim->state().archive.last().number;
    mark.setNumberFN(sim->state().fnNumber);
    return record;
}

struct Writes
{
    std::vector<double> keep, forget;
};

// The record's write ahead and its clearing, as the program calls them: the seconds of the write
// ahead, negative on a failure.
double oneRecord(regsim::RegisterSimulator* sim, Writes& writes)
{
    TUnknownDocuments memory(
        QString::fromLatin1(FiscalKinds::rule(FiscalDocument::Kind::CalculationReport).key));
    const TUnknownDocuments::Record record = reportRecord(sim);
    const QString number = record.objBefore.numberFN();
    const double start = bench::nowSeconds();
    const QString kept = memory.keep(number, record);
    const double between = bench::nowSeconds();
    const QString forgotten = memory.forget(number);
    const double end = bench::nowSeconds();
    if (!kept.isEmpty() || !forgotten.isEmpty())
    {
        std::fprintf(stderr, "the record was not written: %s\n", qPrintable(kept + forgotten));
        return -1;
    }
    writes.keep.push_back(between - start);
    writes.forget.push_back(end - between);
    return between - start;
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!bench::useHome(home))
        return 1;
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(kassadesk);

    StackRegsim rig(Wire::RS232);
    if (!bench::joinStack(rig, home, Name))
        return 0;
    const QString settingsFile = store().fileName();
    rig.sim->modifyState(
        [](regsim::RegisterState& s)
        {
            s.shiftOpen = true;
            s.shiftNumber = 1;
        });
    rig.sim->setLinePieceBytes(bench::LinePieceBytes);

    std::vector<Pass> passes;
    Writes writes;
    std::vector<double> m, k;
    if (!bench::alternate(
            bench::repetitions(15),
            [&]
            {
                passes.push_back(onePress(rig, settingsFile));
                return passes.back().pressToFrame;
            },
            [&] { return oneRecord(rig.sim, writes); }, m, k))
    {
        bench::failed(Name, "a report or a record's write failed");
        return 0;
    }
    int recorded = 0;
    for (const Pass& pass : passes)
        recorded += pass.recordAtFrame ? 1 : 0;
    if (recorded == 0)
    {
        bench::failed(Name, "the settings file never held the record as the frame came");
        return 0;
    }
    // A pair whose write alone took as long as its whole pass (a slow sync beside a quick one) has
    // no time left without the record: it counts against the bound, as NoTimeLeft, rather than being
    // left out (a finite number, so that the quartiles stay numbers).
    std::vector<double> without, ratios;
    int spent = 0;
    for (size_t i = 0; i < m.size() && i < k.size(); ++i)
    {
        without.push_back(m[i] - k[i]);
        ratios.push_back(without.back() > 0 ? m[i] / without.back() : NoTimeLeft);
        spent += without.back() > 0 ? 0 : 1;
    }
    const std::string disk = QStorageInfo(home.path()).fileSystemType().toStdString();
    char measured[448];
    std::snprintf(measured, sizeof measured,
                  "press to frame %s, the record on disk as the frame came in %d of %zu; its clearing after "
                  "the answer %s; pairs whose write alone took the whole pass (counted as %.0fx) %d",
                  bench::withSpread(m, 1e3, "ms").c_str(), recorded, passes.size(),
                  bench::withSpread(writes.forget, 1e3, "ms", "%.3f").c_str(), NoTimeLeft, spent);
    char baseline[320];
    std::snprintf(
        baseline, sizeof baseline,
        "the same passes less the record's write ahead: %s; the write (TUnknownDocuments::keep called "
        "directly, synced, settings on %s in the temporary home) %s",
        bench::withSpread(without, 1e3, "ms").c_str(), disk.c_str(),
        bench::withSpread(k, 1e3, "ms", "%.3f").c_str());
    bench::spreadFigure(Name, measured, baseline, ratios, Goal);
    return 0;
}
