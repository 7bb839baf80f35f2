/*
 * Parks a link's thread in its event dispatcher and lets other threads wake it through a pointer
 * published only while the loop object lives.
 */
#include "netlinkloop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

NetLinkLoop::NetLinkLoop(QMutex& mutex, QAbstractEventDispatcher*& published)
    : mutex_(mutex), published_(published), dispatcher_(QAbstractEventDispatcher::instance())
{
    {
        QMutexLocker locker(&mutex_);
        published_ = dispatcher_;
    }
}

NetLinkLoop::~NetLinkLoop()
{
    // The dispatcher goes with the thread; nobody may wake it after this.
    QMutexLocker locker(&mutex_);
    published_ = nullptr;
}

void NetLinkLoop::processEvents()
{
    QCoreApplication::processEvents();
}

void NetLinkLoop::waitForWork()
{
    // Without a dispatcher there is nothing to block on, so a 1 ms sleep keeps the loop from
    // spinning.
    if (dispatcher_)
        dispatcher_->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    else
        QThread::msleep(1);
}

void NetLinkLoop::wake(QMutex& mutex, QAbstractEventDispatcher*& published)
{
    // Held across wakeUp, the mutex stops the destructor from withdrawing the dispatcher between
    // the check and the call.
    QMutexLocker locker(&mutex);
    if (published)
        published->wakeUp();
}
