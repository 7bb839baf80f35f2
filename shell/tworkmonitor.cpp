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
    // to its next frame (or goes idle) only after that.
    QTimer::singleShot(0, this,
                       [this]()
                       {
                           if (isIdle())
                               emit signalWorkEnded();
                       });
}
