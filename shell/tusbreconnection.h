#ifndef TUSBRECONNECTION_H
#define TUSBRECONNECTION_H

// The USB reconnection after a device change: tries to open the saved USB register every
// 100 ms, at most 301 times, each try on its own thread so the window keeps running. The
// owner joins the link when a try succeeds.
//
// Lives on the GUI thread; only the try itself (the link's connectToDevice) runs elsewhere, at a
// time when no link is joined and nothing else uses the USB link.

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>

class QThread;
class USBThread;

class TUSBReconnection : public QObject
{
    Q_OBJECT
public:
    // canJoin: whether the owner still has no link joined (a try found meanwhile is let go otherwise).
    TUSBReconnection(USBThread* link, std::function<bool()> canJoin, QObject* parent = nullptr);
    ~TUSBReconnection() override;

    // After a device change: the count starts afresh; a chain already running goes on with it.
    void start();
    // Stops the chain; a try under way is waited for and its register let go.
    void cancel();
    // Whether the chain is waiting for its next try or trying now.
    bool isRunning() const { return boolRunning; }
    // Whether a try is under way on its own thread right now.
    bool isAttemptInProgress() const;
    int retryCount() const { return intRetryCount; }
    void setRetryInterval(int milliseconds) { qtimerRetry.setInterval(milliseconds); }

    static constexpr int RetryLimit = 300;

signals:
    // The saved register answered: the owner joins the USB link now (GUI thread).
    void signalFound();

public slots:
    // One try to connect the saved USB register.
    void slotReconnectUSB();

private:
    void finishAttempt();

    USBThread* pLink;
    std::function<bool()> canJoin;
    int intRetryCount = 0;
    bool boolRunning = false;
    QTimer qtimerRetry;
    // The try's thread and its result: written there, read here after it has finished.
    QThread* pAttempt = nullptr;
    std::atomic<int> atomicResult{-1};
};

#endif // TUSBRECONNECTION_H
