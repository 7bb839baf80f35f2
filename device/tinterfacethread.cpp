/*
 * Starts and stops a worker thread and keeps its device list and identifier. startLoop clears the
 * pending command and the stop flag before the thread runs; stop raises the flag.
 */
#include "tinterfacethread.h"

TInterfaceThread::TInterfaceThread(QObject* parent) : QThread(parent), atomicStop(1) {}

TInterfaceThread::~TInterfaceThread()
{
    // Qt aborts the program when a running QThread is destroyed, so the loop ends first.
    TInterfaceThread::stop();
}

void TInterfaceThread::stop()
{
    // Raised before the wake, so the woken loop finds it set.
    atomicStop.store(1);
    wakeLoop();
    // The loop sees the flag within one bounded wait; block on the thread instead of spinning.
    if (QThread::currentThread() != this)
        wait();
}

void TInterfaceThread::startLoop()
{
    {
        QMutexLocker locker(&mutexCommand);
        quint8Pending = 0;
    }
    atomicStop.store(0);
    start(QThread::NormalPriority);
}

QString TInterfaceThread::getDeviceInfo(int i) const
{
    if (i < 0 || i >= qslDevices.size())
        return QString();
    return qslDevices.at(i);
}

int TInterfaceThread::getDeviceCount() const
{
    return qslDevices.size();
}

void TInterfaceThread::clearDeviceList()
{
    qslDevices.clear();
}

void TInterfaceThread::setDeviceList(QStringList qsl)
{
    qslDevices = qsl;
}

void TInterfaceThread::appendDeviceInfo(QString qstr)
{
    qslDevices.append(qstr);
}

QString TInterfaceThread::getDeviceID() const
{
    return qstrDeviceID;
}

void TInterfaceThread::setDeviceID(QString qstr)
{
    qstrDeviceID = qstr;
}
