/*
 * Serves many clients from one thread with a single poll loop. Each round gathers the descriptors,
 * waits, reads what came into a client's input, lets serve() turn it into output and sends as much
 * as the socket takes. New clients are accepted at the end of the round, so that a client's index
 * and its entry in fds agree until then.
 */
#include "unixsocketserver.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace regsim
{

UnixSocketServer::~UnixSocketServer()
{
    stop();
    // The path is unlinked just when this object listened on it; after a failed start() the
    // destructor leaves it alone.
    if (m_listenFd >= 0)
    {
        ::close(m_listenFd);
        ::unlink(m_path.toLocal8Bit().constData());
    }
}

bool UnixSocketServer::start(const QString& socketPath, QString* error)
{
    m_listenFd = listenUnix(socketPath, error);
    if (m_listenFd < 0)
        return false;
    m_path = socketPath;
    return startThread(error);
}

void UnixSocketServer::loop()
{
    struct Client
    {
        int fd;
        QByteArray input;
        QByteArray output;
    };
    std::vector<Client> clients;
    std::vector<pollfd> fds;
    for (;;)
    {
        fds.clear();
        fds.push_back(pollfd{m_listenFd, POLLIN, 0});
        for (const Client& c : clients)
            fds.push_back(pollfd{c.fd, short(POLLIN | (c.output.isEmpty() ? 0 : POLLOUT)), 0});
        if (!waitForEvents(fds, keptWaitMs()))
            break;
        // Backwards, because erase() moves just the later clients, which are done: removing 1 of
        // 0, 1, 2 shifts 2 alone, and fds[1] still belongs to client 0.
        for (size_t i = clients.size(); i-- > 0;)
        {
            Client& c = clients[i];
            bool closed = false;
            if (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR))
            {
                char buffer[4096];
                const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
                if (n > 0)
                    c.input.append(buffer, int(n));
                else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    closed = true;
            }
            // A request refused for good still gets its answer before the connection closes.
            m_served = c.fd;
            const bool refused = !closed && !serve(c.input, c.output);
            while (!closed && !c.output.isEmpty())
            {
                const ssize_t n = ::send(c.fd, c.output.constData(), size_t(c.output.size()), MSG_NOSIGNAL);
                if (n < 0)
                {
                    closed = errno != EAGAIN && errno != EINTR;
                    break;
                }
                c.output.remove(0, int(n));
            }
            closed = closed || refused;
            if (closed)
            {
                // Told before close(), after which the system may give the same number to a new
                // client.
                clientClosed(c.fd);
                ::close(c.fd);
                clients.erase(clients.begin() + long(i));
            }
        }
        if (fds[0].revents & POLLIN)
        {
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0)
                clients.push_back(Client{fd, QByteArray(), QByteArray()});
        }
    }
    for (const Client& c : clients)
        ::close(c.fd);
}

} // namespace regsim
