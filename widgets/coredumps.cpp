#include "coredumps.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/prctl.h>
#endif

bool refuseCoreDumps()
{
    bool refused = true;
#if defined(Q_OS_UNIX)
    // The soft limit only: a hard limit of 0 would pass to every program we start (nakopa, the
    // installer), which could then never allow a core file of their own. Not being dumpable is
    // what holds here, and that ends at the other program's start.
    rlimit core = {0, 0};
    refused = ::getrlimit(RLIMIT_CORE, &core) == 0;
    core.rlim_cur = 0;
    refused = ::setrlimit(RLIMIT_CORE, &core) == 0 && refused;
#endif
#if defined(Q_OS_LINUX)
    // Also covers a core piped to a system handler, which ignores the limit.
    refused = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && refused;
#endif
    return refused;
}
