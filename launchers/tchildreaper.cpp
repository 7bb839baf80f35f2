/*
 * Collects ended child processes on the application's thread. watch() opens a process descriptor
 * and hands it to watchHere() there, whose notifier calls reap() once the child ends; reap() takes
 * the status with waitpid, closes the descriptor and emits signalEnded. Without a descriptor or an
 * application object, a detached thread does the waitpid and nothing is emitted.
 */
#include "tchildreaper.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <mutex>

#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#endif

TChildReaper::TChildReaper(QObject* parent) : QObject(parent) {}

TChildReaper* TChildReaper::instance()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return nullptr;
    // Made once, beside the application object, on its thread, and gone with it.
    static TChildReaper* reaper = nullptr;
    static std::once_flag once;
    // The first calls may come from several threads at once; one creates the reaper, the others
    // wait here for it.
    std::call_once(once,
                   [application]()
                   {
                       reaper = new TChildReaper(nullptr);
                       // Moved before it gets its parent: a QObject and its parent must live in
                       // the same thread, and the caller may be on another.
                       reaper->moveToThread(application->thread());
                       reaper->setParent(application);
                   });
    return reaper;
}

void TChildReaper::watch(qint64 pid)
{
#ifdef Q_OS_WIN
    Q_UNUSED(pid);
#else
    int pidfd = -1;
#ifdef SYS_pidfd_open
    pidfd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#endif
    TChildReaper* reaper = instance();
    if (pidfd < 0 || !reaper)
    {
        // No process descriptor (an old kernel) or no event loop to wait in: a thread waits.
        if (pidfd >= 0)
            ::close(pidfd);
        std::thread(
            [pid]()
            {
                while (::waitpid(pid_t(pid), nullptr, 0) < 0 && errno == EINTR)
                {
                }
            })
            .detach();
        return;
    }
    QMetaObject::invokeMethod(
        reaper, [reaper, pid, pidfd]() { reaper->watchHere(pid, pidfd); },
        reaper->thread() == QThread::currentThread() ? Qt::DirectConnection : Qt::QueuedConnection);
#endif
}

void TChildReaper::watchHere(qint64 pid, int pidfd)
{
    // The descriptor turns readable when the child has ended.
    auto* notifier = new QSocketNotifier(pidfd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, pid, notifier]() { reap(pid, notifier); });
}

void TChildReaper::reap(qint64 pid, QSocketNotifier* notifier)
{
#ifndef Q_OS_WIN
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(pid_t(pid), &status, WNOHANG)) < 0 && errno == EINTR)
    {
    }
    // WNOHANG gives 0 while the child still runs: the notifier stays on for a later wake.
    if (got == 0)
        return;
    notifier->setEnabled(false);
    ::close(int(notifier->socket()));
    notifier->deleteLater();
    // waitpid fails when the child was already collected elsewhere; there is no status to tell
    // then.
    if (got == pid_t(pid))
        emit signalEnded(pid, status);
#else
    Q_UNUSED(pid);
    Q_UNUSED(notifier);
#endif
}
