/*
 * Collects figures while Google Benchmark prints its usual console table, then divides them pair
 * by pair. The library calls ReportRuns as results come in, filling a map keyed by benchmark name;
 * runWithRatios reads it after RunSpecifiedBenchmarks returns, when both sides of a pair are in.
 */
#ifndef RATIOREPORTER_H
#define RATIOREPORTER_H

// Runs the registered benchmarks and prints, for each pair named here, the figure of the
// measured case against its baseline from the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            // Aggregate rows of repeated runs (mean, median, stddev) are no measurements of their
            // own.
            if (run.run_type != Run::RT_Iteration)
                continue;
            Figures& f = figures[run.benchmark_name()];
            // Time per iteration in the run's own time unit, so a time ratio needs both cases in
            // the same unit.
            f.realNs = run.GetAdjustedRealTime();
            auto it = run.counters.find("bytes_per_second");
            // Zero marks a missing byte counter and sends the pair to the time ratio.
            f.bytesPerSecond = it != run.counters.end() ? double(it->second) : 0.0;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    struct Figures
    {
        double realNs = 0;
        double bytesPerSecond = 0;
    };
    std::map<std::string, Figures> figures;
};

// pairs: {measured, baseline}; throughput ratios when both report bytes, else time ratios.
inline int runWithRatios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (measured / baseline, same run):\n");
    for (const auto& pair : pairs)
    {
        const auto m = reporter.figures.find(pair.first);
        const auto b = reporter.figures.find(pair.second);
        // A case that a filter left out has no entry, and its pair is skipped silently.
        if (m == reporter.figures.end() || b == reporter.figures.end())
            continue;
        // The ratios read in opposite ways: 300 against 400 MB/s prints 0.7500, 30 against 20 time
        // units prints 1.50, and both mean slower.
        if (m->second.bytesPerSecond > 0 && b->second.bytesPerSecond > 0)
            std::printf("  %s: %.1f MB/s, %s: %.1f MB/s, throughput ratio %.4f\n", pair.first.c_str(),
                        m->second.bytesPerSecond / 1e6, pair.second.c_str(), b->second.bytesPerSecond / 1e6,
                        m->second.bytesPerSecond / b->second.bytesPerSecond);
        else
            std::printf("  %s / %s: time ratio %.2f\n", pair.first.c_str(), pair.second.c_str(),
                        m->second.realNs / b->second.realNs);
    }
    benchmark::Shutdown();
    return 0;
}

#endif // RATIOREPORTER_H
