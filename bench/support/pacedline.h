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
#include "threadcounts.h"

#include <QCoreApplication>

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
constexpr const char* PacedShareGoal = "<= 5 (% of one core at the line's pace)";
constexpr const char* PacedRatioGoal = "<= 2.0x (the program's processor time over the bare client's)";

// Nanoseconds the thread has run (user and kernel), from its schedstat; 0 when unknown.
inline long long threadRunNs(pid_t tid)
{
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    long long ns = 0;
    file >> ns;
    return ns;
}

// Nanoseconds run so far by the main (window) thread and by the threads named `workers`.
inline long long runNs(const std::vector<std::string>& workers)
{
    long long total = threadRunNs(getpid());
    for (const std::string& name : workers)
        for (pid_t tid : threadsNamed(name))
            total += threadRunNs(tid);
    return total;
}

// The share of one core (%) that `pass` took on the window's thread and on `workers`, over the
// pass's time (`wall`, seconds), up to the moment the window's thread has no posted work left;
// negative when the pass failed.
inline double pacedShare(const std::vector<std::string>& workers, const std::function<double()>& pass,
                         double& wall)
{
    const long long before = runNs(workers);
    const double start = nowSeconds();
    if (pass() < 0)
        return -1;
    // What the last answer left to the event loop (the view's update, deferred deletes) counts.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    wall = nowSeconds() - start;
    return double(runNs(workers) - before) / 1e9 / wall * 100;
}

// The two rows of a paced case: the program's share of a core, and its processor time against
// the bare client's on the same paced line (both passes the same exchanges, so their shares'
// ratio is that of their processor times per exchange, less the line's own time).
inline void pacedFigures(const std::string& what, const std::vector<double>& m, const std::vector<double>& b,
                         const std::vector<double>& mWall, const std::vector<double>& bWall)
{
    char pace[64];
    std::snprintf(pace, sizeof pace, ", paced line (%d-byte pieces at 115,200 baud)", LinePieceBytes);
    const std::string base = what + pace;
    const std::string measured = withSpread(m, 1, "% of a core", "%.2f");
    const std::string bare = "bare client " + withSpread(b, 1, "% of a core", "%.2f");
    figure((base + ": the program's own processor time").c_str(), measured.c_str(), bare.c_str(), median(m),
           PacedShareGoal);
    // Processor time per pass: the share times the pass's own time.
    std::vector<double> mCpu, bCpu;
    for (size_t i = 0; i < m.size() && i < mWall.size(); ++i)
        mCpu.push_back(m[i] * mWall[i]);
    for (size_t i = 0; i < b.size() && i < bWall.size(); ++i)
        bCpu.push_back(b[i] * bWall[i]);
    const double ratio = median(bCpu) > 0 ? median(mCpu) / median(bCpu) : 99;
    figure((base + ": against the bare client").c_str(),
           ("program " + withSpread(mCpu, 10, "ms a pass", "%.2f")).c_str(),
           ("bare client " + withSpread(bCpu, 10, "ms a pass", "%.2f")).c_str(), ratio, PacedRatioGoal);
}
} // namespace bench

#endif // PACEDLINE_H
