/*
 * Plays the register's end of a serial line on the master side of a pseudo-terminal. The transport
 * thread sits in loop(): it waits for input or the session's next deadline, feeds what arrived to
 * a RegisterSession and writes the chunks that have fallen due. In each pass the speed set on the
 * terminal is compared with the register's own rate, and on a mismatch both directions lose their
 * bytes. The mutex guards that rate and the dropped-byte count, which callers read from other
 * threads. start() opens the pair before the thread runs.
 */
#include "ptytransport.h"

#include "registersession.h"
#include "registersimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace regsim
{

namespace
{

struct Rate
{
    int baud;
    speed_t speed;
};

// speed_t values are codes that need not equal the rate in baud, hence the table. A speed missing
// here reads as 0.
const Rate kRates[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

int baudOf(speed_t speed)
{
    for (const Rate& r : kRates)
        if (r.speed == speed)
            return r.baud;
    return 0;
}

} // namespace

PtyTransport::PtyTransport(RegisterSimulator* simulator) : m_simulator(simulator) {}

PtyTransport::~PtyTransport()
{
    // Join the thread before closing: loop() polls, reads and writes these descriptors, and a
    // closed number could be handed out again to another file.
    stop();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

bool PtyTransport::start(int baudRate, QString* error)
{
    setBaudRate(baudRate);
    char name[PATH_MAX] = {0};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
    {
        if (error)
            *error = QStringLiteral("openpty failed");
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    // Binary line without echo or translations; the speed stays for the program to set.
    termios tio;
    if (::tcgetattr(m_slave, &tio) == 0)
    {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
    return startThread(error);
}

void PtyTransport::setBaudRate(int baudRate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_baudRate = baudRate;
}

int PtyTransport::baudRate() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_baudRate;
}

// Reads the terminal settings through the slave descriptor held here, so a change the program
// makes through its own descriptor shows up. Output 9600 with input 0 gives 9600; output 19200
// with input 9600 gives 0.
int PtyTransport::lineBaudRate() const
{
    termios tio;
    if (m_slave < 0 || ::tcgetattr(m_slave, &tio) != 0)
        return 0;
    const int in = baudOf(::cfgetispeed(&tio));
    const int out = baudOf(::cfgetospeed(&tio));
    // An input speed of 0 means "same as output".
    return (in == 0 || in == out) ? out : 0;
}

int PtyTransport::droppedByteCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}

void PtyTransport::loop()
{
    RegisterSession session(m_simulator, RegisterSession::Mode::Stream);
    QByteArray unsent;
    std::vector<pollfd> fds;
    for (;;)
    {
        fds.clear();
        // Ask for POLLOUT just while bytes wait; a writable master would otherwise end every poll
        // at once.
        short events = POLLIN;
        if (!unsent.isEmpty())
            events |= POLLOUT;
        fds.push_back(pollfd{m_master, events, 0});
        if (!waitForEvents(fds, timeoutUntil(session.nextDeadlineMs())))
            break;
        const qint64 now = monotonicMs();
        const bool speedMatches = lineBaudRate() == baudRate();
        if (fds[0].revents & POLLIN)
        {
            char buffer[4096];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
            {
                if (speedMatches)
                {
                    session.feed(QByteArray(buffer, int(n)), now);
                }
                else
                {
                    // At the wrong speed the register hears only noise.
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_dropped += int(n);
                }
            }
        }
        // Chunks are taken at a wrong speed too, so the session moves on and the answer is lost.
        for (const QByteArray& chunk : session.takeDueChunks(now))
        {
            if (speedMatches)
                unsent += chunk;
        }
        while (!unsent.isEmpty())
        {
            // The master is non-blocking: a full line ends the loop, and the rest stays in unsent
            // until POLLOUT.
            const ssize_t n = ::write(m_master, unsent.constData(), size_t(unsent.size()));
            if (n <= 0)
                break;
            unsent.remove(0, int(n));
        }
        // The answer to a write of the port rate went out at the old rate; the line follows.
        if (unsent.isEmpty())
        {
            const int rate = session.takeLineRateChange();
            if (rate != 0)
                setBaudRate(rate);
        }
        // Nobody reads the line while it hangs up (EIO); do not spin on it.
        if (fds[0].revents & (POLLHUP | POLLERR))
        {
            // An empty list leaves the wake-up pipe alone in the poll, so stop() still cuts this
            // 20 ms wait short.
            std::vector<pollfd> none;
            waitForEvents(none, 20);
        }
    }
}

} // namespace regsim
