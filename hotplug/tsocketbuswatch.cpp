/*
 * Turns one Unix socket connection into changed() signals. tryConnect() opens the connection and
 * its notifier; readable() sees it end, calls drop() and starts the retry timer, which stops as
 * soon as tryConnect() succeeds again.
 */
#include "tsocketbuswatch.h"

#include <QFile>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
constexpr int RetryMs = 1000;
} // namespace

TSocketBusWatch::TSocketBusWatch(const QString& path, QObject* parent) : QObject(parent), qstrPath(path)
{
    qtimerRetry.setInterval(RetryMs);
    connect(&qtimerRetry, &QTimer::timeout, this,
            [this]()
            {
                if (tryConnect())
                {
                    qtimerRetry.stop();
                    emit changed();
                }
            });
    // A connection made here emits nothing: no one can be connected to changed() yet.
    if (!tryConnect())
        qtimerRetry.start();
}

TSocketBusWatch::~TSocketBusWatch()
{
    drop();
}

bool TSocketBusWatch::tryConnect()
{
    const QByteArray name = QFile::encodeName(qstrPath);
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, since a zero byte of the cleared array must end
    // the string.
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(fd);
        return false;
    }
    intFd = fd;
    pNotifier = new QSocketNotifier(intFd, QSocketNotifier::Read, this);
    connect(pNotifier, &QSocketNotifier::activated, this, &TSocketBusWatch::readable);
    return true;
}

void TSocketBusWatch::readable()
{
    char bytes[64];
    const ssize_t n = ::recv(intFd, bytes, sizeof bytes, MSG_DONTWAIT);
    // The other side says nothing unasked; what it might say is dropped. Only its end counts.
    if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR)))
        return;
    // Dropped before the signal, so that a slot asking isConnected() already gets false; a
    // notifier left on would keep firing for the hung-up socket.
    drop();
    qtimerRetry.start();
    emit changed();
}

void TSocketBusWatch::drop()
{
    delete pNotifier;
    pNotifier = nullptr;
    if (intFd >= 0)
        ::close(intFd);
    intFd = -1;
}
