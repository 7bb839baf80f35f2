// Stand-in for a program that our launcher starts: writes to the file named by its first argument
// what it inherited from its starter, one "name: value" line each: the descriptors open above 2,
// the blocked and the ignored signals (as the kernel lists them), the hard core-size limit and its
// parent's process id.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::string descriptors;
    if (DIR* folder = ::opendir("/proc/self/fd"))
    {
        const int own = ::dirfd(folder);
        while (const dirent* entry = ::readdir(folder))
        {
            const int fd = std::atoi(entry->d_name);
            if (entry->d_name[0] != '.' && fd > 2 && fd != own)
                descriptors += std::string(" ") + entry->d_name;
        }
        ::closedir(folder);
    }
    std::string blocked, ignored;
    if (std::FILE* status = std::fopen("/proc/self/status", "r"))
    {
        char line[256];
        while (std::fgets(line, sizeof line, status))
        {
            line[std::strcspn(line, "\n")] = '\0';
            if (std::strncmp(line, "SigBlk:", 7) == 0)
                blocked = line + 7;
            else if (std::strncmp(line, "SigIgn:", 7) == 0)
                ignored = line + 7;
        }
        std::fclose(status);
    }
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);

    const std::string path = argv[1];
    std::FILE* out = std::fopen((path + ".part").c_str(), "w");
    if (!out)
        return 3;
    std::fprintf(out, "fds:%s\nblocked:%s\nignored:%s\ncorehard: %s\nparent: %ld\n", descriptors.c_str(),
                 blocked.c_str(), ignored.c_str(),
                 core.rlim_max == RLIM_INFINITY ? "unlimited" : std::to_string(core.rlim_max).c_str(),
                 long(::getppid()));
    std::fclose(out);
    // Appear complete or not at all.
    std::rename((path + ".part").c_str(), path.c_str());
    return 0;
}
