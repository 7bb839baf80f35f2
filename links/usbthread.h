#ifndef USBTHREAD_H
#define USBTHREAD_H

// The USB link: frames go over the bulk endpoints, and the status request stands in for the
// single bytes 0x06 and 0x05 of the other links; the answer to a pause rides on the next
// status request.

#include "framehold.h"
#include "tinterfacethread.h"
#include "tusb.h"

#include <condition_variable>
#include <mutex>

class USBThread : public TInterfaceThread
{
    Q_OBJECT
public:
    explicit USBThread(QObject* parent = nullptr);
    ~USBThread() override;

    int findDevices() override;
    int connectToDevice(QString qstrID) override;
    bool isOpen() override;
    int writeCommand() override;
    // Scans the bus for the open register on the calling thread (tests; the window asks by
    // checkPresence instead).
    int isDevicePresent();
    // Any thread: the link's thread looks on the bus for the open register at the top of its
    // next pass and reports by sendDevicePresence; nothing while no loop runs.
    void checkPresence();

    // Probe waits of the scan and the open: after the abort code, and for the answer.
    void setProbeWaits(int abortMs, int answerMs);
    // Whether every device change is told to the link (checkPresence): a register pulled out is
    // then noticed at once, and the quiet link's look that it is still there is only a fallback,
    // made seldom. Off by default: the quiet link's look is then all that finds a register gone,
    // so it looks every 2 s. The look is at the register's device node, which the kernel removes
    // when the device leaves (one wake-up of the thread, no transfer); a register without a node
    // is asked its status instead (a transfer, a wake-up more).
    void setDeviceChangesTold(bool told) { intWatchMs.store(told ? WatchToldMs : WatchMs); }
    int watchMs() const { return intWatchMs.load(); }
    static constexpr int WatchMs = 2000;
    static constexpr int WatchToldMs = 30000;
    // Input/output errors in a row that mean the register is gone.
    static constexpr int IoErrorsForLoss = 3;

signals:
    // From the link's thread, for checkPresence: 1 present, 0 gone (the loop then polls no
    // more), negative when the bus could not be read.
    void sendDevicePresence(int intPresent);

public slots:
    // Kept for the next status request, which carries it; not a frame of its own.
    void slotSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation) override;

protected:
    void closeLink() override;
    void run() override;
    void wakeLoop() override;
    int searchCore() override;
    int connectCore(const QString& qstrID) override;

private:
    // Opens the register with this identifier (the device list is left as it is).
    int openRegister(const QString& qstrID);
    // Read what the register reports; told afterwards, by tellStatus and handUp.
    void statusStep();
    bool answerStep();
    void tellStatus();
    // True when woken (a frame, a confirmation, a request, stop()), false when the time ran out.
    bool idleWait(int milliseconds);
    bool idleWaitUs(qint64 microseconds);
    // Quiet: waits for a wake, looking at the register's node at the watch's pace meanwhile (the
    // first look after `firstMs`); returns on a wake, on the loss, or for a look that needs the
    // status request (no node).
    void quietWait(int firstMs);
    // Loop thread: the register has left the bus; told once.
    void tellLoss();
    // Loop thread: a transfer's result. Errors that mean the register has left the bus (no
    // device, a stalled status request, input/output errors in a row) end the loop's work: the
    // loss is told once and nothing more is polled. True while the device is taken for present.
    bool transferResult(int result, bool statusRequest = false);

    TUSB usb;
    QMutex mutexUSB;
    char status[2] = {0, 0};
    quint8 quint8Confirmation = 0; // guarded by mutexUSB
    int intConfirmationLength = 2; // guarded by mutexUSB

    // Loop thread: the status the last request reported, so that "no event" is told once.
    static constexpr quint8 NoStatusYet = 0xFF;
    quint8 quint8LastStatus = NoStatusYet;

    // What the last status request has to tell (loop thread): the status byte, or NoNotice.
    static constexpr int NoNotice = -1;
    int intNotice = NoNotice;
    quint8 quint8NoticeError = 0;
    // A command went out and its answer has not been read yet (the loop's thread only).
    bool boolAnswerDue = false;
    // Transfers that failed with an input/output error in a row, and whether the loss was told
    // (loop thread only).
    int intIoErrors = 0;
    bool boolLossTold = false;
    // How often the quiet loop looks at the register (any thread sets it, the loop reads it).
    std::atomic<int> intWatchMs{WatchMs};
    // checkPresence asked, not yet served by the loop.
    std::atomic<bool> atomicPresenceAsked{false};
    // Loop thread: the answer's frame under way, held until it ends, and where the bytes read so
    // far end (between frames or inside one).
    FrameHold heldFrame;

    // The loop's wake: a frame, a confirmation or stop() end its wait between polls.
    std::mutex mutexWake;
    std::condition_variable conditionWake;
    bool boolWake = false; // guarded by mutexWake
};

#endif // USBTHREAD_H
