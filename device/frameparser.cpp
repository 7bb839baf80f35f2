/*
 * Builds command frames and takes answer frames apart, keeping its place between calls so that an
 * answer may come in any number of pieces. step() is the one state machine: parse() drives it to
 * collect and check an answer, while follow() drives it only to keep track of where frames begin
 * and end and of the signs between them.
 */
#include "frameparser.h"

#include "framecodec.h"

namespace
{
quint16 readLe16(const QByteArray& bytes, int offset)
{
    return quint16(quint8(bytes[offset]) | (quint8(bytes[offset + 1]) << 8));
}
} // namespace

// The announced length counts the command byte, the data and the two CRC bytes, so 5 bytes of data
// give 8.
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
    // One allocation for the whole frame: start, length, command, data, CRC.
    sendBuffer.reserve(data.size() + 6);
    sendBuffer.append(char(frameHeader.start));
    sendBuffer.append(char(frameHeader.length & 0xFF));
    sendBuffer.append(char(frameHeader.length >> 8));
    sendBuffer.append(char(frameHeader.command));
    if (!data.isEmpty())
        sendBuffer.append(data);
    // The CRC leaves out the start byte and goes out low byte first. With 5 bytes of data the
    // buffer holds 9 here, the CRC covers 8 of them, and the finished frame has 11.
    setFrameCrc(reinterpret_cast<const quint8*>(sendBuffer.constData()) + 1, sendBuffer.size() - 1);
    sendBuffer.append(char(sendCrc & 0xFF));
    sendBuffer.append(char(sendCrc >> 8));
    return sendBuffer;
}

// The buffer begins with the two length bytes, as the start byte is not stored, which matches the
// range the CRC covers in a command frame. After a good check the answer header is cut off the
// front, while the two CRC bytes still stand at the end.
FrameCheck FrameParser::checkReceivedFrame()
{
    QByteArray& buffer = receiveBuffer;
    const int body = buffer.size() - 2;
    const quint16 computed = crc16Ccitt(reinterpret_cast<const quint8*>(buffer.constData()), quint16(body));
    const quint16 received = quint16(quint8(buffer[body + 1]) * 256 + quint8(buffer[body]));
    // From here the field holds the frame's CRC and no longer its length.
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

// Needs at least one byte. With signs, the pause and working bytes are recognised between frames;
// with keep, the frame's bytes are stored for the check. The caller moves on by result.taken, and
// bytes that mean nothing while idle are skipped.
FrameStep FrameParser::step(const char* bytes, int size, bool signs, bool keep)
{
    FrameStep result;
    const quint8 byte = quint8(bytes[0]);
    switch (receiveState)
    {
    case ReceiveIdle:
        if (byte == Frame::Start)
        {
            receiveBuffer.clear();
            receivedLength = 0;
            receiveState = ReceiveLengthLow;
            result.kind = FrameStep::Begun;
        }
        else if (signs && byte == Frame::Paused)
        {
            // A status byte follows this sign. The separate state keeps a status equal to the
            // start byte from being taken for a new frame.
            receiveState = ReceivePauseStatus;
            result.kind = FrameStep::Pause;
        }
        else if (signs && byte == Frame::Working)
        {
            result.kind = FrameStep::Working;
        }
        break;
    case ReceiveLengthLow:
        if (keep)
            receiveBuffer.append(char(byte));
        receivedLength = byte;
        receiveState = ReceiveLengthHigh;
        result.kind = FrameStep::LengthLow;
        break;
    case ReceiveLengthHigh:
        if (keep)
            receiveBuffer.append(char(byte));
        // The low byte came first: 0x0A and then 0x01 give 10 + 256 = 266.
        receivedLength = quint16(receivedLength + byte * 256);
        // The length counts everything after itself, the CRC included. A frame that is kept
        // takes one byte more even when it announces none, for its check to read.
        frameLeft = receivedLength;
        // The rest of the frame goes in without growing the buffer step by step.
        if (keep)
            receiveBuffer.reserve(2 + qMax(1, frameLeft));
        // Without keep, an announced length of 0 ends the frame at once, and no Complete step is
        // reported for it.
        receiveState = keep || frameLeft > 0 ? ReceiveFrame : ReceiveIdle;
        result.kind = FrameStep::LengthKnown;
        break;
    case ReceivePauseStatus:
        if (signs)
        {
            receiveState = ReceiveIdle;
            result.kind = FrameStep::PauseStatus;
            result.status = byte;
        }
        break;
    // With 10 bytes left and 4 at hand, 4 are taken and 6 remain; a following read of 9 gives 6 to
    // this frame and leaves 3 to the caller.
    case ReceiveFrame:
    default:
    {
        // The frame's bytes of this read at once.
        result.taken = qMax(1, qMin(frameLeft, size));
        if (keep)
            receiveBuffer.append(bytes, result.taken);
        frameLeft -= result.taken;
        if (frameLeft > 0)
        {
            result.kind = FrameStep::Part;
            break;
        }
        // The count is -1 here after a frame that announced no bytes, as one was taken all the
        // same.
        frameLeft = 0;
        receiveState = ReceiveIdle;
        result.kind = FrameStep::Complete;
        break;
    }
    }
    return result;
}

// Returns 0 while no frame is complete, 1 for a good frame with result 0, and 2 for a failed check
// or any other result. It stops at the first complete frame and does not look at the bytes after
// it.
int FrameParser::parse(const QByteArray& received)
{
    const char* const bytes = received.constData();
    const int size = received.size();
    for (int i = 0; i < size;)
    {
        const FrameStep done = step(bytes + i, size - i, false);
        i += done.taken;
        if (done.kind != FrameStep::Complete)
            continue;
        if (checkReceivedFrame() != FrameGood)
            return 2;
        return answerHeader.result == 0 ? 1 : 2;
    }
    return 0;
}

// Stores and checks nothing, so a damaged frame is followed like a good one; a start byte still
// clears what receiveBuffer held.
void FrameParser::follow(const QByteArray& bytes)
{
    const char* const data = bytes.constData();
    const int size = bytes.size();
    for (int i = 0; i < size;)
        i += step(data + i, size - i, true, false).taken;
}

// Parses on a copy, so this parser keeps its place. A damaged or refused answer counts as complete
// too, since parse() returns 2 for it.
bool FrameParser::wouldComplete(const QByteArray& received) const
{
    FrameParser trial = *this;
    return trial.parse(received) != 0;
}
