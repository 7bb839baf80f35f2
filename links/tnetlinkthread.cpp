#include "tnetlinkthread.h"

#include "netprobe.h"

TNetLinkThread::TNetLinkThread(QObject* parent)
    : TInterfaceThread(parent), intConnectWait(NetProbe::DefaultConnectWait),
      intDrainWait(NetProbe::DefaultDrainWait)
{
}

bool TNetLinkThread::isOpen()
{
    if (isRunning())
        return atomicConnected.load();
    return clientConnected();
}

void TNetLinkThread::closeLink()
{
    disconnectClient();
    atomicConnected.store(false);
    setDeviceID(QString());
}

int TNetLinkThread::findDevices()
{
    const bool wasConnected = isRunning() && atomicConnected.load();
    const QString remembered = getDeviceID();
    stopAndWait();
    searchCore();
    if (wasConnected)
        connectToDevice(remembered);
    return getDeviceCount();
}

QString TNetLinkThread::letGoForSearch()
{
    const QString remembered = atomicConnected.load() ? getDeviceID() : QString();
    disconnectClient();
    atomicConnected.store(false);
    setDeviceID(QString());
    return remembered;
}

void TNetLinkThread::rejoinAfterSearch(const QString& remembered)
{
    if (!remembered.isEmpty() && connectCore(remembered) != 0)
        leaveMode(RunSearch, RunStop);
}

void TNetLinkThread::wakeLoop()
{
    wakeable.wake();
}

void TNetLinkThread::frameDropped()
{
    // The connection dropped under a running loop: the frame is lost, but the layer starts
    // its answer clock and ends the command as unanswered instead of waiting.
    if (isRunning())
        emit sendCommandIsSend();
}
