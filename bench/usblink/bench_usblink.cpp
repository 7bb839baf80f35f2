// kassadesk's own program joined to the register simulator over simulated USB (the stand-in
// libusb-0.1 reaching regsim's USB socket, as the demonstration runs it), seen from outside:
// - how soon it tells the register gone after regsim is killed (its log's "connection lost"
//   line), beside how soon a bare watcher of the same socket sees the hang-up;
// - the wake-ups of every thread of the process while it sits joined and idle, beside the same
//   program idle and unconnected.
// The window needs a display: bench/run-benches.sh runs this under Xvfb.

#include "benchstats.h"
#include "execcommand.h"
#include "processwakes.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const int Repetitions = bench::repetitions(7);
const int IdleSeconds = bench::fromEnvironment("KD_BENCH_IDLE_SECONDS", 30);
const char* const Factory = "00000042";
// What tells kassadesk of device changes, by whether the simulated bus is watched.
const char* const BusNames[] = {"no device-change notices (no udev stand-in)", "bus watched (udev stand-in)"};

std::string slurp(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Starts a program with its output in `log`; extra environment on top of this one's.
pid_t launch(const std::vector<std::string>& command, const std::vector<std::string>& environment,
             const std::string& log)
{
    // Emptied before the start: what an earlier run logged is not taken for this one's.
    const int empty = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (empty >= 0)
        close(empty);
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    for (const std::string& each : environment)
        putenv(const_cast<char*>(each.c_str()));
    const int fd = open(log.c_str(), O_WRONLY | O_APPEND);
    if (fd >= 0)
    {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
    bench::execCommand(command);
}

void end(pid_t& pid, int signal = SIGTERM)
{
    if (pid <= 0)
        return;
    kill(pid, signal);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// When the log came to hold `text` (on bench::nowSeconds' clock, looked at every 2 ms);
// negative after `limit` seconds.
double whenLogged(const std::string& log, const std::string& text, double limit)
{
    const double start = bench::nowSeconds();
    while (bench::nowSeconds() - start < limit)
    {
        if (slurp(log).find(text) != std::string::npos)
            return bench::nowSeconds();
        usleep(2000);
    }
    return -1;
}

// A bare client of the socket that only waits for its hang-up: the floor of any notice.
int watchSocket(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

struct Run
{
    std::string folder;
    pid_t regsim = -1;
    pid_t kassadesk = -1;

    std::string socket() const { return folder + "/usb.sock"; }
    std::string log() const { return folder + "/kassadesk.log"; }

    bool startRegsim()
    {
        unlink(socket().c_str());
        const std::string out = folder + "/regsim.out";
        regsim = launch({KD_REGSIM_PROGRAM, "--usb-socket", socket(), "--firmware", "2.5", "--state",
                         folder + "/regsim.json", "--factory-number", Factory},
                        {}, out);
        return whenLogged(out, "regsim: ready", 20) >= 0;
    }

    // kassadesk with its own settings: joined over USB at start when `joined`; the simulated bus
    // watched (the udev stand-in) when `busWatched`, else told of no device change, as without a
    // udev daemon.
    bool startKassadesk(bool joined, bool busWatched = true)
    {
        const std::string config = folder + "/.config/Quorvane";
        std::system(("mkdir -p '" + config + "'").c_str());
        std::ofstream settings(config + "/Кассадеск.conf");
        if (joined)
            settings << "[General]\ninterface=2\nID=" << Factory << "\n";
        settings.close();
        const char* library = std::getenv("LD_LIBRARY_PATH");
        std::vector<std::string> environment{"HOME=" + folder,
                                             "XDG_CONFIG_HOME=" + folder + "/.config",
                                             "XDG_DATA_HOME=" + folder + "/.local/share",
                                             "XDG_CACHE_HOME=" + folder + "/.cache",
                                             "QT_QPA_PLATFORM=xcb",
                                             "REGSIM_USB_SOCKET=" + socket(),
                                             std::string("LD_LIBRARY_PATH=") +
                                                 KD_REGSIM_USBSTUB_DIR ":" KD_REGSIM_DFUSTUB_DIR +
                                                 (library ? std::string(":") + library : std::string()),
                                             "QT_LOGGING_RULES=kd.interface*=true"};
        if (busWatched)
            environment.push_back("KD_USB_BUS_SOCKET=" + socket());
        kassadesk = launch({KD_KASSADESK_PROGRAM}, environment, log());
        if (joined)
            return whenLogged(log(), "joined", 30) >= 0;
        sleep(3);
        return kassadesk > 0 && waitpid(kassadesk, nullptr, WNOHANG) == 0;
    }

    void stop()
    {
        end(kassadesk);
        end(regsim);
    }
    ~Run() { stop(); }
};

// Wake-ups a second of every thread of the process over the idle window.
double idleRate(pid_t pid)
{
    const bench::ProcessWakes before = bench::processWakes(pid);
    const double start = bench::nowSeconds();
    sleep(unsigned(IdleSeconds));
    const double wall = bench::nowSeconds() - start;
    return double(bench::processWakes(pid).since(before)) / wall;
}
// Loss: regsim killed at moments spread over the link's idle pace, after its quiet steps.
void lossRow(Run& run, bool busWatched)
{
    std::vector<double> told, floor;
    int missed = 0;
    for (int i = 0; i < Repetitions; ++i)
    {
        if (!run.startRegsim() || !run.startKassadesk(true, busWatched))
        {
            ++missed;
            run.stop();
            continue;
        }
        // Spread over the link's pace of looks, 2 s without the bus watched.
        usleep(useconds_t((1.0 + 1.3 * i) * 1e6));
        const int watcher = watchSocket(run.socket());
        const double killed = bench::nowSeconds();
        end(run.regsim, SIGKILL);
        pollfd hangUp{watcher, POLLIN, 0};
        if (watcher >= 0 && poll(&hangUp, 1, 5000) == 1)
            floor.push_back(bench::nowSeconds() - killed);
        if (watcher >= 0)
            close(watcher);
        const double notice = whenLogged(run.log(), "connection lost", 15);
        if (notice < 0)
        {
            ++missed;
            std::fprintf(stderr, "not told; kassadesk's log:\n%s\n", slurp(run.log()).c_str());
        }
        else
            told.push_back(notice - killed);
        run.stop();
    }
    const std::string lossName = std::string("USB loss noticed after regsim is killed, real kassadesk, ") +
                                 BusNames[busWatched ? 1 : 0] + " (seconds above the bare watcher's slowest)";
    if (told.empty() || floor.empty())
    {
        bench::failed(lossName.c_str(), "no loss was told");
        return;
    }
    std::string measured = bench::withSpread(told, 1e3, "ms");
    if (missed > 0)
        measured += ", " + std::to_string(missed) + " of " + std::to_string(Repetitions) + " never told";
    // Judged above the bare watcher of the same kills: a loaded machine slows both.
    const double worst = *std::max_element(told.begin(), told.end());
    const double above = worst - *std::max_element(floor.begin(), floor.end());
    bench::figure(lossName.c_str(),
                  (measured + ", slowest " + std::to_string(int(worst * 1e3)) + " ms").c_str(),
                  ("bare socket watcher " + bench::withSpread(floor, 1e3, "ms", "%.2f")).c_str(),
                  missed > 0 ? 99 : above,
                  busWatched ? "<= 1 s" : "<= 2.5 s (a look every 2 s at the register's device node)");
}
} // namespace

int main()
{
    if (!std::getenv("DISPLAY"))
    {
        bench::failed("USB loss noticed, real kassadesk", "no X server (run under Xvfb)");
        return 1;
    }
    char folder[] = "/tmp/kd-bench-usblink-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    Run run;
    run.folder = folder;

    // Idle: unconnected (the baseline) and joined, with and without the bus watched, each past
    // what a start and a join leave to do (the link's first looks at the register, the first
    // paints).
    double unconnected = -1;
    if (run.startRegsim() && run.startKassadesk(false))
    {
        sleep(10);
        unconnected = idleRate(run.kassadesk);
        end(run.kassadesk);
    }
    for (const bool busWatched : {true, false})
    {
        const std::string idleName =
            std::string("idle, every thread of kassadesk, joined over USB (regsim's socket), ") +
            BusNames[busWatched ? 1 : 0];
        double joined = -1;
        if (unconnected >= 0 && run.startKassadesk(true, busWatched))
        {
            sleep(15);
            joined = idleRate(run.kassadesk);
        }
        end(run.kassadesk);
        if (joined < 0)
        {
            bench::failed(idleName.c_str(), "kassadesk did not join the simulator");
            continue;
        }
        char measured[120], baseline[120];
        std::snprintf(measured, sizeof measured, "%.2f wake-ups/s over %d s", joined, IdleSeconds);
        std::snprintf(baseline, sizeof baseline, "unconnected: %.2f wake-ups/s", unconnected);
        bench::figure(idleName.c_str(), measured, baseline, joined, "<= 1 wake-up/s");
    }
    run.stop();
    lossRow(run, true);
    lossRow(run, false);
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
    return 0;
}
