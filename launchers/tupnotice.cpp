#include "tupnotice.h"

#include "tprogramstart.h"

#include <QByteArray>
#include <QtGlobal>

#ifndef Q_OS_WIN
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace
{
QByteArray& socketPath()
{
    static QByteArray path;
    return path;
}
} // namespace

void TUpNotice::take()
{
    socketPath() = qgetenv(TProgramStart::NoticeVariable);
    qunsetenv(TProgramStart::NoticeVariable);
#ifndef Q_OS_WIN
    if (!socketPath().isEmpty())
    {
        ::signal(SIGPIPE, SIG_IGN);
        // Not for whatever this program starts before it is up.
        if (::fcntl(3, F_GETFD) >= 0)
            ::fcntl(3, F_SETFD, FD_CLOEXEC);
    }
#endif
}

void TUpNotice::tell()
{
    const QByteArray path = socketPath();
    socketPath().clear();
#ifndef Q_OS_WIN
    sockaddr_un address = {};
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // A local socket that listens takes the connection and the few bytes at once.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        (void)::send(fd, "up\n", 3, MSG_NOSIGNAL);
    ::close(fd);
    // The standard error the starter had, kept as descriptor 3: ours from now on, wherever it
    // goes (the terminal, a log), whether the starter lives or not.
    if (::fcntl(3, F_GETFD) >= 0)
    {
        ::dup2(3, STDERR_FILENO);
        ::close(3);
    }
    ::signal(SIGPIPE, SIG_DFL);
#endif
}
