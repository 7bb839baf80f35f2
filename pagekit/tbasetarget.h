#ifndef TBASETARGET_H
#define TBASETARGET_H

#include <QObject>

// Base of the tasks: small objects between a task-panel item and a device command for
// operations without a page. A task relays its command's completion to the stack.
class TBaseTarget : public QObject
{
    Q_OBJECT

public:
    explicit TBaseTarget(QObject* parent = nullptr);
    ~TBaseTarget() override;

signals:
    void signalCompleted();
    void signalError(quint16 quint16Error);
};

#endif // TBASETARGET_H
