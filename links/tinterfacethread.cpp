#include "tinterfacethread.h"

#include <QDeadlineTimer>

TInterfaceThread::TInterfaceThread(QObject* parent) : QThread(parent), atomicStop(1)
{
    // Told from the ending thread, after run() has returned: the GUI thread finishes the stop.
    // The store is what tells the GUI thread that all the loop did is over.
    connect(
        this, &QThread::finished, this,
        [this]()
        {
            const quint32 run = atomicRuns.load();
            atomicEnded.store(run);
            QMetaObject::invokeMethod(
                this, [this, run]() { loopEnded(run); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

TInterfaceThread::~TInterfaceThread()
{
    // The links' own destructors have closed their ports already; this one only ends the loop.
    waitForLoopEnd();
}

void TInterfaceThread::stop()
{
    requestStop();
    if (QThread::currentThread() == this)
    {
        // The loop itself: it ends when it returns to its top.
        closeLink();
        return;
    }
    if (QThread::currentThread() != thread())
    {
        stopAndWait();
        return;
    }
    // A request made before this stop is not served any more.
    quint8Queued = 0;
    if (boolEnding && loopGone())
        settleEnd();
    if (!boolEnding && loopGone())
    {
        closeLink();
        return;
    }
    // The GUI thread does not wait for the loop: the port closes once its end is told. What the
    // loop read stays in the inbox; a link that was let go is disconnected from the layer first.
    boolEnding = true;
    boolCloseOnEnd = true;
}

void TInterfaceThread::waitForLoopEnd()
{
    requestStop();
    if (QThread::currentThread() != this)
    {
        wait();
        // What the ended loop held for an answer's first bytes goes now.
        postInbox();
    }
}

void TInterfaceThread::stopAndWait()
{
    waitForLoopEnd();
    if (QThread::currentThread() == thread())
    {
        // Whatever waited for an earlier stop's end is over: the link is closed now.
        boolEnding = false;
        boolCloseOnEnd = false;
        quint8Queued = 0;
        vecAfterEnd.clear();
    }
    closeLink();
}

void TInterfaceThread::whenEnded(std::function<void()> then)
{
    if (boolEnding && loopGone())
        settleEnd();
    if (!boolEnding)
    {
        then();
        return;
    }
    vecAfterEnd.push_back(std::move(then));
}

void TInterfaceThread::endLoopThen(std::function<void()> then)
{
    requestStop();
    if (QThread::currentThread() != thread())
    {
        waitForLoopEnd();
        then();
        return;
    }
    if (!loopGone())
        boolEnding = true;
    whenEnded(std::move(then));
}

bool TInterfaceThread::loopGone() const
{
    return atomicEnded.load() == atomicRuns.load();
}

void TInterfaceThread::loopEnded(quint32 run)
{
    // A run started since has its own end to tell.
    if (run != atomicRuns.load() || !boolEnding)
        return;
    settleEnd();
}

void TInterfaceThread::settleEnd()
{
    boolEnding = false;
    if (boolCloseOnEnd)
    {
        boolCloseOnEnd = false;
        closeLink();
    }
    std::vector<std::function<void()>> after;
    after.swap(vecAfterEnd);
    for (const std::function<void()>& then : after)
        then();
    const quint8 queued = quint8Queued;
    quint8Queued = 0;
    if (queued != 0)
        request(queued);
}

void TInterfaceThread::startRun(quint8 mode)
{
    atomicStop.store(mode);
    atomicRuns.fetch_add(1);
    start(QThread::NormalPriority);
}

void TInterfaceThread::startLoop()
{
    resetLinkState();
    startRun(RunWork);
}

void TInterfaceThread::resetLinkState()
{
    {
        QMutexLocker locker(&mutexCommand);
        quint8Pending = 0;
        boolWithheld = false;
    }
    // A fresh loop has reported nothing; the previous one has ended, so this is safe here.
    // Bytes of an earlier connection are not for this one.
    boolStuck = false;
    clearInbox();
    intUnasked.store(0);
    atomicFlooded.store(false);
}

void TInterfaceThread::startSearch()
{
    atomicSearchAsked.fetch_add(1);
    request(RunSearch);
}

quint32 TInterfaceThread::startConnect(QString identifier)
{
    quint32 ticket = 0;
    {
        QMutexLocker locker(&mutexDevices);
        qstrConnectID = identifier;
        ticket = atomicConnectAsked.fetch_add(1) + 1;
    }
    request(RunConnect);
    return ticket;
}

void TInterfaceThread::requestStop()
{
    {
        QMutexLocker locker(&mutexRequest);
        atomicStop.store(RunStop);
        conditionRequest.wakeAll();
    }
    wakeLoop();
    QMutexLocker locker(&mutexInbox);
    conditionTaken.wakeAll();
}

void TInterfaceThread::request(quint8 mode)
{
    if (boolEnding && loopGone())
        settleEnd();
    if (boolEnding)
    {
        // Served once the loop that is ending has told its end; a later request replaces it.
        quint8Queued = mode;
        return;
    }
    if (!loopGone())
    {
        // A loop that has not been told to end takes the request on its next pass; one that
        // has may already be leaving run(), so the request waits for its end and starts it again.
        bool taken = false;
        {
            QMutexLocker locker(&mutexRequest);
            quint8 current = atomicStop.load();
            while (current != RunStop && !taken)
                taken = atomicStop.compare_exchange_weak(current, mode);
            conditionRequest.wakeAll();
        }
        if (taken)
        {
            wakeLoop();
            return;
        }
        boolEnding = true;
        quint8Queued = mode;
        return;
    }
    resetLinkState();
    beforeThreadStart();
    startRun(mode);
}

bool TInterfaceThread::leaveMode(quint8 from, quint8 to)
{
    return atomicStop.compare_exchange_strong(from, to);
}

bool TInterfaceThread::stopSeen() const
{
    return QThread::currentThread() == this && atomicStop.load() == RunStop;
}

bool TInterfaceThread::stopAskedHere()
{
    const auto* link = qobject_cast<const TInterfaceThread*>(QThread::currentThread());
    return link && link->stopSeen();
}

bool TInterfaceThread::pauseHere(int ms)
{
    auto* link = qobject_cast<TInterfaceThread*>(QThread::currentThread());
    if (!link)
    {
        QThread::msleep(ulong(qMax(0, ms)));
        return true;
    }
    // requestStop sets the mode under this mutex and wakes the condition.
    QDeadlineTimer deadline(qMax(0, ms));
    QMutexLocker locker(&link->mutexRequest);
    while (link->atomicStop.load() != RunStop)
        if (!link->conditionRequest.wait(&link->mutexRequest, deadline))
            break;
    return link->atomicStop.load() != RunStop;
}

void TInterfaceThread::rejoinAfterLoss()
{
    if (!atomicRejoin.load())
        return;
    // Apart from the connect identifier, which a connect asked for meanwhile has set.
    qstrRejoinID = getDeviceID();
    // A stop or a request made meanwhile stays as it is.
    QMutexLocker locker(&mutexRequest);
    leaveMode(RunWork, RunRejoin);
}

bool TInterfaceThread::rejoinTry(int& waitMs)
{
    {
        // A stop or another request ends the wait (both wake it under this mutex).
        QDeadlineTimer deadline(waitMs);
        QMutexLocker locker(&mutexRequest);
        while (atomicStop.load() == RunRejoin)
            if (!conditionRequest.wait(&mutexRequest, deadline))
                break;
        if (atomicStop.load() != RunRejoin)
            return false;
    }
    waitMs = qMin(waitMs * 2, int(RejoinLongestWaitMs));
    if (connectCore(qstrRejoinID) != 0)
        return false;
    resetLinkState();
    // Found, but a stop or a request came meanwhile: that one goes on from here.
    return leaveMode(RunRejoin, RunWork);
}

bool TInterfaceThread::serveRequests()
{
    int rejoinWaitMs = RejoinFirstWaitMs;
    while (true)
    {
        const quint8 mode = atomicStop.load();
        if (mode == RunStop)
            return false;
        if (mode == RunRejoin)
        {
            if (rejoinTry(rejoinWaitMs))
                emit sendConnectionRestored();
            continue;
        }
        if (mode == RunSearch)
        {
            const quint32 asked = atomicSearchAsked.load();
            const int count = searchCore();
            // A stop or a new request made during the search stays; a search asked for again
            // meanwhile (with settings changed since, perhaps) runs once more.
            if (atomicSearchAsked.load() == asked)
                leaveMode(RunSearch, RunWork);
            emit signalFindDevices(count);
            continue;
        }
        if (mode == RunConnect)
        {
            QString identifier;
            quint32 ticket = 0;
            {
                QMutexLocker locker(&mutexDevices);
                identifier = qstrConnectID;
                ticket = atomicConnectAsked.load();
            }
            const int result = connectCore(identifier);
            if (result == 0)
                resetLinkState();
            // A connect asked for again meanwhile keeps the mode and runs next.
            if (atomicConnectAsked.load() == ticket)
                leaveMode(RunConnect, result == 0 ? RunWork : RunStop);
            emit signalConnectToDevice(result);
            emit signalConnectDone(ticket, result);
            continue;
        }
        if (isOpen())
            return true;
        // Nothing to work on until the next request or stop(), both of which wake this wait
        // under the same mutex.
        QMutexLocker locker(&mutexRequest);
        if (atomicStop.load() == RunWork)
            conditionRequest.wait(&mutexRequest);
    }
}

int TInterfaceThread::slotFullCommand(QByteArray& qba)
{
    if (!isOpen())
    {
        {
            // Dropped: this frame never goes.
            QMutexLocker locker(&mutexCommand);
            boolWithheld = true;
        }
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
    // The register paused the command: it has its frame, whatever becomes of this byte.
    storeCommand(QByteArray(1, char(quint8Confirmation)), false);
}

bool TInterfaceThread::withdrawCommand()
{
    QMutexLocker locker(&mutexCommand);
    if (!boolWithheld)
        return false;
    qbaCommand.clear();
    quint8Pending = 0;
    return true;
}

void TInterfaceThread::tell(Notice notice, quint8 status)
{
    QMutexLocker locker(&mutexInbox);
    qvecNotices.append(ToldNotice{notice, status, qbaInbox.size()});
    boolHeld = true;
}

void TInterfaceThread::postInbox()
{
    {
        QMutexLocker locker(&mutexInbox);
        boolHeld = false;
        if (boolPosted || (qbaInbox.isEmpty() && qvecNotices.isEmpty()))
            return;
        boolPosted = true;
    }
    // Posted once the lock is let go, so the GUI thread it wakes does not wait on it at once.
    // The object lives on the GUI thread, so the call is queued there.
    QMetaObject::invokeMethod(this, &TInterfaceThread::takeInbox, Qt::QueuedConnection);
}

void TInterfaceThread::handUp(const QByteArray& bytes, bool post)
{
    if (!bytes.isEmpty())
    {
        const qint64 unasked = intUnasked.fetch_add(bytes.size()) + bytes.size();
        if (unasked > intFloodLimit.load())
        {
            if (!atomicFlooded.exchange(true))
                emit sendFlooded();
        }
        else
        {
            QMutexLocker locker(&mutexInbox);
            qbaInbox.append(bytes);
            boolHeld = boolHeld || !post;
        }
    }
    if (post)
        postInbox();
}

void TInterfaceThread::reportWrite(bool written, bool started, bool hold)
{
    if (!started)
        tell(Notice::Start);
    if (written)
        tell(Notice::Written);
    tell(Notice::Sent);
    if (!hold)
        postInbox();
}

void TInterfaceThread::emitNotice(Notice notice, quint8 status)
{
    switch (notice)
    {
    case Notice::Start:
        emit sendStartCommunication();
        break;
    case Notice::Written:
        emit sendWrittenToPort();
        break;
    case Notice::Sent:
        emit sendCommandIsSend();
        break;
    case Notice::NoEvents:
        emit sendNoEvents();
        break;
    case Notice::Executed:
        emit sendCommandIsExecuted();
        break;
    case Notice::ErrorExecuted:
        emit sendErrorExecuted(status);
        break;
    }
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
    if ((atomicFlooded.load() || qbaInbox.size() >= InboxLimit) && atomicStop.load() == RunWork)
        conditionTaken.wait(&mutexInbox, ulong(ms));
}

void TInterfaceThread::takeInbox()
{
    // Taken a piece at a time from the shared inbox, not all at once: a slot may open a modal box,
    // whose loop runs the next take, and that one must go on in order from here. What arrives
    // while this runs waits for the next call, so the window's other events are not kept back.
    int steps = 0;
    {
        QMutexLocker locker(&mutexInbox);
        boolPosted = false;
        steps = 2 * qvecNotices.size() + 1;
    }
    for (; steps > 0; --steps)
    {
        QByteArray bytes;
        ToldNotice told{Notice::Sent, 0, 0};
        bool notice = false;
        {
            QMutexLocker locker(&mutexInbox);
            const int upTo = qvecNotices.isEmpty() ? qbaInbox.size() : qvecNotices.first().offset;
            if (upTo >= qbaInbox.size())
            {
                bytes.swap(qbaInbox);
            }
            else if (upTo > 0)
            {
                bytes = qbaInbox.left(upTo);
                qbaInbox.remove(0, upTo);
            }
            if (!bytes.isEmpty())
                for (ToldNotice& later : qvecNotices)
                    later.offset = qMax(0, later.offset - bytes.size());
            else if (!qvecNotices.isEmpty())
            {
                told = qvecNotices.takeFirst();
                notice = true;
            }
            conditionTaken.wakeAll();
        }
        if (!bytes.isEmpty())
            emit sendGetAnswer(bytes);
        else if (notice)
            emitNotice(told.notice, told.status);
        else
            return;
    }
    // What the loop told meanwhile goes with the next call, unless the loop holds it for more to
    // come (bytes of the answer a report waits for): the loop posts that itself, with the rest.
    {
        QMutexLocker locker(&mutexInbox);
        if (boolHeld)
            return;
    }
    postInbox();
}

void TInterfaceThread::clearInbox()
{
    {
        QMutexLocker locker(&mutexInbox);
        qbaInbox.clear();
        // The notices still go: a layer told nothing of a write would wait for it for good.
        for (ToldNotice& told : qvecNotices)
            told.offset = 0;
        conditionTaken.wakeAll();
    }
    postInbox();
}

void TInterfaceThread::storeCommand(const QByteArray& frame, bool boolCommandFrame)
{
    // A frame for the register: what it sends next is asked for.
    intUnasked.store(0);
    {
        QMutexLocker locker(&mutexCommand);
        qbaCommand = frame;
        quint8Pending = 1;
        ++quint32Generation;
        intWritten = 0;
        if (boolCommandFrame)
            boolWithheld = true;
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
    // Written without the lock from here: the frame may reach the register.
    writeBegun();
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
    if (generation != quint32Generation)
        return;
    intWritten = offset;
    // Not a byte of it went: it is withheld again, as before the write.
    if (offset == 0 && quint8Pending != 0)
        boolWithheld = true;
}

void TInterfaceThread::markStuck(quint32 generation)
{
    boolStuck = true;
    quint32Stuck = generation;
}

QString TInterfaceThread::getDeviceInfo(int i) const
{
    QMutexLocker locker(&mutexDevices);
    if (i < 0 || i >= qslDevices.size())
        return QString();
    return qslDevices.at(i);
}

int TInterfaceThread::getDeviceCount() const
{
    QMutexLocker locker(&mutexDevices);
    return qslDevices.size();
}

void TInterfaceThread::clearDeviceList()
{
    QMutexLocker locker(&mutexDevices);
    qslDevices.clear();
}

void TInterfaceThread::setDeviceList(QStringList qsl)
{
    QMutexLocker locker(&mutexDevices);
    qslDevices = qsl;
}

void TInterfaceThread::appendDeviceInfo(QString qstr)
{
    QMutexLocker locker(&mutexDevices);
    qslDevices.append(qstr);
}

QString TInterfaceThread::getDeviceID() const
{
    QMutexLocker locker(&mutexDevices);
    return qstrDeviceID;
}

void TInterfaceThread::setDeviceID(QString qstr)
{
    QMutexLocker locker(&mutexDevices);
    qstrDeviceID = qstr;
}
