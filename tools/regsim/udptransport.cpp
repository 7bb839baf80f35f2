/*
 * Plays the register over a UDP socket. start() binds the socket and starts a thread, on which
 * loop() waits for a datagram or for the earliest moment a session has something due, feeds what
 * came to its sender's session and sends out what has fallen due. The sessions live inside loop()
 * alone; other threads see just their count, copied out under m_mutex.
 */
#include "udptransport.h"

#include "registersession.h"
#include "registersimulator.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <utility>

namespace regsim
{

namespace
{
// A forgotten peer must not keep memory for ever.
constexpr size_t kMaxPeers = 64;
} // namespace

UdpTransport::UdpTransport(RegisterSimulator* simulator) : m_simulator(simulator) {}

UdpTransport::~UdpTransport()
{
    // Ends the loop before its socket is closed, and while m_mutex and m_peers, which the loop
    // writes, still exist.
    stop();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool UdpTransport::start(const QString& address, quint16 port, QString* error)
{
    m_fd = bindInet(SOCK_DGRAM, address, port, error);
    if (m_fd < 0)
        return false;
    m_port = boundPort(m_fd);
    return startThread(error);
}

int UdpTransport::peerCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peers;
}

void UdpTransport::loop()
{
    struct Peer
    {
        sockaddr_in address;
        std::unique_ptr<RegisterSession> session;
    };
    std::map<std::pair<quint32, quint16>, Peer> peers;
    std::vector<pollfd> fds;
    for (;;)
    {
        // Negative means nothing is due: sessions giving -1, 500 and 300 make it 300.
        qint64 deadline = -1;
        for (auto& entry : peers)
        {
            const qint64 d = entry.second.session->nextDeadlineMs();
            if (d >= 0 && (deadline < 0 || d < deadline))
                deadline = d;
        }
        fds.clear();
        fds.push_back(pollfd{m_fd, POLLIN, 0});
        if (!waitForEvents(fds, timeoutUntil(deadline)))
            break;
        const qint64 now = monotonicMs();
        if (fds[0].revents & POLLIN)
        {
            char buffer[65536];
            sockaddr_in from;
            socklen_t length = sizeof from;
            const ssize_t n =
                ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n > 0)
            {
                // Both parts stay in network byte order, as the key is just compared.
                const auto key = std::make_pair(quint32(from.sin_addr.s_addr), quint16(from.sin_port));
                auto it = peers.find(key);
                // Entries stay until the loop ends, so with 64 held a datagram from a 65th address
                // is read and dropped.
                if (it == peers.end() && peers.size() < kMaxPeers)
                {
                    Peer peer;
                    peer.address = from;
                    peer.session =
                        std::make_unique<RegisterSession>(m_simulator, RegisterSession::Mode::Stream);
                    it = peers.emplace(key, std::move(peer)).first;
                }
                if (it != peers.end())
                    it->second.session->feed(QByteArray(buffer, int(n)), now);
            }
        }
        // Each session is asked, not just the sender's, since a deadline may have ended the wait.
        for (auto& entry : peers)
        {
            Peer& peer = entry.second;
            for (const QByteArray& chunk : peer.session->takeDueChunks(now))
                ::sendto(m_fd, chunk.constData(), size_t(chunk.size()), 0,
                         reinterpret_cast<const sockaddr*>(&peer.address), sizeof peer.address);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_peers = int(peers.size());
    }
}

} // namespace regsim
