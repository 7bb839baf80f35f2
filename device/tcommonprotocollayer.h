#ifndef TCOMMONPROTOCOLLAYER_H
#define TCOMMONPROTOCOLLAYER_H

// The one path of every device command: queues command frames so that exactly one is with
// the register, reassembles the answer from the link's bytes, watches the register with an
// answer time-out and broadcasts each good answer to every command object.
//
// Every command handed to the layer ends exactly once: with its answer (broadcast), or
// written off with an error. A command reported written off never reaches the register
// afterwards. Each command object that had commands in the layer hears it once through
// sendCommandLost(itself, code) and reports it to its requester; commands handed over by
// anything else are reported through signalError(code). The causes:
// - no sign of life within the answer time-out (NoAnswer, or DamagedAnswer when only a
//   damaged frame came), or an answer not complete within its overall deadline (the same):
//   only that command ends, with the commands its owner queued behind it; the others were
//   never sent and go out after it;
// The other causes take everything the layer holds, the queue emptied at that moment:
// - a good answer for another command code (DamagedAnswer);
// - the link went away, or no link is there (InterfaceNotConnected). Where the code says that
//   the commands were not carried out, the command with the register ends with another, which
//   leaves its fate open, unless the link proved that its frame never went (linkParted), or it
//   only reads (mayChangeRegister, by the codes in readonlycommands.h): carried out or not, it
//   changed nothing, and it is told as the commands that never went.
//
// With the profile's lateAnswerCompletes (nakopa) a silent register does not end its command
// at the time-out: the layer reports NoAnswer through signalError and keeps the command with
// the register, and the queue behind it, so that a late answer still completes it and its
// requester's chain goes on. The next command handed over gives the silent one up (its owner
// hears NoAnswer) and goes out after what was queued; that one's answer, should it come after
// all, is dropped rather than taken for another command's. abandonLateCommand() gives it up
// without a new command. Written off or queued, a command reported lost is never sent.
//
// Only one frame is with the link at a time, whatever arrives: a damaged frame, or an echo of
// the command itself, is dropped and the layer goes on waiting for the real answer (after a
// damaged frame only DamagedAnswerWait, as the register sends no answer twice, unless it says
// it still works); bytes
// read together with an answer are not taken for the answer to the frame handed on after it;
// an answer while no command is with the register is dropped.
//
// Everything here runs on the GUI thread; the links' reports arrive as queued signals.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTimer>

#include "errorcodes.h"
#include "frameparser.h"

class TCommonProtocolLayer : public QObject
{
    Q_OBJECT
public:
    // The slowest rate a register's line is set to; an answer must be able to arrive at it.
    static constexpr int DefaultSlowestLineRate = 9600;
    // How long a good answer may follow a damaged frame before the command is written off as
    // damaged; the requester then asks the register what became of it.
    static constexpr int DamagedAnswerWait = 1000;

    explicit TCommonProtocolLayer(QObject* parent = nullptr);
    ~TCommonProtocolLayer() override;

    // Writes off every command the layer holds with InterfaceNotConnected, or with the code
    // that says more about why no link carries them (see linkParted).
    void clearQueue(quint16 quint16Error = ErrorCode::InterfaceNotConnected);
    // The link went away or was switched: the command with the register and everything queued
    // for it are written off with InterfaceNotConnected (or the code given); the receiver
    // starts afresh.
    void linkParted(quint16 quint16Error = ErrorCode::InterfaceNotConnected);
    // The same, where the code given says that the commands were not carried out: the command
    // with the register ends with quint16SentError instead, unless the link proved that its
    // frame never went (frameWithheld) or it changes nothing in the register; its fate is
    // unknown, not "not done".
    void linkParted(quint16 quint16Error, quint16 quint16SentError);
    // Whether the command of this frame may change the register (a document, a setting written,
    // a print, a cut...). False only for the commands that read: the identification, a parameter
    // read, the ОФД message read and the ФН archive reads.
    static bool mayChangeRegister(const QByteArray& qbaFrame);
    // Told by the link let go (partLink): no byte of the frame it was handed last was written,
    // and none will be.
    void frameWithheld();
    // The silence limit: kassadesk waits 20 s for a sign of life, nakopa 2 s.
    void setAnswerTimeout(int milliseconds);
    int answerTimeout() const;
    // The line rate (bits per second) the overall answer deadline is reckoned at.
    void setSlowestLineRate(int baud);
    // How long an answer announcing this length may take from its start byte to its end:
    // the silence limit plus twice its transfer time at the slowest line rate.
    int answerDeadline(int announcedLength) const;
    // The command with the register has passed its time-out and waits for a late answer.
    bool isAnswerOverdue() const { return boolOverdue; }
    // Gives up a command that waits for a late answer (its owner hears NoAnswer); the queue
    // behind it goes on. Nothing happens while no answer is overdue.
    void abandonLateCommand();
    bool isBusy() const { return boolBusy; }
    int queuedFrames() const { return qlistQueue.size(); }
    // While an answer is handed round (sendResponseToCommand): who sent the command it answers
    // (null when it had no sender) and that command's frame. Answers name no sender; objects of
    // one command code tell their own by these. Outside that: null and empty.
    QObject* answerOwner() const { return objAnswered.owner.data(); }
    QByteArray answeredFrame() const { return objAnswered.frame; }
    bool isTimerActive() const { return boolAnswerClock; }
    bool isDeadlineActive() const { return boolDeadlineClock; }

signals:
    void sendFullCommand(QByteArray& qba);
    void sendSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation);
    void sendStartCommunication();
    void sendStopCommunication();
    void sendWrittenToPort();
    void sendCommandIsSend();
    void sendNoEvents();
    void sendCommandIsExecuted();
    void sendErrorExecuted(quint8 quint8Status);
    void sendReadAnswer();
    void signalError(quint16 quint16Error);
    void sendResponseToCommand(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                               quint8 quint8PrinterStatus, QByteArray& qbaAnswer);
    void sendECRStatus(quint16 quint16ECRStatus);
    void sendPrinterStatus(quint8 quint8PrinterStatus);
    void sendCommandXON();
    void sendCommandXOFF();
    // The commands that this object handed over are written off with this code.
    void sendCommandLost(QObject* pOwner, quint16 quint16Error);
    // The register stayed silent for the whole answer time-out; told before the command's
    // requester hears of it.
    void signalAnswerTimedOut();
    // A visible command (ack 1) waits in the queue behind another: the person sees the wait
    // from the click, not only once its own frame goes.
    void sendCommandWaits();

public slots:
    void slotSendStartCommunication();
    void slotSendWrittenToPort();
    // The sender, when there is one, is the command's owner: it is told of a write-off.
    void slotCommand(quint8 quint8Command, QByteArray& qbaRequest, quint8 quint8Ack);
    void slotGetAnswer(QByteArray qba);
    void slotCommandIsSend();
    void slotErrorExecuted(quint8 quint8Error);
    void slotCommandIsExecuted();
    void slotUpdateProtocolTimer();

private:
    struct Command
    {
        QByteArray frame;
        QPointer<QObject> owner;
        bool owned = false;
    };

    void restartTimer();
    void stopAnswerClock();
    bool progress() const;
    // A complete frame is in the receive buffer; returns true when it ended the command.
    bool finishFrame();
    void handOnNext();
    // Every command the layer holds is lost with this code (the overdue one with NoAnswer, the
    // one whose frame may have reached the register with quint16SentError).
    void writeOff(quint16 quint16Error, quint16 quint16SentError);
    // The overdue command is given up, with every other command of its owner; the queue goes on.
    void giveUpOverdue();
    // The same for the command with the register, with this code; boolTold: its requester has
    // heard already (only the owner's queued commands are told).
    void giveUpInFlight(quint16 quint16Error, bool boolTold = false);
    void tellLost(const QList<QPair<Command, quint16>>& lost);
    void startDeadline(int announcedLength);
    void stopDeadline();
    void slotDeadlinePassed();
    // The one timer fired: whichever clock has run out is handled, the other goes on.
    void clockFired();
    // Sets the timer to fire no later than the earlier of the two clocks; stops it when neither runs.
    void armClocks();
    qint64 now() const { return qelapsedClock.elapsed(); }
    // The silence the answer clock allows now.
    int answerLimit() const;

    // The layer's own frame machine: the frames it builds, the answer it reads and the
    // progress flag of the latest command.
    FrameParser objFrame;
    QList<Command> qlistQueue;
    // The command with the register while boolBusy.
    Command objInFlight;
    // The command whose answer is being handed round.
    Command objAnswered;
    bool boolBusy = false;
    // The frame in flight waits for its answer (cleared once the answer is taken).
    bool boolAwaiting = false;
    // A damaged frame or an echo came for the command with the register.
    bool boolDamagedSeen = false;
    // A damaged frame came and no sign of work since: the answer clock runs DamagedAnswerWait.
    bool boolDamagedWait = false;
    // The command with the register passed its time-out silently and is kept for a late answer.
    bool boolOverdue = false;
    // The link has told that the frame in flight was written (logged once).
    bool boolSentTold = false;
    // The frame in flight was taken by a link, which may have written it (until frameWithheld).
    bool boolInFlightOut = false;
    // Counts the frames handed on, so that a nested hand-on is told from this one.
    quint32 quint32HandedOn = 0;
    // The command code of a command given up while overdue, whose answer may still come; -1: none.
    int intStaleCommand = -1;
    // Two clocks on one timer: the answer time-out (from the last sign of life) and the overall
    // deadline of the answer under way (from its first start byte). A sign of life only notes
    // its time; the timer, which fires no later than either clock runs out, looks at the notes
    // then. So an exchange starts and stops the timer once, not at every sign of life.
    QTimer qtimerAnswer;
    QElapsedTimer qelapsedClock;
    int intAnswerTimeout = 0;
    bool boolAnswerClock = false;
    qint64 intLifeAt = 0;
    bool boolDeadlineClock = false;
    qint64 intDeadlineFrom = 0;
    int intDeadline = 0;
    // When the running timer fires, on qelapsedClock.
    qint64 intArmedFor = 0;
    int intSlowestLineRate = DefaultSlowestLineRate;
};

#endif // TCOMMONPROTOCOLLAYER_H
