#ifndef TPROTOCOL_H
#define TPROTOCOL_H

// Base of every device command object: one object per kind of command, asked through its
// slots, sending through the protocol layer and picking its own answers out of the layer's
// broadcast by command code.
//
// Sessions: a request that carries a session number is served whole before the next one.
// A request that arrives while a session runs waits behind it instead of replacing it, so
// every requester gets its own completion, in the order of the requests. A subclass that is
// asked through slotRequest(quint16) and overrides slotAnswer ends its session with
// finishSession(), or the sessions behind it never start.
//
// Every request ends once, visibly: answered (completion or typed signals), refused with the
// register's code, or written off with signalError(code) when the protocol layer gives up the
// object's commands (no answer, a damaged answer, no link). A write-off takes every command
// the object had in the layer; none of them is sent later. The running session ends with it,
// without completion, and the next waiting session starts.

#include <QByteArray>
#include <QObject>
#include <QQueue>

#include <functional>

class TCommonProtocolLayer;

class TProtocol : public QObject
{
    Q_OBJECT
public:
    explicit TProtocol(QObject* parent = nullptr);
    ~TProtocol() override;

    quint8 getCommand() const { return quint8Command; }
    void setCommand(quint8 command) { quint8Command = command; }
    quint16 getSession() const { return quint16Session; }
    void setSession(quint16 session) { quint16Session = session; }
    void clearSession() { quint16Session = 0; }

    // True while a session is served (requests then wait their turn).
    bool isSessionRunning() const { return boolSessionRunning; }
    int pendingSessions() const { return qqueuePending.size(); }
    // While a write-off is being reported (signalError): the session it ended, 0 when none ran.
    // A requester working in the background tells its own write-offs apart by it.
    quint16 writtenOffSession() const { return quint16WrittenOff; }

    // The usual three joins with the layer: requests out, answers in, and the layer's
    // write-offs of this object's commands.
    void attachTo(TCommonProtocolLayer* layer);

    virtual void processAnswer(quint16 ECRStatus, quint8 printerStatus, QByteArray answer);

signals:
    void signalCommand(quint8 quint8Command, QByteArray& qba, quint8 quint8Ack);
    void signalCompleted();
    void signalSessionCompleted(quint16 quint16Session);
    void signalError(quint16 quint16Error);
    void signalError(quint16 quint16Result, QByteArray& qbaAnswer);

public slots:
    virtual void slotRequest();
    virtual void slotRequest(quint16 quint16Session);
    virtual void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                            quint8 quint8PrinterStatus, QByteArray& qbaAnswer);
    // The layer wrote off the commands that pOwner handed to it; this object acts only when
    // it is the owner: reports the code once, ends the running session and starts the next.
    void slotCommandLost(QObject* pOwner, quint16 quint16Error);

protected:
    // Runs start() now when no session runs, else when the sessions before it have ended.
    // start() sends the session's first command or completes it at once.
    void requestSession(quint16 session, std::function<void()> start);
    // Clears the session and reports its completion with the number it had. The object stays
    // busy until the answer handling returns, so requests made from the completion wait.
    void completeSession();
    // Ends the session (completed or not) and starts the next waiting one.
    void releaseSession();
    // Both of the above: for a chain whose last step has been handled.
    void finishSession();
    // Called when the running session is given up, to drop what is left of its chain.
    virtual void dropChain();

    // True when the answer carries this object's command code, unless it is the late
    // answer to a command already given up as lost.
    bool takeAnswer(quint8 command);
    // After an answer has been handled: when no further command went out, the session is over.
    void answerHandled();

    // Hands the request data to the layer. Data longer than a frame can carry is refused
    // here with CommandTooLong, so no answer is awaited for it; returns whether it was sent.
    bool sendRequest(quint8 ack = 1);

    QByteArray qbaRequest;
    quint8 quint8Command = 0;
    quint16 quint16Session = 0;

private:
    struct PendingSession
    {
        quint16 session;
        std::function<void()> start;
    };
    void runPending();
    void noteCommandSent();
    void writeOff(quint16 quint16Error);

    QQueue<PendingSession> qqueuePending;
    bool boolSessionRunning = false;
    bool boolStartingPending = false;
    int intOutstanding = 0;
    int intWrittenOff = 0;
    quint16 quint16WrittenOff = 0;
};

#endif // TPROTOCOL_H
