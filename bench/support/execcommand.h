#ifndef EXECCOMMAND_H
#define EXECCOMMAND_H

// In a forked child: becomes the program of `command` (its path first, then its arguments), or
// ends with 127 when it cannot be started.

#include <unistd.h>

#include <string>
#include <vector>

namespace bench
{
[[noreturn]] inline void execCommand(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}
} // namespace bench

#endif // EXECCOMMAND_H
