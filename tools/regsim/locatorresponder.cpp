/*
 * Answers the locator request over UDP from a polling thread. start() binds the socket, notes its
 * port and starts loop(), which waits, reads a datagram, checks it and sends the bytes built by
 * reply(). The settings and the request counter share m_mutex, so they can be changed or read from
 * another thread while loop() runs; a change shows in the next reply built.
 */
#include "locatorresponder.h"

#include "registersimulator.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace regsim
{

const char* const LocatorResponder::kModuleTitle = "TI Stellaris Serial2Ethernet Module";

LocatorResponder::LocatorResponder() : m_title(kModuleTitle) {}

LocatorResponder::~LocatorResponder()
{
    // The thread runs this class's loop() and uses m_fd, so it has to end before the descriptor is
    // closed.
    stop();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LocatorResponder::start(const QString& address, quint16 port, QString* error)
{
    m_fd = bindInet(SOCK_DGRAM, address, port, error);
    if (m_fd < 0)
        return false;
    m_port = boundPort(m_fd);
    return startThread(error);
}

void LocatorResponder::setModuleAddress(quint32 ipv4)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_address = ipv4;
}

void LocatorResponder::setTitle(const QByteArray& title)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_title = title;
}

void LocatorResponder::setReplyLength(int length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The length travels in one byte of the reply, hence 255; at 4 the checksum still has a byte
    // of its own after the first three.
    m_length = qBound(4, length, 255);
}

void LocatorResponder::setBadChecksum(bool bad)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_badChecksum = bad;
}

void LocatorResponder::setCopies(int copies)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_copies = qMax(0, copies);
}

int LocatorResponder::requestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

bool LocatorResponder::isLocatorRequest(const QByteArray& d)
{
    return d.size() == 4 && quint8(d[0]) == 0xFF && quint8(d[1]) == 0x04 && quint8(d[2]) == 0x02 &&
           quint8(d[3]) == 0xFB;
}

QByteArray LocatorResponder::reply() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Built at 84 bytes or more so that the fixed offsets below stay in range (the last title byte
    // is 19 + 62 = 81) even for a short reply; the cut comes afterwards.
    QByteArray r(qMax(84, m_length), '\0');
    r[0] = char(0xFE);
    r[1] = char(m_length);
    r[2] = char(0x02);
    r[3] = char(0x01);          // board type
    r[4] = char(0x01);          // board id
    for (int i = 0; i < 4; ++i) // address as it appears on the wire
        r[5 + i] = char((m_address >> (8 * (3 - i))) & 0xFF);
    const unsigned char mac[6] = {0x00, 0x1A, 0xB6, 0x00, 0x00, 0x42};
    for (int i = 0; i < 6; ++i)
        r[9 + i] = char(mac[i]);
    r[15] = char(0x01); // firmware version 1
    const QByteArray title = m_title.left(63);
    for (int i = 0; i < title.size(); ++i)
        r[19 + i] = title[i];
    r.truncate(m_length);
    quint8 sum = 0;
    for (int i = 0; i < m_length - 1; ++i)
        sum = quint8(sum + quint8(r[i]));
    // The last byte brings the sum of the reply to 0 modulo 256, as in the request: FF + 04 + 02 +
    // FB = 0x200. It is computed after the cut, so a short reply has a matching one too.
    r[m_length - 1] = char(quint8(0 - sum) + (m_badChecksum ? 1 : 0));
    return r;
}

void LocatorResponder::loop()
{
    std::vector<pollfd> fds;
    for (;;)
    {
        fds.clear();
        fds.push_back(pollfd{m_fd, POLLIN, 0});
        if (!waitForEvents(fds, -1))
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        char buffer[2048];
        sockaddr_in from;
        socklen_t length = sizeof from;
        const ssize_t n =
            ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (n <= 0 || !isLocatorRequest(QByteArray(buffer, int(n))))
            continue;
        int copies;
        {
            // The lock ends with this block because reply() takes the same non-recursive mutex.
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_requests;
            copies = m_copies;
        }
        const QByteArray answer = reply();
        for (int i = 0; i < copies; ++i)
            ::sendto(m_fd, answer.constData(), size_t(answer.size()), 0, reinterpret_cast<sockaddr*>(&from),
                     sizeof from);
    }
}

} // namespace regsim
