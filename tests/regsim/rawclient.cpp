/*
 * Plain descriptor I/O for talking to a register over loopback TCP, loopback UDP or a serial line,
 * byte by byte as sent. The open functions return a descriptor the caller owns and later passes to
 * closeFd, or -1. The stream readers poll against a deadline and hand back what has arrived by
 * then, so a short result means timeout, end or error. readAnswer joins the pieces of readPieces,
 * which stops as soon as frameComplete finds an answer.
 */
#include "rawclient.h"

#include <cerrno>

#include "regsimcodec.h"

#include <QList>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace rawclient
{

namespace
{

qint64 nowMs()
{
    using namespace std::chrono;
    // A steady clock, so a change of the system time can't stretch or cut a deadline.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

sockaddr_in loopback(quint16 port)
{
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

bool waitReadable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    // A hang-up counts as readable, so the caller goes on to read() and sees the end there.
    // Timeout and poll errors both give false.
    return ::poll(&p, 1, ms) > 0 && (p.revents & (POLLIN | POLLHUP));
}

// An echoed request or garbage may come first: any start byte can begin the answer.
bool frameComplete(const QByteArray& bytes)
{
    for (int i = bytes.indexOf(char(0x02)); i >= 0; i = bytes.indexOf(char(0x02), i + 1))
    {
        const regsim::AnswerFrame frame = regsim::parseAnswerFrame(bytes.mid(i));
        // A frame with a wrong CRC counts only if it ends exactly where the bytes end: found at 3
        // with a size of 10, it needs 13 bytes in all. This keeps a stray start byte in the
        // garbage from ending the read early.
        if (frame.complete && (frame.crcOk || i + frame.frameSize == bytes.size()))
            return true;
    }
    return false;
}

speed_t speedOf(int baud)
{
    // A new rate needs a case here before it can be passed to openSerial or setSerialSpeed.
    switch (baud)
    {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B0;
    }
}

} // namespace

int connectTcp(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

int openUdp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system pick a free one, to which the other side can answer.
    sockaddr_in addr = loopback(0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendUdp(int fd, quint16 port, const QByteArray& bytes)
{
    sockaddr_in addr = loopback(port);
    return ::sendto(fd, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<sockaddr*>(&addr),
                    sizeof addr) == bytes.size();
}

QByteArray receiveUdp(int fd, int timeoutMs, quint16* fromPort)
{
    if (!waitReadable(fd, timeoutMs))
        return QByteArray();
    // Larger than any UDP payload, so a datagram is never cut.
    char buffer[65536];
    sockaddr_in from;
    socklen_t length = sizeof from;
    const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0)
        return QByteArray();
    if (fromPort)
        *fromPort = ntohs(from.sin_port);
    return QByteArray(buffer, int(n));
}

bool setSerialSpeed(int fd, int baudRate)
{
    termios tio;
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, speedOf(baudRate));
    ::cfsetospeed(&tio, speedOf(baudRate));
    // TCSANOW applies at once, without waiting for pending output, so the speed can be changed on
    // an open line.
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

int openSerial(const QString& path, int baudRate)
{
    // O_NOCTTY keeps the line from becoming the controlling terminal of the test process.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (!setSerialSpeed(fd, baudRate))
    {
        ::close(fd);
        return -1;
    }
    ::tcflush(fd, TCIOFLUSH);
    return fd;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    int done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return false;
        // A short write is carried on: if 4 of 10 bytes are taken, the next call starts at offset
        // 4 with 6 left.
        done += int(n);
    }
    return true;
}

// Collects for the whole time given, whatever frames arrive; only an end or an error stops it
// sooner.
QByteArray readFor(int fd, int ms)
{
    QByteArray out;
    const qint64 end = nowMs() + ms;
    for (qint64 left = ms; left > 0; left = end - nowMs())
    {
        if (!waitReadable(fd, int(left)))
            break;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, int(n));
    }
    return out;
}

// Reads and drops whatever is still pending, because the end of the stream shows only after it. A
// reset counts as closed, silence until the deadline doesn't.
bool closedByPeer(int fd, int ms)
{
    const qint64 end = nowMs() + ms;
    for (qint64 left = ms; left > 0; left = end - nowMs())
    {
        if (!waitReadable(fd, int(left)))
            return false;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0)
            return errno == ECONNRESET;
    }
    return false;
}

QList<QByteArray> readPieces(int fd, int timeoutMs)
{
    QList<QByteArray> pieces;
    QByteArray all;
    const qint64 end = nowMs() + timeoutMs;
    while (!frameComplete(all))
    {
        const qint64 left = end - nowMs();
        if (left <= 0 || !waitReadable(fd, int(left)))
            break;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        // One entry for each read(), which keeps visible how the answer was split on its way.
        pieces.append(QByteArray(buffer, int(n)));
        all.append(buffer, int(n));
    }
    return pieces;
}

QByteArray readAnswer(int fd, int timeoutMs)
{
    QByteArray all;
    for (const QByteArray& piece : readPieces(fd, timeoutMs))
        all += piece;
    return all;
}

QByteArray readCount(int fd, int count, int timeoutMs)
{
    QByteArray out;
    const qint64 end = nowMs() + timeoutMs;
    while (out.size() < count)
    {
        const qint64 left = end - nowMs();
        if (left <= 0 || !waitReadable(fd, int(left)))
            break;
        char buffer[4096];
        // Asks for no more than is missing: with 7 of 10 bytes in, it reads at most 3 and leaves
        // the rest for the next call.
        const ssize_t n = ::read(fd, buffer, size_t(qMin<int>(int(sizeof buffer), count - out.size())));
        if (n <= 0)
            break;
        out.append(buffer, int(n));
    }
    return out;
}

void closeFd(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace rawclient
