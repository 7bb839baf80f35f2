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

void TNetLinkThread::stop()
{
    TInterfaceThread::stop();
    disconnectClient();
    atomicConnected.store(false);
    setDeviceID(QString());
}

void TNetLinkThread::wakeLoop()
{
    NetLinkLoop::wake(mutexWake, dispatcherLoop);
}

void TNetLinkThread::frameDropped()
{
    // The connection dropped under a running loop: the frame is lost, but the layer starts
    // its answer clock and ends the command as unanswered instead of waiting.
    if (isRunning())
        emit sendCommandIsSend();
}
