#ifndef NETLINKLOOP_H
#define NETLINKLOOP_H

// The waiting part of a network link's loop. A pass with nothing to read blocks in the
// thread's event dispatcher, without a time-out, until its socket has something (bytes, a
// closed or failed connection) or another thread hands over a frame or asks the loop to stop
// (wake). A read that ends inside a frame waits for the rest as it arrives, up to a ceiling,
// so that a frame is usually handed on whole.

#include <QElapsedTimer>
#include <QMutex>
#include <QTimer>

#include "frameparser.h"

class QAbstractEventDispatcher;

class NetLinkLoop
{
public:
    // Longest wait for the GUI thread to take what was read.
    static constexpr int IdleWait = 20;
    // Longest wait for the rest of a frame once its first bytes are in.
    static constexpr int GatherWait = 5;

    // Publishes the running thread's dispatcher in `published` (guarded by `mutex`) for wake.
    NetLinkLoop(QMutex& mutex, QAbstractEventDispatcher*& published);
    ~NetLinkLoop();

    void processEvents();
    // Without a bound when lookMs is negative.
    void waitForWork(int lookMs);
    // Reads what `client` has and, while that ends inside a frame, what follows, for at most
    // `ceiling` ms in all.
    template <class Client> QByteArray gather(Client& client, int ceiling);

    // Called from any thread; does nothing when no loop runs.
    static void wake(QMutex& mutex, QAbstractEventDispatcher*& published);

private:
    QMutex& mutex_;
    QAbstractEventDispatcher*& published_;
    QAbstractEventDispatcher* dispatcher_;
    QTimer look_;
    // Where the bytes handed on so far end: between frames or inside one.
    FrameParser scanner_;
};

template <class Client> QByteArray NetLinkLoop::gather(Client& client, int ceiling)
{
    QByteArray bytes = client.readAvailable();
    scanner_.follow(bytes);
    QElapsedTimer clock;
    clock.start();
    while (!scanner_.atBoundary())
    {
        const int left = ceiling - int(clock.elapsed());
        if (left <= 0 || !client.waitForReadyRead(left))
            break;
        const QByteArray more = client.readAvailable();
        scanner_.follow(more);
        bytes += more;
    }
    return bytes;
}

#endif // NETLINKLOOP_H
