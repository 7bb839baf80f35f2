// Time from process start to the main window shown, and resident memory at that moment, for
// kassadesk's start-up against a bare Qt Widgets program that shows one empty window. Each
// iteration starts this program again as a child in one of the two roles (offscreen, with a
// settings store of its own); the child reports its figures on its standard output.

#include "mainwindow.h"
#include "ratioreporter.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSplashScreen>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <time.h>

namespace
{
// CLOCK_MONOTONIC counts from one origin for the whole machine, so a stamp the parent takes can be
// subtracted from a reading in the child, and setting the wall clock cannot skew the difference.
qint64 monotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// From a line such as "VmRSS:   51200 kB" the six characters of the tag are cut, the blanks
// trimmed and the first word taken: 51200. Returns -1 if the file cannot be opened or has no such
// line.
long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Waits until the window is on screen, then prints "<ns since start> <resident kB>".
int reportWhenShown(QWidget& window, qint64 startNs)
{
    // windowHandle() is null until the native window exists, and isExposed() turns true only as
    // events are handled, so the loop must run them. It has no limit of its own: runChild() stops
    // waiting after 60 s.
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    QCoreApplication::processEvents();
    // Taken before residentKb(), so that reading /proc does not count as start-up time.
    const qint64 elapsed = monotonicNs() - startNs;
    std::printf("%lld %ld\n", static_cast<long long>(elapsed), residentKb());
    std::fflush(stdout);
    return 0;
}

int childKassadesk(int argc, char** argv, qint64 startNs)
{
    // The same steps as kassadesk's main (its images are registered by main() below).
    QApplication application(argc, argv);
    QSplashScreen splash(QPixmap(QStringLiteral(":/main/splash.png")));
    splash.show();
    // Set before the window is built: a QSettings made without arguments finds its store by these
    // two names.
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Кассадеск"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Kassadesk.ico")));
    MainWindow window;
    QTranslator translator;
    // The path is relative to the working directory, which the child takes from its parent; if the
    // file is missing, the start goes on untranslated.
    translator.load(QStringLiteral("qt_ru"), QStringLiteral("./translations"));
    QCoreApplication::installTranslator(&translator);
    window.setWindowTitle(QCoreApplication::applicationName());
    window.show();
    splash.finish(&window);
    return reportWhenShown(window, startNs);
}

int childBare(int argc, char** argv, qint64 startNs)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(400, 400);
    window.show();
    return reportWhenShown(window, startNs);
}

// Sums kept outside the benchmark functions, so that main() can still print the means once the
// library's run is over.
struct Figures
{
    double residentKbSum = 0;
    int runs = 0;
};
Figures gKassadesk;
Figures gBare;
QString gSettingsFolder;

void runChild(benchmark::State& state, const char* role, Figures& figures)
{
    for (auto _ : state)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), gSettingsFolder);
        child.setProcessEnvironment(env);
        // Stamped before the process is created, so the figure includes creating it and loading
        // its libraries.
        const qint64 start = monotonicNs();
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(role), QString::number(start)});
        if (!child.waitForFinished(60000))
        {
            state.SkipWithError("child did not finish");
            break;
        }
        // A reply of "412000000 51200" gives 0.412 s and 51200 kB. Anything else printed by the
        // child would change the number of fields and stop the benchmark.
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() != 2)
        {
            state.SkipWithError("child reported nothing");
            break;
        }
        state.SetIterationTime(fields[0].toLongLong() / 1e9);
        figures.residentKbSum += fields[1].toDouble();
        ++figures.runs;
    }
    if (figures.runs > 0)
        state.counters["resident_MB"] = figures.residentKbSum / figures.runs / 1024.0;
}

void BM_KassadeskStartup(benchmark::State& state)
{
    runChild(state, "--kassadesk", gKassadesk);
}

void BM_BareWindowStartup(benchmark::State& state)
{
    runChild(state, "--bare", gBare);
}
} // namespace

// Iterations(5) and UseManualTime() become part of the reported name, which main() passes to
// runWithRatios(): change them together.
BENCHMARK(BM_KassadeskStartup)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWindowStartup)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The roles are taken before the QCoreApplication below, since a process may hold one
    // application object and each child makes its own QApplication.
    if (argc >= 3 && std::strcmp(argv[1], "--kassadesk") == 0)
    {
        // Q_INIT_RESOURCE does not work inside a namespace, hence its place here and not in
        // childKassadesk().
        Q_INIT_RESOURCE(kassadesk);
        return childKassadesk(argc, argv, std::atoll(argv[2]));
    }
    if (argc >= 3 && std::strcmp(argv[1], "--bare") == 0)
        return childBare(argc, argv, std::atoll(argv[2]));

    QCoreApplication application(argc, argv);
    QTemporaryDir settings;
    gSettingsFolder = settings.path();
    const int result = runWithRatios(
        argc, argv,
        {{"BM_KassadeskStartup/iterations:5/manual_time", "BM_BareWindowStartup/iterations:5/manual_time"}});
    // A benchmark that was filtered out or failed at once leaves runs at 0, and the means would
    // divide by it.
    if (gKassadesk.runs > 0 && gBare.runs > 0)
    {
        const double k = gKassadesk.residentKbSum / gKassadesk.runs / 1024.0;
        const double b = gBare.residentKbSum / gBare.runs / 1024.0;
        std::printf(
            "  resident memory at the window shown: kassadesk %.1f MB, bare window %.1f MB, ratio %.2f\n", k,
            b, k / b);
    }
    return result;
}
