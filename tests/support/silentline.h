#ifndef SILENTLINE_H
#define SILENTLINE_H

// A serial line where nothing answers: a pseudo-terminal whose other end is held open and never
// read, as a port with no register behind it. The RS-232 link probes it at every rate in vain.

#include <QString>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

class SilentLine
{
public:
    SilentLine()
    {
        intMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (intMaster < 0 || ::grantpt(intMaster) != 0 || ::unlockpt(intMaster) != 0)
            return;
        qstrSlave = QString::fromLocal8Bit(::ptsname(intMaster));
        // Kept open and raw, so the line exists with no echo before the program opens it.
        intSlaveKeep = ::open(::ptsname(intMaster), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio{};
        if (intSlaveKeep >= 0 && ::tcgetattr(intSlaveKeep, &tio) == 0)
        {
            ::cfmakeraw(&tio);
            ::tcsetattr(intSlaveKeep, TCSANOW, &tio);
        }
    }
    ~SilentLine()
    {
        for (int fd : {intSlaveKeep, intMaster})
            if (fd >= 0)
                ::close(fd);
    }
    SilentLine(const SilentLine&) = delete;
    SilentLine& operator=(const SilentLine&) = delete;

    bool ok() const { return intSlaveKeep >= 0; }
    QString path() const { return qstrSlave; }

private:
    int intMaster = -1;
    int intSlaveKeep = -1;
    QString qstrSlave;
};

#endif // SILENTLINE_H
