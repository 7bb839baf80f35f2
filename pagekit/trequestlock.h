#ifndef TREQUESTLOCK_H
#define TREQUESTLOCK_H

// Keeps the controls that send something to the register disabled from the request until the
// work has ended (TWorkMonitor), so that a second press cannot send a second document while
// the first is still with the register. A lock with no controls is a busy flag for a task.

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

class TRequestLock : public QObject
{
    Q_OBJECT
public:
    explicit TRequestLock(QObject* parent = nullptr);

    void addWidget(QWidget* widget);
    void addAction(QAction* action);
    bool isLocked() const { return boolLocked; }

    // Locks and returns true; false when a request is already under way.
    bool tryLock();

signals:
    void lockChanged(bool boolLocked);

public slots:
    void lock();
    void unlock();

private:
    // Each control with the enabled state it had when the lock was taken, given back on unlock.
    struct WidgetEntry
    {
        QPointer<QWidget> widget;
        bool enabled;
    };
    struct ActionEntry
    {
        QPointer<QAction> action;
        bool enabled;
    };

    bool boolLocked = false;
    QList<WidgetEntry> qlistWidgets;
    QList<ActionEntry> qlistActions;
};

#endif // TREQUESTLOCK_H
