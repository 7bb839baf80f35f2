#ifndef PROCESSWAKES_H
#define PROCESSWAKES_H

// Wake-ups of every thread of a process, read from /proc: each time a thread went to sleep
// (a voluntary switch) it was woken once. A thread pre-empted while it runs (a nonvoluntary
// switch) did not sleep: that is the machine's load, not a wake-up, and is left out. Linux only.

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace bench
{
struct ProcessWakes
{
    long long switches = 0; // summed over the threads alive at the reading
    int threads = 0;
    std::map<std::string, long long> byThread; // task id: its switches

    // Wake-ups between an earlier reading and this one. A thread started since counts all of
    // its own; one that ended since took its count with it, so it counts the one wake-up that
    // ended it, at least (`ended` tells how many there were).
    long long since(const ProcessWakes& earlier, int* ended = nullptr) const
    {
        long long total = 0;
        for (const auto& each : byThread)
        {
            const auto before = earlier.byThread.find(each.first);
            total += each.second - (before == earlier.byThread.end() ? 0 : before->second);
        }
        int gone = 0;
        for (const auto& each : earlier.byThread)
            gone += byThread.count(each.first) ? 0 : 1;
        if (ended)
            *ended = gone;
        return total + gone;
    }
};

// The wake-ups of one thread so far, from its status file (/proc/<pid>/task/<tid>/status); false
// when the thread is gone.
inline bool taskWakes(const std::string& statusPath, long long& switches)
{
    std::ifstream status(statusPath);
    std::string line;
    const char* const key = "voluntary_ctxt_switches:";
    while (std::getline(status, line))
        if (line.compare(0, std::strlen(key), key) == 0)
        {
            switches = std::stoll(line.substr(std::strlen(key)));
            return true;
        }
    return false;
}

inline ProcessWakes processWakes(pid_t pid)
{
    ProcessWakes wakes;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return wakes;
    while (const dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] == '.')
            continue;
        long long switches = 0;
        if (!taskWakes(tasks + "/" + entry->d_name + "/status", switches))
            continue;
        ++wakes.threads;
        wakes.switches += switches;
        wakes.byThread[entry->d_name] = switches;
    }
    closedir(dir);
    return wakes;
}
} // namespace bench

#endif // PROCESSWAKES_H
