#ifndef NETLINKLOOP_H
#define NETLINKLOOP_H

// The waiting part of a network link's loop. A pass with nothing to read blocks in the
// thread's event dispatcher until its socket has something (bytes, a closed or failed
// connection), another thread hands over a frame or asks the loop to stop (wake), or the bound
// it was given, if any, runs out.

#include <QMutex>
#include <QTimer>

class QAbstractEventDispatcher;

class NetLinkLoop
{
public:
    // Longest wait for the GUI thread to take what was read.
    static constexpr int IdleWait = 20;

    // Publishes the running thread's dispatcher in `published` (guarded by `mutex`) for wake.
    NetLinkLoop(QMutex& mutex, QAbstractEventDispatcher*& published);
    ~NetLinkLoop();

    void processEvents();
    // Without a bound when lookMs is negative.
    void waitForWork(int lookMs);

    // Called from any thread; does nothing when no loop runs.
    static void wake(QMutex& mutex, QAbstractEventDispatcher*& published);

private:
    QMutex& mutex_;
    QAbstractEventDispatcher*& published_;
    QAbstractEventDispatcher* dispatcher_;
    QTimer look_;
};

#endif // NETLINKLOOP_H
