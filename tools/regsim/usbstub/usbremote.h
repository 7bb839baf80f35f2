#ifndef USBREMOTE_H
#define USBREMOTE_H

// The stand-in libusb's remote mode: a connection to a regsim process's USB socket, which
// plays the register (see regsim --usb-socket).

#include <cstdint>
#include <string>

class UsbRemote
{
public:
    UsbRemote() = default;
    // The connection is the device held: it ends with its owner, as a closed handle lets the
    // register go for the next program.
    ~UsbRemote() { close(); }
    UsbRemote(const UsbRemote&) = delete;
    UsbRemote& operator=(const UsbRemote&) = delete;

    // Connects to the socket; false when nobody listens there.
    bool open(const std::string& socketPath);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // One request and its answer: the result, and up to size answer bytes copied to bytes.
    // -ENODEV when the connection broke (it is closed then).
    int call(uint8_t op, int32_t a, int32_t b, const char* data, int length, char* bytes, int size);

private:
    bool sendAll(const char* data, size_t length);
    bool receiveAll(char* data, size_t length);

    int m_fd = -1;
};

#endif
