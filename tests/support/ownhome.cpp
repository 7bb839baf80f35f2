// Every test executable carries this. CTest gives each test a home and XDG folders of its own;
// a test started by hand (a developer running the binary, a debugger) would otherwise use the
// person's real home, and a page that makes its data folder would make it there. Before any Qt
// code runs, such a run takes the folders that CTest would have given it.

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
struct OwnHome
{
    OwnHome()
    {
        const char* home = std::getenv("HOME");
        const char* homes = KD_TEST_HOMES;
        if (home && std::strncmp(home, homes, std::strlen(homes)) == 0)
            return;
        const std::string root = KD_TEST_HOME_ROOT;
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    }
} ownHome;
} // namespace
