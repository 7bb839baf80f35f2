#ifndef BENCHSTATS_H
#define BENCHSTATS_H

// What every bench shares: a clock, medians of repeated runs, and the one line per figure that
// bench/run-benches.sh gathers into the summary table. A figure is always the measured case
// against a baseline measured in the same run, the two run alternately.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace bench
{
inline double nowSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs every case once per repetition, the order rotated each time so that none is always
// first; each returns its figure, negative when it failed. Returns false on a failure.
inline bool rotate(int repetitions, const std::vector<std::function<double()>>& cases,
                   std::vector<std::vector<double>>& figures)
{
    const size_t n = cases.size();
    figures.assign(n, std::vector<double>());
    for (int i = 0; i < repetitions; ++i)
        for (size_t k = 0; k < n; ++k)
        {
            const size_t c = (k + size_t(i)) % n;
            const double x = cases[c]();
            if (x < 0)
                return false;
            figures[c].push_back(x);
        }
    return true;
}

// Runs measured and baseline alternately `repetitions` times (the first of each pair swaps
// every time); each returns its figure, negative when it failed. Returns false on a failure.
inline bool alternate(int repetitions, const std::function<double()>& measured,
                      const std::function<double()>& baseline, std::vector<double>& m, std::vector<double>& b)
{
    std::vector<std::vector<double>> figures;
    const bool ok = rotate(repetitions, {measured, baseline}, figures);
    m.insert(m.end(), figures[0].begin(), figures[0].end());
    b.insert(b.end(), figures[1].begin(), figures[1].end());
    return ok;
}

// One line of the summary: FIGURE <name> | <measured> | <baseline> | <ratio> | <goal>.
inline void figure(const char* name, const char* measured, const char* baseline, double ratio,
                   const char* goal)
{
    std::printf("FIGURE\t%s\t%s\t%s\t%.2f\t%s\n", name, measured, baseline, ratio, goal);
    std::fflush(stdout);
}

// Both times are medians in seconds per unit; the ratio is measured over baseline.
inline void timeFigure(const char* name, const std::vector<double>& m, const std::vector<double>& b,
                       const char* goal, double scale = 1e6, const char* unit = "us")
{
    char measured[64], baseline[64];
    const double mm = median(m), bb = median(b);
    std::snprintf(measured, sizeof measured, "%.2f %s", mm * scale, unit);
    std::snprintf(baseline, sizeof baseline, "%.2f %s", bb * scale, unit);
    figure(name, measured, baseline, bb > 0 ? mm / bb : 0, goal);
}

inline void failed(const char* name, const char* why)
{
    std::printf("FIGURE\t%s\tfailed: %s\t-\t-\t-\n", name, why);
    std::fflush(stdout);
}
} // namespace bench

#endif // BENCHSTATS_H
