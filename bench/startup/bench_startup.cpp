// kassadesk's and nakopa's own programs, started as the user starts them, beside a bare
// QMainWindow with a QTextEdit started in the same run (run under Xvfb: bench/run-benches.sh does).
// kassadesk, whose widgets are raster ones, beside a bare window whose widgets are raster ones too:
// its main window painted (sampled rows of the window on the screen no longer show the root's
// pattern), judged; the end of its drawing, the window exposed and the splash (the first window it shows)
// told; its settled memory (max RSS) told beside the bare window's. nakopa beside the bare window
// as it is: its window exposed and its settled memory, judged. Then kassadesk as the demonstration
// starts it, on the register simulator (its own program), left idle: the wake-ups of every thread
// of the process, unconnected and on each link it can reach on loopback (RS-232 on the
// simulator's pty and Ethernet through a loopback locator, by the program's environment seams),
// over KD_BENCH_IDLE_SECONDS (default 30).
// The windows are seen from outside, through the X server's own events and the window's pixels
// there, and the connection through the program's own log lines, so no program is
// changed for the bench.

#include "benchstats.h"
#include "execcommand.h"
#include "processwakes.h"

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
const int Repetitions = bench::repetitions(11);
const int IdleSeconds = bench::fromEnvironment("KD_BENCH_IDLE_SECONDS", 30);
const char* const KassadeskTitle = "Кассадеск";
const char* const NakopaTitle = "Сервисная программа для ФР Тальвир версия ФФД 1.05";
const char* const Factory = "00000042";

// The window's title as UTF-8 (WM_NAME holds compound text for Cyrillic).
std::string titleOf(xcb_connection_t* x, xcb_window_t window)
{
    static xcb_atom_t netWmName = XCB_ATOM_NONE;
    if (netWmName == XCB_ATOM_NONE)
    {
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, 12, "_NET_WM_NAME"), nullptr);
        if (atom)
        {
            netWmName = atom->atom;
            free(atom);
        }
    }
    xcb_get_property_cookie_t cookie =
        xcb_get_property(x, 0, window, netWmName, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(x, cookie, nullptr);
    std::string title;
    if (reply)
    {
        title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     size_t(xcb_get_property_value_length(reply)));
        free(reply);
    }
    return title;
}

bool isViewable(xcb_connection_t* x, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return viewable;
}

struct Environment
{
    std::string home;
    // Added to the child's environment; the child's stderr goes to `log` when set.
    std::vector<std::pair<std::string, std::string>> extra;
    std::string log;
};

pid_t spawn(const std::vector<std::string>& command, const Environment& env)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        setenv("HOME", env.home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (env.home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (env.home + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (env.home + "/.cache").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        for (const auto& each : env.extra)
            setenv(each.first.c_str(), each.second.c_str(), 1);
        if (!env.log.empty())
        {
            const int fd = open(env.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0)
            {
                dup2(fd, 2);
                close(fd);
            }
        }
        if (chdir(env.home.c_str()) != 0)
            _exit(126);
        bench::execCommand(command);
    }
    return pid;
}

// Seconds from the start of the program to an Expose of a top-level window titled `title`;
// the program is left running in `pid`. Negative when it never came. `first`, when given, gets the
// seconds to the first top-level window the program showed, whatever its title (a splash before
// the window, or the window itself); negative when none came.
double timeToExposed(xcb_connection_t* x, const std::vector<std::string>& command, const char* title,
                     const Environment& env, pid_t& pid, double* first = nullptr,
                     xcb_window_t* window = nullptr)
{
    const double start = bench::nowSeconds();
    if (first)
        *first = -1;
    const auto shown = [&]()
    {
        if (first && *first < 0)
            *first = bench::nowSeconds() - start;
    };
    pid = spawn(command, env);
    const double until = start + 60;
    while (bench::nowSeconds() < until)
    {
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (!event)
        {
            // A program that ended will show nothing: said at once, not after the minute.
            siginfo_t info{};
            if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
                return -1;
            pollfd p{xcb_get_file_descriptor(x), POLLIN, 0};
            poll(&p, 1, 100);
            continue;
        }
        const int type = event->response_type & 0x7F;
        if (type == XCB_CREATE_NOTIFY)
        {
            // Every new top-level window: its exposures come to us too.
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            const uint32_t mask = XCB_EVENT_MASK_EXPOSURE;
            xcb_change_window_attributes(x, created->window, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(x);
            // A program quicker than this loop maps its window, and the server exposes it, before
            // the mask above reaches the server: that Expose went to the program alone and no
            // other comes. A window already on screen has shown, then.
            if (isViewable(x, created->window))
            {
                shown();
                if (titleOf(x, created->window) == title)
                {
                    if (window)
                        *window = created->window;
                    free(event);
                    return bench::nowSeconds() - start;
                }
            }
        }
        else if (type == XCB_EXPOSE)
        {
            const auto* exposed = reinterpret_cast<xcb_expose_event_t*>(event);
            shown();
            if (titleOf(x, exposed->window) == title)
            {
                if (window)
                    *window = exposed->window;
                free(event);
                return bench::nowSeconds() - start;
            }
        }
        free(event);
    }
    return -1;
}

// Waits until what follows a start or a join (first status reads, the window's first paints,
// what the program leaves to its event loop) ends with a quiet second; a program that never has
// one is let go on after 20 s all the same.
void settle(pid_t pid)
{
    for (int i = 0; i < 20; ++i)
    {
        const bench::ProcessWakes before = bench::processWakes(pid);
        sleep(1);
        if (bench::processWakes(pid).since(before) <= 1)
            break;
    }
}

// Ends the program; the most memory it held, in bytes.
double finish(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return double(usage.ru_maxrss) * 1024;
}

// Processor seconds of the whole process so far.
double cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // utime, stime, ... after the name; the name may hold blanks.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 2));
    std::vector<std::string> all;
    std::string field;
    while (fields >> field)
        all.push_back(field);
    if (all.size() <= 12)
        return 0;
    return double(std::stol(all[11]) + std::stol(all[12])) / double(sysconf(_SC_CLK_TCK));
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Waits until the file holds `text` (the program still running); false after `seconds`.
bool waitForText(const std::string& path, const std::string& text, pid_t pid, double seconds)
{
    const double until = bench::nowSeconds() + seconds;
    while (bench::nowSeconds() < until)
    {
        if (readFile(path).find(text) != std::string::npos)
            return true;
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid)
            return false;
        usleep(20000);
    }
    return false;
}

// One row that could not be measured, with the reason.
void unmeasured(const char* name, const char* why)
{
    std::printf("FIGURE\t%s\tnot measured: %s\t-\t-\t-\t-\n", name, why);
    std::fflush(stdout);
}

// The screen as it is with no program's window on it (the root window's pattern), taken once:
// a window that has not painted yet shows it, since Qt's windows have no background of their own.
std::vector<uint32_t> g_rootPattern;
int g_rootWidth = 0, g_rootHeight = 0;

// Pixels of `drawable`, `width` wide, from row `y` down `rows` rows (32 bits each); empty when
// they cannot be read (a window gone or not mapped).
std::vector<uint32_t> pixels(xcb_connection_t* x, xcb_drawable_t drawable, int y, int width, int rows)
{
    xcb_get_image_reply_t* reply =
        xcb_get_image_reply(x,
                            xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, 0, int16_t(y),
                                          uint16_t(width), uint16_t(rows), ~0u),
                            nullptr);
    std::vector<uint32_t> values;
    if (reply && xcb_get_image_data_length(reply) >= width * rows * 4)
    {
        const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(reply));
        values.assign(data, data + size_t(width) * size_t(rows));
    }
    free(reply);
    return values;
}

void takeRootPattern(xcb_connection_t* x, xcb_window_t root)
{
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(x, xcb_get_geometry(x, root), nullptr);
    if (!geometry)
        return;
    g_rootWidth = geometry->width;
    g_rootHeight = geometry->height;
    free(geometry);
    for (int y = 0; y < g_rootHeight; y += 64)
    {
        const std::vector<uint32_t> band = pixels(x, root, y, g_rootWidth, std::min(64, g_rootHeight - y));
        g_rootPattern.insert(g_rootPattern.end(), band.begin(), band.end());
    }
}

// The window's drawing, seen on the screen from its exposure on: `painted`, until a sample of its
// rows no longer shows the root's pattern there (the program's first paint has reached the server);
// `finished`, until the last change of those rows before they stayed the same for a third of a
// second (its drawing done). Seconds; negative where it could not be seen. At most 10 s.
void watchDrawing(xcb_connection_t* x, xcb_window_t window, double& painted, double& finished)
{
    constexpr double QuietSeconds = 0.3, Longest = 10;
    constexpr int SampledRows = 16;
    painted = finished = -1;
    const double start = bench::nowSeconds();
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr);
    xcb_translate_coordinates_reply_t* at =
        geometry ? xcb_translate_coordinates_reply(
                       x, xcb_translate_coordinates(x, window, geometry->root, 0, 0), nullptr)
                 : nullptr;
    const int width = geometry ? geometry->width : 0, height = geometry ? geometry->height : 0;
    const int left = at ? at->dst_x : 0, top = at ? at->dst_y : 0;
    free(geometry);
    free(at);
    if (width <= 0 || height <= 0 || g_rootPattern.empty() || left < 0 || top < 0 ||
        left + width > g_rootWidth || top + height > g_rootHeight)
        return;
    std::vector<uint32_t> last;
    double lastChange = start;
    while (bench::nowSeconds() - start < Longest)
    {
        std::vector<uint32_t> sample;
        for (int k = 0; k < SampledRows; ++k)
        {
            const std::vector<uint32_t> row =
                pixels(x, window, height * (2 * k + 1) / (2 * SampledRows), width, 1);
            if (row.empty())
                return;
            sample.insert(sample.end(), row.begin(), row.end());
        }
        const double now = bench::nowSeconds();
        if (painted < 0)
        {
            // Painted once most of the sample is no longer the pattern (a white area matches half of
            // its pixels).
            size_t same = 0;
            for (int k = 0; k < SampledRows; ++k)
            {
                const int y = top + height * (2 * k + 1) / (2 * SampledRows);
                for (int i = 0; i < width; ++i)
                    same += sample[size_t(k * width + i)] == g_rootPattern[size_t(y * g_rootWidth + left + i)]
                                ? 1
                                : 0;
            }
            if (same * 4 < sample.size() * 3)
                painted = now - start;
        }
        if (sample != last)
        {
            last.swap(sample);
            lastChange = now;
        }
        else if (painted >= 0 && now - lastChange >= QuietSeconds)
        {
            break;
        }
        usleep(2000);
    }
    finished = painted >= 0 ? lastChange - start : -1;
}

// A start whose window never shows, reported and never passed over: a failed start.
void missedFigure(const std::string& what, int missed, int bareMissed, const std::vector<double>& m,
                  const std::vector<double>& b, const char* goal)
{
    char why[200];
    std::snprintf(why, sizeof why, "%d of %d runs never showed the window within 60 s (bare: %d); %s", missed,
                  Repetitions, bareMissed, bench::withSpread(m, 1e3, "ms").c_str());
    std::printf("FIGURE\t%s\t%s\t%s\t%.2f\t%s\tNO\n", what.c_str(), why,
                bench::withSpread(b, 1e3, "ms").c_str(), bench::median(m) / bench::median(b), goal);
    std::fflush(stdout);
}

// The program's start beside the bare window's, run alternately. `raster`: the program's widgets are
// raster ones (kassadesk): the bare window is started so too, the verdict is the main window
// painted, the time to its drawing's end and to the splash (the first window kassadesk shows) are
// told, and so is the settled memory beside the bare window's (where the difference goes:
// bench/README.md). Otherwise (nakopa) the window exposed and the settled memory are judged.
void startFigures(xcb_connection_t* x, const std::string& home, const std::string& program, const char* title,
                  const char* name, bool raster)
{
    Environment env{home, {}, {}};
    const std::vector<std::string> bareCommand =
        raster ? std::vector<std::string>{KD_BARE_WINDOW_PROGRAM, "--raster"}
               : std::vector<std::string>{KD_BARE_WINDOW_PROGRAM};
    std::vector<double> m, b, mMemory, bMemory, splashes, mPainted, bPainted, mFinished, bFinished;
    // A run whose window never shows is ended and counted; the others still give the figure.
    int missed = 0, bareMissed = 0;
    for (int i = 0; i < Repetitions; ++i)
    {
        for (int k = 0; k < 2; ++k)
        {
            // Alternately first, as bench::alternate runs them.
            const bool measured = (k == 0) == (i % 2 == 0);
            pid_t pid = 0;
            double firstShown = -1;
            xcb_window_t window = XCB_WINDOW_NONE;
            const double t = measured ? timeToExposed(x, {program}, title, env, pid, &firstShown, &window)
                                      : timeToExposed(x, bareCommand, "bare", env, pid, nullptr, &window);
            double painted = -1, finished = -1;
            if (t >= 0 && raster)
                watchDrawing(x, window, painted, finished);
            // The memory a person's program holds once it has settled, not at its first paint,
            // while it still builds what the start left to its event loop.
            if (t >= 0)
                settle(pid);
            const double memory = finish(pid);
            if (t < 0 || (raster && painted < 0))
            {
                ++(measured ? missed : bareMissed);
                continue;
            }
            (measured ? m : b).push_back(t);
            (measured ? mMemory : bMemory).push_back(memory);
            (measured ? mPainted : bPainted).push_back(t + painted);
            (measured ? mFinished : bFinished).push_back(t + finished);
            if (measured && firstShown >= 0)
                splashes.push_back(firstShown);
        }
    }
    const std::string bareName = raster ? "bare QMainWindow+QTextEdit with raster widgets, as the program's"
                                        : "bare QMainWindow+QTextEdit";
    const std::string what =
        std::string(name) +
        (raster ? " main window painted (Xvfb), vs " : " start to window exposed (Xvfb), vs ") + bareName;
    const char* const goal = raster ? "<= 1.3x (the window is painted nearly as soon as a bare one)"
                                    : "<= 1.3x (the window comes nearly as soon as a bare one)";
    const std::vector<double>& shown = raster ? mPainted : m;
    const std::vector<double>& bareShown = raster ? bPainted : b;
    if (shown.empty() || bareShown.empty())
    {
        bench::failed(what.c_str(), "the window never showed");
        return;
    }
    if (missed > 0 || bareMissed > 0)
        missedFigure(what, missed, bareMissed, shown, bareShown, goal);
    else if (raster)
        // Judged pair by pair, with the spread: the two of a repetition start side by side.
        bench::spreadFigure(what.c_str(), bench::withSpread(shown, 1e3, "ms"),
                            bench::withSpread(bareShown, 1e3, "ms").c_str(),
                            bench::pairedRatios(shown, bareShown), goal);
    else
        bench::timeFigure(what.c_str(), m, b, goal, 1e3, "ms");
    if (raster)
    {
        bench::pairedTimeFigure(
            (std::string(name) + " main window finished drawing (Xvfb), vs " + bareName).c_str(), mFinished,
            bFinished,
            "- (information: the window's last change on the screen before a third of a second without "
            "one, from the start)",
            1e3, "ms");
        bench::pairedTimeFigure(
            (std::string(name) + " start to window exposed (Xvfb), vs " + bareName).c_str(), m, b,
            "- (information: the window mapped, before its paint)", 1e3, "ms");
    }
    if (raster && !splashes.empty())
    {
        // What the person sees first, and what showing it costs the window: told, not judged.
        const std::string first =
            std::string(name) + " splash: start to splash exposed (Xvfb), vs the bare window exposed";
        bench::timeFigure(first.c_str(), splashes, b,
                          "- (information: the splash comes first; the window's rows above include it)", 1e3,
                          "ms");
    }
    const std::string memory =
        std::string(name) + " memory once settled after its window (max RSS), vs the bare window, as settled";
    bench::figure(memory.c_str(), bench::withSpread(mMemory, 1.0 / (1 << 20), "MiB", "%.1f").c_str(),
                  bench::withSpread(bMemory, 1.0 / (1 << 20), "MiB", "%.1f").c_str(),
                  bench::median(mMemory) / bench::median(bMemory),
                  raster
                      ? "- (information: the libraries the program needs and the pages it builds at start; "
                        "bench/README.md tells where the difference goes)"
                      : "<= 1.2x");
}

// The register simulator as the demonstration starts it; its "regsim: <what> <where>" lines.
struct Regsim
{
    pid_t pid = -1;
    std::map<std::string, std::string> where;

    bool start(const std::string& folder)
    {
        const std::string out = folder + "/regsim.out";
        const pid_t child = fork();
        if (child == 0)
        {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0)
                _exit(126);
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
            execl(KD_REGSIM_PROGRAM, KD_REGSIM_PROGRAM, "--tcp", "127.0.0.1:0", "--udp", "127.0.0.1:0",
                  "--pty", "--locator", "127.0.0.1:0", "--module", "127.0.0.1:0", "--usb-socket",
                  (folder + "/usb.sock").c_str(), "--firmware", "2.5", "--state",
                  (folder + "/regsim.json").c_str(), "--factory-number", Factory,
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        pid = child;
        if (!waitForText(out, "regsim: ready", pid, 20))
            return false;
        std::istringstream lines(readFile(out));
        std::string line;
        while (std::getline(lines, line))
        {
            std::istringstream words(line);
            std::string tag, what, address;
            if (words >> tag >> what >> address && tag == "regsim:")
                where[what] = address;
        }
        return true;
    }
    std::string address(const std::string& what) const
    {
        const auto found = where.find(what);
        return found == where.end() ? std::string() : found->second;
    }
    std::string port(const std::string& what) const
    {
        const auto found = where.find(what);
        return found == where.end() ? std::string() : found->second.substr(found->second.rfind(':') + 1);
    }
    ~Regsim()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// kassadesk shown and left alone: wake-ups a second of all its threads over IdleSeconds, once
// it is joined to the register when `settings` name a link. `seams` (environment) lead the
// program's RS-232 port list and Ethernet locator to the simulator.
void idleFigure(xcb_connection_t* x, const std::string& home, const char* name,
                const std::vector<std::string>& settings, const char* goal,
                const std::vector<std::pair<std::string, std::string>>& seams = {}, bool busWatched = true)
{
    const std::string what = std::string("idle, every thread of kassadesk, ") + name;
    // A settings profile of its own, as the demonstration's.
    const std::string config = home + "/.config";
    std::system(("rm -rf '" + config + "'").c_str());
    mkdir(config.c_str(), 0700);
    if (!settings.empty())
    {
        std::vector<std::string> command{KD_SETTINGS_PROGRAM, "Quorvane", KassadeskTitle};
        command.insert(command.end(), settings.begin(), settings.end());
        const pid_t writer = spawn(command, Environment{home, {}, {}});
        int status = 1;
        waitpid(writer, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            bench::failed(what.c_str(), "the settings were not written");
            return;
        }
    }
    const std::string log = home + "/kassadesk.log";
    const char* const library = std::getenv("LD_LIBRARY_PATH");
    Environment env{home,
                    {{"REGSIM_USB_SOCKET", home + "/usb.sock"},
                     {"LD_LIBRARY_PATH", std::string(KD_REGSIM_USBSTUB_DIR ":" KD_REGSIM_DFUSTUB_DIR) +
                                             (library ? std::string(":") + library : std::string())},
                     {"QT_LOGGING_RULES", "kd.interface.info=true"}},
                    log};
    // As the demonstration runs it: the simulated bus watched (the udev stand-in), as udev tells
    // of a real one; without it, as with no udev daemon, the joined USB link looks for itself.
    if (busWatched)
        env.extra.emplace_back("KD_USB_BUS_SOCKET", home + "/usb.sock");
    env.extra.insert(env.extra.end(), seams.begin(), seams.end());
    pid_t pid = 0;
    if (timeToExposed(x, {KD_KASSADESK_PROGRAM}, KassadeskTitle, env, pid) < 0)
    {
        finish(pid);
        bench::failed(what.c_str(), "the window never showed");
        return;
    }
    if (!settings.empty() && !waitForText(log, "joined", pid, 30))
    {
        finish(pid);
        bench::failed(what.c_str(), "it did not join the register");
        return;
    }
    settle(pid);
    const bench::ProcessWakes before = bench::processWakes(pid);
    const double cpu0 = cpuSeconds(pid);
    const double start = bench::nowSeconds();
    sleep(unsigned(IdleSeconds));
    const bench::ProcessWakes after = bench::processWakes(pid);
    const double cpu1 = cpuSeconds(pid);
    const double wall = bench::nowSeconds() - start;
    finish(pid);
    int ended = 0;
    const double rate = double(after.since(before, &ended)) / wall;
    char measured[160];
    std::snprintf(measured, sizeof measured,
                  "%.2f wake-ups/s (%d threads, %d ended, %.0f s), %.3f %% of a core", rate, after.threads,
                  ended, wall, (cpu1 - cpu0) / wall * 100);
    bench::figure(what.c_str(), measured, "-", rate, goal);
}
} // namespace

int main()
{
    const char* display = std::getenv("DISPLAY");
    int screenNumber = 0;
    xcb_connection_t* x = xcb_connect(display, &screenNumber);
    if (!display || xcb_connection_has_error(x))
    {
        bench::failed("kassadesk start to window exposed", "no X server (run under Xvfb)");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    takeRootPattern(x, root);
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    char folder[] = "/tmp/kd-bench-startup-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string home = folder;

    startFigures(x, home, KD_KASSADESK_PROGRAM, KassadeskTitle, "kassadesk", true);
    startFigures(x, home, KD_NAKOPA_PROGRAM, NakopaTitle, "nakopa", false);

    {
        Regsim sim;
        if (!sim.start(home))
        {
            bench::failed("idle, every thread of kassadesk", "the register simulator did not start");
        }
        else
        {
            const std::string id = std::string("ID=") + Factory;
            // Wi-Fi to 127.0.0.1 (2130706433 as a number).
            idleFigure(x, home, "unconnected", {}, "<= 0 wake-ups/s");
            idleFigure(x, home, "USB (stand-in) connected, bus watched (udev stand-in)", {"interface=2", id},
                       "<= 1 wake-up/s");
            idleFigure(x, home, "USB (stand-in) connected, no device-change notices (no udev stand-in)",
                       {"interface=2", id}, "<= 1 wake-up/s", {}, false);
            idleFigure(x, home, "Wi-Fi UDP connected",
                       {"interface=4", id, "ip=2130706433", "port=" + sim.port("udp"), "protocol=0"},
                       "<= 1 wake-up/s");
            idleFigure(x, home, "Wi-Fi TCP connected",
                       {"interface=4", id, "ip=2130706433", "port=" + sim.port("tcp"), "protocol=1"},
                       "<= 1 wake-up/s");
            // The program's own seams: the simulator's pty added to the port list, the locator
            // asked on loopback instead of the broadcast.
            if (sim.address("pty").empty())
                unmeasured("idle, every thread of kassadesk, RS-232 (pty) connected",
                           "the simulator has no pty");
            else
                idleFigure(x, home, "RS-232 (pty) connected", {"interface=1", id}, "<= 1 wake-up/s",
                           {{"KD_EXTRA_SERIAL_PORTS", sim.address("pty")}});
            idleFigure(x, home, "Ethernet (loopback locator) connected", {"interface=3", id},
                       "<= 1 wake-up/s",
                       {{"KD_ETHERNET_LOCATOR", sim.address("locator")},
                        {"KD_ETHERNET_MODULE_PORT", sim.port("module")}});
        }
    }
    xcb_disconnect(x);
    std::system(("rm -rf '" + home + "'").c_str());
    return 0;
}
