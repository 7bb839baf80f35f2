#include "tusbreconnection.h"

#include "settingskeys.h"
#include "shelllogging.h"
#include "usbthread.h"

#include <QThread>

TUSBReconnection::TUSBReconnection(USBThread* link, std::function<bool()> canJoin, QObject* parent)
    : QObject(parent), pLink(link), canJoin(std::move(canJoin))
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
    if (boolRunning)
        return;
    qCInfo(lcInterface) << "USB reconnection started";
    boolRunning = true;
    if (!qtimerRetry.isActive() && !pAttempt)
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
    const QString id = SettingsKeys::savedIdentifier();
    // The try scans and probes the bus, which may take seconds: it runs off the GUI thread while
    // nothing else uses the USB link (no interface is joined and the chain runs alone).
    atomicResult.store(-1);
    USBThread* link = pLink;
    pAttempt = QThread::create([this, link, id]() { atomicResult.store(link->connectToDevice(id)); });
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
            qCInfo(lcInterface) << "USB register found again after" << intRetryCount << "retries";
            boolRunning = false;
            emit signalFound();
            return;
        }
        // Given up meanwhile: the register found is let go again.
        pLink->stop();
        boolRunning = false;
        return;
    }
    if (boolRunning && intRetryCount < RetryLimit)
    {
        ++intRetryCount;
        qtimerRetry.start();
    }
    else
    {
        if (boolRunning)
            qCInfo(lcInterface) << "USB reconnection gave up after" << intRetryCount << "retries";
        boolRunning = false;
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
