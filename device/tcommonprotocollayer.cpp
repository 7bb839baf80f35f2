#include "tcommonprotocollayer.h"

#include "deviceprofile.h"
#include "errorcodes.h"
#include "protocollog.h"
#include "readonlycommands.h"

#include <limits>

namespace
{
// Start, eight data bits and stop: the bits one byte takes on the serial line.
constexpr qint64 BitsPerByte = 10;
// Room over the bare transfer time, for a register that is slow to feed its line.
constexpr qint64 DeadlineRoom = 2;
} // namespace

TCommonProtocolLayer::TCommonProtocolLayer(QObject* parent) : QObject(parent)
{
    qelapsedClock.start();
    intAnswerTimeout = DeviceProfile::current().answerTimeout;
    qtimerAnswer.setSingleShot(true);
    connect(&qtimerAnswer, &QTimer::timeout, this, &TCommonProtocolLayer::clockFired);
}

TCommonProtocolLayer::~TCommonProtocolLayer() = default;

void TCommonProtocolLayer::clearQueue(quint16 quint16Error)
{
    writeOff(quint16Error, quint16Error);
}

void TCommonProtocolLayer::linkParted(quint16 quint16Error)
{
    writeOff(quint16Error, quint16Error);
}

void TCommonProtocolLayer::linkParted(quint16 quint16Error, quint16 quint16SentError)
{
    writeOff(quint16Error, quint16SentError);
}

bool TCommonProtocolLayer::mayChangeRegister(const QByteArray& qbaFrame)
{
    // Start byte, two length bytes, the command, then its data; a document's type leads its data.
    if (qbaFrame.size() < 4)
        return true;
    const quint8 command = quint8(qbaFrame.at(3));
    for (quint8 reading : ReadOnlyCommands::Commands)
        if (command == reading)
            return false;
    if (command != ReadOnlyCommands::DocumentCommand || qbaFrame.size() < 6)
        return true;
    const quint16 type = quint16(quint8(qbaFrame.at(4)) | quint8(qbaFrame.at(5)) << 8);
    for (quint16 reading : ReadOnlyCommands::DocumentTypes)
        if (type == reading)
            return false;
    return true;
}

void TCommonProtocolLayer::frameWithheld()
{
    boolInFlightOut = false;
}

void TCommonProtocolLayer::setAnswerTimeout(int milliseconds)
{
    intAnswerTimeout = milliseconds;
    // A running answer clock starts again with the new limit.
    if (boolAnswerClock)
    {
        intLifeAt = now();
        armClocks();
    }
}

int TCommonProtocolLayer::answerTimeout() const
{
    return intAnswerTimeout;
}

void TCommonProtocolLayer::setSlowestLineRate(int baud)
{
    intSlowestLineRate = qMax(1, baud);
}

int TCommonProtocolLayer::answerDeadline(int announcedLength) const
{
    // The start byte and the length field come before the announced bytes.
    const qint64 bytes = qint64(announcedLength) + 3;
    const qint64 transfer = bytes * BitsPerByte * 1000 / intSlowestLineRate;
    return int(qMin<qint64>(answerTimeout() + DeadlineRoom * transfer, std::numeric_limits<int>::max()));
}

int TCommonProtocolLayer::answerLimit() const
{
    return boolDamagedWait ? qMin(intAnswerTimeout, DamagedAnswerWait) : intAnswerTimeout;
}

bool TCommonProtocolLayer::progress() const
{
    return objFrame.progressFlag != 0;
}

void TCommonProtocolLayer::restartTimer()
{
    // A sign of life: a command that had passed its time-out is under way again.
    boolOverdue = false;
    boolAnswerClock = true;
    intLifeAt = now();
    armClocks();
}

void TCommonProtocolLayer::stopAnswerClock()
{
    boolAnswerClock = false;
    if (!boolDeadlineClock)
        qtimerAnswer.stop();
}

void TCommonProtocolLayer::startDeadline(int announcedLength)
{
    const int limit = answerDeadline(announcedLength);
    if (!boolDeadlineClock)
    {
        boolDeadlineClock = true;
        intDeadlineFrom = now();
        intDeadline = limit;
        armClocks();
    }
    else if (limit > intDeadline)
    {
        // A longer answer after a damaged one: the clock still runs from the first start byte.
        intDeadline = limit;
    }
}

void TCommonProtocolLayer::stopDeadline()
{
    boolDeadlineClock = false;
    if (!boolAnswerClock)
        qtimerAnswer.stop();
}

void TCommonProtocolLayer::armClocks()
{
    if (!boolAnswerClock && !boolDeadlineClock)
    {
        qtimerAnswer.stop();
        return;
    }
    qint64 next = std::numeric_limits<qint64>::max();
    if (boolAnswerClock)
        next = intLifeAt + answerLimit();
    if (boolDeadlineClock)
        next = qMin(next, intDeadlineFrom + intDeadline);
    // Firing early only means a look and a new start.
    if (qtimerAnswer.isActive() && intArmedFor <= next)
        return;
    intArmedFor = next;
    qtimerAnswer.start(int(qBound<qint64>(0, next - now(), std::numeric_limits<int>::max())));
}

void TCommonProtocolLayer::clockFired()
{
    const qint64 at = now();
    if (boolAnswerClock && at >= intLifeAt + answerLimit())
    {
        boolAnswerClock = false;
        slotUpdateProtocolTimer();
    }
    else if (boolDeadlineClock && at >= intDeadlineFrom + intDeadline)
    {
        boolDeadlineClock = false;
        slotDeadlinePassed();
    }
    // A clock still running (signs of life moved it on) fires at its own time.
    armClocks();
}

void TCommonProtocolLayer::slotSendStartCommunication()
{
    if (progress())
        emit sendStartCommunication();
}

void TCommonProtocolLayer::slotSendWrittenToPort()
{
    if (progress())
        emit sendWrittenToPort();
}

void TCommonProtocolLayer::slotCommand(quint8 quint8Command, QByteArray& qbaRequest, quint8 quint8Ack)
{
    // A longer request would be framed with a wrapped length and misread by the register.
    if (qbaRequest.size() > Frame::MaxCommandData)
    {
        emit signalError(ErrorCode::CommandTooLong);
        return;
    }
    objFrame.progressFlag = quint8Ack;
    Command command;
    command.frame = objFrame.buildCommandFrame(quint8Command, qbaRequest);
    command.owner = sender();
    command.owned = sender() != nullptr;
    // Told "sent" only once the link has written it (slotCommandIsSend).
    qCDebug(lcProtocol) << "frame queued" << ProtocolLog::request(command.frame);
    qlistQueue.append(command);
    if (boolOverdue)
        giveUpOverdue();
    else if (!boolBusy)
        handOnNext();
    else if (quint8Ack != 0)
        emit sendCommandWaits();
}

void TCommonProtocolLayer::abandonLateCommand()
{
    if (boolOverdue)
        giveUpOverdue();
}

void TCommonProtocolLayer::giveUpOverdue()
{
    // Without an owner it was reported at its time-out already.
    giveUpInFlight(ErrorCode::NoAnswer, !objInFlight.owned);
}

void TCommonProtocolLayer::giveUpInFlight(quint16 quint16Error, bool boolTold)
{
    const Command given = objInFlight;
    intStaleCommand = quint8(given.frame.at(3));
    QList<QPair<Command, quint16>> lost;
    if (!boolTold)
        lost.append({given, quint16Error});
    // Its owner's report takes every command the owner has in the layer: those go with it, unsent.
    if (given.owned && given.owner)
    {
        for (auto it = qlistQueue.begin(); it != qlistQueue.end();)
        {
            if (it->owned && it->owner == given.owner)
            {
                lost.append({*it, quint16Error});
                it = qlistQueue.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
    qCWarning(lcProtocol) << "command" << Qt::hex << intStaleCommand << "given up without its answer";
    stopAnswerClock();
    objFrame.reset();
    handOnNext();
    tellLost(lost);
}

void TCommonProtocolLayer::handOnNext()
{
    boolDeadlineClock = false;
    boolDamagedSeen = false;
    boolDamagedWait = false;
    boolAwaiting = false;
    boolOverdue = false;
    boolSentTold = false;
    boolInFlightOut = false;
    if (qlistQueue.isEmpty())
    {
        // Nothing waits: the timer stops, and an idle layer wakes nobody.
        if (!boolAnswerClock)
            qtimerAnswer.stop();
        boolBusy = false;
        objInFlight = Command();
        return;
    }
    // The timer stays armed for the next command: its answer clock starts once the frame is
    // written, and a timer that fires before either clock runs out only looks and starts again.
    // So a run of commands starts and stops the timer once, not once a command.
    boolBusy = true;
    boolAwaiting = true;
    objInFlight = qlistQueue.takeFirst();
    // The link may answer at once (no link: the page stack writes the command off), so the
    // state is set before the frame goes.
    QByteArray frame = objInFlight.frame;
    const quint32 handed = ++quint32HandedOn;
    emit sendFullCommand(frame);
    // Still with the register: a link took it, and from now on it may reach the register.
    if (boolAwaiting && handed == quint32HandedOn)
        boolInFlightOut = true;
}

void TCommonProtocolLayer::writeOff(quint16 quint16Error, quint16 quint16SentError)
{
    QList<QPair<Command, quint16>> lost;
    const bool overdue = boolAwaiting && boolOverdue;
    if (boolAwaiting)
    {
        // One already past its time-out was reported so; its answer may still come. One whose
        // frame may have reached the register is not told that it was not carried out, unless
        // it only reads: then nothing hangs on whether it was. Nor, when the link was lost under
        // it, merely that it went unanswered: its end is not known.
        const bool unknown = boolInFlightOut && mayChangeRegister(objInFlight.frame);
        const bool sentErrorTold = unknown && quint16SentError != quint16Error;
        const quint16 code = sentErrorTold ? quint16SentError : overdue ? ErrorCode::NoAnswer : quint16Error;
        if (sentErrorTold)
            qCWarning(lcProtocol) << "command" << Qt::hex << quint8(objInFlight.frame.at(3))
                                  << "may have reached the register; its end is unknown";
        lost.append({objInFlight, code});
        if (overdue)
            intStaleCommand = quint8(objInFlight.frame.at(3));
    }
    for (const Command& command : qAsConst(qlistQueue))
        lost.append({command, quint16Error});
    if (overdue && !lost.first().first.owned)
        lost.removeFirst();
    qlistQueue.clear();
    objInFlight = Command();
    boolBusy = false;
    boolAwaiting = false;
    boolInFlightOut = false;
    boolDamagedSeen = false;
    boolDamagedWait = false;
    boolOverdue = false;
    stopAnswerClock();
    stopDeadline();
    objFrame.reset();
    tellLost(lost);
}

void TCommonProtocolLayer::tellLost(const QList<QPair<Command, quint16>>& lost)
{
    // Told after the layer is clean: an owner may ask for its next command at once.
    // An owner's report may open a modal box, whose event loop runs before the next owner hears.
    // Each owner hears once, with the code of its first lost command.
    QList<QPair<QPointer<QObject>, quint16>> owners;
    QList<quint16> unowned;
    for (const auto& entry : lost)
    {
        const Command& command = entry.first;
        if (command.owned && command.owner)
        {
            bool known = false;
            for (const auto& owner : qAsConst(owners))
                known = known || owner.first == command.owner;
            if (!known)
                owners.append({command.owner, entry.second});
        }
        else if (!command.owned && !unowned.contains(entry.second))
        {
            unowned.append(entry.second);
        }
    }
    for (const auto& owner : qAsConst(owners))
        if (owner.first)
            emit sendCommandLost(owner.first.data(), owner.second);
    for (quint16 code : qAsConst(unowned))
        emit signalError(code);
}

bool TCommonProtocolLayer::finishFrame()
{
    FrameParser& state = objFrame;
    state.receiveState = ReceiveIdle;
    if (!boolAwaiting)
    {
        intStaleCommand = -1;
        return false; // no command waits for an answer: nobody's answer
    }
    // The command itself coming back (a line that echoes) is not its answer; neither is a
    // damaged frame. The real answer may still follow, so the command stays with the register.
    const bool echo = objInFlight.frame.size() == state.receiveBuffer.size() + 1 &&
                      objInFlight.frame.endsWith(state.receiveBuffer);
    if (echo || state.checkReceivedFrame() != FrameGood)
    {
        qCWarning(lcProtocol) << (echo ? "echo of the command" : "damaged answer")
                              << ProtocolLog::received(objInFlight.frame, state.receiveBuffer);
        boolDamagedSeen = true;
        boolDamagedWait = boolDamagedWait || !echo;
        restartTimer();
        return false;
    }
    const AnswerHeader header = state.answerHeader;
    if (header.command != quint8(objInFlight.frame.at(3)) && int(header.command) == intStaleCommand)
    {
        // The register answers in order: this is the late answer of the command given up
        // before the one that waits, which is still to come. Of the same code it could not be
        // told apart, and is taken.
        qCWarning(lcProtocol) << "late answer to" << Qt::hex << header.command << "dropped";
        intStaleCommand = -1;
        restartTimer();
        return false;
    }
    if (header.command != quint8(objInFlight.frame.at(3)))
    {
        // A good frame for another command: whatever the register did, this one's answer is lost.
        qCWarning(lcProtocol) << "answer to" << Qt::hex << header.command << "while"
                              << quint8(objInFlight.frame.at(3)) << "waits";
        writeOff(ErrorCode::DamagedAnswer, ErrorCode::DamagedAnswer);
        return true;
    }
    // Taken: anything that arrives while it is handed round is not an answer to anything.
    boolAwaiting = false;
    boolOverdue = false;
    intStaleCommand = -1;
    // The clock only: the timer is left to handOnNext, which keeps it for the next command.
    boolDeadlineClock = false;
    state.receiveBuffer.chop(2);
    if (header.result != 0)
        qCWarning(lcProtocol) << "command" << Qt::hex << header.command << "refused with" << header.result;
    else
        qCDebug(lcProtocol) << "answer to" << Qt::hex << header.command
                            << ProtocolLog::answer(objInFlight.frame, state.receiveBuffer);
    emit sendECRStatus(header.ecrStatus);
    emit sendPrinterStatus(header.printerStatus);
    objAnswered = objInFlight;
    emit sendResponseToCommand(header.command, header.ecrStatus, header.result, header.printerStatus,
                               state.receiveBuffer);
    objAnswered = Command();
    if (progress())
        emit sendStopCommunication();
    handOnNext();
    return true;
}

void TCommonProtocolLayer::slotGetAnswer(QByteArray qba)
{
    // The answer clock is restarted once per read, after it, not for every byte: a read
    // arrives within microseconds, so "20 s from the last byte" holds all the same.
    bool lifeSeen = false;
    // One sign of progress per read, given where its first byte left the frame unfinished.
    bool progressTold = false;
    const auto toldProgress = [&]
    {
        lifeSeen = true;
        if (!progressTold && progress())
        {
            progressTold = true;
            emit sendReadAnswer();
        }
    };
    const char* const bytes = qba.constData();
    const int size = qba.size();
    for (int i = 0; i < size;)
    {
        // Signs of work with no command under way are noise; a pause's status is always taken.
        const bool signs = boolAwaiting || objFrame.receiveState == ReceivePauseStatus;
        const FrameStep done = objFrame.step(bytes + i, size - i, signs);
        i += done.taken;
        switch (done.kind)
        {
        case FrameStep::Begun:
            if (boolAwaiting)
                lifeSeen = true;
            break;
        case FrameStep::Working:
            lifeSeen = true;
            boolDamagedWait = false;
            stopDeadline();
            if (progress())
                emit sendCommandIsExecuted();
            break;
        case FrameStep::LengthLow:
            if (boolAwaiting)
                toldProgress();
            break;
        case FrameStep::LengthKnown:
            if (boolAwaiting)
            {
                startDeadline(objFrame.receivedLength);
                toldProgress();
            }
            break;
        case FrameStep::PauseStatus:
            lifeSeen = false;
            stopAnswerClock();
            stopDeadline();
            emit sendErrorExecuted(done.status);
            break;
        case FrameStep::Part:
            if (boolAwaiting)
                toldProgress();
            break;
        case FrameStep::Complete:
            if (done.taken > 1 && boolAwaiting)
                toldProgress();
            lifeSeen = false;
            stopAnswerClock();
            // The rest of this read was read before any frame handed on now was written: it
            // cannot be that frame's answer.
            if (finishFrame())
            {
                objFrame.reset();
                return;
            }
            break;
        case FrameStep::Skipped:
        case FrameStep::Pause:
            break;
        }
    }
    if (lifeSeen && boolAwaiting)
        restartTimer();
}

void TCommonProtocolLayer::slotCommandIsSend()
{
    if (boolAwaiting && !boolSentTold)
    {
        boolSentTold = true;
        qCDebug(lcProtocol) << "frame sent" << ProtocolLog::request(objInFlight.frame);
    }
    if (boolAwaiting)
        restartTimer();
    if (progress())
        emit sendCommandIsSend();
}

void TCommonProtocolLayer::slotErrorExecuted(quint8 quint8Error)
{
    stopAnswerClock();
    stopDeadline();
    emit sendErrorExecuted(quint8Error);
}

void TCommonProtocolLayer::slotCommandIsExecuted()
{
    if (boolAwaiting)
    {
        boolDamagedWait = false;
        restartTimer();
        stopDeadline();
    }
    if (progress())
        emit sendCommandIsExecuted();
}

void TCommonProtocolLayer::slotUpdateProtocolTimer()
{
    stopAnswerClock();
    if (!boolAwaiting)
    {
        objFrame.receiveState = ReceiveIdle;
        return;
    }
    // Silence, with no answer begun: the register may still be at work and answer late.
    if (DeviceProfile::current().lateAnswerCompletes && !boolDamagedSeen &&
        objFrame.receiveState == ReceiveIdle)
    {
        if (boolOverdue)
            return;
        boolOverdue = true;
        stopDeadline();
        qCWarning(lcProtocol) << "no answer within" << intAnswerTimeout << "ms; waiting for a late one";
        emit signalAnswerTimedOut();
        emit signalError(ErrorCode::NoAnswer);
        return;
    }
    // Told before the requester hears, whose box may hold the window until it is closed.
    if (!boolDamagedSeen)
        emit signalAnswerTimedOut();
    // Only the command that ran out of time ends: what was queued behind it was never sent, and
    // goes out now (a register back meanwhile answers it).
    giveUpInFlight(boolDamagedSeen ? ErrorCode::DamagedAnswer : ErrorCode::NoAnswer);
}

void TCommonProtocolLayer::slotDeadlinePassed()
{
    // An answer that trickles on is ended like a silent register.
    slotUpdateProtocolTimer();
}
