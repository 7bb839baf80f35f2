#ifndef PACEDLINE_H
#define PACEDLINE_H

// What a person's machine spends to keep up with a register on a real line: the simulator paces
// its line (115,200 baud each way, the answers handed over in small pieces as a serial driver
// hands them over; regsim's "linePieceBytes"), and a pass of exchanges runs at that pace, unpinned
// and at the usual priority. Its processor time, read from the kernel's run-time of each counted
// thread, is taken over the whole pass up to the moment the window's thread has nothing left to
// do, and set against the pass's own time: the share of one core. The bare client on the same
// paced line is the baseline of the same run.

#include "benchstats.h"
#include "processwakes.h"
#include "threadcounts.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench
{
// The answers' pieces on the paced line: a 16550's receive trigger of 14 bytes less a few, about
// a millisecond of a 115,200-baud line each.
constexpr int LinePieceBytes = 11;
// A share of a core is told, not judged: on a shared machine the floors themselves take from 5 to
// 15 % of a core under load, so an absolute bound judges the load; the ratio to the floor decides.
constexpr const char* PacedShareGoal =
    "- (information: % of one core at the line's pace; the ratio to the floor decides)";
constexpr const char* PacedFloorGoal = "<= 1.3x (the program's processor time over its floor's)";

// Nanoseconds the thread has run (user and kernel), from its schedstat; 0 when unknown.
inline long long threadRunNs(pid_t tid)
{
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    long long ns = 0;
    file >> ns;
    return ns;
}

// The window's thread (the main one) and the threads named `workers`.
inline std::vector<pid_t> pacedThreads(const std::vector<std::string>& workers)
{
    std::vector<pid_t> tids{getpid()};
    for (const std::string& name : workers)
        for (pid_t tid : threadsNamed(name))
            tids.push_back(tid);
    return tids;
}

// Times each thread went to sleep and was woken again (its voluntary switches); 0 when unknown.
inline long long threadWakeCount(pid_t tid)
{
    long long switches = 0;
    return taskWakes("/proc/self/task/" + std::to_string(tid) + "/status", switches) ? switches : 0;
}

// One pass at the line's pace: the share of one core (%) it took on the window's thread and the
// workers, over the pass's own time, the window's part of it, and the wake-ups of each.
struct PacedPass
{
    double share = -1; // negative when the pass failed
    double window = 0;
    double wall = 0; // seconds
    long long windowWakes = 0, workerWakes = 0;
};

// Runs `pass` and counts it on the window's thread and on `workers`, up to the moment the window's
// thread has no posted work left.
inline PacedPass pacedShare(const std::vector<std::string>& workers, const std::function<double()>& pass)
{
    PacedPass counted;
    const std::vector<pid_t> tids = pacedThreads(workers);
    std::vector<long long> ns, wakes;
    for (pid_t tid : tids)
    {
        ns.push_back(threadRunNs(tid));
        wakes.push_back(threadWakeCount(tid));
    }
    const double start = nowSeconds();
    if (pass() < 0)
        return counted;
    // What the last answer left to the event loop (the view's update, deferred deletes) counts.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    counted.wall = nowSeconds() - start;
    long long total = 0;
    for (size_t i = 0; i < tids.size(); ++i)
    {
        const long long run = threadRunNs(tids[i]) - ns[i];
        const long long woken = threadWakeCount(tids[i]) - wakes[i];
        total += run;
        if (i == 0)
        {
            counted.window = double(run) / 1e9 / counted.wall * 100;
            counted.windowWakes = woken;
        }
        else
        {
            counted.workerWakes += woken;
        }
    }
    counted.share = double(total) / 1e9 / counted.wall * 100;
    return counted;
}

// The rows of a paced case. Judged, each with its spread: the program's share of a core, and its
// processor time against its floor's on the same paced line, pair by pair (the floor is the bare
// client behind the two thread hops every exchange of a link makes, sleeping through a frame as the
// links do: what the design must spend and no more). Told beside them: the program against the
// bare client and the floor against the bare client, with the window's thread's part and the
// wake-ups an exchange of each thread, to find where it goes.
inline void pacedFigures(const std::string& what, const std::vector<PacedPass>& m,
                         const std::vector<PacedPass>& b, const std::vector<PacedPass>& h, int exchanges)
{
    const auto pick =
        [](const std::vector<PacedPass>& passes, const std::function<double(const PacedPass&)>& of)
    {
        std::vector<double> values;
        for (const PacedPass& each : passes)
            values.push_back(of(each));
        return values;
    };
    const auto share = [](const PacedPass& p) { return p.share; };
    const auto cpuMs = [](const PacedPass& p) { return p.share * p.wall * 10; };
    const double perExchange = 1.0 / std::max(1, exchanges);
    const auto wakes = [&](const std::vector<PacedPass>& passes, long long PacedPass::*of)
    { return median(pick(passes, [of](const PacedPass& p) { return double(p.*of); })) * perExchange; };
    char pace[64];
    std::snprintf(pace, sizeof pace, ", paced line (%d-byte pieces at 115,200 baud)", LinePieceBytes);
    const std::string base = what + pace;
    char split[160];
    std::snprintf(split, sizeof split, " (window %.2f; wake-ups an exchange: window %.1f, link %.1f)",
                  median(pick(m, [](const PacedPass& p) { return p.window; })),
                  wakes(m, &PacedPass::windowWakes), wakes(m, &PacedPass::workerWakes));
    char bareSplit[96];
    std::snprintf(bareSplit, sizeof bareSplit, " (wake-ups an exchange: %.1f)",
                  wakes(b, &PacedPass::windowWakes));
    const std::string measured = withSpread(pick(m, share), 1, "% of a core", "%.2f") + split;
    const std::string bare =
        "bare client " + withSpread(pick(b, share), 1, "% of a core", "%.2f") + bareSplit;
    spreadFigure((base + ": the program's own processor time").c_str(), measured, bare.c_str(),
                 pick(m, share), PacedShareGoal);
    const std::vector<double> mCpu = pick(m, cpuMs), bCpu = pick(b, cpuMs), hCpu = pick(h, cpuMs);
    char floorSplit[96];
    std::snprintf(floorSplit, sizeof floorSplit, " (wake-ups an exchange: window %.1f, worker %.1f)",
                  wakes(h, &PacedPass::windowWakes), wakes(h, &PacedPass::workerWakes));
    const std::string program = "program " + withSpread(mCpu, 1, "ms a pass", "%.2f");
    const std::string floor = "floor " + withSpread(hCpu, 1, "ms a pass", "%.2f") + floorSplit;
    const std::string bareCpu = "bare client " + withSpread(bCpu, 1, "ms a pass", "%.2f");
    spreadFigure((base + ": against its floor").c_str(), program, floor.c_str(), pairedRatios(mCpu, hCpu),
                 PacedFloorGoal);
    figure((base + ": against the bare client").c_str(), program.c_str(), bareCpu.c_str(),
           pairedRatio(mCpu, bCpu), "- (information: the program's processor time over the bare client's)");
    figure((base + ": floor against the bare client").c_str(), floor.c_str(), bareCpu.c_str(),
           pairedRatio(hCpu, bCpu),
           "- (information: the bare client behind the two thread hops that every exchange of a link makes, "
           "sleeping through a frame as the links do)");
}

// One paced case of `exchanges` exchanges a pass: the program's passes (`program`, counted on the
// window's thread and on `workers`), the bare client's (`baseline`, on the window's thread, where
// it works) and the floor's (`floor`, the bare client behind a HopClient's two hops) in turn,
// `repetitions` of each, and its three rows; a failed pass is told as the row's failure.
inline void pacedRow(const std::string& what, const std::vector<std::string>& workers,
                     const std::function<double()>& program, const std::function<double()>& baseline,
                     const std::function<double()>& floor, int repetitions, int exchanges)
{
    std::vector<PacedPass> m, b, h;
    const auto counted = [](std::vector<PacedPass>& into, const std::vector<std::string>& threads,
                            const std::function<double()>& pass)
    {
        return [&into, threads, &pass]
        {
            into.push_back(pacedShare(threads, pass));
            return into.back().share;
        };
    };
    std::vector<std::vector<double>> shares;
    if (rotate(repetitions,
               {counted(m, workers, program), counted(b, {}, baseline), counted(h, {"HopClient"}, floor)},
               shares))
        pacedFigures(what, m, b, h, exchanges);
    else
        failed((what + ", paced line").c_str(), "an exchange failed");
}
} // namespace bench

#endif // PACEDLINE_H
