/*
 * Relays bytes between the program and a register, over loopback TCP or a pseudo-terminal, and can
 * mix a flood of its own into what the program receives. One thread runs a poll loop that moves
 * the bytes through two buffers, one for each direction. Starting or stopping a flood only changes
 * settings under a mutex, and the loop copies them at the top of each round. The factories start
 * the thread last, and the destructor joins it before closing descriptors.
 */
#include "hostilepeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// The peer's own backlog towards the program is bounded too: flood bytes wait here only while
// there is room, the rest is simply not sent yet.
constexpr int FloodBacklog = 16 * 1024;

// A steady clock, so that setting the system time cannot stretch or shorten a flood.
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void makeRaw(int fd)
{
    termios tio;
    if (::tcgetattr(fd, &tio) != 0)
        return;
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    ::tcsetattr(fd, TCSANOW, &tio);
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

// Writes what the fd takes now; the rest stays in the buffer.
void flushSome(int fd, QByteArray& buffer)
{
    while (fd >= 0 && !buffer.isEmpty())
    {
        // A socket the program under test has closed must not end the test with SIGPIPE.
        ssize_t n = ::send(fd, buffer.constData(), size_t(buffer.size()), MSG_NOSIGNAL);
        // A terminal line is no socket, so send fails on it with ENOTSOCK and a plain write takes
        // over.
        if (n < 0 && errno == ENOTSOCK)
            n = ::write(fd, buffer.constData(), size_t(buffer.size()));
        // A full kernel buffer ends the attempt as an error does; the unsent bytes keep their
        // order for the next round.
        if (n <= 0)
            return;
        buffer.remove(0, int(n));
    }
}
} // namespace

QByteArray HostilePeer::damagedFrame()
{
    // An identification answer's header and result, and a CRC that belongs to nothing.
    return QByteArray::fromHex("02080045000000000000DEAD");
}

std::unique_ptr<HostilePeer> HostilePeer::overTcp(quint16 registerPort)
{
    std::unique_ptr<HostilePeer> peer(new HostilePeer);
    peer->quint16Upstream = registerPort;
    peer->intListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(peer->intListen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below.
    sockaddr_in addr = loopback(0);
    if (::bind(peer->intListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(peer->intListen, 4) != 0)
        return nullptr;
    socklen_t length = sizeof addr;
    ::getsockname(peer->intListen, reinterpret_cast<sockaddr*>(&addr), &length);
    peer->quint16Port = ntohs(addr.sin_port);
    setNonBlocking(peer->intListen);
    if (::pipe(peer->intWake) != 0)
        return nullptr;
    // The thread holds the bare pointer, which stays valid when the unique_ptr is moved to the
    // caller, and the destructor joins before the object goes.
    peer->thread = std::thread([raw = peer.get()]() { raw->run(); });
    return peer;
}

std::unique_ptr<HostilePeer> HostilePeer::overPty(const QString& registerLine)
{
    std::unique_ptr<HostilePeer> peer(new HostilePeer);
    peer->qstrUpstreamLine = registerLine;
    peer->intMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (peer->intMaster < 0 || ::grantpt(peer->intMaster) != 0 || ::unlockpt(peer->intMaster) != 0)
        return nullptr;
    peer->qstrSlave = QString::fromLocal8Bit(::ptsname(peer->intMaster));
    // Kept open and raw, so the line exists with no echo before the program opens it.
    peer->intSlaveKeep = ::open(::ptsname(peer->intMaster), O_RDWR | O_NOCTTY | O_CLOEXEC);
    makeRaw(peer->intSlaveKeep);
    setNonBlocking(peer->intMaster);
    // From here on, intProgram equal to intMaster marks the pseudo-terminal case, where the
    // program's side is never closed on its own.
    peer->intProgram = peer->intMaster;
    peer->intRegister = peer->openUpstream();
    if (peer->intRegister < 0 || ::pipe(peer->intWake) != 0)
        return nullptr;
    peer->thread = std::thread([raw = peer.get()]() { raw->run(); });
    return peer;
}

HostilePeer::~HostilePeer()
{
    // Set before the wake byte, so that the loop finds the flag when its poll returns.
    atomicStop.store(true);
    if (intWake[1] >= 0)
        (void)!::write(intWake[1], "x", 1);
    if (thread.joinable())
        thread.join();
    for (int fd : {intListen, intSlaveKeep, intMaster, intRegister, intWake[0], intWake[1]})
        if (fd >= 0)
            ::close(fd);
    // On a pseudo-terminal this descriptor is the master, already closed above; a second close
    // could hit a descriptor that reused the number.
    if (intProgram >= 0 && intProgram != intMaster)
        ::close(intProgram);
}

// Opens the line when one was named, otherwise connects to the register's port. The connect itself
// blocks, as non-blocking mode is set only afterwards. A result of -1 leaves no register side,
// which the loop and flushSome skip.
int HostilePeer::openUpstream()
{
    if (!qstrUpstreamLine.isEmpty())
    {
        const int fd = ::open(qstrUpstreamLine.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0)
        {
            makeRaw(fd);
            setNonBlocking(fd);
        }
        return fd;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = loopback(quint16Upstream);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    {
        ::close(fd);
        return -1;
    }
    setNonBlocking(fd);
    return fd;
}

void HostilePeer::closeProgramSide()
{
    if (intProgram >= 0 && intProgram != intMaster)
        ::close(intProgram);
    intProgram = intMaster;
    // A TCP register connection lasts only as long as the program's connection it serves; a line
    // is opened once and stays.
    if (intRegister >= 0 && qstrUpstreamLine.isEmpty())
    {
        ::close(intRegister);
        intRegister = -1;
    }
    // Bytes left from the old connection must not reach the next one.
    qbaToProgram.clear();
    qbaToRegister.clear();
}

// With a duration of zero or less the flood runs until stopFlood. The wake byte spares it the wait
// for an idle poll to time out.
void HostilePeer::startFlood(Flood kind, int framesPerSecond, int durationMs)
{
    {
        std::lock_guard<std::mutex> lock(mutexFlood);
        floodKind = kind;
        atomicDrained = false;
        intRate = framesPerSecond;
        intDurationMs = durationMs;
        intFloodStartMs = nowMs();
    }
    (void)!::write(intWake[1], "x", 1);
}

// Takes effect at the loop's next round; flood bytes already in the backlog are still sent.
void HostilePeer::stopFlood()
{
    std::lock_guard<std::mutex> lock(mutexFlood);
    floodKind = Flood::None;
}

void HostilePeer::run()
{
    quint32 noise = 12345;
    while (!atomicStop.load())
    {
        Flood kind;
        int rate;
        qint64 startMs;
        {
            std::lock_guard<std::mutex> lock(mutexFlood);
            if (floodKind != Flood::None && intDurationMs > 0 && nowMs() - intFloodStartMs >= intDurationMs)
                floodKind = Flood::None;
            kind = floodKind;
            rate = intRate;
            startMs = intFloodStartMs;
        }
        if (kind == Flood::None)
            intFramesQueued = 0;
        // Flood bytes join the backlog towards the program while there is room.
        if (intProgram >= 0 && kind != Flood::None && qbaToProgram.size() < FloodBacklog)
        {
            QByteArray flood;
            if (kind == Flood::DamagedFrames)
            {
                // Worked out from the whole time since the start, so a late round catches up: at
                // 100 frames a second, 250 ms make 25 due, and with 20 queued 5 are added. Frames
                // held back by the size bound stay due.
                const qint64 due = (nowMs() - startMs) * rate / 1000;
                for (; intFramesQueued < due && flood.size() < FloodBacklog; ++intFramesQueued)
                    flood += damagedFrame();
            }
            else if (kind == Flood::Pauses)
            {
                // Pauses and noise ignore the rate: each round adds 4096 bytes while the backlog
                // is below its bound, so it may reach 16383 + 4096 = 20479.
                for (int i = 0; i < 2048; ++i)
                    flood += QByteArray::fromHex("0501");
            }
            else
            {
                for (int i = 0; i < 4096; ++i)
                {
                    // The fixed seed gives the same noise in each run. The byte comes from bits 16
                    // to 23, as the low bits of such a generator repeat quickly.
                    noise = noise * 1103515245u + 12345u;
                    flood += char(noise >> 16);
                }
            }
            const int before = qbaToProgram.size();
            qbaToProgram += flood;
            flushSome(intProgram, qbaToProgram);
            // Bytes leave in order, so what already waited goes first and is not counted: with 100
            // waiting, 4096 added and 3000 left, 1196 went out and 1096 count as flood.
            const int sent = before + flood.size() - qbaToProgram.size();
            if (sent > before)
                atomicFloodSent.fetch_add(sent - before);
        }
        else
        {
            flushSome(intProgram, qbaToProgram);
        }
        flushSome(intRegister, qbaToRegister);
        // On a pseudo-terminal what the program has not read yet waits in the line's input.
        int unread = 0;
        if (intProgram >= 0 && intProgram == intMaster && ::ioctl(intSlaveKeep, FIONREAD, &unread) != 0)
            unread = 0;
        // Over TCP the unread count stays 0, so drained means only that the kernel took the bytes,
        // not that the program read them.
        atomicDrained = kind == Flood::None && qbaToProgram.isEmpty() && unread == 0;

        std::vector<pollfd> fds;
        fds.push_back(pollfd{intWake[0], POLLIN, 0});
        if (intListen >= 0)
            fds.push_back(pollfd{intListen, POLLIN, 0});
        // POLLOUT is asked for only while bytes wait; a writable descriptor would otherwise end
        // each poll at once.
        if (intProgram >= 0)
            fds.push_back(pollfd{intProgram, short(POLLIN | (qbaToProgram.isEmpty() ? 0 : POLLOUT)), 0});
        if (intRegister >= 0)
            fds.push_back(pollfd{intRegister, short(POLLIN | (qbaToRegister.isEmpty() ? 0 : POLLOUT)), 0});
        // A flood needs short waits to keep its rate; without one, 50 ms is enough, since arriving
        // bytes and the wake pipe end the poll early.
        const bool flooding = kind != Flood::None;
        ::poll(fds.data(), nfds_t(fds.size()), flooding ? 2 : 50);
        for (const pollfd& p : fds)
        {
            // Being writable alone needs nothing here: the flushes at the top of the next round do
            // the writing.
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (p.fd == intWake[0])
            {
                char drain[64];
                (void)!::read(intWake[0], drain, sizeof drain);
            }
            else if (p.fd == intListen)
            {
                const int accepted = ::accept4(intListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (accepted < 0)
                    continue;
                // The newest connection is the program's: a probe's connection ends before it.
                closeProgramSide();
                // The old pair must be closed before these two are overwritten, or its descriptors
                // would be lost.
                intProgram = accepted;
                intRegister = openUpstream();
            }
            else if (p.fd == intProgram || p.fd == intRegister)
            {
                // Matched against the current members, because an accept earlier in this round may
                // have replaced the descriptors that were polled.
                char buffer[4096];
                const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
                if (n > 0)
                {
                    if (p.fd == intProgram)
                        qbaToRegister.append(buffer, int(n));
                    else
                        qbaToProgram.append(buffer, int(n));
                }
                else if (n == 0 && p.fd == intProgram && intProgram != intMaster)
                {
                    closeProgramSide();
                    // The program hung up; the listening socket stays, so it can connect again.
                    intProgram = -1;
                }
            }
        }
    }
}
