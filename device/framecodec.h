#ifndef FRAMECODEC_H
#define FRAMECODEC_H

// The register's frame codec: command frames out, answer frames in, CRC-16/CCITT-FALSE.
// The free functions build and parse in one program-wide state, the protocol layer's; a
// link's device probe keeps its own FrameParser instead, so it may run on any thread.

#include "frameparser.h"

// The layer's one program-wide codec state; probes use their own FrameParser.
using FrameCodecState = FrameParser;
FrameCodecState& frameCodecState();

quint16 crc16Ccitt(const quint8* bytes, quint16 count);
// The functions below work on frameCodecState().
// Empty when the data is longer than a frame can announce.
QByteArray buildCommandFrame(quint8 command, QByteArray& data);
int setFrameHeader(quint8 command, int dataLength);
quint16 setFrameCrc(const quint8* bytes, int count);
void resetAnswerParser();
int parseAnswerFrame(QByteArray& received);
QByteArray getAnswerData();

// Checks the complete frame in the receive buffer (everything after the start byte) and,
// when good, takes its answer header. Shared by the parser and the protocol layer.
FrameCheck checkReceivedFrame(FrameCodecState& state);

#endif // FRAMECODEC_H
