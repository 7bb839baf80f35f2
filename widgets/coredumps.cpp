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
    // Hard limit too: nothing later in the program can raise it again.
    const rlimit none = {0, 0};
    refused = ::setrlimit(RLIMIT_CORE, &none) == 0;
#endif
#if defined(Q_OS_LINUX)
    // Also covers a core piped to a system handler, which ignores the limit.
    refused = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && refused;
#endif
    return refused;
}
