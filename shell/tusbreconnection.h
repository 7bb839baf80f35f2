#ifndef TUSBRECONNECTION_H
#define TUSBRECONNECTION_H

// The reconnection chain: after a USB device change it tries to open the saved USB register every
// 100 ms, at most 301 times; after another link lost its register (or for the saved register at
// start) it tries that link's register with a back-off growing to RejoinLongestWait, RetryLimit
// times: about RejoinGiveUpMinutes before it gives up. Each try runs on its own thread so the window keeps
// running; the owner joins the link when a try succeeds. One chain at a time: starting one
// ends the other. A register that was let go for sending without end is joined only once its line
// has been quiet: a try that found it leaves its link running unjoined for a while, and a byte
// from it meanwhile makes the try a failed one.
//
// Lives on the GUI thread; only the try itself (the link's connectToDevice) runs elsewhere, at a
// time when no link is joined and nothing else uses the link. Cancelling never waits for a try
// under way: its result is dropped when it ends (a register it found is let go), and the owner
// that needs the link free goes on from whenIdle.

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>

class QThread;
class TInterfaceThread;
class USBThread;

class TUSBReconnection : public QObject
{
    Q_OBJECT
public:
    // canJoin: whether the owner still has no link joined (a try found meanwhile is let go otherwise).
    TUSBReconnection(USBThread* link, std::function<bool()> canJoin, QObject* parent = nullptr);
    ~TUSBReconnection() override;

    // After a device change: the count starts afresh; a USB chain already running goes on with it.
    void start();
    // After `link` lost the register with this identifier: tries it again with a back-off, at
    // most rejoinLimit() more times. With intQuietMs, a try that found it succeeds only when
    // nothing came from the register for that long after.
    void rejoin(TInterfaceThread* link, const QString& qstrID, int intQuietMs = 0);
    // How many tries a rejoin makes after its first (tests shorten it); 0 restores RetryLimit.
    static void setRejoinLimit(int intTries);
    static int rejoinLimit();
    // The link of the chain (the USB link unless a rejoin runs or ran last).
    TInterfaceThread* link() const { return pLink; }
    // Stops the chain and returns at once; a try under way ends on its own thread, its result
    // dropped and its register let go.
    void cancel();
    // Whether no try is under way (one cancelled may still be).
    bool isIdle() const { return pAttempt == nullptr; }
    // Runs `then` once no try is under way and the link of a register let go from its watch has
    // ended (at once when neither is); a later call takes the place of an earlier one that waits
    // for a try.
    void whenIdle(std::function<void()> then);
    // Whether the chain is waiting for its next try, trying now or watching a line.
    bool isRunning() const { return boolRunning; }
    // Whether a try is under way on its own thread right now.
    bool isAttemptInProgress() const;
    int retryCount() const { return intRetryCount; }
    void setRetryInterval(int milliseconds)
    {
        intUSBInterval = milliseconds;
        qtimerRetry.setInterval(milliseconds);
    }

    static constexpr int RetryLimit = 300;
    // The rejoin's first wait and its longest.
    static constexpr int RejoinFirstWait = 250;
    static constexpr int RejoinLongestWait = 4000;
    // What the rejoin's tries come to at the longest wait, as the notices tell it.
    static constexpr int RejoinGiveUpMinutes = RetryLimit * RejoinLongestWait / 60000;
    // How long a register that flooded its line must stay quiet once found again. A register
    // sends nothing unasked; a stream fills this many times over.
    static constexpr int QuietLineMs = 1000;

signals:
    // The register answered: the owner joins link() now (GUI thread).
    void signalFound();
    // The chain ran out of tries without finding the register.
    void signalGaveUp();
    // A try found nothing (the chain goes on, or gives up next).
    void signalTryFailed();
    // The try under way has ended after a cancel; nothing is under way now.
    void signalIdle();

public slots:
    // One try to connect the saved USB register.
    void slotReconnectUSB();

private:
    void finishAttempt();
    // A try found nothing: the next one after the back-off, or the end of the chain.
    void tryFailed();
    // The register found waits for its line to stay quiet, with its link running unjoined.
    void watchLine();
    void lineQuiet();
    void lineNotQuiet();
    // Ends the watch; false when none was on.
    bool endWatch();
    // Ends the watch, if any, and lets its register go.
    void dropWatch();

    USBThread* pUSB;
    TInterfaceThread* pLink;
    // Empty: the saved identifier (the USB chain).
    QString qstrID;
    bool boolBackOff = false;
    // See rejoin; 0: joined at once.
    int intQuietMs = 0;
    QTimer qtimerQuiet;
    // The watched link's reports that the line is not quiet.
    QMetaObject::Connection qconnNoise;
    QMetaObject::Connection qconnFlood;
    QMetaObject::Connection qconnGone;
    int intRetryLimit = RetryLimit;
    int intUSBInterval = 100;
    std::function<bool()> canJoin;
    int intRetryCount = 0;
    bool boolRunning = false;
    QTimer qtimerRetry;
    // The try's thread and its result: written there, read here after it has finished.
    QThread* pAttempt = nullptr;
    std::atomic<int> atomicResult{-1};
    // Counts cancels: a try started under an older count has its result dropped.
    quint32 quint32Generation = 0;
    quint32 quint32AttemptGeneration = 0;
    // The link the try under way works on (the chain may have moved to another since).
    TInterfaceThread* pAttemptLink = nullptr;
    // What waits for the try under way to end.
    std::function<void()> fnWhenIdle;
};

#endif // TUSBRECONNECTION_H
