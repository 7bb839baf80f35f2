#ifndef FRAMEPARSER_H
#define FRAMEPARSER_H

// One frame codec's state as a value: the command frame it built last and the answer it is
// reading. The protocol layer works on the program-wide one (see framecodec.h); every link
// probe builds and parses in its own, so a probe on another thread never touches the layer's.

#include <QByteArray>
#include <QtGlobal>

namespace Frame
{
constexpr quint8 Start = 0x02;
constexpr quint8 Working = 0x06;
constexpr quint8 Paused = 0x05;
constexpr quint8 Continue = 0x04;
constexpr quint8 Abort = 0x01;
constexpr int AnswerHeaderSize = 8;
constexpr int MaxCommandData = 65532;
} // namespace Frame

enum ReceiveState
{
    ReceiveIdle = 0,
    ReceiveLengthLow = 1,
    ReceiveLengthHigh = 2,
    ReceivePauseStatus = 3,
    ReceiveFrame = 4
};

struct FrameHeader
{
    quint8 start = 0;
    quint16 length = 0;
    quint8 command = 0;
};

struct AnswerHeader
{
    quint8 command = 0;
    quint16 ecrStatus = 0;
    quint16 result = 0;
    quint8 printerStatus = 0;
};

enum FrameCheck
{
    FrameGood,
    FrameBadCrc,
    FrameTooShort
};

class FrameParser
{
public:
    // Empty when the data is longer than a frame can announce.
    QByteArray buildCommandFrame(quint8 command, const QByteArray& data);
    int setFrameHeader(quint8 command, int dataLength);
    quint16 setFrameCrc(const quint8* bytes, int count);

    void reset() { receiveState = ReceiveIdle; }
    // 0 no frame complete yet; 1 a frame with a good CRC and result code 0; 2 a frame with a
    // bad CRC or another result code. Stops after the first frame it completes.
    int parse(const QByteArray& received);
    // Whether parse() would complete a frame on these bytes; this parser is left as it is.
    bool wouldComplete(const QByteArray& received) const;
    // The receive buffer: after parse() returned 1, the answer data and the two CRC bytes.
    QByteArray answerData() const { return receiveBuffer; }
    // Checks the complete frame in the receive buffer (everything after the start byte) and,
    // when good, takes its answer header.
    FrameCheck checkReceivedFrame();

    QByteArray sendBuffer;
    FrameHeader frameHeader;
    quint16 sendCrc = 0;
    quint8 progressFlag = 0;
    int receiveState = ReceiveIdle;
    QByteArray receiveBuffer;
    quint16 receivedLength = 0;
    AnswerHeader answerHeader;
};

#endif // FRAMEPARSER_H
