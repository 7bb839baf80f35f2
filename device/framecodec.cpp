/*
 * Computes the frame CRC from a table built at compile time, and passes the short-form calls on to
 * one parser per thread, so a half-read answer carries over between calls on that thread.
 */
#include "framecodec.h"

namespace
{
struct CrcTable
{
    quint16 entries[256];
    // Entry i is byte i shifted through the polynomial 0x1021, high bit first. Entry 1 starts as
    // 0x0100, reaches 0x8000 after seven shifts and ends as 0x1021.
    constexpr CrcTable() : entries()
    {
        for (int i = 0; i < 256; ++i)
        {
            quint16 crc = quint16(i << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = quint16((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
            entries[i] = crc;
        }
    }
};
constexpr CrcTable kCrcTable;
} // namespace

FrameParser& frameCodecState()
{
    // Per thread: one-shot callers on two threads never meet in a half-read frame.
    static thread_local FrameParser state;
    return state;
}

// A count of 0 gives the starting value 0xFFFF; the 16-bit count limits one call to 65535 bytes.
quint16 crc16Ccitt(const quint8* bytes, quint16 count)
{
    quint16 crc = 0xFFFF;
    for (quint16 i = 0; i < count; ++i)
        crc = quint16((crc << 8) ^ kCrcTable.entries[((crc >> 8) ^ bytes[i]) & 0xFF]);
    return crc;
}

int setFrameHeader(quint8 command, int dataLength)
{
    return frameCodecState().setFrameHeader(command, dataLength);
}

quint16 setFrameCrc(const quint8* bytes, int count)
{
    return frameCodecState().setFrameCrc(bytes, count);
}

QByteArray buildCommandFrame(quint8 command, QByteArray& data)
{
    return frameCodecState().buildCommandFrame(command, data);
}

void resetAnswerParser()
{
    frameCodecState().reset();
}

int parseAnswerFrame(QByteArray& received)
{
    return frameCodecState().parse(received);
}

QByteArray getAnswerData()
{
    return frameCodecState().answerData();
}
