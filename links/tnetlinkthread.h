#ifndef TNETLINKTHREAD_H
#define TNETLINKTHREAD_H

// What the two network links share: the connection state the loop last saw, the waits of the
// probes, and the polling loop itself, written once for any of the clients (telnet, TCP, UDP).
// The socket belongs to the loop's thread while the loop runs.

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

#include "framehold.h"
#include "netlinkloop.h"
#include "tinterfacethread.h"

class QAbstractEventDispatcher;

class TNetLinkThread : public TInterfaceThread
{
    Q_OBJECT
public:
    explicit TNetLinkThread(QObject* parent = nullptr);

    bool isOpen() override;
    // On the calling thread: the loop is stopped for the scan, and a register that was connected
    // is joined again after it.
    int findDevices() override;

    // Longest wait for the next piece of a frame whose first bytes are in (a test's seam).
    void setHeldGap(int milliseconds) { atomicHeldGap.store(milliseconds); }

protected:
    void closeLink() override;
    void wakeLoop() override;
    void frameDropped() override;

    // The client of the connection, as seen from the GUI thread while no loop runs.
    virtual bool clientConnected() const = 0;
    virtual void disconnectClient() = 0;
    // The client a connected loop works with; a connect made on the loop's thread may choose
    // another one (Wi-Fi over the other transport), and run() then starts over with it.
    virtual QObject* loopClient() = 0;
    // A search or connect asked of a stopped link runs on its thread: the sockets go with it.
    void beforeThreadStart() override { moveClientsToThread(this); }

    // Around a scan in searchCore: a connected register is let go first (its identifier is
    // returned) and joined again after; gone, a loop ends after reporting the search.
    QString letGoForSearch();
    void rejoinAfterSearch(const QString& remembered);

    // The loop of run(): writes the pending frame and hands up what the client received.
    template <class Client> void runWith(Client& client);
    // writeCommand for `client`: the frame goes out under the mutex, which clears the
    // pending flag with it.
    template <class Client> int writeWith(Client& client);

    int intConnectWait;
    int intDrainWait;
    // Connection state as last seen by the loop; the socket itself is the loop's alone.
    std::atomic<bool> atomicConnected{false};
    std::atomic<int> atomicHeldGap{FrameHold::GapMs};

private:
    // The loop's dispatcher while it runs, so other threads can wake its wait.
    QMutex mutexWake;
    QAbstractEventDispatcher* dispatcherLoop = nullptr;
};

template <class Client> int TNetLinkThread::writeWith(Client& client)
{
    if (!client.isConnected())
        return -1;
    QMutexLocker locker(&mutexCommand);
    const int written = qbaCommand.isEmpty() ? 0 : int(client.write(qbaCommand));
    // A write the socket refused sent nothing; any other may have reached the register.
    if (written > 0)
        writeBegun();
    if (written >= 0)
        quint8Pending = 0;
    return written;
}

template <class Client> void TNetLinkThread::runWith(Client& client)
{
    NetLinkLoop loop(mutexWake, dispatcherLoop);
    // The frame under way, held until it ends; a socket hands it over as the line brought it.
    FrameHold heldFrame;
    bool seenConnected = false;
    bool lossReported = false;
    // A wait for work has just processed every event that woke it: no second look is needed.
    bool justWaited = false;
    // A frame went out and nothing has come back since: only then does an idle loop look at a
    // client that cannot wake it (UDP), so an idle link sleeps until it is handed work.
    bool answerDue = false;
    for (;;)
    {
        if (!justWaited)
            loop.processEvents();
        justWaited = false;
        // Searches and connects asked for run here, between two passes, with the sockets that
        // belong to this thread meanwhile.
        const quint8 mode = atomicStop.load();
        if ((mode == RunSearch || mode == RunConnect) && !serveRequests())
            break;
        if (mode == RunStop)
            break;
        if (loopClient() != &client)
            break;
        const bool connected = client.isConnected();
        atomicConnected.store(connected);
        seenConnected = seenConnected || connected;
        if (seenConnected && !connected && !lossReported)
        {
            // Told at once, so the command in flight ends now instead of at its time-out.
            lossReported = true;
            postInbox();
            emit sendConnectionLost();
        }
        quint32 generation;
        const bool pending = commandPending(generation);
        if (pending && !stuckReported(generation))
        {
            // writeCommand clears the pending flag with the frame it wrote, under one lock: a
            // confirmation handed over right after the write stays pending.
            const bool written = writeCommand() >= 0;
            // A dropped connection leaves the frame pending until stop, and the layer is told
            // once, so that its time-out ends the command.
            if (!written)
                markStuck(generation);
            answerDue = answerDue || written;
            // Written, the report waits a moment for the answer's first bytes and goes with them.
            reportWrite(written, false, written);
            // The wait looks at what is there before it blocks.
            if (written && mayRead())
                client.waitForReadyRead(ReportHoldMs);
        }
        // The GUI thread has not taken what was read: the socket keeps the rest meanwhile.
        if (!mayRead())
        {
            postInbox();
            waitForRoom(NetLinkLoop::IdleWait);
            continue;
        }
        if (client.bytesAvailable() == 0)
        {
            postInbox();
            loop.waitForWork(answerDue ? client.idleLookMs() : -1);
            justWaited = true;
            continue;
        }
        qbaAnswer = client.readAvailable();
        answerDue = answerDue && qbaAnswer.isEmpty();
        // The rest of a frame under way is waited for on the socket itself, each piece at most the
        // gap: a poll and a read a piece, and the window's thread wakes once for the frame (and
        // the write's report before it). stop() is seen after the piece in hand.
        const int gap = atomicHeldGap.load();
        while (heldFrame.keep(qbaAnswer) && atomicStop.load() == RunWork && client.waitForReadyRead(gap))
            qbaAnswer = client.readAvailable();
        handUp(heldFrame.release());
        // Everything there was read: the next pass looks for more in its wait, which serves the
        // thread's events too.
        justWaited = true;
    }
}

#endif // TNETLINKTHREAD_H
