#ifndef FRAMEPARSER_H
#define FRAMEPARSER_H

// The register's frame format as one byte state machine: builds command frames and reads the
// answer stream. Every user owns its instance (the protocol layer, a link following its bytes,
// each probe), so no two users, on one thread or on two, share a half-read frame.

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

// What one step of the machine made of the bytes it took.
struct FrameStep
{
    enum Kind
    {
        Skipped,     // a byte between frames that means nothing here
        Begun,       // a start byte
        LengthLow,   // the low byte of the length
        LengthKnown, // the high byte: receivedLength holds the frame's length
        Pause,       // 0x05: its status byte comes next
        PauseStatus, // the status byte after 0x05, in `status`
        Working,     // 0x06: the register is still at work
        Part,        // bytes of the frame, more to come
        Complete     // the frame's last bytes; the machine is idle again
    };
    Kind kind = Skipped;
    int taken = 1;
    quint8 status = 0;
};

class FrameParser
{
public:
    // Empty when the data is longer than a frame can announce.
    QByteArray buildCommandFrame(quint8 command, const QByteArray& data);
    int setFrameHeader(quint8 command, int dataLength);
    quint16 setFrameCrc(const quint8* bytes, int count);

    void reset() { receiveState = ReceiveIdle; }

    // One step over the bytes at `bytes` (`size` > 0 of them): one byte, or as many of a
    // frame's remaining bytes as are there. With `signs`, 0x05 and 0x06 between frames are the
    // register's pause and working signs and the byte after 0x05 is its status; without, they
    // are skipped like noise and a pause left unfinished holds the machine until reset().
    // With `keep` the frame's bytes go to the receive buffer; without, the machine only follows
    // where frames end, and a frame announcing no bytes ends with its length.
    FrameStep step(const char* bytes, int size, bool signs, bool keep = true);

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

    // Follows a link's byte stream without keeping it, pause signs included.
    void follow(const QByteArray& bytes);
    // Whether what was followed so far ends between frames.
    bool atBoundary() const { return receiveState == ReceiveIdle; }
    // Bytes the frame under way still lacks; 0 between frames and while its length is not in.
    int frameBytesLeft() const { return receiveState == ReceiveFrame ? frameLeft : 0; }

    QByteArray sendBuffer;
    FrameHeader frameHeader;
    quint16 sendCrc = 0;
    quint8 progressFlag = 0;
    int receiveState = ReceiveIdle;
    QByteArray receiveBuffer;
    quint16 receivedLength = 0;
    AnswerHeader answerHeader;

private:
    // Bytes of the frame under way still to come (the CRC included).
    int frameLeft = 0;
};

#endif // FRAMEPARSER_H
