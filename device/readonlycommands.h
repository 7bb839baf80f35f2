#ifndef READONLYCOMMANDS_H
#define READONLYCOMMANDS_H

// The codes of the commands that only read from the register, below the command classes: the
// protocol layer tells by them a frame that cannot have changed anything, and the commands take
// their own codes from here, so that both always name the same ones.

#include <QtGlobal>

namespace ReadOnlyCommands
{
// The identification, a parameter read and the ОФД message read.
constexpr quint8 About = 0x45;
constexpr quint8 GetSettings = 0x5C;
constexpr quint8 ReadMessageForOFD = 0xA1;
constexpr quint8 Commands[] = {About, GetSettings, ReadMessageForOFD};

// The fiscal document command reads too when its type (the first two bytes of its data, low byte
// first) is one of the ФН archive's reads.
constexpr quint8 DocumentCommand = 0x53;
constexpr quint16 ReadArchiveDocument = 87;
constexpr quint16 FindByDate = 88;
constexpr quint16 DocumentTypes[] = {ReadArchiveDocument, FindByDate};
} // namespace ReadOnlyCommands

#endif // READONLYCOMMANDS_H
