/*
 * Turns the bytes of one connection into register commands and their results into timed answer
 * bytes. feed() parses frames into m_waiting; advance() moves the current job through the phases,
 * from Idle through Paused or Working to Answering and back; finishJob() gets the reply from the
 * simulator and push() queues it in m_out. The take methods hand out what is due by the time the
 * caller passes in. Everything depends on that nowMs, so callers must keep to one monotonic clock.
 */
#include "registersession.h"

#include "registersimulator.h"
#include "regsimcodec.h"

#include <cmath>

namespace regsim
{

namespace
{
// Frames that arrive while one is being answered wait; a flood beyond this is dropped.
constexpr int kMaxWaitingFrames = 32;
} // namespace

RegisterSession::RegisterSession(RegisterSimulator* simulator, Mode mode)
    : m_simulator(simulator), m_mode(mode)
{
    m_parser.setFrameGapMs(simulator->frameGapMs());
}

// m_job keeps its old contents; startNext() replaces it whole before a phase uses it again. Faults
// and fiscal state belong to the simulator and survive a lost connection.
void RegisterSession::reset()
{
    m_parser.reset();
    m_waiting.clear();
    m_out.clear();
    m_phase = Phase::Idle;
    m_lineRate = 0;
    m_bootLoader = false;
    m_lineInMs = 0;
    m_lineOutMs = 0;
}

bool RegisterSession::holdsCommand() const
{
    if (!m_waiting.isEmpty())
        return true;
    // An answer whose bytes have all gone out no longer holds the register.
    return m_phase != Phase::Idle && !(m_phase == Phase::Answering && m_out.empty());
}

namespace
{
// Milliseconds a byte takes on a 115,200-baud line: a start bit, 8 data bits and a stop bit.
constexpr double LineByteMs = 10 * 1000.0 / 115200;
} // namespace

void RegisterSession::feed(const QByteArray& bytes, qint64 nowMs)
{
    // On a paced line the register has the request only once the line has carried it.
    if (m_simulator->linePieceBytes() > 0)
        m_lineInMs = qMax(m_lineInMs, double(nowMs)) + bytes.size() * LineByteMs;
    // Catch up first: an answer that has ended by now must not make the new frame count as
    // overlapped.
    advance(nowMs);
    m_parser.setFrameGapMs(m_simulator->frameGapMs());
    QList<CommandFrameParser::Event> events;
    m_parser.feed(bytes, nowMs, &events);
    for (const CommandFrameParser::Event& event : events)
    {
        if (event.kind == CommandFrameParser::Event::SingleByte)
        {
            // 0x04 and 0x01 answer a pause; anything else between frames (a lone 0x05
            // probe, noise) is ignored.
            m_simulator->noteSingleByte(event.byte);
            if (m_mode == Mode::Stream && m_phase == Phase::Paused)
                confirm(event.byte, nowMs);
            continue;
        }
        if (m_waiting.size() >= kMaxWaitingFrames)
            continue;
        Job job;
        // Judged before this frame joins the queue. Of two frames that arrive in one read on an
        // idle register, the first is not overlapped and the second is.
        job.overlapped = holdsCommand();
        job.damaged = event.kind == CommandFrameParser::Event::DamagedFrame;
        job.command = event.command;
        job.data = event.data;
        job.raw = event.raw;
        m_waiting.append(job);
    }
    // Starts the new frame at once, so a command without work time has its answer queued when
    // feed() returns.
    advance(nowMs);
}

void RegisterSession::confirm(quint8 code, qint64 nowMs)
{
    if (m_phase != Phase::Paused)
        return;
    if (code == 0x04)
    {
        // A fault's own work time replaces the simulator's, and 0 counts as a time; a negative
        // value means not given. With 0 the advance() below finishes the job immediately.
        const int work = m_job.hasFault && m_job.fault.workMs >= 0
                             ? m_job.fault.workMs
                             : m_simulator->workTimeMs(m_job.command, m_job.data);
        m_phase = Phase::Working;
        m_job.workUntil = nowMs + work;
        m_job.nextKeepAlive = nowMs + m_simulator->keepAliveIntervalMs();
        advance(nowMs);
    }
    else if (code == 0x01)
    {
        // A refused continuation ends the job with UserBreak; the command is not executed.
        finishJob(nowMs, true);
    }
}

void RegisterSession::startNext(qint64 nowMs)
{
    while (m_phase == Phase::Idle && !m_waiting.isEmpty())
    {
        m_job = m_waiting.takeFirst();
        // A damaged frame is answered before takeFault() is asked, so it uses up no armed fault.
        if (m_job.damaged)
        {
            finishJob(nowMs, false);
            continue;
        }
        m_job.hasFault = m_simulator->takeFault(m_job.command, m_job.data, &m_job.fault);
        if (m_job.hasFault && m_job.fault.pause)
        {
            m_phase = Phase::Paused;
            if (m_mode == Mode::Stream)
            {
                QByteArray pause(1, char(0x05));
                pause.append(char(m_job.fault.pauseStatus));
                push(pause, nowMs);
            }
            return;
        }
        const int work = m_job.hasFault && m_job.fault.workMs >= 0
                             ? m_job.fault.workMs
                             : m_simulator->workTimeMs(m_job.command, m_job.data);
        if (work > 0)
        {
            m_phase = Phase::Working;
            // With 300 ms of work and a 100 ms interval, 0x06 goes out at 0, 100 and 200 ms; at
            // 300 the answer takes its place, because a keep-alive must fall before workUntil.
            m_job.workUntil = nowMs + work;
            m_job.nextKeepAlive = nowMs + m_simulator->keepAliveIntervalMs();
            if (m_mode == Mode::Stream)
                push(QByteArray(1, char(0x06)), nowMs);
            return;
        }
        finishJob(nowMs, false);
    }
}

// Picks the reply in order of precedence: damaged frame, abort, silence, break after the lines,
// forced result, and last the real execution. A forced result skips execute(), so the register's
// state stays as it was. The changes to the outgoing bytes further down apply to an aborted job's
// answer too.
void RegisterSession::finishJob(qint64 nowMs, bool aborted)
{
    RegisterSimulator::Reply reply;
    const FaultSpec fault = m_job.hasFault ? m_job.fault : FaultSpec();
    if (m_job.damaged)
    {
        reply = m_simulator->damagedFrame(m_job.command);
    }
    else if (aborted)
    {
        reply.command = m_job.command;
        reply.result = Result::UserBreak;
    }
    else if (fault.silent)
    {
        m_phase = Phase::Idle;
        return;
    }
    else if (fault.breakAfterLines && m_job.command == 0x53)
    {
        reply = m_simulator->breakAfterLines(m_job.data,
                                             fault.result >= 0 ? quint16(fault.result) : Result::UserBreak);
    }
    else if (fault.result >= 0)
    {
        reply.command = m_job.command;
        reply.result = quint16(fault.result);
        reply.data = fault.resultData;
    }
    else
    {
        reply = m_simulator->execute(m_job.command, m_job.data, m_job.overlapped);
        if (reply.lineRate != 0)
            m_lineRate = reply.lineRate;
        m_bootLoader = m_bootLoader || reply.bootLoader;
        if (fault.lostAnswer)
        {
            // The command has taken effect and just its answer disappears. A rate change noted
            // above still happens, since takeLineRateChange() waits for an empty queue, not for an
            // answer.
            m_phase = Phase::Idle;
            return;
        }
    }

    if (fault.answerCommand >= 0)
        reply.command = quint8(fault.answerCommand);
    // The status values are read after execution, so the answer reports what the command left
    // behind.
    QByteArray frame = buildAnswerFrame(reply.command, m_simulator->ecrStatus(), reply.result,
                                        m_simulator->printerStatus(), reply.data);
    if (fault.badCrc)
        frame[frame.size() - 1] = char(frame[frame.size() - 1] ^ 0x5A);
    QByteArray bytes = fault.garbage;
    if (fault.echo)
        bytes += m_job.raw;
    bytes += frame;

    const qint64 start = nowMs + fault.delayMs;
    if (fault.chunkSize > 0)
    {
        // Ten bytes with chunkSize 4 and chunkGapMs 20 become pieces of 4, 4 and 2 bytes, due at
        // start, start + 20 and start + 40.
        int index = 0;
        for (int offset = 0; offset < bytes.size(); offset += fault.chunkSize, ++index)
            push(bytes.mid(offset, fault.chunkSize), start + qint64(index) * fault.chunkGapMs);
    }
    else
    {
        push(bytes, start);
    }
    m_phase = Phase::Answering;
}

void RegisterSession::push(const QByteArray& bytes, qint64 dueMs)
{
    // Due times in m_out must not decrease: the take methods stop at the first chunk that is not
    // due, and advance() takes the last one as the end of the answer.
    if (!m_out.empty())
        dueMs = qMax(dueMs, m_out.back().due);
    const int piece = m_simulator->linePieceBytes();
    if (piece <= 0)
    {
        m_out.push_back(Chunk{bytes, dueMs});
        return;
    }
    // Paced: after the request's last byte, each piece once the line has carried it.
    double at = qMax(double(dueMs), qMax(m_lineInMs, m_lineOutMs));
    // A 64-byte piece takes about 5.56 ms. From 1000 the first is due at 1006 (1005.56 rounded up)
    // and the second at 1012 (1011.11); the running sum keeps its fraction, so rounding does not
    // build up within one call.
    for (int offset = 0; offset < bytes.size(); offset += piece)
    {
        const QByteArray part = bytes.mid(offset, piece);
        at += part.size() * LineByteMs;
        m_out.push_back(Chunk{part, qint64(std::ceil(at))});
    }
    m_lineOutMs = at;
}

void RegisterSession::advance(qint64 nowMs)
{
    m_parser.expire(nowMs);
    for (int guard = 0; guard < 1000; ++guard)
    {
        if (m_phase == Phase::Working)
        {
            while (m_job.nextKeepAlive <= nowMs && m_job.nextKeepAlive < m_job.workUntil)
            {
                if (m_mode == Mode::Stream)
                    push(QByteArray(1, char(0x06)), m_job.nextKeepAlive);
                // Step on in Usb mode as well, where nothing is pushed; the loop ends by this time
                // moving past nowMs or workUntil.
                m_job.nextKeepAlive += m_simulator->keepAliveIntervalMs();
            }
            if (nowMs < m_job.workUntil)
                return;
            finishJob(nowMs, false);
            continue;
        }
        if (m_phase == Phase::Answering)
        {
            // The answer ends when its last chunk falls due, whether or not the transport has
            // taken the bytes.
            if (!m_out.empty() && m_out.back().due > nowMs)
                return;
            m_phase = Phase::Idle;
        }
        if (m_phase == Phase::Idle && !m_waiting.isEmpty())
        {
            // Go round again: a job without work time may already be answered, and then the next
            // waiting frame can start in the same call.
            startNext(nowMs);
            continue;
        }
        return;
    }
}

QList<QByteArray> RegisterSession::takeDueChunks(qint64 nowMs)
{
    advance(nowMs);
    QList<QByteArray> out;
    while (!m_out.empty() && m_out.front().due <= nowMs)
    {
        out.append(m_out.front().bytes);
        m_out.pop_front();
    }
    return out;
}

int RegisterSession::takeLineRateChange()
{
    // Later answers hold the rate back as well, as long as any chunk is queued.
    if (m_lineRate == 0 || !m_out.empty())
        return 0;
    const int rate = m_lineRate;
    m_lineRate = 0;
    return rate;
}

bool RegisterSession::takeBootLoaderRequest()
{
    if (!m_bootLoader || !m_out.empty())
        return false;
    m_bootLoader = false;
    return true;
}

int RegisterSession::dueByteCount(qint64 nowMs)
{
    advance(nowMs);
    int count = 0;
    for (const Chunk& chunk : m_out)
    {
        if (chunk.due > nowMs)
            break;
        count += chunk.bytes.size();
    }
    return count;
}

QByteArray RegisterSession::takeDueBytes(qint64 nowMs, int max)
{
    advance(nowMs);
    QByteArray out;
    // Ignores chunk borders: with max 8 and due chunks of 5 and 6 bytes it returns 5 + 3 and
    // leaves 3 at the front for the next call.
    while (!m_out.empty() && m_out.front().due <= nowMs && out.size() < max)
    {
        Chunk& chunk = m_out.front();
        const int take = qMin(max - out.size(), chunk.bytes.size());
        out += chunk.bytes.left(take);
        chunk.bytes.remove(0, take);
        if (chunk.bytes.isEmpty())
            m_out.pop_front();
    }
    return out;
}

QByteArray RegisterSession::usbStatus(quint8 confirmation, qint64 nowMs)
{
    // Finish what time has finished, then apply the confirmation, then report. A 0x04 that starts
    // work thus shows 6 in this same reply, and one with no work to do shows 0.
    advance(nowMs);
    if (confirmation == 0x04 || confirmation == 0x01)
        confirm(confirmation, nowMs);
    QByteArray status(2, '\0');
    if (m_phase == Phase::Paused)
    {
        status[0] = char(5);
        status[1] = char(m_job.fault.pauseStatus);
    }
    else if (m_phase == Phase::Working)
    {
        status[0] = char(6);
    }
    return status;
}

qint64 RegisterSession::nextDeadlineMs() const
{
    qint64 next = -1;
    auto consider = [&next](qint64 t)
    {
        if (t >= 0 && (next < 0 || t < next))
            next = t;
    };
    consider(m_parser.deadline());
    if (!m_out.empty())
        consider(m_out.front().due);
    if (m_phase == Phase::Working)
    {
        consider(m_job.workUntil);
        consider(m_job.nextKeepAlive);
    }
    if (m_phase == Phase::Answering && !m_out.empty())
        consider(m_out.back().due);
    return next;
}

} // namespace regsim
