// How long the window's thread may keep a person waiting once kassadesk's window is painted: the
// longest stretch of the thread's processor time between two turns of its event loop, from the
// main window's first paint until the program is idle (its pages built, a moment more watched).
// A click, a key or the window manager's ping waits at most that long. Each pass is a process of
// its own started as the program starts (the pages after the window, the splash, raster widgets),
// under the X server the run gives (bench/run-benches.sh runs it under Xvfb). Beside it, a bare
// main window with the same splash and the same size, watched the same way.
// Told beside it: a ping of the window's thread every 20 ms from the first paint until the end of
// the pass, as a window manager's _NET_WM_PING (which Qt answers from that thread) but posted from
// a thread of the pass, since no window manager runs under Xvfb to send it: the worst time to its
// answer is the worst wait a click would have had, the machine's own delays included.

#include "benchstats.h"

#include "mainstackedwidget.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QSplashScreen>
#include <QTemporaryDir>
#include <QTextEdit>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
const char* const Name = "kassadesk after its first paint: the longest stretch of the window thread's work";
const char* const Goal = "<= 30 ms of processor time between two turns of the event loop: a click, a key or "
                         "the window manager's ping is taken at once while the pages are built";
// Watched this long after the program has nothing left to build.
constexpr int IdleWatchMs = 500;
constexpr int GiveUpMs = 30000;

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

constexpr int PingEveryMs = 20;

qint64 monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Pings the window's thread every PingEveryMs from a thread of its own, as a window manager pings a
// window: an event posted to an object of the window's thread, answered when that thread's loop
// takes it; keeps the worst time to an answer (a ping still unanswered at the end counts up to it).
// (The X server's own _NET_WM_PING is not answered without a window manager under Xvfb.)
class PingProbe : public QObject
{
public:
    ~PingProbe() override { stop(); }
    void start()
    {
        running = true;
        worker = std::thread([this] { loop(); });
    }
    // The worst delay in ms and the pings sent; once, at the end.
    std::pair<double, int> stop()
    {
        if (!worker.joinable())
            return {worstNs.load() / 1e6, sent.load()};
        running = false;
        worker.join();
        // The one not answered yet waits still.
        const qint64 pending = pendingSince.load();
        if (pending > 0)
            keepWorst(monotonicNs() - pending);
        return {worstNs.load() / 1e6, sent.load()};
    }

private:
    void keepWorst(qint64 ns)
    {
        qint64 worst = worstNs.load();
        while (ns > worst && !worstNs.compare_exchange_weak(worst, ns))
        {
        }
    }
    void loop()
    {
        qint64 next = monotonicNs();
        while (running)
        {
            // One ping out at a time, as a window manager waits for the answer before the next.
            if (pendingSince.load() == 0)
            {
                const qint64 at = monotonicNs();
                pendingSince = at;
                ++sent;
                QMetaObject::invokeMethod(
                    this,
                    [this, at]()
                    {
                        keepWorst(monotonicNs() - at);
                        pendingSince = 0;
                    },
                    Qt::QueuedConnection);
            }
            next += qint64(PingEveryMs) * 1000000;
            const qint64 wait = next - monotonicNs();
            if (wait > 0)
                std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
        }
    }

    std::thread worker;
    std::atomic<bool> running{false};
    std::atomic<qint64> pendingSince{0};
    std::atomic<qint64> worstNs{0};
    std::atomic<int> sent{0};
};

// Once a turn of the event loop (a call queued anew each turn): the processor time of the window's
// thread since the last turn, the longest of them after the first paint kept.
class TurnWatch : public QObject
{
public:
    explicit TurnWatch(QWidget* window, std::function<bool()> settled)
        : pWindow(window), fnSettled(std::move(settled)), last(threadCpuNs())
    {
        // Any of the window's widgets painted: the window is on the screen.
        qApp->installEventFilter(this);
        clock.start();
        queue();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && paintedAtTurn < 0 && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == pWindow)
        {
            paintedAtTurn = turns;
            probe.start();
        }
        return false;
    }

private:
    void queue()
    {
        QMetaObject::invokeMethod(
            this, [this]() { turn(); }, Qt::QueuedConnection);
    }
    void turn()
    {
        const qint64 now = threadCpuNs();
        // The turn of the first paint itself is the start's, not counted.
        if (paintedAtTurn >= 0 && turns > paintedAtTurn)
            longestNs = qMax(longestNs, now - last);
        last = now;
        ++turns;
        if (paintedAtTurn >= 0 && fnSettled())
        {
            if (!settledClock.isValid())
                settledClock.start();
        }
        else
            settledClock.invalidate();
        if ((settledClock.isValid() && settledClock.elapsed() >= IdleWatchMs) || clock.elapsed() > GiveUpMs)
        {
            // The pass ends here, wherever the watch ends (inside the splash's wait too): what the
            // program would do at its close is not watched.
            const std::pair<double, int> pinged = probe.stop();
            std::printf("%.3f %d %.3f %d\n", longestNs / 1e6, turns, pinged.first, pinged.second);
            std::fflush(stdout);
            std::_Exit(0);
        }
        queue();
    }

    QWidget* pWindow;
    std::function<bool()> fnSettled;
    qint64 last;
    qint64 longestNs = 0;
    int turns = 0;
    int paintedAtTurn = -1;
    PingProbe probe;
    QElapsedTimer clock;
    QElapsedTimer settledClock;
};

// One pass in this process: the program's start or the bare window's; prints the longest stretch.
int pass(int argc, char* argv[], bool program)
{
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication application(argc, argv);
    QSplashScreen splash(QPixmap(QStringLiteral(":/main/splash.png")));
    splash.show();
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Кассадеск"));
    std::unique_ptr<QMainWindow> window;
    std::function<bool()> settled;
    if (program)
    {
        MainStackedWidget::setPagesAfterExposure(true);
        auto* main = new MainWindow;
        window.reset(main);
        settled = [main]() { return main->stack()->isBuilt(); };
    }
    else
    {
        window = std::make_unique<QMainWindow>();
        window->setCentralWidget(new QTextEdit);
        window->resize(MainWindow::FirstWidth, MainWindow::FirstHeight);
        settled = []() { return true; };
    }
    window->setWindowTitle(QCoreApplication::applicationName());
    TurnWatch watch(window.get(), settled);
    window->show();
    splash.finish(window.get());
    return application.exec();
}

// A pass in a process of its own, started afresh as a person starts the program; negative when it
// failed. The worst ping's delay in seconds goes to `pinged` (negative when the probe did not run).
double run(const char* self, bool program, std::vector<double>& pinged)
{
    QTemporaryDir home;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Settings of its own, with no update check and no saved register.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    QDir().mkpath(home.filePath(QStringLiteral("config/Quorvane")));
    QFile settings(home.filePath(QStringLiteral("config/Quorvane/Кассадеск.conf")));
    if (settings.open(QIODevice::WriteOnly))
        settings.write("[General]\nUpdate=1\n");
    settings.close();
    child.setProcessEnvironment(env);
    child.start(QString::fromLocal8Bit(self),
                {program ? QStringLiteral("--program") : QStringLiteral("--bare")});
    if (!child.waitForFinished(GiveUpMs + 10000) || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const QStringList fields =
        QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    const double ms = fields.value(0).toDouble(&ok);
    if (ok)
        pinged.push_back(fields.value(2, QStringLiteral("-1")).toDouble() / 1e3);
    return ok ? ms / 1e3 : -1;
}
} // namespace

int main(int argc, char* argv[])
{
    Q_INIT_RESOURCE(kassadesk);
    if (argc > 1 && (std::strcmp(argv[1], "--program") == 0 || std::strcmp(argv[1], "--bare") == 0))
        return pass(argc, argv, std::strcmp(argv[1], "--program") == 0);
    QCoreApplication application(argc, argv);
    std::vector<double> m, b, mPing, bPing;
    if (!bench::alternate(
            bench::repetitions(7), [&]() { return run(argv[0], true, mPing); },
            [&]() { return run(argv[0], false, bPing); }, m, b))
    {
        bench::failed(Name, "a pass did not end (no X server, or the window never painted)");
        return 0;
    }
    // Judged by the program's own figure against the bound, told beside the bare window's.
    // The ping's worst delay, told only: it holds the X server's and the machine's delays too.
    const auto pingText = [](const std::vector<double>& worst)
    {
        const bool probed = !worst.empty() && *std::min_element(worst.begin(), worst.end()) >= 0;
        return probed ? "; ping of the window's thread every 20 ms (a posted event, as a window manager's "
                        "ping), worst delay a pass " +
                            bench::withSpread(worst, 1e3, "ms") + ", worst of all " +
                            std::to_string(int(*std::max_element(worst.begin(), worst.end()) * 1e3 + 0.5)) +
                            " ms"
                      : std::string("; ping: not probed");
    };
    const std::string measured = bench::withSpread(m, 1e3, "ms") + pingText(mPing);
    const std::string baseline =
        bench::withSpread(b, 1e3, "ms") + pingText(bPing) + " (bare window, same splash and size)";
    bench::spreadFigure(
        Name, measured, baseline.c_str(),
        [&]()
        {
            std::vector<double> ms;
            for (double s : m)
                ms.push_back(s * 1e3);
            return ms;
        }(),
        Goal);
    return 0;
}
