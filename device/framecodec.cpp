#include "framecodec.h"

namespace
{
struct CrcTable
{
    quint16 entries[256];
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

quint16 readLe16(const QByteArray& bytes, int offset)
{
    return quint16(quint8(bytes[offset]) | (quint8(bytes[offset + 1]) << 8));
}
} // namespace

FrameCodecState& frameCodecState()
{
    static FrameCodecState state;
    return state;
}

quint16 crc16Ccitt(const quint8* bytes, quint16 count)
{
    quint16 crc = 0xFFFF;
    for (quint16 i = 0; i < count; ++i)
        crc = quint16((crc << 8) ^ kCrcTable.entries[((crc >> 8) ^ bytes[i]) & 0xFF]);
    return crc;
}

int setFrameHeader(quint8 command, int dataLength)
{
    FrameHeader& header = frameCodecState().frameHeader;
    header.start = Frame::Start;
    header.length = quint16(dataLength + 3);
    header.command = command;
    return dataLength + 3;
}

quint16 setFrameCrc(const quint8* bytes, int count)
{
    FrameCodecState& state = frameCodecState();
    state.sendCrc = crc16Ccitt(bytes, quint16(count));
    return state.sendCrc;
}

QByteArray buildCommandFrame(quint8 command, QByteArray& data)
{
    if (data.size() > Frame::MaxCommandData)
        return QByteArray();
    FrameCodecState& state = frameCodecState();
    setFrameHeader(command, data.size());
    state.sendBuffer.clear();
    state.sendBuffer.append(char(state.frameHeader.start));
    state.sendBuffer.append(char(state.frameHeader.length & 0xFF));
    state.sendBuffer.append(char(state.frameHeader.length >> 8));
    state.sendBuffer.append(char(state.frameHeader.command));
    if (!data.isEmpty())
        state.sendBuffer.append(data);
    setFrameCrc(reinterpret_cast<const quint8*>(state.sendBuffer.constData()) + 1,
                state.sendBuffer.size() - 1);
    state.sendBuffer.append(char(state.sendCrc & 0xFF));
    state.sendBuffer.append(char(state.sendCrc >> 8));
    return state.sendBuffer;
}

void resetAnswerParser()
{
    frameCodecState().receiveState = ReceiveIdle;
}

FrameCheck checkReceivedFrame(FrameCodecState& state)
{
    QByteArray& buffer = state.receiveBuffer;
    const int body = buffer.size() - 2;
    const quint16 computed = crc16Ccitt(reinterpret_cast<const quint8*>(buffer.constData()), quint16(body));
    const quint16 received = quint16(quint8(buffer[body + 1]) * 256 + quint8(buffer[body]));
    state.receivedLength = received;
    if (computed != received)
        return FrameBadCrc;
    // A frame too short for the answer header (an echoed command frame passes the CRC) is damaged.
    if (body < Frame::AnswerHeaderSize)
        return FrameTooShort;
    state.answerHeader.command = quint8(buffer[2]);
    state.answerHeader.ecrStatus = readLe16(buffer, 3);
    state.answerHeader.result = readLe16(buffer, 5);
    state.answerHeader.printerStatus = quint8(buffer[7]);
    buffer.remove(0, Frame::AnswerHeaderSize);
    return FrameGood;
}

int parseAnswerFrame(QByteArray& received)
{
    FrameCodecState& state = frameCodecState();
    for (int i = 0; i < received.size(); ++i)
    {
        const quint8 byte = quint8(received[i]);
        switch (state.receiveState)
        {
        case ReceiveIdle:
            if (byte == Frame::Start)
            {
                state.receiveBuffer.clear();
                state.receivedLength = 0;
                state.receiveState = ReceiveLengthLow;
            }
            break;
        case ReceiveLengthLow:
            state.receiveBuffer.append(char(byte));
            state.receivedLength = byte;
            state.receiveState = ReceiveLengthHigh;
            break;
        case ReceiveLengthHigh:
            state.receiveBuffer.append(char(byte));
            state.receivedLength = quint16(state.receivedLength + byte * 256);
            state.receiveState = ReceiveFrame;
            break;
        case ReceivePauseStatus:
            break;
        case ReceiveFrame:
        default:
            state.receiveBuffer.append(char(byte));
            if (state.receiveBuffer.size() < int(state.receivedLength) + 2)
                break;
            {
                const FrameCheck check = checkReceivedFrame(state);
                state.receiveState = ReceiveIdle;
                if (check != FrameGood)
                    return 2;
                return state.answerHeader.result == 0 ? 1 : 2;
            }
        }
    }
    return 0;
}

QByteArray getAnswerData()
{
    return frameCodecState().receiveBuffer;
}
