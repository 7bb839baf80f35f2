#ifndef TNETLINKTHREAD_H
#define TNETLINKTHREAD_H

// What the two network links share: the connection state the loop last saw, the waits of the
// probes, and the polling loop itself, written once for any of the clients (telnet, TCP, UDP).
// The socket belongs to the loop's thread while the loop runs.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <atomic>

#include "framehold.h"
#include "framepace.h"
#include "tinterfacethread.h"
#include "wakeablepoll.h"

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
    // A wait for what is held for (a frame's next piece, the answer a write's report waits for):
    // whether something came to be read within ms. A wake by a frame handed over does not end it,
    // nor a stale one; a stop or a search asked for does.
    template <class Client> bool waitHeld(Client& client, int ms);

    int intConnectWait;
    int intDrainWait;
    // Connection state as last seen by the loop; the socket itself is the loop's alone.
    std::atomic<bool> atomicConnected{false};
    std::atomic<int> atomicHeldGap{FrameHold::GapMs};

private:
    // Longest wait for the GUI thread to take what was read.
    static constexpr int RoomWaitMs = 20;
    // Fewest bytes of a frame's rest that a stream link sleeps through in one wait.
    static constexpr int MinRestSleptThrough = 3;
    // The loop sleeps on its socket and this, which a frame handed over or a stop wakes.
    WakeablePoll wakeable;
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

template <class Client> bool TNetLinkThread::waitHeld(Client& client, int ms)
{
    QElapsedTimer clock;
    clock.start();
    // A connection gone mid-frame has nothing more to give: what is held goes up at once.
    while (atomicStop.load() == RunWork && client.isConnected())
    {
        const int left = int(qMax<qint64>(0, ms - clock.elapsed()));
        const typename Client::Waited waited = client.waitForIncoming(wakeable, left);
        if (waited == Client::Waited::Readable)
            return true;
        if (waited == Client::Waited::TimedOut || clock.elapsed() >= ms)
            return false;
    }
    return false;
}

template <class Client> void TNetLinkThread::runWith(Client& client)
{
    // The frame under way, held until it ends; a socket hands it over as the line brought it.
    FrameHold heldFrame;
    FramePace framePace(FramePace::Measure::WholeFrames);
    bool seenConnected = false;
    bool lossReported = false;
    // A frame went out and nothing has come back since: only then does an idle loop look at a
    // client that cannot wake it (UDP), so an idle link sleeps until it is handed work.
    bool answerDue = false;
    // Only a wait that saw something to read is followed by a read; the first pass looks at once
    // for what came while the connection was made.
    bool readable = true;
    for (;;)
    {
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
            if (written && mayRead() && !readable)
                readable = waitHeld(client, ReportHoldMs);
        }
        // The GUI thread has not taken what was read: the socket keeps the rest meanwhile.
        if (!mayRead())
        {
            postInbox();
            waitForRoom(RoomWaitMs);
            continue;
        }
        if (!readable)
        {
            // A wake taken by a held wait is not waited for again: what it brought is done first.
            quint32 next;
            if (atomicStop.load() != RunWork || (commandPending(next) && !stuckReported(next)))
                continue;
            postInbox();
            // What was posted to the thread is served before it sleeps, not on every pass. Its
            // event loop does not run: the sockets' own notices are not needed (the wait is on the
            // socket), and a look at them would cost a poll an exchange.
            QCoreApplication::sendPostedEvents();
            const typename Client::Waited waited =
                client.waitForIncoming(wakeable, answerDue ? client.idleLookMs() : -1);
            // A look that ran out reads all the same: a refusal the system kept for the socket is
            // taken with it.
            readable = waited != Client::Waited::Woken;
            continue;
        }
        readable = false;
        qbaAnswer = client.takeIncoming();
        if (qbaAnswer.isEmpty())
            continue;
        answerDue = false;
        // The rest of a frame under way is waited for on the socket, at most the gap at a time,
        // and the window's thread wakes once for the frame (and the write's report before it). A
        // frame handed over meanwhile waits for the next pass.
        const int gap = atomicHeldGap.load();
        const bool datagrams = client.datagrams();
        bool begins = heldFrame.atBoundary();
        // The read took what came while it waited on the socket, not what a sleep let pile up.
        bool prompt = true;
        while (heldFrame.keep(qbaAnswer))
        {
            if (datagrams)
            {
                // Datagrams have no low-water mark: the rest is slept through for as long as it
                // takes at the pace the module's pieces come, then every datagram that came
                // meanwhile is read without a wait between. A wake (a stop) ends the sleep.
                framePace.add(qbaAnswer.size(), begins, true, prompt);
                begins = false;
                const int lacking = heldFrame.lacking();
                if (prompt && lacking >= 2 * qbaAnswer.size())
                {
                    const qint64 restUs = framePace.restUs(lacking, 0);
                    prompt = restUs <= 0 || wakeable.rest(restUs);
                }
                if (!prompt)
                {
                    qbaAnswer = client.takeIncoming();
                    if (!qbaAnswer.isEmpty())
                        continue;
                    prompt = true;
                }
                // The pace not known yet (it is measured meanwhile), or the rest late: piece by piece.
                if (!waitHeld(client, gap))
                    break;
                qbaAnswer = client.takeIncoming();
                continue;
            }
            // A stream sleeps until the frame's whole rest is in, not a wake a piece; a rest of a
            // byte or two would gain nothing for the two calls the mark costs.
            const int lacking = heldFrame.lacking();
            const bool wholeRest = lacking >= MinRestSleptThrough;
            client.expectBytes(wholeRest ? lacking : 1);
            if (waitHeld(client, gap))
            {
                qbaAnswer = client.takeIncoming();
                continue;
            }
            if (!wholeRest)
                break;
            // The gap passed (or a stop came) before the whole rest: what did come is read, and
            // only a gap in which nothing at all came ends the frame, as it does piece by piece.
            client.expectBytes(1);
            qbaAnswer = client.takeIncoming();
            if (qbaAnswer.isEmpty())
                break;
        }
        // The frame's last read, where it was whole, measures its pace.
        if (datagrams && !qbaAnswer.isEmpty() && heldFrame.atBoundary())
            framePace.add(qbaAnswer.size(), begins, false, prompt);
        client.expectBytes(1);
        handUp(heldFrame.release(gap));
    }
}

#endif // TNETLINKTHREAD_H
