/*
 * Lets a link's thread sleep in its own event dispatcher until there is work. The constructor
 * publishes that dispatcher under the mutex, waitForWork blocks in it, wake interrupts it from
 * another thread, and the destructor withdraws it.
 */
#include "netlinkloop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

NetLinkLoop::NetLinkLoop(QMutex& mutex, QAbstractEventDispatcher*& published)
    : mutex_(mutex), published_(published), dispatcher_(QAbstractEventDispatcher::instance())
{
    look_.setSingleShot(true);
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

void NetLinkLoop::waitForWork(int lookMs)
{
    if (!dispatcher_)
    {
        QThread::msleep(1);
        return;
    }
    // No slot is connected to this timer; its expiry is simply an event that ends the blocking
    // wait below.
    if (lookMs >= 0)
        look_.start(lookMs);
    dispatcher_->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    look_.stop();
}

void NetLinkLoop::wake(QMutex& mutex, QAbstractEventDispatcher*& published)
{
    QMutexLocker locker(&mutex);
    if (published)
        published->wakeUp();
}
