#include "tusbreconnection.h"

#include "settingskeys.h"
#include "shelllogging.h"
#include "usbthread.h"

#include <QThread>

TUSBReconnection::TUSBReconnection(USBThread* link, std::function<bool()> canJoin, QObject* parent)
    : QObject(parent), pUSB(link), pLink(link), canJoin(std::move(canJoin))
{
    qtimerRetry.setSingleShot(true);
    qtimerRetry.setInterval(100);
    connect(&qtimerRetry, &QTimer::timeout, this, &TUSBReconnection::slotReconnectUSB);
    qtimerQuiet.setSingleShot(true);
    connect(&qtimerQuiet, &QTimer::timeout, this, &TUSBReconnection::lineQuiet);
}

TUSBReconnection::~TUSBReconnection()
{
    cancel();
    fnWhenIdle = nullptr;
    // The owner and its links are going: a try under way must have ended before them.
    if (pAttempt)
    {
        pAttempt->wait();
        delete pAttempt;
    }
}

void TUSBReconnection::start()
{
    intRetryCount = 0;
    if (boolRunning && pLink == pUSB)
        return;
    cancel();
    pLink = pUSB;
    intRetryLimit = RetryLimit;
    qstrID.clear();
    boolBackOff = false;
    intQuietMs = 0;
    qtimerRetry.setInterval(intUSBInterval);
    qCInfo(lcInterface) << "USB reconnection started";
    boolRunning = true;
    if (!qtimerRetry.isActive() && !pAttempt)
        qtimerRetry.start();
}

namespace
{
int& rejoinTries()
{
    static int tries = TUSBReconnection::RetryLimit;
    return tries;
}
} // namespace

void TUSBReconnection::setRejoinLimit(int intTries)
{
    rejoinTries() = intTries > 0 ? intTries : RetryLimit;
}

int TUSBReconnection::rejoinLimit()
{
    return rejoinTries();
}

void TUSBReconnection::rejoin(TInterfaceThread* link, const QString& qstrIdentifier, int intQuiet)
{
    cancel();
    intRetryLimit = rejoinLimit();
    pLink = link;
    qstrID = qstrIdentifier;
    boolBackOff = true;
    intQuietMs = qMax(0, intQuiet);
    intRetryCount = 0;
    qtimerRetry.setInterval(RejoinFirstWait);
    qCInfo(lcInterface) << "rejoin started" << qstrIdentifier;
    boolRunning = true;
    qtimerRetry.start();
}

void TUSBReconnection::slotReconnectUSB()
{
    // A try cancelled but still under way: the next one starts when it has ended.
    if (pAttempt)
        return;
    if (!canJoin())
    {
        boolRunning = false;
        return;
    }
    if (pLink->isEnding())
    {
        // The link's last loop has not ended yet: the try goes once it has (a cancel meanwhile
        // ends the chain, a chain started since goes on with its own timer).
        pLink->whenEnded(
            [this]()
            {
                if (boolRunning && !pAttempt && !qtimerRetry.isActive())
                    qtimerRetry.start();
            });
        return;
    }
    boolRunning = true;
    const QString id = qstrID.isEmpty() ? SettingsKeys::savedIdentifier() : qstrID;
    // The try scans and probes, which may take seconds: it runs off the GUI thread while nothing
    // else uses the link (no interface is joined and the chain runs alone). The link's sockets
    // go with the try and come back when it fails; a joined link's loop takes them itself.
    atomicResult.store(-1);
    quint32AttemptGeneration = quint32Generation;
    TInterfaceThread* link = pLink;
    pAttemptLink = link;
    QThread* home = thread();
    pAttempt = QThread::create(
        [this, link, id, home]()
        {
            const int result = link->connectToDevice(id);
            if (result != 0)
                link->moveClientsToThread(home);
            atomicResult.store(result);
        });
    link->moveClientsToThread(pAttempt);
    connect(pAttempt, &QThread::finished, this, &TUSBReconnection::finishAttempt, Qt::QueuedConnection);
    pAttempt->start();
}

void TUSBReconnection::finishAttempt()
{
    if (!pAttempt)
        return;
    // Told from the try's thread once its work is done: only Qt's bookkeeping of the thread's
    // end may still be under way, which its destructor lets finish.
    delete pAttempt;
    pAttempt = nullptr;
    const bool found = atomicResult.load() == 0;
    if (quint32AttemptGeneration != quint32Generation)
    {
        // Cancelled while it ran: a register found is let go, nothing is joined.
        if (found)
        {
            qCInfo(lcInterface) << "register found after the reconnection was cancelled; let go";
            pAttemptLink->stop();
        }
        if (boolRunning && !qtimerRetry.isActive())
            qtimerRetry.start();
        std::function<void()> then;
        then.swap(fnWhenIdle);
        emit signalIdle();
        if (then)
            then();
        return;
    }
    if (found)
    {
        if (boolRunning && canJoin())
        {
            qCInfo(lcInterface) << "register found again after" << intRetryCount << "retries";
            if (intQuietMs > 0)
            {
                watchLine();
                return;
            }
            boolRunning = false;
            emit signalFound();
            return;
        }
        // Given up meanwhile: the register found is let go again.
        pLink->stop();
        boolRunning = false;
        return;
    }
    tryFailed();
}

void TUSBReconnection::watchLine()
{
    // The link's loop runs, unjoined: whatever the register sends reaches only this watch.
    TInterfaceThread* watched = pLink;
    qconnNoise = connect(watched, &TInterfaceThread::sendGetAnswer, this, [this]() { lineNotQuiet(); });
    qconnFlood = connect(watched, &TInterfaceThread::sendFlooded, this, &TUSBReconnection::lineNotQuiet);
    qconnGone =
        connect(watched, &TInterfaceThread::sendConnectionLost, this, &TUSBReconnection::lineNotQuiet);
    qtimerQuiet.start(intQuietMs);
}

bool TUSBReconnection::endWatch()
{
    if (!qconnNoise)
        return false;
    qtimerQuiet.stop();
    disconnect(qconnNoise);
    disconnect(qconnFlood);
    disconnect(qconnGone);
    qconnNoise = QMetaObject::Connection();
    return true;
}

void TUSBReconnection::dropWatch()
{
    if (endWatch())
        pLink->stop();
}

void TUSBReconnection::lineQuiet()
{
    endWatch();
    if (boolRunning && canJoin())
    {
        qCInfo(lcInterface) << "the line stayed quiet; register joined again";
        boolRunning = false;
        emit signalFound();
        return;
    }
    pLink->stop();
    boolRunning = false;
}

void TUSBReconnection::lineNotQuiet()
{
    if (!qconnNoise)
        return;
    qCInfo(lcInterface) << "the register still sends unasked; let go until its line is quiet";
    dropWatch();
    tryFailed();
}

void TUSBReconnection::tryFailed()
{
    if (boolRunning)
        emit signalTryFailed();
    if (boolRunning && intRetryCount < intRetryLimit)
    {
        ++intRetryCount;
        if (boolBackOff)
            qtimerRetry.setInterval(qMin(qtimerRetry.interval() * 2, int(RejoinLongestWait)));
        qtimerRetry.start();
    }
    else
    {
        const bool gaveUp = boolRunning;
        boolRunning = false;
        if (gaveUp)
        {
            qCInfo(lcInterface) << "reconnection gave up after" << intRetryCount << "retries";
            emit signalGaveUp();
        }
    }
}

bool TUSBReconnection::isAttemptInProgress() const
{
    return pAttempt && pAttempt->isRunning();
}

void TUSBReconnection::cancel()
{
    boolRunning = false;
    qtimerRetry.stop();
    // A register found and watched is let go, as one found after a cancel is.
    dropWatch();
    // The try under way, if any, is not waited for: its result is dropped when it ends.
    if (pAttempt)
        ++quint32Generation;
}

void TUSBReconnection::whenIdle(std::function<void()> then)
{
    if (!pAttempt)
    {
        fnWhenIdle = nullptr;
        // A register let go from its watch frees its port once its loop has ended.
        if (pLink->isEnding())
            pLink->whenEnded(std::move(then));
        else
            then();
        return;
    }
    fnWhenIdle = std::move(then);
}
