/*
 * Answers USB requests that clients send as framed messages over a Unix socket. serve() cuts whole
 * requests from a client's input and answer() carries each out against the one session, all on the
 * transport's thread. A read that finds nothing due leaves its request in the input and a deadline
 * in m_keptReads, from which keptWaitMs() works out when the loop must look again. Other threads
 * switch the boot loader on and off through two atomic flags.
 */
#include "usbsocketserver.h"

#include "registersession.h"
#include "registersimulator.h"
#include "registerstate.h"
#include "usbwire.h"

#include <cerrno>
#include <cstring>

namespace regsim
{

namespace
{

// Copied with memcpy since fields start at odd offsets such as 1, 5 and 9; the caller makes sure
// the bytes are there.
template <typename T> T take(const QByteArray& bytes, int offset)
{
    T value;
    std::memcpy(&value, bytes.constData() + offset, sizeof value);
    return value;
}

template <typename T> void put(QByteArray* bytes, T value)
{
    bytes->append(reinterpret_cast<const char*>(&value), int(sizeof value));
}

// Result, data size, then the data: at least eight bytes, so an empty answer is free to mean a
// kept read.
QByteArray reply(int32_t result, const QByteArray& data = QByteArray())
{
    QByteArray bytes;
    put(&bytes, result);
    put(&bytes, uint32_t(data.size()));
    return bytes + data;
}

} // namespace

UsbSocketServer::UsbSocketServer(RegisterSimulator* simulator)
    : m_simulator(simulator),
      m_session(std::make_unique<RegisterSession>(simulator, RegisterSession::Mode::Usb))
{
}

UsbSocketServer::~UsbSocketServer()
{
    // The thread calls serve() and uses m_session, so it must end before this class's part is
    // destroyed.
    stop();
}

void UsbSocketServer::enterBootLoader()
{
    m_bootLoader = true;
}

void UsbSocketServer::leaveBootLoader()
{
    m_restarted = true;
    m_bootLoader = false;
}

// Reads up to 16 bytes after the mark, cut at a NUL, as version.build: 2.15 sets version 2 and
// build 15, while 2.15.1, 2.x or a number above 65535 changes nothing.
void UsbSocketServer::takeFirmware(const QByteArray& head)
{
    const int at = head.indexOf(usbwire::kFirmwareMark);
    if (at < 0)
        return;
    QByteArray text = head.mid(at + int(std::strlen(usbwire::kFirmwareMark)), 16);
    const int end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);
    const QList<QByteArray> parts = text.split('.');
    bool versionOk = false, buildOk = false;
    const quint16 version = parts.value(0).toUShort(&versionOk);
    const quint16 build = parts.value(1).toUShort(&buildOk);
    if (parts.size() != 2 || !versionOk || !buildOk)
        return;
    m_simulator->modifyState(
        [=](RegisterState& state)
        {
            state.version = version;
            state.build = build;
        });
}

bool UsbSocketServer::answer(const QByteArray& request, QByteArray* out)
{
    using namespace usbwire;
    const int32_t a = take<int32_t>(request, 1);
    const int32_t b = take<int32_t>(request, 5);
    const QByteArray data = request.mid(kRequestHeader);
    const qint64 now = monotonicMs();
    if (m_restarted.exchange(false))
        m_session->reset();
    // These two are answered in either state, so they come before the check that turns the rest
    // away.
    switch (request.at(0))
    {
    case BootLoader:
        *out = reply(m_bootLoader ? 1 : 0);
        return true;
    case Manifest:
        if (!m_bootLoader)
        {
            *out = reply(-EPIPE);
            return true;
        }
        takeFirmware(data.left(int(kImageHead)));
        m_session->reset();
        m_bootLoader = false;
        *out = reply(0);
        return true;
    default:
        break;
    }
    // Off the bus while the boot loader runs.
    if (m_bootLoader)
    {
        *out = reply(-ENODEV);
        return true;
    }
    switch (request.at(0))
    {
    case Hello:
        *out = reply(0, m_simulator->factoryNumber().toLatin1());
        return true;
    case Write:
        m_session->feed(data, now);
        *out = reply(int32_t(data.size()));
        return true;
    case Read:
    {
        const QByteArray due = m_session->takeDueBytes(now, qMax(a, 0));
        if (due.isEmpty() && b > 0)
        {
            // Kept until bytes are due or the wait ends: no answer yet.
            const auto kept = m_keptReads.emplace(servedClient(), now + b).first;
            // emplace() keeps the first deadline when the same request is served again: a 200 ms
            // read begun at 1000 ends at 1200, even if looked at in between.
            if (now < kept->second)
                return true;
        }
        m_keptReads.erase(servedClient());
        *out = reply(int32_t(due.size()), due);
        // The answer to test 3 is out: the register restarts into its boot loader (the hook).
        if (!due.isEmpty() && m_session->takeBootLoaderRequest())
            m_simulator->enterBootLoader();
        return true;
    }
    case Control:
    {
        QByteArray bytes;
        if (a == 0xFD)
        {
            bytes = m_session->usbStatus(quint8(b), now);
        }
        else if (a == 0xFE)
        {
            // Two bytes, low one first, hence the cap: 300 goes out as 0x2C 0x01.
            const int count = qMin(m_session->dueByteCount(now), 0xFFFF);
            bytes.append(char(count & 0xFF));
            bytes.append(char(count >> 8));
        }
        else
        {
            *out = reply(-EPIPE); // a stall, as the device gives for a request it does not know
            return true;
        }
        *out = reply(int32_t(bytes.size()), bytes);
        return true;
    }
    case Reset:
        m_session->reset();
        *out = reply(0);
        return true;
    default:
        return false;
    }
}

// The nearer of the session's deadline and the kept reads' ends, as a wait of 1 to 1000 ms: at
// 1000, with 1300 and 1200, it gives 200.
int UsbSocketServer::keptWaitMs()
{
    if (m_keptReads.empty())
        return -1;
    const qint64 now = monotonicMs();
    qint64 next = m_session->nextDeadlineMs();
    for (const auto& kept : m_keptReads)
        next = next < 0 ? kept.second : qMin(next, kept.second);
    // What was due by now was served before this wait: a deadline already past is a stale one.
    return int(qBound<qint64>(1, next - now, 1000));
}

void UsbSocketServer::clientClosed(int client)
{
    m_keptReads.erase(client);
}

bool UsbSocketServer::serve(QByteArray& input, QByteArray& output)
{
    while (input.size() >= usbwire::kRequestHeader)
    {
        const uint32_t length = take<uint32_t>(input, 9);
        // Checked before the cast to int and before waiting for the payload, so an oversized
        // request is refused from its header alone.
        if (length > usbwire::kMaxPayload)
            return false;
        if (input.size() < usbwire::kRequestHeader + int(length))
            return true;
        QByteArray out;
        if (!answer(input.left(usbwire::kRequestHeader + int(length)), &out))
            return false;
        if (out.isEmpty())
            return true; // a read kept waiting: it and what follows stay in the input
        input.remove(0, usbwire::kRequestHeader + int(length));
        output += out;
    }
    return true;
}

} // namespace regsim
