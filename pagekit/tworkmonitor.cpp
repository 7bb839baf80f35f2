#include "tworkmonitor.h"

#include <QTimer>

TWorkMonitor::TWorkMonitor(QObject* parent) : QObject(parent) {}

TWorkMonitor* TWorkMonitor::instance()
{
    static TWorkMonitor monitor;
    return &monitor;
}

void TWorkMonitor::setIdleCheck(std::function<bool()> idle)
{
    funcIdle = std::move(idle);
}

bool TWorkMonitor::isIdle() const
{
    return !funcIdle || funcIdle();
}

void TWorkMonitor::slotWorkEnded()
{
    // Completions arrive while the layer is still handing the answer round; the layer moves on
    // to its next frame (or goes idle) only after that. An error box is modal: its own loop runs
    // this look while the layer is still inside that answer, so a busy layer is looked at again
    // until it lets go, or the controls would stay disabled for good.
    if (boolPending)
        return;
    boolPending = true;
    QTimer::singleShot(0, this, &TWorkMonitor::lookAtLayer);
}

void TWorkMonitor::lookAtLayer()
{
    if (!isIdle())
    {
        QTimer::singleShot(RetryMs, this, &TWorkMonitor::lookAtLayer);
        return;
    }
    boolPending = false;
    emit signalWorkEnded();
}
