#ifndef USBWIRE_H
#define USBWIRE_H

// The little protocol between regsim's USB socket (--usb-socket) and the stand-in libusb in
// its remote mode, so that several processes talk to one simulated register over "USB".
// Request: [u8 op][i32 a][i32 b][u32 n][n bytes]; answer: [i32 result][u32 n][n bytes].
// Numbers in the host's byte order: both ends are on the same machine. While the register runs
// its boot loader it is off the bus: every register operation answers -ENODEV.

#include <cstdint>

namespace regsim
{
namespace usbwire
{

enum Op : uint8_t
{
    Hello = 'H',   // answer: the register's serial string (its factory number)
    Write = 'W',   // the bytes go to the register; result: their count
    Read = 'R',    // a: at most this many, b: ms to wait for them; answer: the bytes due (none: result 0)
    Control = 'C', // a: the vendor request (0xFD status, 0xFE count), b: wValue; answer: its bytes
    Reset = 'X',   // forget what is in flight, as a USB reset does
    // The boot loader (the stand-in libusb-1.0 of a program plays it while the register is in it):
    BootLoader = 'B', // result 1 while the register runs its boot loader, else 0
    Manifest = 'M'    // the boot loader has manifested; the bytes: the start of the flashed image.
                      // The register starts again with the firmware the image names.
};

constexpr int kRequestHeader = 13;
constexpr int kAnswerHeader = 8;
// More than any frame of the register; a longer message ends the connection.
constexpr uint32_t kMaxPayload = 1u << 20;

// The simulated register's firmware names its version within its first kImageHead bytes as this
// text followed by "VERSION.BUILD" (tools/dfuwriter's program writes it); a register whose new
// image names none keeps the version it had.
constexpr char kFirmwareMark[] = "KKT-FIRMWARE ";
constexpr uint32_t kImageHead = 4096;

} // namespace usbwire
} // namespace regsim

#endif
