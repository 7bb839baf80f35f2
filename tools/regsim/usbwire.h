#ifndef USBWIRE_H
#define USBWIRE_H

// The little protocol between regsim's USB socket (--usb-socket) and the stand-in libusb in
// its remote mode, so that several processes talk to one simulated register over "USB".
// Request: [u8 op][i32 a][i32 b][u32 n][n bytes]; answer: [i32 result][u32 n][n bytes].
// Numbers in the host's byte order: both ends are on the same machine.

#include <cstdint>

namespace regsim
{
namespace usbwire
{

enum Op : uint8_t
{
    Hello = 'H',   // answer: the register's serial string (its factory number)
    Write = 'W',   // the bytes go to the register; result: their count
    Read = 'R',    // a: at most this many; answer: the bytes due now (none yet: result 0)
    Control = 'C', // a: the vendor request (0xFD status, 0xFE count), b: wValue; answer: its bytes
    Reset = 'X'    // forget what is in flight, as a USB reset does
};

constexpr int kRequestHeader = 13;
constexpr int kAnswerHeader = 8;
// More than any frame of the register; a longer message ends the connection.
constexpr uint32_t kMaxPayload = 1u << 20;

} // namespace usbwire
} // namespace regsim

#endif
