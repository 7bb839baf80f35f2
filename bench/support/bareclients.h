#ifndef BARECLIENTS_H
#define BARECLIENTS_H

// Bare clients of the register's transports for the benches' baselines: they write a frame and
// read until the answer frame is whole, with nothing of the program's links or layer between.

#include "benchstats.h"
#include "frameparser.h"
#include "tlibraryusb.h"

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace bench
{
// ---- bare clients: write the frame, read until the answer frame is whole -------------------

class BareClient
{
public:
    virtual ~BareClient() = default;
    // The register's answer to the frame: 1 good, 2 refused or damaged, -1 nothing.
    int exchange(const QByteArray& frame)
    {
        if (!send(frame))
            return -1;
        parser.reset();
        for (;;)
        {
            const QByteArray bytes = receive();
            if (bytes.isEmpty())
                return -1;
            if (const int r = parser.parse(bytes))
                return r;
        }
    }

protected:
    virtual bool send(const QByteArray& frame) = 0;
    // Blocks until something arrives (empty after a second of nothing).
    virtual QByteArray receive() = 0;
    FrameParser parser;
};

class BareFd : public BareClient
{
public:
    ~BareFd() override
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;

protected:
    bool send(const QByteArray& frame) override
    {
        return ::write(fd, frame.constData(), size_t(frame.size())) == frame.size();
    }
    QByteArray receive() override
    {
        char buffer[4096];
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            return QByteArray();
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
    }
};

inline std::unique_ptr<BareClient> barePty(const QString& path)
{
    auto client = std::make_unique<BareFd>();
    client->fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    termios tio{};
    if (client->fd < 0 || tcgetattr(client->fd, &tio) != 0)
        return nullptr;
    cfmakeraw(&tio);
    cfsetspeed(&tio, B115200);
    if (tcsetattr(client->fd, TCSANOW, &tio) != 0)
        return nullptr;
    return client;
}

inline std::unique_ptr<BareClient> bareSocket(int type, quint16 port, int greeting)
{
    auto client = std::make_unique<BareFd>();
    client->fd = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (client->fd < 0 || ::connect(client->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return nullptr;
    // The Ethernet module greets every connection with bytes of its own.
    char skip[16];
    for (int got = 0; got < greeting;)
    {
        const ssize_t n = ::read(client->fd, skip, size_t(greeting - got));
        if (n <= 0)
            return nullptr;
        got += int(n);
    }
    return client;
}

// Straight calls into the stand-in library, found with dlsym as any program could.
class BareUsb : public BareClient
{
public:
    // The stand-in's register with this serial number.
    bool open(const char* serialNumber)
    {
        void* lib = dlopen("libusb-0.1.so.4", RTLD_NOW);
        if (!lib)
            return false;
        findBusses = reinterpret_cast<int (*)()>(dlsym(lib, "usb_find_busses"));
        findDevices = reinterpret_cast<int (*)()>(dlsym(lib, "usb_find_devices"));
        getBusses = reinterpret_cast<usb_bus* (*)()>(dlsym(lib, "usb_get_busses"));
        openDevice = reinterpret_cast<usb_dev_handle* (*)(struct usb_device*)>(dlsym(lib, "usb_open"));
        closeDevice = reinterpret_cast<int (*)(usb_dev_handle*)>(dlsym(lib, "usb_close"));
        serialOf = reinterpret_cast<int (*)(usb_dev_handle*, int, char*, size_t)>(
            dlsym(lib, "usb_get_string_simple"));
        configure = reinterpret_cast<int (*)(usb_dev_handle*, int)>(dlsym(lib, "usb_set_configuration"));
        claim = reinterpret_cast<int (*)(usb_dev_handle*, int)>(dlsym(lib, "usb_claim_interface"));
        release = reinterpret_cast<int (*)(usb_dev_handle*, int)>(dlsym(lib, "usb_release_interface"));
        bulkWrite = reinterpret_cast<int (*)(usb_dev_handle*, int, const char*, int, int)>(
            dlsym(lib, "usb_bulk_write"));
        bulkRead =
            reinterpret_cast<int (*)(usb_dev_handle*, int, char*, int, int)>(dlsym(lib, "usb_bulk_read"));
        control = reinterpret_cast<int (*)(usb_dev_handle*, int, int, int, int, char*, int, int)>(
            dlsym(lib, "usb_control_msg"));
        findBusses();
        findDevices();
        for (usb_bus* bus = getBusses(); bus && !handle; bus = bus->next)
            for (struct usb_device* device = bus->devices; device && !handle; device = device->next)
            {
                usb_dev_handle* h = openDevice(device);
                char serial[256] = {};
                if (h && serialOf(h, device->descriptor.iSerialNumber, serial, sizeof serial) > 0 &&
                    std::strcmp(serial, serialNumber) == 0)
                    handle = h;
                else if (h)
                    closeDevice(h);
            }
        return handle && configure(handle, 1) == 0;
    }
    ~BareUsb() override
    {
        if (handle)
            closeDevice(handle);
    }

protected:
    bool send(const QByteArray& frame) override
    {
        claim(handle, 0);
        const int n = bulkWrite(handle, 0x02, frame.constData(), frame.size(), 5000);
        release(handle, 0);
        return n == frame.size();
    }
    QByteArray receive() override
    {
        const double until = bench::nowSeconds() + 1;
        while (bench::nowSeconds() < until)
        {
            char count[2] = {0, 0};
            if (control(handle, 0xC1, 0xFE, 0, 0, count, 2, 1000) < 2)
                continue;
            const int n = quint8(count[0]) | (quint8(count[1]) << 8);
            if (n == 0)
                continue;
            QByteArray bytes(n, '\0');
            claim(handle, 0);
            const int got = bulkRead(handle, 0x81, bytes.data(), n, 5000);
            release(handle, 0);
            if (got > 0)
                return bytes.left(got);
        }
        return QByteArray();
    }

private:
    usb_dev_handle* handle = nullptr;
    int (*findBusses)() = nullptr;
    int (*findDevices)() = nullptr;
    usb_bus* (*getBusses)() = nullptr;
    usb_dev_handle* (*openDevice)(struct usb_device*) = nullptr;
    int (*closeDevice)(usb_dev_handle*) = nullptr;
    int (*serialOf)(usb_dev_handle*, int, char*, size_t) = nullptr;
    int (*configure)(usb_dev_handle*, int) = nullptr;
    int (*claim)(usb_dev_handle*, int) = nullptr;
    int (*release)(usb_dev_handle*, int) = nullptr;
    int (*bulkWrite)(usb_dev_handle*, int, const char*, int, int) = nullptr;
    int (*bulkRead)(usb_dev_handle*, int, char*, int, int) = nullptr;
    int (*control)(usb_dev_handle*, int, int, int, int, char*, int, int) = nullptr;
};
} // namespace bench

#endif // BARECLIENTS_H
