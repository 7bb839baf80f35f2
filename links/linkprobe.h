#ifndef LINKPROBE_H
#define LINKPROBE_H

// Helpers shared by the links' device probes: the identification request and the decoding
// of its answer into the register's factory number and equipment name. Each probe passes its
// own parser, never the protocol layer's.

#include <QByteArray>
#include <QString>

#include "frameparser.h"

namespace LinkProbe
{
// The identification command frame; resets the answer parser first, as every probe must.
QByteArray identificationFrame(FrameParser& parser);
// The same frame, built in a parser of its own.
QByteArray identificationFrame();

// Feeds bytes to the answer parser: 0 the frame is not complete yet, 1 a whole frame with a
// good CRC and result code 0, 2 a damaged or refused answer.
int feedAnswer(FrameParser& parser, const QByteArray& received);
// After feedAnswer returned 1: the factory number and equipment name of the answer; false
// when it answers another command or is too short to hold them.
bool takeIdentification(const FrameParser& parser, QString& factoryNumber, QString& equipment);

// The read of parameter 10, the number the register keeps as its own; resets the parser.
QByteArray storedNumberFrame(FrameParser& parser);
// After feedAnswer returned 1: the text of that parameter; false for another command's
// answer or data that is not a whole parameter answer.
bool takeStoredNumber(const FrameParser& parser, QString& number);
} // namespace LinkProbe

#endif // LINKPROBE_H
