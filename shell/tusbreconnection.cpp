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
}

TUSBReconnection::~TUSBReconnection()
{
    cancel();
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
    qtimerRetry.setInterval(intUSBInterval);
    qCInfo(lcInterface) << "USB reconnection started";
    boolRunning = true;
    if (!qtimerRetry.isActive() && !pAttempt)
        qtimerRetry.start();
}

void TUSBReconnection::rejoin(TInterfaceThread* link, const QString& qstrIdentifier, int retries)
{
    cancel();
    intRetryLimit = retries;
    pLink = link;
    qstrID = qstrIdentifier;
    boolBackOff = true;
    intRetryCount = 0;
    // A single try (the saved register at start) goes at once.
    qtimerRetry.setInterval(retries == 0 ? 0 : RejoinFirstWait);
    qCInfo(lcInterface) << "rejoin started" << qstrIdentifier;
    boolRunning = true;
    qtimerRetry.start();
}

void TUSBReconnection::slotReconnectUSB()
{
    if (pAttempt)
        return;
    if (!canJoin())
    {
        boolRunning = false;
        return;
    }
    boolRunning = true;
    const QString id = qstrID.isEmpty() ? SettingsKeys::savedIdentifier() : qstrID;
    // The try scans and probes, which may take seconds: it runs off the GUI thread while nothing
    // else uses the link (no interface is joined and the chain runs alone). The link's sockets
    // go with the try and come back when it fails; a joined link's loop takes them itself.
    atomicResult.store(-1);
    TInterfaceThread* link = pLink;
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
    pAttempt->wait();
    delete pAttempt;
    pAttempt = nullptr;
    if (atomicResult.load() == 0)
    {
        if (boolRunning && canJoin())
        {
            qCInfo(lcInterface) << "register found again after" << intRetryCount << "retries";
            boolRunning = false;
            emit signalFound();
            return;
        }
        // Given up meanwhile: the register found is let go again.
        pLink->stop();
        boolRunning = false;
        return;
    }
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
    if (pAttempt)
        finishAttempt();
}
