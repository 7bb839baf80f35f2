#ifndef BENCHSTATS_H
#define BENCHSTATS_H

// What every bench shares: a clock, medians and spreads of repeated runs, and the one line per
// figure that bench/run-benches.sh gathers into the summary table. A figure is always the
// measured case against a baseline measured in the same run, the two run alternately.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace bench
{
inline double nowSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A whole number from the environment, `fallback` when unset or not a positive number: the
// benches' repetitions (KD_BENCH_REPETITIONS) and idle windows (KD_BENCH_IDLE_SECONDS) can be
// shortened for a quick look.
inline int fromEnvironment(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end && *end == '\0' && value > 0 && value < 100000 ? int(value) : fallback;
}

inline int repetitions(int fallback)
{
    return fromEnvironment("KD_BENCH_REPETITIONS", fallback);
}

// The value below which a share q of the sorted values lies (linear between neighbours).
inline double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const size_t low = size_t(at);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - double(low));
}

inline double median(const std::vector<double>& values)
{
    return quantile(values, 0.5);
}

// "12.31 us (IQR 12.02-12.80, n=15)": the median and the interquartile range of the
// repetitions, each multiplied by `scale`.
inline std::string withSpread(const std::vector<double>& values, double scale, const char* unit,
                              const char* format = "%.2f")
{
    const std::string f = std::string(format) + " %s (IQR " + format + "-" + format + ", n=%zu)";
    char text[128];
    std::snprintf(text, sizeof text, f.c_str(), median(values) * scale, unit, quantile(values, 0.25) * scale,
                  quantile(values, 0.75) * scale, values.size());
    return text;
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

// The bound of a goal written "<= 1.1x", ">= 0.90" or "<= 0 ..."; false when the goal is no bound.
inline bool goalBound(const char* goal, bool& atMost, double& bound)
{
    atMost = std::strncmp(goal, "<=", 2) == 0;
    if (!atMost && std::strncmp(goal, ">=", 2) != 0)
        return false;
    char* end = nullptr;
    bound = std::strtod(goal + 2, &end);
    return end != goal + 2;
}

// Whether the ratio meets the goal: "yes", "NO", or "-" when the goal is no bound.
inline const char* met(double ratio, const char* goal)
{
    bool atMost = false;
    double bound = 0;
    if (!goalBound(goal, atMost, bound))
        return "-";
    // The ratio is printed with two decimals: it is judged as printed.
    const double shown = double(std::llround(ratio * 100)) / 100;
    return (atMost ? shown <= bound : shown >= bound) ? "yes" : "NO";
}

// The verdict of a figure whose repetitions spread: "yes" or "NO" as the median meets the goal,
// where the interquartile range lies on the median's side of the bound; "unsure" where it
// crosses the bound, since a run beside another load could then judge the other way.
constexpr const char* Unsure = "unsure (the IQR crosses the bound)";
inline const char* metWithSpread(const std::vector<double>& values, const char* goal)
{
    const char* verdict = met(median(values), goal);
    if (std::strcmp(verdict, "-") == 0)
        return verdict;
    const bool lowMet = std::strcmp(met(quantile(values, 0.25), goal), "yes") == 0;
    const bool highMet = std::strcmp(met(quantile(values, 0.75), goal), "yes") == 0;
    return lowMet == highMet ? verdict : Unsure;
}

inline void printFigure(const char* name, const char* measured, const char* baseline, double ratio,
                        const char* goal, const char* verdict)
{
    std::printf("FIGURE\t%s\t%s\t%s\t%.2f\t%s\t%s\n", name, measured, baseline, ratio, goal, verdict);
    std::fflush(stdout);
}

// One line of the summary: FIGURE <name> | <measured> | <baseline> | <ratio> | <goal> | <met?>.
inline void figure(const char* name, const char* measured, const char* baseline, double ratio,
                   const char* goal)
{
    printFigure(name, measured, baseline, ratio, goal, met(ratio, goal));
}

// A figure judged with its spread: `values` are its repetitions (the ratios of pairs run side by
// side, or the shares of passes); the figure is their median, told with its IQR after `measured`.
inline void spreadFigure(const char* name, const std::string& measured, const char* baseline,
                         const std::vector<double>& values, const char* goal)
{
    char spread[96];
    std::snprintf(spread, sizeof spread, "; figure IQR %.2f-%.2f, n=%zu", quantile(values, 0.25),
                  quantile(values, 0.75), values.size());
    printFigure(name, (measured + spread).c_str(), baseline, median(values), goal,
                metWithSpread(values, goal));
}

// Both times are seconds per unit, printed as median and spread; the ratio is the measured
// median over the baseline's.
inline void timeFigure(const char* name, const std::vector<double>& m, const std::vector<double>& b,
                       const char* goal, double scale = 1e6, const char* unit = "us")
{
    const double mm = median(m), bb = median(b);
    figure(name, withSpread(m, scale, unit).c_str(), withSpread(b, scale, unit).c_str(), bb > 0 ? mm / bb : 0,
           goal);
}

// The median of the ratios m[i] / b[i] of cases run side by side in one repetition: a load that
// changes while the bench runs moves both of a pair alike, where it would move a ratio of two
// medians taken over the whole run as it pleases.
inline std::vector<double> pairedRatios(const std::vector<double>& m, const std::vector<double>& b)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < m.size() && i < b.size(); ++i)
        if (b[i] > 0)
            ratios.push_back(m[i] / b[i]);
    return ratios;
}

inline double pairedRatio(const std::vector<double>& m, const std::vector<double>& b)
{
    return median(pairedRatios(m, b));
}

// As timeFigure, the ratio taken pair by pair (see pairedRatio).
inline void pairedTimeFigure(const char* name, const std::vector<double>& m, const std::vector<double>& b,
                             const char* goal, double scale = 1e6, const char* unit = "us")
{
    figure(name, withSpread(m, scale, unit).c_str(), withSpread(b, scale, unit).c_str(), pairedRatio(m, b),
           goal);
}

inline void failed(const char* name, const char* why)
{
    std::printf("FIGURE\t%s\tfailed: %s\t-\t-\t-\tNO\n", name, why);
    std::fflush(stdout);
}
} // namespace bench

#endif // BENCHSTATS_H
