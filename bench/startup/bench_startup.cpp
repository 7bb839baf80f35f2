// kassadesk's own program, started as the user starts it, to its main window exposed on the X
// server (run under Xvfb: bench/run-benches.sh does), beside a bare QMainWindow with a
// QTextEdit; then the processor time and GUI-thread wake-ups of kassadesk left unconnected.
// The window is seen from outside, through the X server's own events, so neither program is
// changed for the bench.

#include "benchstats.h"

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int Repetitions = 7;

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

pid_t spawn(const char* program, const std::string& home)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        if (chdir(home.c_str()) != 0)
            _exit(126);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Seconds from the start of the program to an Expose of a top-level window titled `title`;
// the program is left running in `pid`. Negative when it never came.
double timeToExposed(xcb_connection_t* x, const char* program, const char* title, const std::string& home,
                     pid_t& pid)
{
    const double start = bench::nowSeconds();
    pid = spawn(program, home);
    const double until = start + 60;
    while (bench::nowSeconds() < until)
    {
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (!event)
        {
            usleep(200);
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
        }
        else if (type == XCB_EXPOSE)
        {
            const auto* exposed = reinterpret_cast<xcb_expose_event_t*>(event);
            if (titleOf(x, exposed->window) == title)
            {
                free(event);
                return bench::nowSeconds() - start;
            }
        }
        free(event);
    }
    return -1;
}

void finish(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// Sum over the process's threads of the time on a processor (ns), and the main thread's
// voluntary switches (each one a sleep and a wake-up).
void sample(pid_t pid, double& cpuSeconds, long& wakeups)
{
    cpuSeconds = 0;
    wakeups = 0;
    const std::string base = "/proc/" + std::to_string(pid) + "/task/";
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // utime, stime, cutime... after the name; the name may hold blanks.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    std::vector<std::string> all;
    while (fields >> field)
        all.push_back(field);
    if (all.size() > 12)
        cpuSeconds = double(std::stol(all[11]) + std::stol(all[12])) / double(sysconf(_SC_CLK_TCK));
    std::ifstream status(base + std::to_string(pid) + "/status");
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            wakeups = std::stol(line.substr(24));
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
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    char folder[] = "/tmp/kd-bench-startup-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string home = folder;

    std::vector<double> m, b;
    pid_t pid = 0;
    const bool ok = bench::alternate(
        Repetitions,
        [&]
        {
            const double t = timeToExposed(x, KD_KASSADESK_PROGRAM, "Кассадеск", home, pid);
            finish(pid);
            return t;
        },
        [&]
        {
            const double t = timeToExposed(x, KD_BARE_WINDOW_PROGRAM, "bare", home, pid);
            finish(pid);
            return t;
        },
        m, b);
    if (ok)
        bench::timeFigure("kassadesk start to window exposed (Xvfb), vs bare QMainWindow+QTextEdit", m, b,
                          "<= 1.3x", 1e3, "ms");
    else
        bench::failed("kassadesk start to window exposed", "a window never showed");

    // kassadesk shown and unconnected: what it costs while nobody does anything.
    if (timeToExposed(x, KD_KASSADESK_PROGRAM, "Кассадеск", home, pid) > 0)
    {
        sleep(2);
        double cpu0, cpu1;
        long wake0, wake1;
        sample(pid, cpu0, wake0);
        const double start = bench::nowSeconds();
        sleep(10);
        sample(pid, cpu1, wake1);
        const double wall = bench::nowSeconds() - start;
        char measured[96];
        std::snprintf(measured, sizeof measured, "%.3f %% of a core, %.1f GUI wake-ups/s",
                      (cpu1 - cpu0) / wall * 100, double(wake1 - wake0) / wall);
        bench::figure("idle, kassadesk unconnected (Xvfb, whole process)", measured, "-",
                      (cpu1 - cpu0) / wall * 100, "0 GUI wake-ups/s (ratio column: % of a core)");
        finish(pid);
    }
    xcb_disconnect(x);
    std::system(("rm -rf " + home).c_str());
    return 0;
}
