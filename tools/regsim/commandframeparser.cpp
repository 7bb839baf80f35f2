/*
 * Cuts a byte stream into events. feed() first lets expire() drop a stale partial frame, then
 * takes one byte at a time; a frame may arrive over several calls, its bytes collected in m_raw
 * until the announced length is there. The times passed in must come from one clock, as gaps are
 * measured between calls.
 */
#include "commandframeparser.h"

#include "regsimcodec.h"

namespace regsim
{

void CommandFrameParser::feed(const QByteArray& bytes, qint64 nowMs, QList<Event>* events)
{
    expire(nowMs);
    for (int i = 0; i < bytes.size(); ++i)
    {
        const quint8 byte = quint8(bytes[i]);
        if (!m_inFrame)
        {
            if (byte == 0x02)
            {
                m_inFrame = true;
                m_raw = QByteArray(1, char(0x02));
            }
            else
            {
                Event event;
                event.kind = Event::SingleByte;
                event.byte = byte;
                events->append(event);
            }
            continue;
        }
        m_raw.append(char(byte));
        if (m_raw.size() < 3)
            continue;
        const int length = readU16(m_raw, 1);
        if (m_raw.size() < 3 + length)
            continue;
        Event event;
        event.raw = m_raw;
        // The length counts command, data and the two CRC bytes, so 3 is the least. Length 5 means
        // 8 bytes in all: data at 4 and 5, CRC at 6.
        if (length < 3)
        {
            event.kind = Event::DamagedFrame;
        }
        else
        {
            event.command = quint8(m_raw[3]);
            const quint16 crc = readU16(m_raw, 1 + length);
            if (crc16(m_raw.constData() + 1, length) == crc)
            {
                event.kind = Event::Frame;
                event.data = m_raw.mid(4, length - 3);
            }
            else
            {
                event.kind = Event::DamagedFrame;
            }
        }
        events->append(event);
        m_inFrame = false;
        m_raw.clear();
    }
    m_lastByteMs = nowMs;
}

void CommandFrameParser::expire(qint64 nowMs)
{
    if (m_inFrame && nowMs - m_lastByteMs > m_frameGapMs)
    {
        m_inFrame = false;
        m_raw.clear();
    }
}

void CommandFrameParser::reset()
{
    m_inFrame = false;
    m_raw.clear();
}

qint64 CommandFrameParser::deadline() const
{
    // expire() needs a gap strictly above the limit, hence the extra millisecond.
    return m_inFrame ? m_lastByteMs + m_frameGapMs + 1 : -1;
}

} // namespace regsim
