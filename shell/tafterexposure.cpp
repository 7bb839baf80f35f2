/*
 * Defers a job until a window is exposed: a watcher parented to the window filters its events, and
 * both paths end in a zero-length timer that runs the job once.
 */
#include "tafterexposure.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <utility>

void TAfterExposure::schedule(QWindow* window, std::function<void()> job)
{
    auto* watch = new TAfterExposure(window, std::move(job));
    if (window->isExposed())
        watch->runSoon();
    else
        window->installEventFilter(watch);
}

TAfterExposure::TAfterExposure(QWindow* window, std::function<void()> job)
    : QObject(window), fnJob(std::move(job))
{
}

bool TAfterExposure::eventFilter(QObject* watched, QEvent* event)
{
    // The window knows it is exposed before the event reaches it; its paint follows the event.
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
    {
        watched->removeEventFilter(this);
        runSoon();
    }
    return false;
}

void TAfterExposure::runSoon()
{
    if (boolScheduled)
        return;
    boolScheduled = true;
    QTimer::singleShot(0, this,
                       [this]()
                       {
                           // The job is moved to the stack first, so it may destroy the window,
                           // and this watcher with it, without destroying its own function object
                           // while it runs.
                           const std::function<void()> job = std::move(fnJob);
                           deleteLater();
                           job();
                       });
}
