#ifndef ERRORCODES_H
#define ERRORCODES_H

#include <QtGlobal>

// The program's own error codes (0x1000 up); the register's result codes are below 0x1000.
namespace ErrorCode
{
constexpr quint16 InterfaceNotConnected = 0x1000;
constexpr quint16 OutOfMemory = 0x1001;
constexpr quint16 MoneyOverflow = 0x1002;
constexpr quint16 NoAnswer = 0x1011;
// Codes added beside the table: an answer frame that failed its checks, and a
// request too long for the frame's 16-bit length.
constexpr quint16 DamagedAnswer = 0x101F;
constexpr quint16 CommandTooLong = 0x1020;
// A text file too large for one 0xA2 command, refused before it is read.
constexpr quint16 FileTooLarge = 0x1021;
// No link carries the command because the program is connecting to its register (the saved
// one at start, or one lost and looked for again); the register's name is told beside it.
constexpr quint16 ConnectionRestoring = 0x1030;
// No link carries the command, and none is being restored, though a register was chosen: it
// was not reached (at start, when asked, or again after a loss); the register and the reason are
// told beside it.
constexpr quint16 RegisterNotConnected = 0x1032;
// The connection was lost after the frame of a command that may change the register had gone
// to it: whether it was carried out is unknown (the register is asked before it is sent again).
// A read cut so changed nothing and is told as one that never went.
constexpr quint16 LostAfterSending = 0x1033;
constexpr quint16 FileReadError = 0x100B;
constexpr quint16 NoData = 0x100C;
} // namespace ErrorCode

#endif // ERRORCODES_H
