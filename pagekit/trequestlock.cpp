/*
 * Disables the registered controls on lock and gives each its earlier state back on unlock, which
 * TWorkMonitor's end-of-work signal triggers. Both announce the change last, when the controls
 * already show it.
 */
#include "trequestlock.h"

#include "tworkmonitor.h"

#include <QAction>
#include <QWidget>

TRequestLock::TRequestLock(QObject* parent) : QObject(parent)
{
    connect(TWorkMonitor::instance(), &TWorkMonitor::signalWorkEnded, this, &TRequestLock::unlock);
}

void TRequestLock::addWidget(QWidget* widget)
{
    // For a control added while locked, this is the state unlock restores; otherwise lock records
    // it afresh.
    qlistWidgets.append({widget, widget->isEnabled()});
    if (boolLocked)
        widget->setEnabled(false);
}

void TRequestLock::addAction(QAction* action)
{
    qlistActions.append({action, action->isEnabled()});
    if (boolLocked)
        action->setEnabled(false);
}

bool TRequestLock::tryLock()
{
    if (boolLocked)
        return false;
    lock();
    return true;
}

void TRequestLock::lock()
{
    // A second pass would record the controls as disabled, and unlock would then leave them so.
    if (boolLocked)
        return;
    boolLocked = true;
    for (WidgetEntry& e : qlistWidgets)
        if (e.widget)
        {
            e.enabled = e.widget->isEnabled();
            e.widget->setEnabled(false);
        }
    for (ActionEntry& e : qlistActions)
        if (e.action)
        {
            e.enabled = e.action->isEnabled();
            e.action->setEnabled(false);
        }
    emit lockChanged(true);
}

void TRequestLock::unlock()
{
    if (!boolLocked)
        return;
    boolLocked = false;
    // A control that was already disabled before the lock stays disabled.
    for (const WidgetEntry& e : qlistWidgets)
        if (e.widget)
            e.widget->setEnabled(e.enabled);
    for (const ActionEntry& e : qlistActions)
        if (e.action)
            e.action->setEnabled(e.enabled);
    emit lockChanged(false);
}
