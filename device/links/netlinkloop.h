#ifndef NETLINKLOOP_H
#define NETLINKLOOP_H

// The waiting part of a network link's polling loop. Instead of spinning, a pass with
// nothing to read blocks in the thread's event dispatcher until a socket wakes it, another
// thread hands over a frame or asks the loop to stop (wake), or a short bound passes.

#include <QMutex>
#include <QTimer>

class QAbstractEventDispatcher;

class NetLinkLoop
{
public:
    // Longest wait of an idle pass; a frame that could not be written is retried this often.
    static constexpr int IdleWait = 20;
    // After the first byte of an answer, the rest usually follows within this time.
    static constexpr int GatherWait = 5;

    // Publishes the running thread's dispatcher in `published` (guarded by `mutex`) for wake.
    NetLinkLoop(QMutex& mutex, QAbstractEventDispatcher*& published);
    ~NetLinkLoop();

    void processEvents();
    void waitForWork();
    void gather();

    // Called from any thread; does nothing when no loop runs.
    static void wake(QMutex& mutex, QAbstractEventDispatcher*& published);

private:
    QMutex& mutex_;
    QAbstractEventDispatcher*& published_;
    QAbstractEventDispatcher* dispatcher_;
    QTimer bound_;
};

#endif // NETLINKLOOP_H
