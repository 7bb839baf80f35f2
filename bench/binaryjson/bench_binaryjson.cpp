// The binary JSON reader refusing a crafted 1 MiB file (every slot of a table naming one long
// string, or one entry with a long key) against reading a supplier list of the same size as Qt
// writes it: what it costs to say no must stay within what reading a sound file costs. Time per
// read, alternated, and the peak memory of a fresh process that decodes the file once, above
// one that only reads it.

#include "binaryjson.h"
#include "craftedbinaryjson.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr int Size = 1024 * 1024;

int repetitions()
{
    const char* text = std::getenv("KD_BENCH_REPETITIONS");
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : 15;
}

double nowSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

volatile int gSink = 0;

double readSeconds(const QByteArray& bytes)
{
    const double start = nowSeconds();
    const QJsonDocument document = BinaryJson::document(bytes);
    gSink = gSink + (document.isNull() ? 1 : 2);
    return nowSeconds() - start;
}

// The peak resident memory, in KiB, of a fresh copy of this program that reads the file and,
// when asked, decodes it: a forked child would reuse the heap its parent freed.
long peakKiB(const char* self, const QString& path, bool decode)
{
    const QByteArray file = QFile::encodeName(path);
    const pid_t child = fork();
    if (child == 0)
    {
        execl(self, self, decode ? "--decode" : "--read", file.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// What decoding takes above reading the file alone, the median of a few runs; -1 when a run failed.
double memoryMiB(const char* self, const QString& path)
{
    std::vector<double> above;
    for (int i = 0; i < 5; ++i)
    {
        const long decoded = peakKiB(self, path, true);
        const long read = peakKiB(self, path, false);
        if (decoded < 0 || read < 0)
            return -1;
        above.push_back(double(decoded - read) / 1024);
    }
    return std::max(0.0, median(above));
}

// The child: reads the file, and decodes it when asked.
int child(const char* mode, const char* path)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    if (std::strcmp(mode, "--decode") == 0)
        gSink = gSink + (BinaryJson::document(bytes).isNull() ? 1 : 2);
    return 0;
}

QString saved(const QTemporaryDir& folder, const char* name, const QByteArray& bytes)
{
    QFile file(folder.filePath(QString::fromLatin1(name)));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
}

void figure(const std::string& name, const std::string& measured, const std::string& baseline, double ratio,
            const char* goal, double bound)
{
    std::printf("FIGURE\t%s\t%s\t%s\t%.2f\t%s\t%s\n", name.c_str(), measured.c_str(), baseline.c_str(), ratio,
                goal, ratio <= bound ? "yes" : "NO");
    std::fflush(stdout);
}

std::string text(double value, const char* unit)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f %s", value, unit);
    return buffer;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc == 3)
        return child(argv[1], argv[2]);
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QByteArray valid = CraftedBinaryJson::valid(Size);
    if (BinaryJson::document(valid).isNull())
    {
        std::printf("FIGURE\tbinary JSON reader\tfailed: the sound file is not read\t-\t-\t-\tNO\n");
        return 1;
    }
    const struct
    {
        const char* name;
        CraftedBinaryJson::Shape shape;
    } cases[] = {{"binary JSON, 1 MiB crafted (one string named from every slot) vs sound",
                  CraftedBinaryJson::Shape::SharedUtf16String},
                 {"binary JSON, 1 MiB crafted (one long key named from every slot) vs sound",
                  CraftedBinaryJson::Shape::SharedKey}};
    for (const auto& c : cases)
    {
        const QByteArray crafted = CraftedBinaryJson::crafted(c.shape, Size);
        if (!BinaryJson::document(crafted).isNull())
        {
            std::printf("FIGURE\t%s\tfailed: the crafted file is read\t-\t-\t-\tNO\n", c.name);
            continue;
        }
        std::vector<double> measured;
        std::vector<double> baseline;
        for (int i = 0; i < repetitions(); ++i)
        {
            measured.push_back(readSeconds(crafted));
            baseline.push_back(readSeconds(valid));
        }
        const double m = median(measured);
        const double b = median(baseline);
        figure(std::string(c.name) + ": time", text(m * 1e3, "ms"), text(b * 1e3, "ms"), b > 0 ? m / b : 0,
               "<= 1.5x", 1.5);
        const double mm = memoryMiB(argv[0], saved(folder, "crafted", crafted));
        const double mb = memoryMiB(argv[0], saved(folder, "sound", valid));
        // A sanitizer's own memory hides what decoding takes: measured in a Release build only.
        if (mm < 0 || mb <= 0)
        {
            std::printf(
                "FIGURE\t%s: peak memory\tfailed: no memory measured for the sound file\t-\t-\t-\tNO\n",
                c.name);
            continue;
        }
        figure(std::string(c.name) + ": peak memory", text(mm, "MiB"), text(mb, "MiB"), mb > 0 ? mm / mb : 0,
               "<= 1.5x", 1.5);
    }
    return 0;
}
