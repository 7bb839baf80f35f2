// A save of the program's own cut off amid its writing, as the program's end by a power cut or a
// kill leaves it: the file named by the argument is saved through the program's own writer while
// the file-size limit stops the process after the given number of bytes. What the writer made
// beside the file stays there, as it would.
#include "tuserfile.h"

#include <QByteArray>
#include <QString>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const rlim_t cut = rlim_t(std::atol(argv[2]));
    // Killed by the limit, and without a core file.
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit noCore{0, 0};
    const rlimit size{cut, cut};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0 || ::setrlimit(RLIMIT_FSIZE, &size) != 0)
        return 3;
    QString reason;
    TUserFile::write(QString::fromLocal8Bit(argv[1]), QByteArray(int(cut) * 4 + 1, 'x'), reason);
    // Never here: the save was to be cut off.
    return 4;
}
