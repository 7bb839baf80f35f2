#ifndef PROCESSWAKES_H
#define PROCESSWAKES_H

// Wake-ups of every thread of a process, read from /proc: each switch onto a processor of a
// thread that slept (voluntary) or was pre-empted (nonvoluntary) counts one. Linux only.

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace bench
{
struct ProcessWakes
{
    long long switches = 0; // summed over the threads alive at the reading
    int threads = 0;
};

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
        std::ifstream status(tasks + "/" + entry->d_name + "/status");
        std::string line;
        bool seen = false;
        while (std::getline(status, line))
        {
            // "voluntary_ctxt_switches:" and "nonvoluntary_ctxt_switches:" both end so.
            const size_t colon = line.find("ctxt_switches:");
            if (colon == std::string::npos)
                continue;
            wakes.switches += std::stoll(line.substr(colon + std::strlen("ctxt_switches:")));
            seen = true;
        }
        if (seen)
            ++wakes.threads;
    }
    closedir(dir);
    return wakes;
}
} // namespace bench

#endif // PROCESSWAKES_H
