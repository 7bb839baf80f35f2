#ifndef COMMANDFRAMEPARSER_H
#define COMMANDFRAMEPARSER_H

#include <QByteArray>
#include <QList>

namespace regsim
{

// Reads what the program sends to the register: command frames, and single bytes
// between frames (0x04 / 0x01 answers to a pause, a lone 0x05 probe, noise).
// A frame left incomplete for longer than the frame gap is dropped, so that a cut
// frame cannot wedge the register.
class CommandFrameParser
{
public:
    struct Event
    {
        enum Kind
        {
            Frame,
            DamagedFrame,
            SingleByte
        };
        Kind kind = Frame;
        quint8 command = 0; // Frame, DamagedFrame (0 when the frame was too short to hold one)
        QByteArray data;    // Frame: command data
        QByteArray raw;     // Frame, DamagedFrame: the bytes from 0x02 to the CRC
        quint8 byte = 0;    // SingleByte
    };

    void feed(const QByteArray& bytes, qint64 nowMs, QList<Event>* events);
    // Drops a partial frame whose last byte came more than the frame gap ago.
    void expire(qint64 nowMs);
    void reset();
    bool inFrame() const { return m_inFrame; }
    // When a partial frame will be dropped; -1 when none is pending.
    qint64 deadline() const;
    void setFrameGapMs(int ms) { m_frameGapMs = ms; }

private:
    bool m_inFrame = false;
    QByteArray m_raw;
    qint64 m_lastByteMs = 0;
    int m_frameGapMs = 1000;
};

} // namespace regsim

#endif
