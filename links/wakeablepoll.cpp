/*
 * Lets a thread sleep in poll() or ppoll() while another thread can end the sleep through a pipe.
 * The byte that wake() writes stays in the pipe until wait(), rest() or drain() takes it, so a
 * wake given just before a sleep still ends that sleep. Several wakes before a drain count as one.
 * Both sleeps work out the time left again when a signal interrupts them.
 */
#include "wakeablepoll.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtGlobal>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

WakeablePoll::WakeablePoll()
{
    int fds[2];
    // Non-blocking ends keep wake() from stalling on a full pipe and drain() on an empty one, as
    // after exactly 64 bytes. If the call fails, both descriptors stay -1.
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0)
    {
        wakeRead = fds[0];
        wakeWrite = fds[1];
    }
}

WakeablePoll::~WakeablePoll()
{
    if (wakeRead >= 0)
        ::close(wakeRead);
    if (wakeWrite >= 0)
        ::close(wakeWrite);
}

void WakeablePoll::wake()
{
    if (wakeWrite >= 0)
    {
        const char byte = 1;
        // A full pipe is a wake already on its way.
        [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &byte, 1);
    }
}

void WakeablePoll::drain()
{
    if (wakeRead < 0)
        return;
    // A read that does not fill the buffer has emptied the pipe: no second read to find it empty.
    char buffer[64];
    while (::read(wakeRead, buffer, sizeof buffer) == ssize_t(sizeof buffer))
    {
    }
}

bool WakeablePoll::rest(long long microseconds)
{
    QElapsedTimer clock;
    clock.start();
    for (;;)
    {
        const long long left = qMax<long long>(0, microseconds - clock.nsecsElapsed() / 1000);
        // Split into seconds and nanoseconds: 1500000 microseconds left gives 1 and 500000000.
        const timespec span{time_t(left / 1000000), long(left % 1000000) * 1000};
        pollfd fds[1] = {pollfd{wakeRead, POLLIN, 0}};
        // Without a pipe only the time ends the sleep: a negative descriptor is not polled.
        const int r = ::ppoll(fds, 1, &span, nullptr);
        if (r < 0 && errno == EINTR)
            continue;
        if (r > 0 && (fds[0].revents & POLLIN))
        {
            drain();
            return true;
        }
        return false;
    }
}

WakeablePoll::Seen WakeablePoll::wait(int fd, short events, int milliseconds)
{
    Seen seen;
    QElapsedTimer clock;
    clock.start();
    for (;;)
    {
        const int left = milliseconds < 0 ? -1 : int(qMax<qint64>(0, milliseconds - clock.elapsed()));
        pollfd fds[2];
        int count = 0;
        if (wakeRead >= 0)
            fds[count++] = pollfd{wakeRead, POLLIN, 0};
        // The descriptor's slot is 1 behind the pipe, or 0 when there is no pipe.
        const int fdIndex = count;
        if (fd >= 0)
            fds[count++] = pollfd{fd, events, 0};
        if (count == 0)
        {
            if (left > 0)
                QThread::msleep(ulong(left));
            return seen;
        }
        const int r = ::poll(fds, nfds_t(count), left);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return seen;
        if (wakeRead >= 0 && (fds[0].revents & POLLIN))
        {
            drain();
            seen.woken = true;
        }
        // One poll can report both, so a wake does not hide what the descriptor showed.
        if (fd >= 0)
            seen.revents = fds[fdIndex].revents;
        return seen;
    }
}
