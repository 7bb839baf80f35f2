#ifndef LINKPROBE_H
#define LINKPROBE_H

// Helpers shared by the links' device probes: the identification request and the decoding
// of its answer into the register's factory number and equipment name.

#include <QByteArray>
#include <QString>

namespace LinkProbe
{
// The identification command frame; resets the answer parser first, as every probe must.
QByteArray identificationFrame();

// Feeds bytes to the answer parser: 0 the frame is not complete yet, 1 a whole frame with a
// good CRC and result code 0, 2 a damaged or refused answer.
int feedAnswer(QByteArray& received);
// After feedAnswer returned 1: the factory number and equipment name of the answer; false
// when it answers another command or is too short to hold them.
bool takeIdentification(QString& factoryNumber, QString& equipment);

// Both steps on bytes that must hold the whole answer.
bool decodeIdentificationAnswer(QByteArray& received, QString& factoryNumber, QString& equipment);
} // namespace LinkProbe

#endif // LINKPROBE_H
