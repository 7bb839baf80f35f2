#include "tserialport.h"

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace
{
speed_t speedFor(int baudRate)
{
    switch (baudRate)
    {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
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
    case 230400:
        return B230400;
    default:
        return B0;
    }
}

tcflag_t dataBitsFlag(int bits)
{
    switch (bits)
    {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}
} // namespace

TSerialPort::TSerialPort() = default;

TSerialPort::~TSerialPort()
{
    close();
}

void TSerialPort::setPortName(const QString& name)
{
    qstrName = name;
}

QString TSerialPort::portName() const
{
    return qstrName;
}

void TSerialPort::setSettings(const TPortSettings& settings)
{
    portSettings = settings;
}

TPortSettings TSerialPort::settings() const
{
    return portSettings;
}

bool TSerialPort::open()
{
    close();
    boolHungUp = false;
    if (qstrName.isEmpty())
        return false;
    const QByteArray path = qstrName.toLocal8Bit();
    boolBusy = false;
    fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        // A line put in exclusive use by another program refuses further opens.
        boolBusy = errno == EBUSY;
        return false;
    }
    if (!::isatty(fd))
    {
        close();
        return false;
    }
    // One program at a time on the register's line: the lock keeps out every program that
    // asks for it (the other copy of this one, say, even run by root), exclusive mode the
    // others that open the line after us.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        boolBusy = errno == EWOULDBLOCK;
        ::close(fd);
        fd = -1;
        return false;
    }
    ::ioctl(fd, TIOCEXCL);
    if (!applySettings())
    {
        close();
        return false;
    }
    wakeable.drain();
    return true;
}

bool TSerialPort::applySettings()
{
    const speed_t speed = speedFor(portSettings.baudRate);
    if (speed == B0)
        return false;
    termios tio;
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= dataBitsFlag(portSettings.dataBits);
    if (portSettings.parity != TPortSettings::ParityNone)
        tio.c_cflag |= PARENB;
    if (portSettings.parity == TPortSettings::ParityOdd)
        tio.c_cflag |= PARODD;
    if (portSettings.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    if (portSettings.flowControl == TPortSettings::FlowHardware)
        tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    // TCSADRAIN: bytes already handed to the driver go out at the old rate; nothing received
    // is discarded.
    return ::tcsetattr(fd, TCSADRAIN, &tio) == 0;
}

bool TSerialPort::isOpen() const
{
    return fd >= 0;
}

void TSerialPort::close()
{
    if (fd >= 0)
    {
        // Exclusive mode outlives this descriptor while another one holds the line open (a
        // pseudo-terminal's keeper): it is left, so the next open, ours or another's, succeeds.
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        fd = -1;
    }
}

bool TSerialPort::setBaudRate(int baudRate)
{
    const int previous = portSettings.baudRate;
    portSettings.baudRate = baudRate;
    if (fd < 0)
        return true;
    if (applySettings())
        return true;
    portSettings.baudRate = previous;
    return false;
}

qint64 TSerialPort::bytesAvailable() const
{
    if (fd < 0)
        return 0;
    int count = 0;
    if (::ioctl(fd, FIONREAD, &count) != 0)
        return 0;
    return count;
}

QByteArray TSerialPort::readAll(int maxBytes)
{
    QByteArray result;
    if (fd < 0)
        return result;
    char chunk[4096];
    while (result.size() < maxBytes)
    {
        const ssize_t n = ::read(fd, chunk, size_t(qMin<int>(int(sizeof chunk), maxBytes - result.size())));
        if (n > 0)
        {
            result.append(chunk, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    return result;
}

QByteArray TSerialPort::readSome(int maxBytes)
{
    if (fd < 0 || maxBytes <= 0)
        return QByteArray();
    char chunk[4096];
    ssize_t n;
    do
        n = ::read(fd, chunk, size_t(qMin<int>(int(sizeof chunk), maxBytes)));
    while (n < 0 && errno == EINTR);
    return n > 0 ? QByteArray(chunk, int(n)) : QByteArray();
}

qint64 TSerialPort::write(const char* data, qint64 length)
{
    if (fd < 0)
        return -1;
    if (length <= 0)
        return 0;
    for (;;)
    {
        const ssize_t n = ::write(fd, data, size_t(length));
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        return -1;
    }
}

void TSerialPort::flush()
{
    // Writes are unbuffered here, so everything written is already with the driver; waiting
    // for the line (tcdrain) could hang on an adapter that stopped sending.
}

void TSerialPort::wake()
{
    wakeable.wake();
}

bool TSerialPort::waitFor(short events, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    bool portUsable = fd >= 0;
    for (;;)
    {
        // A negative bound waits until something happens.
        const int left = milliseconds < 0 ? -1 : int(qMax<qint64>(0, milliseconds - clock.elapsed()));
        const WakeablePoll::Seen seen = wakeable.wait(portUsable ? fd : -1, events, left);
        if (seen.woken)
            return portUsable && (seen.revents & events);
        if (seen.revents == 0)
            return false;
        // A hung-up or failed port reports itself at once on every poll; unless it still holds
        // bytes, wait out the rest of the bound on the wake pipe alone so the caller does not spin.
        if (seen.revents & (POLLHUP | POLLERR | POLLNVAL))
        {
            if ((events & POLLIN) && bytesAvailable() > 0)
                return true;
            boolHungUp = true;
            portUsable = false;
            // Without a bound the caller hears of it now; it waits on a bound afterwards.
            if (milliseconds < 0)
                return false;
        }
        else if (seen.revents & events)
        {
            return true;
        }
        if (milliseconds < 0 || clock.elapsed() >= milliseconds)
            return false;
    }
}

bool TSerialPort::waitForReadable(int milliseconds)
{
    return waitFor(POLLIN, milliseconds);
}

bool TSerialPort::waitForWritable(int milliseconds)
{
    return waitFor(POLLOUT, milliseconds);
}
