#ifndef FRAMECODEC_H
#define FRAMECODEC_H

// The register's frame codec: command frames out, answer frames in, CRC-16/CCITT-FALSE.
// The free functions are the short form for a one-shot caller (a tool, a test): they build and
// parse in the calling thread's own FrameParser. The protocol layer, the links and the probes
// each own their FrameParser instead.

#include "frameparser.h"

FrameParser& frameCodecState();

quint16 crc16Ccitt(const quint8* bytes, quint16 count);
// The functions below work on the calling thread's frameCodecState().
// Empty when the data is longer than a frame can announce.
QByteArray buildCommandFrame(quint8 command, QByteArray& data);
int setFrameHeader(quint8 command, int dataLength);
quint16 setFrameCrc(const quint8* bytes, int count);
void resetAnswerParser();
int parseAnswerFrame(QByteArray& received);
QByteArray getAnswerData();

#endif // FRAMECODEC_H
