#ifndef TAFTEREXPOSURE_H
#define TAFTEREXPOSURE_H

// Work that must not hold up a window's first appearance: run from the event loop once the window
// is on screen (its first expose, after which its first paint is already done).

#include <QObject>

#include <functional>

class QWindow;

class TAfterExposure : public QObject
{
public:
    // Calls job once, after window is first exposed (at once from the event loop when it already
    // is); never when the window goes first.
    static void schedule(QWindow* window, std::function<void()> job);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TAfterExposure(QWindow* window, std::function<void()> job);
    void runSoon();

    std::function<void()> fnJob;
    bool boolScheduled = false;
};

#endif // TAFTEREXPOSURE_H
