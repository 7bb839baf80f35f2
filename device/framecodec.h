#ifndef FRAMECODEC_H
#define FRAMECODEC_H

// The register's frame codec: command frames out, answer frames in, CRC-16/CCITT-FALSE.
// Building and parsing share one program-wide state with the protocol layer; the links'
// device probes use the free functions below on the GUI thread.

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

struct FrameCodecState
{
    QByteArray sendBuffer;
    FrameHeader frameHeader;
    quint16 sendCrc = 0;
    quint8 progressFlag = 0;
    int receiveState = ReceiveIdle;
    QByteArray receiveBuffer;
    quint16 receivedLength = 0;
    AnswerHeader answerHeader;
};

FrameCodecState& frameCodecState();

quint16 crc16Ccitt(const quint8* bytes, quint16 count);
// Empty when the data is longer than a frame can announce.
QByteArray buildCommandFrame(quint8 command, QByteArray& data);
int setFrameHeader(quint8 command, int dataLength);
quint16 setFrameCrc(const quint8* bytes, int count);
void resetAnswerParser();
int parseAnswerFrame(QByteArray& received);
QByteArray getAnswerData();

enum FrameCheck
{
    FrameGood,
    FrameBadCrc,
    FrameTooShort
};

// Checks the complete frame in the receive buffer (everything after the start byte) and,
// when good, takes its answer header. Shared by the parser and the protocol layer.
FrameCheck checkReceivedFrame(FrameCodecState& state);

#endif // FRAMECODEC_H
