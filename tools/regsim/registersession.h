#ifndef REGISTERSESSION_H
#define REGISTERSESSION_H

#include "commandframeparser.h"
#include "faultspec.h"

#include <QByteArray>
#include <QList>

#include <deque>

namespace regsim
{

class RegisterSimulator;

// One conversation with the register over one connection: reads the program's bytes,
// lets commands "work" (0x06), pause (0x05 + status, then 0x04 / 0x01), and schedules
// the answer bytes with the faults armed on the simulator. Driven by the transport's
// thread: feed() with what arrived, advance() on time, then take the bytes that are due.
// Not thread-safe by itself; each transport keeps its sessions on its own thread.
class RegisterSession
{
public:
    // Stream: serial and network byte streams with the single bytes 0x06 / 0x05.
    // Usb: no single bytes; the same conditions are reported by usbStatus().
    enum class Mode
    {
        Stream,
        Usb
    };

    RegisterSession(RegisterSimulator* simulator, Mode mode);

    void feed(const QByteArray& bytes, qint64 nowMs);
    void advance(qint64 nowMs);
    // Pieces due by now, each to be written on its own.
    QList<QByteArray> takeDueChunks(qint64 nowMs);
    // USB: bytes due by now, at most max of them.
    QByteArray takeDueBytes(qint64 nowMs, int max);
    int dueByteCount(qint64 nowMs);
    // USB status request: the confirmation code rides on it. Two bytes: 0 nothing,
    // 6 working, 5 paused with the pause status.
    QByteArray usbStatus(quint8 confirmation, qint64 nowMs);
    // The next moment something happens by itself; -1 when nothing is scheduled.
    qint64 nextDeadlineMs() const;
    // Forget everything in flight (the connection went away).
    void reset();

    bool isBusy() const { return m_phase != Phase::Idle; }
    // The serial rate that an answer asked the line to take, once all its bytes have been taken;
    // 0 when none is due. Only the serial line acts on it.
    int takeLineRateChange();
    // Whether an answer that sends the register into its boot loader has been taken whole (once).
    bool takeBootLoaderRequest();

private:
    enum class Phase
    {
        Idle,
        Paused,
        Working,
        Answering
    };
    struct Job
    {
        bool damaged = false;
        bool overlapped = false;
        quint8 command = 0;
        QByteArray data;
        QByteArray raw;
        bool hasFault = false;
        FaultSpec fault;
        qint64 workUntil = 0;
        qint64 nextKeepAlive = 0;
    };

    void startNext(qint64 nowMs);
    void finishJob(qint64 nowMs, bool aborted);
    void push(const QByteArray& bytes, qint64 dueMs);
    void confirm(quint8 code, qint64 nowMs);
    bool holdsCommand() const;

    RegisterSimulator* m_simulator;
    Mode m_mode;
    CommandFrameParser m_parser;
    QList<Job> m_waiting;
    Job m_job;
    Phase m_phase = Phase::Idle;
    struct Chunk
    {
        QByteArray bytes;
        qint64 due = 0;
    };
    std::deque<Chunk> m_out;
    // A paced line: when the line has carried the last byte each way (ms, with fractions).
    double m_lineInMs = 0;
    double m_lineOutMs = 0;
    int m_lineRate = 0;
    bool m_bootLoader = false;
};

} // namespace regsim

#endif
