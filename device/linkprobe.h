#ifndef LINKPROBE_H
#define LINKPROBE_H

// Helpers shared by the links' device probes: the identification request and the decoding
// of its answer into the register's factory number and equipment name.

#include <QByteArray>
#include <QString>

namespace LinkProbe
{
constexpr quint8 IdentificationCommand = 0x45;

// The identification command frame; resets the answer parser first, as every probe must.
QByteArray identificationFrame();

// Feeds the bytes to the answer parser: true when they hold a whole answer frame with a good
// CRC and result code 0, and its data decodes into a factory number and equipment name.
bool decodeIdentificationAnswer(QByteArray& received, QString& factoryNumber, QString& equipment);
} // namespace LinkProbe

#endif // LINKPROBE_H
