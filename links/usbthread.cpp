#include "usbthread.h"

#include "answerlead.h"
#include "framepace.h"
#include "linklog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <cerrno>

namespace
{
// An idle pass waits before polling the register again, twice as long each idle pass up to
// the bound, while something is expected of it (an answer due or begun, work under way); a new
// frame, a confirmation or stop() end the wait at once. With nothing expected the poll only
// watches that the register is still there (the library has no events to wait for; a register
// taken off the bus is told by the device-change notice at once, which has the loop look on the
// bus; where no notice comes, the look tells it), a second after the work and then at the
// watch's pace (setDeviceChangesTold). A look at the device node costs the timer's wake-up
// only; the status request, where the register has no node, is a transfer and so a wake more.
constexpr int IdleWaitFirstMs = 1;
constexpr int IdleWaitMaxMs = 50;
constexpr int LookAfterWorkMs = 1000;
// After a loss the loop only waits for stop() (or a request that serves a new connect).
constexpr int IdleWaitLostMs = 1000;
} // namespace

USBThread::USBThread(QObject* parent) : TInterfaceThread(parent) {}

USBThread::~USBThread()
{
    stopAndWait();
}

void USBThread::setProbeWaits(int abortMs, int answerMs)
{
    usb.setProbeWaits(abortMs, answerMs);
}

bool USBThread::isOpen()
{
    return usb.isOpen();
}

int USBThread::isDevicePresent()
{
    return usb.isDevicePresent();
}

void USBThread::checkPresence()
{
    atomicPresenceAsked.store(true);
    wakeLoop();
}

void USBThread::closeLink()
{
    usb.close();
    setDeviceID(QString());
}

void USBThread::wakeLoop()
{
    {
        std::lock_guard<std::mutex> locker(mutexWake);
        boolWake = true;
    }
    // Told after the lock is let go, so the woken loop does not at once wait for it again:
    // a frame costs the loop one wake, not a wake and a wait on the lock.
    conditionWake.notify_all();
}

bool USBThread::idleWait(int milliseconds)
{
    return idleWaitUs(qint64(milliseconds) * 1000);
}

bool USBThread::idleWaitUs(qint64 microseconds)
{
    std::unique_lock<std::mutex> locker(mutexWake);
    const bool woken =
        atomicStop.load() != RunWork ||
        conditionWake.wait_for(locker, std::chrono::microseconds(microseconds), [this] { return boolWake; });
    boolWake = false;
    return woken;
}

void USBThread::quietWait(int firstMs)
{
    int waitMs = firstMs;
    while (!idleWait(waitMs))
    {
        const int node = usb.nodePresent();
        if (node < 0)
            return;
        if (node == 0)
        {
            qCInfo(lcUsb) << "register" << getDeviceID() << "gone: its device node is no more";
            tellLoss();
            return;
        }
        waitMs = intWatchMs.load();
    }
}

void USBThread::tellLoss()
{
    boolLossTold = true;
    // What came of a frame before the loss goes first.
    if (heldFrame.holding())
        handUp(heldFrame.release());
    emit sendConnectionLost();
    // Where the owner asked for it, the register is looked for again from the next pass.
    rejoinAfterLoss();
}

int USBThread::searchCore()
{
    const bool wasOpen = isOpen();
    const QString qstrOldID = getDeviceID();
    usb.close();
    setDeviceID(QString());
    const int result = usb.scanDevices();
    const QStringList found = result > 0 ? usb.getDeviceList() : QStringList();
    setDeviceList(found);
    // Back to the register we were on; gone, the loop ends after reporting the search.
    if (wasOpen && openRegister(qstrOldID) != 0)
        leaveMode(RunSearch, RunStop);
    qCInfo(lcUsb) << "scan found" << found.size() / 3 << "register(s)";
    return result < 0 ? result : found.size();
}

int USBThread::findDevices()
{
    waitForLoopEnd();
    const int result = searchCore();
    // Reopened: the register we were on goes on as before.
    if (isOpen())
        startLoop();
    return qMax(0, result);
}

int USBThread::connectCore(const QString& qstrID)
{
    if (openRegister(qstrID) != 0)
        return -1;
    // The connect lists the register it reached.
    setDeviceList(usb.getDeviceList());
    // A connect served by a running loop (a rejoin after a loss, say) starts afresh as a new
    // loop does: nothing of the old handle's frame or status carries over.
    heldFrame.reset();
    quint8LastStatus = NoStatusYet;
    boolAnswerDue = false;
    return 0;
}

int USBThread::openRegister(const QString& qstrID)
{
    if (!usb.open(qstrID))
    {
        qCInfo(lcUsb) << "no register" << qstrID << "found";
        return -1;
    }
    qCInfo(lcUsb) << "connected to" << qstrID << (boolLossTold ? "again after its loss" : "");
    {
        QMutexLocker locker(&mutexUSB);
        quint8Confirmation = 0;
        intConfirmationLength = 2;
    }
    // A fresh handle: a loss told of the last one is over (this runs on the loop's thread, or
    // while no loop runs).
    boolLossTold = false;
    intIoErrors = 0;
    setDeviceID(qstrID);
    return 0;
}

int USBThread::connectToDevice(QString qstrID)
{
    // The loop uses the handle that the open replaces.
    stopAndWait();
    const int result = connectCore(qstrID);
    if (result != 0)
        return -1;
    startLoop();
    return 0;
}

void USBThread::slotSetConfirmation(quint8 quint8Code, int intSizeConfirmation)
{
    {
        QMutexLocker locker(&mutexUSB);
        quint8Confirmation = quint8Code;
        // The status answer holds two bytes.
        intConfirmationLength = qBound(0, intSizeConfirmation, 2);
    }
    wakeLoop();
}

int USBThread::writeCommand()
{
    QByteArray frame;
    quint32 generation = 0;
    int offset = 0; // a transfer goes whole or not at all
    if (!takeCommand(frame, generation, offset))
        return 0;
    // Written without the mutex, so the GUI thread never waits on a transfer; a frame handed
    // over meanwhile stays pending for the next pass.
    const int result = usb.write(frame.constData(), frame.size());
    transferResult(result);
    if (result >= 0)
    {
        commandWritten(generation);
        boolAnswerDue = true;
    }
    return result;
}

void USBThread::statusStep()
{
    intNotice = NoNotice;
    quint8 code = 0;
    int length = 2;
    {
        QMutexLocker locker(&mutexUSB);
        code = quint8Confirmation;
        length = intConfirmationLength;
    }
    status[0] = 0;
    status[1] = 0;
    const int result = usb.getStatus(code, status, length);
    if (!transferResult(result, true) || result < 0)
        return;
    {
        QMutexLocker locker(&mutexUSB);
        // Sent: the answer to the pause is delivered once. A newer one waits for the next pass.
        if ((code == Frame::Abort || code == Frame::Continue) && quint8Confirmation == code)
        {
            quint8Confirmation = 0;
            intConfirmationLength = 2;
        }
    }
    if (result < 1)
        return;
    const quint8 now = quint8(status[0]);
    const bool changed = now != quint8LastStatus;
    quint8LastStatus = now;
    // "No event" is told when the register comes to have nothing pending, not on every poll:
    // the GUI thread would otherwise wake for each one.
    if (now == 6 || now == 5 || (now == 0 && changed))
    {
        intNotice = now;
        quint8NoticeError = now == 5 && result >= 2 ? quint8(status[1]) : quint8(0);
    }
}

bool USBThread::transferResult(int result, bool statusRequest)
{
    if (boolLossTold)
        return false;
    if (result >= 0 || result == -ETIMEDOUT)
    {
        if (result >= 0)
            intIoErrors = 0;
        return true;
    }
    // The library reports the kernel's error numbers, negated.
    const bool gone = result == -ENODEV || result == -ESHUTDOWN || (statusRequest && result == -EPIPE) ||
                      (result == -EIO && ++intIoErrors >= IoErrorsForLoss);
    if (!gone)
        return true;
    qCWarning(lcUsb) << "register gone from the bus:" << result;
    tellLoss();
    return false;
}

void USBThread::tellStatus()
{
    const int notice = intNotice;
    intNotice = NoNotice;
    switch (notice)
    {
    case 0:
        tell(Notice::NoEvents);
        break;
    case 6:
        tell(Notice::Executed);
        break;
    case 5:
        tell(Notice::ErrorExecuted, quint8NoticeError);
        break;
    default:
        break;
    }
}

bool USBThread::answerStep()
{
    // The GUI thread has not taken what was read: the register keeps the rest meanwhile.
    if (!mayRead())
        return false;
    quint16 count = 0;
    const int asked = usb.getBytesAvailable(count);
    if (!transferResult(asked) || asked < 0 || count == 0)
        return false;
    qbaAnswer.resize(count);
    const int n = usb.read(qbaAnswer.data(), count);
    if (!transferResult(n) || n <= 0)
        return false;
    // Only what the transfer filled is handed up.
    qbaAnswer.truncate(qMin<int>(n, count));
    boolAnswerDue = false;
    return true;
}

void USBThread::run()
{
    int idleMs = IdleWaitFirstMs;
    bool looked = false;
    // The report of a write (and what the register's status tells with it) is held for the
    // answer's first bytes, so that the window's thread wakes once for both, until reportDue; then
    // it goes alone.
    bool reportHeld = false;
    QDeadlineTimer reportDue;
    FramePace framePace;
    AnswerLead answerLead;
    QElapsedTimer leadClock;
    leadClock.start();
    const auto nowUs = [&leadClock] { return leadClock.nsecsElapsed() / 1000; };
    // A fresh loop has reported nothing yet.
    quint8LastStatus = NoStatusYet;
    intIoErrors = 0;
    boolLossTold = false;
    boolAnswerDue = false;
    heldFrame.reset();
    {
        // A wake left by the stop of the loop before (or a request served by this loop's first
        // pass) would end the first quiet wait for nothing.
        std::lock_guard<std::mutex> locker(mutexWake);
        boolWake = false;
    }
    while (true)
    {
        if (!serveRequests())
        {
            // A loop that ends leaves nothing it read behind.
            handUp(heldFrame.release());
            return;
        }
        if (atomicPresenceAsked.exchange(false))
        {
            // The bus scan opens other registers too: it runs here, not on the window's thread.
            // A register whose loss was told already is not looked for.
            const int present = boolLossTold ? 0 : usb.isDevicePresent();
            if (present == 0 && !boolLossTold)
            {
                qCInfo(lcUsb) << "register" << getDeviceID() << "no longer on the bus";
                // The same loss as a failed transfer tells: the owner parts the link and looks for
                // the register again, told before the presence so it is the first it hears.
                tellLoss();
            }
            emit sendDevicePresence(present);
        }
        if (boolLossTold)
        {
            // Nothing more to ask of a register that has gone: the owner parts the link. A frame
            // handed over before it has is reported once, so the layer's answer clock ends it.
            quint32 generation = 0;
            if (commandPending(generation) && !stuckReported(generation))
            {
                markStuck(generation);
                tell(Notice::Sent);
                postInbox();
            }
            idleWait(IdleWaitLostMs);
            continue;
        }

        bool active = false;
        quint32 generation = 0;
        const bool pending = commandPending(generation);
        if (pending)
        {
            if (writeCommand() >= 0)
            {
                active = true;
                answerLead.written(nowUs());
            }
            else if (usb.isOpen() && !stuckReported(generation))
            {
                // The frame stays pending, but the protocol layer's answer clock must run so
                // the command ends as unanswered instead of hanging.
                markStuck(generation);
                tell(Notice::Sent);
            }
        }
        // A register that reports "working" or "paused" for a while is polled at the idle pace.
        // While a frame comes its status is not asked: the answer under way tells all it would,
        // and a code for a pause rides on the request after the frame.
        const bool frameUnderWay = heldFrame.underWay();
        // Just written, with its answer not due to begin yet at the register's recent pace: the
        // status and the count are asked once it is, before the read, not now for nothing.
        const bool answerNotDue = active && answerLead.dueInUs(nowUs()) > 0;
        if (frameUnderWay || answerNotDue)
            intNotice = NoNotice;
        else
            statusStep();
        // With nothing asked, nothing due and nothing pending in the register there is nothing
        // to read, and the count request would be one more transfer to wait on. A fresh loop
        // asks once all the same, for what an earlier connection left unread.
        const bool nothingToRead =
            looked && !pending && !boolAnswerDue && heldFrame.atBoundary() && quint8LastStatus == 0;
        const bool asked = !nothingToRead && !answerNotDue;
        const bool answered = asked && answerStep();
        if (asked)
            answerLead.asked(nowUs(), answered);
        looked = true;
        // Told in their order only after the pass's transfers, a few microseconds later, and
        // posted together: the GUI thread wakes once for the frame sent, the status and the
        // answer. What this pass tells comes after the bytes held of a frame before it, and the
        // window's thread does not wake for them yet.
        if (heldFrame.holding() && (active || intNotice != NoNotice))
            handUp(heldFrame.release(), false);
        if (active)
        {
            tell(Notice::Sent);
            // The answer's first bytes come some milliseconds after the frame on a slow line: the
            // report waits for them, at most ReportHoldMs from the first write it holds.
            if (!reportHeld)
                reportDue.setRemainingTime(ReportHoldMs);
            reportHeld = true;
        }
        tellStatus();
        // Bytes came: the report goes with their frame. None within the hold: it goes alone.
        if (answered || reportDue.hasExpired())
            reportHeld = false;
        // Inside a frame that goes on coming nothing goes up until it ends, so the window's thread
        // wakes once a frame, not once a piece; its rest that does not come within the gap is not
        // waited for.
        const bool midFrame = heldFrame.keep(answered ? qbaAnswer : QByteArray()) && !heldFrame.overdue();
        if (answered)
        {
            framePace.add(qbaAnswer.size(), !frameUnderWay, !heldFrame.atBoundary());
        }
        if (!midFrame)
            handUp(heldFrame.release(), !reportHeld);
        if (answered)
        {
            idleMs = IdleWaitFirstMs;
            // After a whole frame the register has nothing more to say until it is sent the next
            // one, which wakes the loop. The rest of a frame that has begun is slept through, for
            // as long as it takes at the pace the frame came so far (a poll's wait while that is
            // not known yet), not polled for piece by piece.
            if (heldFrame.atBoundary())
                idleWait(idleMs);
            else
                idleWaitUs(framePace.restUs(heldFrame.lacking(), qint64(idleMs) * 1000));
            continue;
        }
        // Just written: the pass asked for the answer already; the polls for it start at the
        // shortest wait.
        if (active)
            idleMs = IdleWaitFirstMs;
        // What was posted to the thread is served on passes that read nothing, not between the
        // pieces of a frame, so that a frame and its answer cost the loop no more than their
        // transfers. Its event loop does not run: nothing of the link waits on it, and a round of
        // it costs a poll of its own.
        if (!heldFrame.holding())
            QCoreApplication::sendPostedEvents();
        // Quiet, nothing is expected of the register (no frame pending, no answer due or begun,
        // no work under way): the loop goes to the watch's pace at once, since a frame, a
        // confirmation, a presence check or stop() wakes it all the same; each look between is a
        // few wake-ups of this thread for nothing.
        const bool quiet = !pending && !boolAnswerDue && quint8LastStatus == 0 && heldFrame.atBoundary();
        if (quiet)
        {
            // One look a second after the work, so that a register gone with its end is noticed
            // soon even where no device change is told; then the watch's pace. Looks at the
            // device node stay in the wait; without a node the next pass's status request looks.
            idleMs = idleMs < LookAfterWorkMs ? LookAfterWorkMs : intWatchMs.load();
            quietWait(idleMs);
            continue;
        }
        // Something is expected: polled promptly again, even after a quiet spell; a held report
        // goes once its hold runs out. An answer not yet due to begin is slept for until it is.
        idleMs = qMin(idleMs, IdleWaitMaxMs);
        qint64 waitUs = qMax<qint64>(qint64(idleMs) * 1000, answerLead.dueInUs(nowUs()));
        if (reportHeld)
            waitUs = qBound<qint64>(0, reportDue.remainingTimeNSecs() / 1000, waitUs);
        idleWaitUs(waitUs);
        idleMs = qMin(idleMs * 2, IdleWaitMaxMs);
    }
}
