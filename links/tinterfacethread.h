#ifndef TINTERFACETHREAD_H
#define TINTERFACETHREAD_H

// Base of every link: finds registers on its interface, connects to one by its identifier,
// and once connected runs a loop on its own thread that writes the frame handed over by the
// protocol layer and hands every received byte back up unchanged.
//
// The object lives on the GUI thread: stopping and the slots run there. Scanning and
// connecting run either on the calling thread (findDevices, connectToDevice: the loop is
// stopped meanwhile; never the GUI thread) or, asked for by startSearch/startConnect, on the
// link's thread between two passes of its loop, which report by signalFindDevices and
// signalConnectToDevice; the GUI thread keeps painting meanwhile. Nothing here makes the GUI
// thread wait for the link's thread: a stop asked there is finished (the port closed) once
// the loop has told its end, and a request made meanwhile is served after it.

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <vector>

// What the program is joined through; stored in the settings by these numbers.
enum class InterfaceType : quint8
{
    None = 0,
    RS232 = 1,
    USB = 2,
    Ethernet = 3,
    WiFi = 4
};

class TInterfaceThread : public QThread
{
    Q_OBJECT
public:
    // The loop's run mode: work (the connected loop), stop, a search or a connect asked for.
    enum RunMode : quint8
    {
        RunWork = 0,
        RunStop = 1,
        RunSearch = 3,
        RunConnect = 4,
        // The register was lost under the loop: it is looked for again by its identifier
        // (setRejoinAfterLoss).
        RunRejoin = 5
    };

    explicit TInterfaceThread(QObject* parent = nullptr);
    ~TInterfaceThread() override;

    // GUI thread: the search or connect runs on the link's thread; a running loop takes the
    // request at the top of its next pass, a stopped one is started (after an ending one has
    // ended). Reported by signalFindDevices and signalConnectToDevice; while runMode() is still
    // RunSearch at a report, another search is under way and will report too.
    void startSearch();
    // Returns the ticket that signalConnectDone carries for this connect.
    quint32 startConnect(QString identifier);
    // Tells the loop to end without waiting for it: a search or connect under way ends after
    // the probe in hand. A register it opened meanwhile stays open until stop().
    void requestStop();
    quint8 runMode() const { return atomicStop.load(); }

    // Three strings per register: port (how to reach it), equipment name, identifier.
    virtual int findDevices() = 0;
    // 0 connected, -1 not found.
    virtual int connectToDevice(QString qstrID) = 0;
    virtual bool isOpen() = 0;
    // Ends the loop and closes the port. On the GUI thread it returns at once: the port is
    // closed when the loop has ended (whenEnded), at once when none runs. On another thread
    // (a reconnection try's) it returns when the loop has ended and the port is closed.
    virtual void stop();
    // GUI thread: a loop told to end (stop, requestStop) has not yet told its end.
    bool isEnding() const { return boolEnding; }
    // GUI thread: `then` runs once the loop that is ending has ended and what stop() closes is
    // closed; at once when none is ending.
    void whenEnded(std::function<void()> then);
    // Hands the link's sockets to `target` before connectToDevice runs there (called on the
    // thread that owns them); the links without sockets have nothing to hand over.
    virtual void moveClientsToThread(QThread* target) { Q_UNUSED(target) }
    // Runs on the link's thread: bytes written, negative when nothing could be written.
    virtual int writeCommand() = 0;

    QString getDeviceInfo(int i) const;
    int getDeviceCount() const;
    void clearDeviceList();
    void setDeviceList(QStringList qsl);
    void appendDeviceInfo(QString qstr);
    QString getDeviceID() const;
    void setDeviceID(QString qstr);

    bool isStopRequested() const { return atomicStop.load() != RunWork; }

    // Whether a link that lost its register under a running loop looks for the same register
    // again by itself, on its own thread, until it answers, a stop or another request comes
    // (sendConnectionRestored tells it back). Off by default: the owner rejoins it itself.
    void setRejoinAfterLoss(bool rejoin) { atomicRejoin.store(rejoin); }
    // The waits between the tries: the first, doubled after each try up to the longest.
    static constexpr int RejoinFirstWaitMs = 250;
    static constexpr int RejoinLongestWaitMs = 4000;

    // For the waits of a search or connect, wherever they are: whether the calling thread is a
    // link whose stop has been asked for (never on another thread).
    static bool stopAskedHere();
    // Waits ms, but on a link's thread ends early once its stop is asked for, so that a scan
    // given up ends at once instead of after its probe. False when it ended so.
    static bool pauseHere(int ms);

    // Received bytes wait for the GUI thread in one inbox: a chunk is posted only when the last
    // one was taken, later reads join the inbox, and at InboxLimit the loop reads no further
    // until the GUI thread has taken it, so the peer waits (its socket or line fills up).
    static constexpr int InboxLimit = 64 * 1024;
    // A register sends one answer (at most a 64 KiB frame), pause and keep-alive bytes for
    // each frame it was sent. Far more than that without being sent anything is a flood: the
    // link reports it once (sendFlooded) and reads no more.
    static constexpr qint64 DefaultFloodLimit = 512 * 1024;
    void setFloodLimit(qint64 bytes) { intFloodLimit.store(bytes); }
    bool isFlooded() const { return atomicFlooded.load(); }

    // GUI thread, as the link is let go: true when no byte of the command frame handed over last
    // was written, nor begun to be; that frame is then dropped and never goes. False when it may
    // have reached the register (or no frame was handed over). Decided under the lock the loop
    // writes under, so it cannot race a write.
    bool withdrawCommand();

signals:
    // From the link's thread: strings in the device list after a search (three per register;
    // negative when the interface cannot be listed), and 0 connected or -1 not found.
    void signalFindDevices(int intCount);
    void signalConnectToDevice(int intResult);
    // The same with the ticket of the startConnect it answers; a connect asked for again while
    // one runs is served after it, so each ticket is answered once.
    void signalConnectDone(quint32 quint32Ticket, int intResult);
    // From the link's thread during a search: the place it is probing now, the number-th of count.
    void signalProbing(QString qstrWhere, int intNumber, int intCount);
    void sendGetAnswer(QByteArray qba);
    // The peer sent more than the flood limit unasked; the loop reads nothing further.
    void sendFlooded();
    // The pending frame went out, or could not and the layer's answer clock must run anyway.
    void sendCommandIsSend();
    // Around each write of a frame. The USB link reports by its status request instead and
    // never emits these two.
    void sendStartCommunication();
    void sendWrittenToPort();
    // The USB link's status request in place of 0x06 and 0x05: the register has nothing
    // pending, has executed the command, or reports an error. Other links never emit these.
    void sendNoEvents();
    void sendCommandIsExecuted();
    void sendErrorExecuted(quint8 quint8Status);
    // The connection under a running loop is gone (closed or reset by the peer); emitted once
    // per loop, from the link's thread. The owner parts the link.
    void sendConnectionLost();
    // The register lost under the loop answers again (setRejoinAfterLoss): the loop works on
    // the same register afresh, nothing pending, nothing received. From the link's thread.
    void sendConnectionRestored();

public slots:
    // 0 stored, -1 when the link is not connected (the frame is dropped).
    virtual int slotFullCommand(QByteArray& qba);
    // The single byte 0x06 or 0x05 goes out as the next frame; nothing while not connected.
    virtual void slotSetConfirmation(quint8 quint8Confirmation, int intSizeConfirmation);

protected:
    // Clears the stop and pending flags and starts the loop at normal priority.
    void startLoop();
    // What stop() closes once no loop runs: the port or sockets, the identifier. The default
    // closes nothing.
    virtual void closeLink() {}
    // Ends the loop and waits for it, then closes the link: for the destructors (the program
    // or the owner is going) and threads other than the GUI thread (a try's connectToDevice).
    void stopAndWait();
    // Ends the loop and waits for it, leaving the link open (a search on the calling thread).
    void waitForLoopEnd();
    // Starts the thread for a new run in `mode`, keeping what is pending.
    void startRun(quint8 mode);
    // Tells the loop to end; `then` runs once it has ended (on the GUI thread without waiting
    // there, after what a stop closes; on another thread once the loop is gone).
    void endLoopThen(std::function<void()> then);
    // No loop runs, or the one running has told its end (it has left run()).
    bool loopGone() const;
    // What a fresh connection starts from: nothing pending, nothing received.
    void resetLinkState();

    // The cores of a search and a connect, run with no loop pass in between: on the GUI
    // thread by the wrappers (loop stopped) or on the link's thread by serveRequests. The
    // defaults find nothing.
    virtual int searchCore() { return 0; }
    virtual int connectCore(const QString& qstrID)
    {
        Q_UNUSED(qstrID)
        return -1;
    }
    // Link's thread, at the top of each pass: serves search and connect requests and waits
    // while nothing is open. False when the loop is to end.
    bool serveRequests();
    // Loop thread, once the loss has been told: with setRejoinAfterLoss the loop looks for the
    // register it was on from its next pass (serveRequests), unless a stop or a request came.
    void rejoinAfterLoss();
    // A stop() asked for while a core runs on the link's thread: it ends after the probe
    // under way. Always false on the GUI thread, whose wrappers stopped the loop themselves.
    bool stopSeen() const;
    // The run mode goes from `from` to `to` only when nobody changed it meanwhile.
    bool leaveMode(quint8 from, quint8 to);
    // GUI thread, just before the thread is started for a search or connect request.
    virtual void beforeThreadStart() {}
    // Called after the stop flag is set, so a loop waiting on its port or socket wakes at
    // once instead of at the end of its wait. The default does nothing.
    virtual void wakeLoop() {}
    // slotFullCommand met a link that is not connected. The default does nothing.
    virtual void frameDropped() {}

    // What the loop tells the GUI thread besides bytes; each is emitted there as its signal.
    enum class Notice : quint8
    {
        Start,        // sendStartCommunication
        Written,      // sendWrittenToPort
        Sent,         // sendCommandIsSend
        NoEvents,     // sendNoEvents
        Executed,     // sendCommandIsExecuted
        ErrorExecuted // sendErrorExecuted(status)
    };
    // Loop thread: notices and received bytes share the inbox and reach the GUI thread in the
    // order they were told, by one queued call for all that gathered before it ran, so an
    // exchange wakes the GUI thread once, not once for each signal.
    // tell adds a notice without posting; postInbox posts the call unless one is on its way.
    void tell(Notice notice, quint8 status = 0);
    void postInbox();
    // Loop thread: hands received bytes to the GUI thread (see InboxLimit), with the notices
    // told before them; without `post` they only join the inbox, ahead of what is told next, and
    // go with the next post.
    void handUp(const QByteArray& bytes, bool post = true);
    // Loop thread, after a write of the pending frame: tells Start (unless `started`: the loop
    // told it before a write that may take a while), Written (only when written) and Sent, and
    // posts them unless `hold`: a loop that expects the answer within moments holds them, so
    // that they go with its first bytes, and posts them itself when none come.
    void reportWrite(bool written, bool started = false, bool hold = false);
    // Longest a loop holds the report of a write for the answer's first bytes: the answer clock
    // of the layer starts at most this much later, the window's progress shows it as late. On a
    // 115,200-baud line an archive document's request and its answer's first piece take some
    // 3 ms and a register's reply a few more; well under what a person sees.
    static constexpr int ReportHoldMs = 12;
    // Loop thread: whether the loop may read now (room in the inbox, no flood).
    bool mayRead();
    // Loop thread: waits at most ms for the GUI thread to take the inbox.
    void waitForRoom(int ms);
    // How much one read may take with what waits in the inbox.
    int readRoom();

    // Makes `frame` the pending one, a new generation with nothing of it out yet, and wakes
    // the loop. A command frame (not a confirmation byte) starts out withheld (withdrawCommand).
    void storeCommand(const QByteArray& frame, bool boolCommandFrame = true);
    // The loop begins a write of the pending frame (called under mutexCommand): from now on the
    // command frame handed over last may reach the register.
    void writeBegun() { boolWithheld = false; }
    // Whether a frame is pending, and its generation.
    bool commandPending(quint32& generation);
    bool commandPending();
    // For a link that writes without holding the mutex, so the GUI thread never waits on a
    // stalled port: the pending frame, its generation and how much of it an earlier pass got
    // out. False, and nothing pending, when the frame is empty.
    bool takeCommand(QByteArray& frame, quint32& generation, int& offset);
    // After such a write, unless a newer frame replaced it meanwhile: the frame is out whole,
    // or out up to `offset` and still pending.
    void commandWritten(quint32 generation);
    void commandStalled(quint32 generation, int offset);

    // A frame that cannot be written is reported to the layer once, not on every retry.
    // Loop thread only.
    bool stuckReported(quint32 generation) const { return boolStuck && quint32Stuck == generation; }
    void markStuck(quint32 generation);

    QByteArray qbaCommand;          // guarded by mutexCommand
    QByteArray qbaAnswer;           // bytes of the last pass; probes use it too
    std::atomic<quint8> atomicStop; // the run mode; RunStop: no loop runs or the loop is to end
    quint8 quint8Pending = 0;       // guarded by mutexCommand
    QMutex mutexCommand;

private:
    void request(quint8 mode);
    // GUI thread: the run `run` has ended (told by the thread; an older run's end is ignored).
    void loopEnded(quint32 run);
    // GUI thread, no loop running any more: closes what a stop asked for, runs what waited for
    // the end, then a request made meanwhile.
    void settleEnd();

    // Counts the thread's runs; the end of each is told with its number. Written before each
    // start (no run is under way then), read by the ending thread.
    std::atomic<quint32> atomicRuns{0};
    // The last run that has ended, written by its thread once run() has returned. GUI thread
    // only: a loop told to end there has not told its end yet; what follows it.
    std::atomic<quint32> atomicEnded{0};
    bool boolEnding = false;
    bool boolCloseOnEnd = false;
    quint8 quint8Queued = 0;
    std::vector<std::function<void()>> vecAfterEnd;

    // Written on the link's thread by a search or connect, read on the GUI thread.
    mutable QMutex mutexDevices;
    QStringList qslDevices; // guarded by mutexDevices
    QString qstrDeviceID;   // guarded by mutexDevices
    QString qstrConnectID;  // guarded by mutexDevices

    // Loop thread: the rejoin's next try, after this wait.
    bool rejoinTry(int& waitMs);
    std::atomic<bool> atomicRejoin{false};
    // Loop thread: the register the rejoin looks for.
    QString qstrRejoinID;

    // Counts startSearch calls, so that one made during a search is not merged into it.
    std::atomic<quint32> atomicSearchAsked{0};
    // The same for startConnect; its value is the ticket of the last connect asked for.
    std::atomic<quint32> atomicConnectAsked{0};
    // A loop with nothing open waits here for the next request.
    QMutex mutexRequest;
    QWaitCondition conditionRequest;

    // GUI thread: takes the inbox and emits its notices and bytes in their order.
    void takeInbox();
    void clearInbox();
    void emitNotice(Notice notice, quint8 status);

    // A notice and how many bytes of the inbox were in before it.
    struct ToldNotice
    {
        Notice notice;
        quint8 status;
        int offset;
    };

    QMutex mutexInbox;
    QWaitCondition conditionTaken;
    QByteArray qbaInbox;             // guarded by mutexInbox
    QVector<ToldNotice> qvecNotices; // guarded by mutexInbox
    bool boolPosted = false;         // guarded by mutexInbox: a takeInbox call is on its way
    // Guarded by mutexInbox: the loop told something without posting it (a write's report held
    // for the answer's first bytes, what goes with a frame still coming); it posts it itself.
    bool boolHeld = false;
    // Bytes received since a frame was last handed over; written by both threads.
    std::atomic<qint64> intUnasked{0};
    std::atomic<qint64> intFloodLimit{DefaultFloodLimit};
    std::atomic<bool> atomicFlooded{false};

    quint32 quint32Generation = 0; // guarded by mutexCommand; counts handed-over frames
    // No byte of the command frame handed over last has been written, nor begun to be.
    bool boolWithheld = false; // guarded by mutexCommand
    int intWritten = 0;        // guarded by mutexCommand
    quint32 quint32Stuck = 0;
    bool boolStuck = false;
};

#endif // TINTERFACETHREAD_H
