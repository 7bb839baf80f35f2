/*
 * Serves the simulated register to several TCP clients from one poll loop. The loop owns the
 * client list, and each client pairs a socket with its own RegisterSession on the shared
 * simulator: received bytes are fed to the session, chunks that fall due are queued in unsent, and
 * flushClient writes what the socket takes. Other threads share the greeting, the counts and the
 * drop request with the loop under m_mutex. The listening socket must be bound before the loop
 * runs, which start sees to.
 */
#include "tcptransport.h"

#include "registersession.h"
#include "registersimulator.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace regsim
{

namespace
{

// No destructor closes fd, so code that removes a client must close it first.
struct Client
{
    int fd = -1;
    std::unique_ptr<RegisterSession> session;
    QByteArray greeting;
    qint64 greetingDue = 0;
    QByteArray unsent; // what the socket did not take yet
};

// Writes what the socket takes; keeps the rest.
bool flushClient(Client& client)
{
    while (!client.unsent.isEmpty())
    {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE,
        // which by default ends the process.
        const ssize_t n =
            ::send(client.fd, client.unsent.constData(), size_t(client.unsent.size()), MSG_NOSIGNAL);
        // A full socket buffer is no failure: true keeps the client and its remaining bytes, false
        // tells the caller to close it.
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        client.unsent.remove(0, int(n));
    }
    return true;
}

} // namespace

TcpTransport::TcpTransport(RegisterSimulator* simulator) : m_simulator(simulator) {}

TcpTransport::~TcpTransport()
{
    // Comes before the close because the loop polls and accepts on m_listenFd.
    stop();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

bool TcpTransport::start(const QString& address, quint16 port, QString* error)
{
    m_listenFd = bindInet(SOCK_STREAM, address, port, error);
    if (m_listenFd < 0)
        return false;
    if (::listen(m_listenFd, 8) != 0)
    {
        if (error)
            *error = QStringLiteral("listen failed");
        ::close(m_listenFd);
        // Keeps the destructor from closing the same descriptor number again.
        m_listenFd = -1;
        return false;
    }
    m_port = boundPort(m_listenFd);
    return startThread(error);
}

void TcpTransport::setGreeting(const QByteArray& bytes, int delayMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_greeting = bytes;
    m_greetingDelayMs = delayMs;
}

int TcpTransport::connectionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

int TcpTransport::acceptedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_accepted;
}

void TcpTransport::dropConnections()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The client list is local to the loop, so this only leaves a request, and the loop does
        // the closing once woken.
        m_dropRequested = true;
    }
    wake();
}

void TcpTransport::loop()
{
    std::vector<Client> clients;
    std::vector<pollfd> fds;
    for (;;)
    {
        qint64 deadline = -1;
        fds.clear();
        // The listener takes slot 0, so client i is found at fds[i + 1].
        fds.push_back(pollfd{m_listenFd, POLLIN, 0});
        for (Client& c : clients)
        {
            short events = POLLIN;
            // Asked for only while bytes wait; otherwise a writable socket would make poll return
            // at once, over and over.
            if (!c.unsent.isEmpty())
                events |= POLLOUT;
            fds.push_back(pollfd{c.fd, events, 0});
            // While a greeting is pending the session's chunks are held back, so its deadlines
            // must not wake the loop.
            const qint64 d = c.greeting.isEmpty() ? c.session->nextDeadlineMs() : c.greetingDue;
            if (d >= 0 && (deadline < 0 || d < deadline))
                deadline = d;
        }
        if (!waitForEvents(fds, timeoutUntil(deadline)))
            break;

        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_dropRequested)
            {
                m_dropRequested = false;
                for (Client& c : clients)
                    ::close(c.fd);
                clients.clear();
                m_connections = 0;
                // fds still describes the closed sockets, so the pass starts over.
                continue;
            }
        }

        const qint64 now = monotonicMs();
        std::vector<bool> closed(clients.size(), false);
        for (size_t i = 0; i < clients.size(); ++i)
        {
            const short revents = fds[i + 1].revents;
            if (revents & (POLLIN | POLLHUP | POLLERR))
            {
                char buffer[4096];
                const ssize_t n = ::recv(clients[i].fd, buffer, sizeof buffer, 0);
                if (n > 0)
                    clients[i].session->feed(QByteArray(buffer, int(n)), now);
                else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    closed[i] = true;
            }
        }
        // Clients without input are visited too, because a chunk or a greeting may fall due by
        // time alone.
        for (size_t i = 0; i < clients.size(); ++i)
        {
            Client& c = clients[i];
            if (closed[i])
                continue;
            // The greeting goes first; the register's bytes wait behind it.
            if (!c.greeting.isEmpty())
            {
                if (c.greetingDue > now)
                    continue;
                c.unsent += c.greeting;
                c.greeting.clear();
            }
            for (const QByteArray& chunk : c.session->takeDueChunks(now))
            {
                c.unsent += chunk;
                // Pieces go out on their own so that a split answer is seen as such.
                if (!flushClient(c))
                {
                    closed[i] = true;
                    break;
                }
            }
            // Needed also when no chunk was due: it sends a lone greeting or bytes left from an
            // earlier pass.
            if (!closed[i] && !flushClient(c))
                closed[i] = true;
        }
        // Going backwards keeps the indexes in closed valid while erase shifts later clients down.
        for (size_t i = clients.size(); i-- > 0;)
        {
            if (!closed[i])
                continue;
            ::close(clients[i].fd);
            clients.erase(clients.begin() + long(i));
        }

        // New clients join last, since one added earlier in the pass would have no slot in fds or
        // closed.
        if (fds[0].revents & POLLIN)
        {
            // Non-blocking, so that one slow client cannot stall the others in recv or send.
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0)
            {
                // TCP_NODELAY keeps the kernel from holding small pieces back to join them, which
                // could hide a split answer.
                const int one = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                Client c;
                c.fd = fd;
                c.session = std::make_unique<RegisterSession>(m_simulator, RegisterSession::Mode::Stream);
                std::lock_guard<std::mutex> lock(m_mutex);
                c.greeting = m_greeting;
                c.greetingDue = monotonicMs() + m_greetingDelayMs;
                ++m_accepted;
                clients.push_back(std::move(c));
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections = int(clients.size());
    }
    for (Client& c : clients)
        ::close(c.fd);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connections = 0;
}

} // namespace regsim
