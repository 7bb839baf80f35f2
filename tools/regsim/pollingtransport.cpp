/*
 * Runs a transport's loop() on a thread of its own and lets other threads interrupt its wait; the
 * free functions below parse addresses and open the sockets such loops poll. startThread() begins
 * the loop, which calls waitForEvents() until that returns false. stop() sets m_stopping and
 * writes to the wake pipe, which waitForEvents() polls beside the caller's descriptors.
 */
#include "pollingtransport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "registersimulator.h"

namespace regsim
{

PollingTransport::PollingTransport()
{
    // Both ends are non-blocking: draining the pipe must end when it is empty, and wake() must not
    // hang on a full one. A failure is kept as -1 and reported by startThread().
    if (::pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wakePipe[0] = m_wakePipe[1] = -1;
}

PollingTransport::~PollingTransport()
{
    // By now the derived part is gone, so a derived class has to call stop() in its own
    // destructor, while its loop() can still run. This call covers a thread that was never stopped
    // there.
    stop();
    for (int fd : m_wakePipe)
        if (fd >= 0)
            ::close(fd);
}

bool PollingTransport::startThread(QString* error)
{
    // A thread whose loop has ended by itself still counts as running until stop() has joined it.
    if (m_thread.joinable())
    {
        if (error)
            *error = QStringLiteral("already running");
        return false;
    }
    if (m_wakePipe[0] < 0)
    {
        if (error)
            *error = QStringLiteral("no wake-up pipe");
        return false;
    }
    // Cleared before the thread exists; a flag left from an earlier stop() would end the new loop
    // at its first wait.
    m_stopping = false;
    m_thread = std::thread([this] { loop(); });
    return true;
}

void PollingTransport::stop()
{
    // The flag is set before the wake-up so that the woken thread finds it. A thread cannot join
    // itself, so a call from within loop() only asks for the end and leaves the join to a later
    // call.
    m_stopping = true;
    wake();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void PollingTransport::wake()
{
    if (m_wakePipe[1] >= 0)
    {
        const char byte = 1;
        ssize_t written = ::write(m_wakePipe[1], &byte, 1);
        (void)written;
    }
}

bool PollingTransport::waitForEvents(std::vector<pollfd>& fds, int timeoutMs)
{
    if (m_stopping)
        return false;
    // The pipe goes last and is removed again before returning, so the caller's indices stay
    // valid. A wake() also returns true with none of the caller's descriptors ready, which is why
    // revents has to be checked.
    fds.push_back(pollfd{m_wakePipe[0], POLLIN, 0});
    int rc;
    do
    {
        rc = ::poll(fds.data(), nfds_t(fds.size()), timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (fds.back().revents & POLLIN)
    {
        char drain[64];
        while (::read(m_wakePipe[0], drain, sizeof drain) > 0)
        {
        }
    }
    fds.pop_back();
    return !m_stopping;
}

int PollingTransport::timeoutUntil(qint64 deadlineMs)
{
    // A negative deadline means no deadline, and poll then waits without limit. Waits are capped
    // at a minute: 90 seconds ahead gives 60000, and the caller has to compute the rest after
    // waking.
    if (deadlineMs < 0)
        return -1;
    const qint64 wait = deadlineMs - monotonicMs();
    return wait <= 0 ? 0 : int(qMin<qint64>(wait, 60000));
}

bool parseHostPort(const QString& text, QString* host, quint16* port)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    bool ok = false;
    const uint value = text.mid(colon + 1).toUInt(&ok);
    if (!ok || value > 0xFFFF)
        return false;
    *host = text.left(colon);
    *port = quint16(value);
    return true;
}

int bindInet(int type, const QString& address, quint16 port, QString* error)
{
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // Takes numeric IPv4 addresses only; a name such as localhost is not resolved but refused.
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &addr.sin_addr) != 1)
    {
        if (error)
            *error = QStringLiteral("not an IPv4 address: %1").arg(address);
        return -1;
    }
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
    {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    {
        if (error)
            *error = QStringLiteral("bind %1:%2: %3")
                         .arg(address)
                         .arg(port)
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return -1;
    }
    return fd;
}

quint16 boundPort(int fd)
{
    sockaddr_in addr;
    socklen_t length = sizeof addr;
    // Tells the port the system chose when the socket was bound to port 0; 0 itself stands for
    // failure.
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

int listenUnix(const QString& socketPath, QString* error)
{
    const QByteArray path = socketPath.toLocal8Bit();
    sockaddr_un addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The path must leave room for the closing zero byte that the cleared structure provides.
    if (path.isEmpty() || path.size() >= int(sizeof addr.sun_path))
    {
        if (error)
            *error = QStringLiteral("bad socket path: %1").arg(socketPath);
        return -1;
    }
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    // Only a socket left by an earlier run is taken away; any other file at the path is not ours.
    struct stat existing;
    // lstat does not follow a symbolic link, so a link at the path counts as some other file and
    // is left alone.
    if (::lstat(path.constData(), &existing) == 0)
    {
        if (!S_ISSOCK(existing.st_mode))
        {
            if (error)
                *error = QStringLiteral("%1: exists and is not a socket; not replaced").arg(socketPath);
            return -1;
        }
        ::unlink(path.constData());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0)
    {
        // The message is made before close(), which could change errno.
        if (error)
            *error = QStringLiteral("%1: %2").arg(socketPath, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace regsim
