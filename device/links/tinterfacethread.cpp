#include "tinterfacethread.h"

TInterfaceThread::TInterfaceThread(QObject* parent) : QThread(parent), atomicStop(1) {}

TInterfaceThread::~TInterfaceThread()
{
    TInterfaceThread::stop();
}

void TInterfaceThread::stop()
{
    atomicStop.store(1);
    wakeLoop();
    {
        QMutexLocker locker(&mutexInbox);
        conditionTaken.wakeAll();
    }
    // The loop sees the flag within one bounded wait; block on the thread instead of spinning.
    // What the loop read stays in the inbox: a loop stopped only to change the port's rate goes
    // on, and a link that was let go is disconnected from the layer before its inbox is taken.
    if (QThread::currentThread() != this)
        wait();
}

void TInterfaceThread::startLoop()
{
    {
        QMutexLocker locker(&mutexCommand);
        quint8Pending = 0;
    }
    // A fresh loop has reported nothing; the previous one has ended, so this is safe here.
    // Bytes of an earlier connection are not for this one.
    boolStuck = false;
    clearInbox();
    intUnasked.store(0);
    atomicFlooded.store(false);
    atomicStop.store(0);
    start(QThread::NormalPriority);
}

int TInterfaceThread::slotFullCommand(QByteArray& qba)
{
    if (!isOpen())
    {
        frameDropped();
        return -1;
    }
    storeCommand(qba);
    return 0;
}

void TInterfaceThread::slotSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation)
{
    Q_UNUSED(intSizeConfirmation)
    if (!isOpen())
        return;
    storeCommand(QByteArray(1, char(quint8Confirmation)));
}

void TInterfaceThread::handUp(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    const qint64 unasked = intUnasked.fetch_add(bytes.size()) + bytes.size();
    if (unasked > intFloodLimit.load())
    {
        if (!atomicFlooded.exchange(true))
            emit sendFlooded();
        return;
    }
    QMutexLocker locker(&mutexInbox);
    qbaInbox.append(bytes);
    if (boolPosted)
        return;
    boolPosted = true;
    // The object lives on the GUI thread, so the call is queued there.
    QMetaObject::invokeMethod(this, &TInterfaceThread::takeInbox, Qt::QueuedConnection);
}

bool TInterfaceThread::mayRead()
{
    if (atomicFlooded.load())
        return false;
    QMutexLocker locker(&mutexInbox);
    return qbaInbox.size() < InboxLimit;
}

int TInterfaceThread::readRoom()
{
    QMutexLocker locker(&mutexInbox);
    return qMax(0, InboxLimit - qbaInbox.size());
}

void TInterfaceThread::waitForRoom(int ms)
{
    QMutexLocker locker(&mutexInbox);
    if ((atomicFlooded.load() || qbaInbox.size() >= InboxLimit) && atomicStop.load() == 0)
        conditionTaken.wait(&mutexInbox, ulong(ms));
}

void TInterfaceThread::takeInbox()
{
    QByteArray bytes;
    {
        QMutexLocker locker(&mutexInbox);
        bytes.swap(qbaInbox);
        boolPosted = false;
        conditionTaken.wakeAll();
    }
    if (!bytes.isEmpty())
        emit sendGetAnswer(bytes);
}

void TInterfaceThread::clearInbox()
{
    QMutexLocker locker(&mutexInbox);
    qbaInbox.clear();
    conditionTaken.wakeAll();
}

void TInterfaceThread::storeCommand(const QByteArray& frame)
{
    // A frame for the register: what it sends next is asked for.
    intUnasked.store(0);
    {
        QMutexLocker locker(&mutexCommand);
        qbaCommand = frame;
        quint8Pending = 1;
        ++quint32Generation;
        intWritten = 0;
    }
    wakeLoop();
}

bool TInterfaceThread::commandPending(quint32& generation)
{
    QMutexLocker locker(&mutexCommand);
    generation = quint32Generation;
    return quint8Pending != 0;
}

bool TInterfaceThread::commandPending()
{
    quint32 generation;
    return commandPending(generation);
}

bool TInterfaceThread::takeCommand(QByteArray& frame, quint32& generation, int& offset)
{
    QMutexLocker locker(&mutexCommand);
    if (qbaCommand.isEmpty())
    {
        quint8Pending = 0;
        return false;
    }
    frame = qbaCommand;
    generation = quint32Generation;
    offset = intWritten;
    return true;
}

void TInterfaceThread::commandWritten(quint32 generation)
{
    QMutexLocker locker(&mutexCommand);
    if (generation != quint32Generation)
        return;
    quint8Pending = 0;
    intWritten = 0;
}

void TInterfaceThread::commandStalled(quint32 generation, int offset)
{
    // What did not go out stays pending and goes on from where it stopped.
    QMutexLocker locker(&mutexCommand);
    if (generation == quint32Generation)
        intWritten = offset;
}

void TInterfaceThread::markStuck(quint32 generation)
{
    boolStuck = true;
    quint32Stuck = generation;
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
