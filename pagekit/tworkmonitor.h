#ifndef TWORKMONITOR_H
#define TWORKMONITOR_H

// Tells the controls that started device work when that work has really ended: a completion, an
// error or the protocol layer's answer time-out, with nothing left in the layer. The progress
// dialog's own five-second close is not such an end: the layer may still be waiting for the answer.

#include <QObject>

#include <functional>

class TWorkMonitor : public QObject
{
    Q_OBJECT
public:
    static TWorkMonitor* instance();

    // The page stack tells how to see that the protocol layer has nothing in hand.
    void setIdleCheck(std::function<bool()> idle);
    bool isIdle() const;

signals:
    // Emitted after the end of a piece of work, once the layer is idle.
    void signalWorkEnded();

public slots:
    // Called by the page stack at each end of work; looks at the layer once the current
    // answer has been handed round.
    void slotWorkEnded();

private:
    explicit TWorkMonitor(QObject* parent = nullptr);
    void lookAtLayer();

    static constexpr int RetryMs = 20;
    std::function<bool()> funcIdle;
    // GUI thread: a look at the layer is under way.
    bool boolPending = false;
};

#endif // TWORKMONITOR_H
