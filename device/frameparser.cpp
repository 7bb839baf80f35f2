#include "frameparser.h"

#include "framecodec.h"

namespace
{
quint16 readLe16(const QByteArray& bytes, int offset)
{
    return quint16(quint8(bytes[offset]) | (quint8(bytes[offset + 1]) << 8));
}
} // namespace

int FrameParser::setFrameHeader(quint8 command, int dataLength)
{
    frameHeader.start = Frame::Start;
    frameHeader.length = quint16(dataLength + 3);
    frameHeader.command = command;
    return dataLength + 3;
}

quint16 FrameParser::setFrameCrc(const quint8* bytes, int count)
{
    sendCrc = crc16Ccitt(bytes, quint16(count));
    return sendCrc;
}

QByteArray FrameParser::buildCommandFrame(quint8 command, const QByteArray& data)
{
    if (data.size() > Frame::MaxCommandData)
        return QByteArray();
    setFrameHeader(command, data.size());
    sendBuffer.clear();
    sendBuffer.append(char(frameHeader.start));
    sendBuffer.append(char(frameHeader.length & 0xFF));
    sendBuffer.append(char(frameHeader.length >> 8));
    sendBuffer.append(char(frameHeader.command));
    if (!data.isEmpty())
        sendBuffer.append(data);
    setFrameCrc(reinterpret_cast<const quint8*>(sendBuffer.constData()) + 1, sendBuffer.size() - 1);
    sendBuffer.append(char(sendCrc & 0xFF));
    sendBuffer.append(char(sendCrc >> 8));
    return sendBuffer;
}

FrameCheck FrameParser::checkReceivedFrame()
{
    QByteArray& buffer = receiveBuffer;
    const int body = buffer.size() - 2;
    const quint16 computed = crc16Ccitt(reinterpret_cast<const quint8*>(buffer.constData()), quint16(body));
    const quint16 received = quint16(quint8(buffer[body + 1]) * 256 + quint8(buffer[body]));
    receivedLength = received;
    if (computed != received)
        return FrameBadCrc;
    // A frame too short for the answer header (an echoed command frame passes the CRC) is damaged.
    if (body < Frame::AnswerHeaderSize)
        return FrameTooShort;
    answerHeader.command = quint8(buffer[2]);
    answerHeader.ecrStatus = readLe16(buffer, 3);
    answerHeader.result = readLe16(buffer, 5);
    answerHeader.printerStatus = quint8(buffer[7]);
    buffer.remove(0, Frame::AnswerHeaderSize);
    return FrameGood;
}

int FrameParser::parse(const QByteArray& received)
{
    for (int i = 0; i < received.size(); ++i)
    {
        const quint8 byte = quint8(received[i]);
        switch (receiveState)
        {
        case ReceiveIdle:
            if (byte == Frame::Start)
            {
                receiveBuffer.clear();
                receivedLength = 0;
                receiveState = ReceiveLengthLow;
            }
            break;
        case ReceiveLengthLow:
            receiveBuffer.append(char(byte));
            receivedLength = byte;
            receiveState = ReceiveLengthHigh;
            break;
        case ReceiveLengthHigh:
            receiveBuffer.append(char(byte));
            receivedLength = quint16(receivedLength + byte * 256);
            receiveState = ReceiveFrame;
            break;
        case ReceivePauseStatus:
            break;
        case ReceiveFrame:
        default:
            receiveBuffer.append(char(byte));
            if (receiveBuffer.size() < int(receivedLength) + 2)
                break;
            {
                const FrameCheck check = checkReceivedFrame();
                receiveState = ReceiveIdle;
                if (check != FrameGood)
                    return 2;
                return answerHeader.result == 0 ? 1 : 2;
            }
        }
    }
    return 0;
}

bool FrameParser::wouldComplete(const QByteArray& received) const
{
    FrameParser trial = *this;
    return trial.parse(received) != 0;
}
