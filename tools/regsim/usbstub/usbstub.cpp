// A stand-in libusb-0.1 that presents simulated registers on one bus. The program's USB
// link loads it instead of the system library when its folder comes first on
// LD_LIBRARY_PATH; tests control it through regsimusb.h. With REGSIM_USB_SOCKET naming a
// regsim process's USB socket, the bus also holds that process's register (remote mode), so
// that several programs share one simulated register.
//
// As the kernel does, the stand-in keeps a node for each plugged device, BBB/DDD under the
// folder KD_USB_DEVFS names (set to a private folder of this process's own), where
// the program looks that its register is still there; a remote register is unplugged, and its node
// removed, when its socket hangs up.

#include "regsimusb.h"
#include "usb01.h"
#include "usbremote.h"

#include "registersession.h"
#include "registersimulator.h"
#include "usbwire.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <poll.h>
#include <thread>
#include <vector>

using regsim::RegisterSession;
using regsim::RegisterSimulator;

namespace
{

constexpr uint16_t kVendorId = 0x0483;
constexpr uint16_t kProductId = 0xFFF0;
constexpr int kErrNoDevice = -ENODEV;
constexpr int kErrInvalid = -EINVAL;
constexpr int kErrTimeout = -ETIMEDOUT;

struct StubDevice
{
    std::string serial;
    // Remote: the register is another process's; core and session stay empty.
    bool remote = false;
    std::unique_ptr<RegisterSimulator> core;
    std::unique_ptr<RegisterSession> session;
    bool plugged = true;
    // Whether its node is kept (off: as a platform without device nodes).
    bool keepsNode = true;
    // The node made for it, empty while none is.
    QString node;
    int handles = 0;
    // The newest status requests only: a link polls for as long as it is connected.
    std::deque<int> statusRequests;
    // Writes, status requests, count requests and bulk reads served.
    int transfers[4] = {0, 0, 0, 0};
    struct usb_device device;
    // A DFU-mode interface, offered while the device plays the register's boot loader.
    struct usb_config_descriptor dfuConfig;
    struct usb_interface dfuInterface;
    struct usb_interface_descriptor dfuSetting;
};

struct Handle
{
    StubDevice* device;
    // A remote device's handle has a connection of its own.
    UsbRemote connection;
};

std::recursive_mutex g_mutex;
std::vector<std::unique_ptr<StubDevice>> g_devices;
// Devices forgotten by regsim_usb_reset stay allocated: the program may still hold
// pointers to their usb_device records.
std::vector<std::unique_ptr<StubDevice>> g_retired;
struct usb_bus g_bus;
bool g_busFound = false;
int g_nextDevnum = 1;
char g_error[128] = "no error";

using Lock = std::lock_guard<std::recursive_mutex>;

// The folder of the device nodes, this process's own, made on the first use: never the machine's
// folder, where a real device may have the simulated one's number, nor one inherited from the
// process that started this one, whose stand-in numbers its devices alike.
QString devfsRoot()
{
    static std::unique_ptr<QTemporaryDir> own;
    if (!own)
    {
        own = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/regsim-devfs-XXXXXX"));
        qputenv("KD_USB_DEVFS", QFile::encodeName(own->path()));
    }
    return own->path();
}

void removeNode(StubDevice& d)
{
    if (!d.node.isEmpty())
        QFile::remove(d.node);
    d.node.clear();
}

// The node of a plugged device, at its bus and device number; removed when it is unplugged.
void keepNode(StubDevice& d)
{
    const QString path = devfsRoot() + QStringLiteral("/%1/%2").arg(QString::fromLatin1(g_bus.dirname),
                                                                    QString::fromLatin1(d.device.filename));
    if (!d.plugged || !d.keepsNode)
    {
        removeNode(d);
        return;
    }
    if (d.node == path && QFileInfo::exists(path))
        return;
    removeNode(d);
    QDir().mkpath(QFileInfo(path).path());
    if (QFile(path).open(QIODevice::WriteOnly))
        d.node = path;
}

// As a hub tells the kernel, a remote register's socket hanging up unplugs it at once: a
// thread of its own sleeps on a connection of its own until then.
void watchRemote(const std::string& path, uint8_t devnum)
{
    // Connected before the scan goes on, so the watch is there once the register is listed.
    auto line = std::make_shared<UsbRemote>();
    if (!line->open(path))
        return;
    std::thread(
        [line, devnum]
        {
            pollfd hangUp{line->fd(), POLLIN, 0};
            while (::poll(&hangUp, 1, -1) < 0 && errno == EINTR)
            {
            }
            Lock lock(g_mutex);
            for (auto& d : g_devices)
                if (d->remote && d->plugged && d->device.devnum == devnum)
                {
                    d->plugged = false;
                    keepNode(*d);
                }
        })
        .detach();
}

void setError(const char* text)
{
    std::strncpy(g_error, text, sizeof g_error - 1);
}

StubDevice* deviceAt(int index)
{
    return index >= 0 && index < int(g_devices.size()) ? g_devices[size_t(index)].get() : nullptr;
}

StubDevice* deviceOf(usb_dev_handle* handle)
{
    return handle ? reinterpret_cast<Handle*>(handle)->device : nullptr;
}

void fillDevice(StubDevice& d)
{
    std::memset(&d.device, 0, sizeof d.device);
    d.device.bus = &g_bus;
    d.device.devnum = uint8_t(g_nextDevnum++);
    std::snprintf(d.device.filename, sizeof d.device.filename, "%03d", int(d.device.devnum));
    d.device.descriptor.bLength = 18;
    d.device.descriptor.bDescriptorType = 1;
    d.device.descriptor.bcdUSB = 0x0200;
    d.device.descriptor.bDeviceClass = 0xFF;
    d.device.descriptor.bMaxPacketSize0 = 64;
    d.device.descriptor.idVendor = kVendorId;
    d.device.descriptor.idProduct = kProductId;
    d.device.descriptor.bcdDevice = 0x0100;
    d.device.descriptor.iManufacturer = 1;
    d.device.descriptor.iProduct = 2;
    d.device.descriptor.iSerialNumber = 3;
    d.device.descriptor.bNumConfigurations = 1;
}

// Links the plugged devices into the bus list; returns how many changed.
int relinkDevices()
{
    struct usb_device* previous = nullptr;
    g_bus.devices = nullptr;
    int count = 0;
    for (auto& d : g_devices)
    {
        keepNode(*d);
        if (!d->plugged)
            continue;
        d->device.prev = previous;
        d->device.next = nullptr;
        if (previous)
            previous->next = &d->device;
        else
            g_bus.devices = &d->device;
        previous = &d->device;
        ++count;
    }
    return count;
}

qint64 now()
{
    return regsim::monotonicMs();
}

UsbRemote* remoteOf(usb_dev_handle* handle)
{
    Handle* h = reinterpret_cast<Handle*>(handle);
    return h && h->device->remote ? &h->connection : nullptr;
}

void resetSession(StubDevice& d)
{
    if (d.session)
        d.session->reset();
}

// Remote mode: the device is on the bus while its regsim process answers on the socket.
void refreshRemoteDevice()
{
    const char* path = std::getenv("REGSIM_USB_SOCKET");
    if (!path || !*path)
        return;
    UsbRemote probe;
    char serial[64] = {};
    const bool present = probe.open(path) &&
                         probe.call(regsim::usbwire::Hello, 0, 0, nullptr, 0, serial, sizeof serial - 1) >= 0;
    StubDevice* remote = nullptr;
    for (auto& d : g_devices)
        if (d->remote)
            remote = d.get();
    if (!present)
    {
        if (remote)
            remote->plugged = false;
        return;
    }
    if (!remote)
    {
        auto d = std::make_unique<StubDevice>();
        d->remote = true;
        d->serial = serial;
        fillDevice(*d);
        watchRemote(path, d->device.devnum);
        g_devices.push_back(std::move(d));
    }
    else if (!remote->plugged)
    {
        remote->serial = serial;
        remote->device.devnum = uint8_t(g_nextDevnum++);
        std::snprintf(remote->device.filename, sizeof remote->device.filename, "%03d",
                      int(remote->device.devnum));
        remote->plugged = true;
        watchRemote(path, remote->device.devnum);
    }
}

} // namespace

extern "C"
{

    struct usb_bus* usb_busses = nullptr;

    void usb_init(void)
    {
        Lock lock(g_mutex);
        if (g_bus.dirname[0] == '\0')
        {
            std::memset(&g_bus, 0, sizeof g_bus);
            std::strcpy(g_bus.dirname, "001");
            g_bus.location = 1;
            // Named before the program looks for its register's node.
            devfsRoot();
        }
    }

    void usb_set_debug(int) {}

    int usb_find_busses(void)
    {
        Lock lock(g_mutex);
        usb_init();
        const int changes = g_busFound ? 0 : 1;
        g_busFound = true;
        usb_busses = &g_bus;
        return changes;
    }

    int usb_find_devices(void)
    {
        Lock lock(g_mutex);
        if (!g_busFound)
            return 0;
        refreshRemoteDevice();
        return relinkDevices();
    }

    struct usb_bus* usb_get_busses(void)
    {
        Lock lock(g_mutex);
        return usb_busses;
    }

    usb_dev_handle* usb_open(struct usb_device* dev)
    {
        Lock lock(g_mutex);
        for (auto& d : g_devices)
        {
            if (&d->device != dev)
                continue;
            if (!d->plugged)
            {
                setError("device not present");
                return nullptr;
            }
            auto* handle = new Handle{d.get(), UsbRemote()};
            const char* path = std::getenv("REGSIM_USB_SOCKET");
            if (d->remote && !handle->connection.open(path ? path : ""))
            {
                delete handle;
                setError("the register's socket does not answer");
                return nullptr;
            }
            ++d->handles;
            return reinterpret_cast<usb_dev_handle*>(handle);
        }
        setError("unknown device");
        return nullptr;
    }

    int usb_close(usb_dev_handle* dev)
    {
        Lock lock(g_mutex);
        if (!dev)
            return kErrInvalid;
        Handle* handle = reinterpret_cast<Handle*>(dev);
        --handle->device->handles;
        delete handle;
        return 0;
    }

    struct usb_device* usb_device(usb_dev_handle* dev)
    {
        Lock lock(g_mutex);
        StubDevice* d = deviceOf(dev);
        return d ? &d->device : nullptr;
    }

    int usb_set_configuration(usb_dev_handle* dev, int configuration)
    {
        Lock lock(g_mutex);
        StubDevice* d = deviceOf(dev);
        if (!d || !d->plugged)
            return kErrNoDevice;
        return configuration == 1 ? 0 : kErrInvalid;
    }

    int usb_claim_interface(usb_dev_handle* dev, int interface)
    {
        Lock lock(g_mutex);
        StubDevice* d = deviceOf(dev);
        if (!d || !d->plugged)
            return kErrNoDevice;
        return interface == 0 ? 0 : kErrInvalid;
    }

    int usb_release_interface(usb_dev_handle* dev, int interface)
    {
        Lock lock(g_mutex);
        StubDevice* d = deviceOf(dev);
        if (!d || !d->plugged)
            return kErrNoDevice;
        return interface == 0 ? 0 : kErrInvalid;
    }

    int usb_set_altinterface(usb_dev_handle* dev, int)
    {
        return deviceOf(dev) ? 0 : kErrInvalid;
    }

    int usb_resetep(usb_dev_handle* dev, unsigned int)
    {
        return deviceOf(dev) ? 0 : kErrInvalid;
    }

    int usb_clear_halt(usb_dev_handle* dev, unsigned int)
    {
        return deviceOf(dev) ? 0 : kErrInvalid;
    }

    int usb_reset(usb_dev_handle* dev)
    {
        Lock lock(g_mutex);
        StubDevice* d = deviceOf(dev);
        if (!d || !d->plugged)
            return kErrNoDevice;
        if (UsbRemote* remote = remoteOf(dev))
            return remote->call(regsim::usbwire::Reset, 0, 0, nullptr, 0, nullptr, 0);
        d->session->reset();
        return 0;
    }

    int usb_bulk_write(usb_dev_handle* dev, int ep, const char* bytes, int size, int)
    {
        Lock lock(g_mutex);
        StubDevice* d = deviceOf(dev);
        if (!d || !d->plugged)
            return kErrNoDevice;
        if ((ep & 0xFF) != 0x02 || size < 0 || (size > 0 && !bytes))
            return kErrInvalid;
        ++d->transfers[0];
        if (UsbRemote* remote = remoteOf(dev))
            return remote->call(regsim::usbwire::Write, 0, 0, bytes, size, nullptr, 0);
        d->session->feed(QByteArray(bytes, size), now());
        return size;
    }

    int usb_bulk_read(usb_dev_handle* dev, int ep, char* bytes, int size, int timeout)
    {
        if ((ep & 0xFF) != 0x81 || size < 0 || (size > 0 && !bytes))
            return kErrInvalid;
        const int waitMs = timeout > 0 ? timeout : 5000;
        const qint64 end = now() + waitMs;
        UsbRemote* remote = nullptr;
        {
            Lock lock(g_mutex);
            StubDevice* d = deviceOf(dev);
            if (!d || !d->plugged)
                return kErrNoDevice;
            ++d->transfers[3];
            remote = remoteOf(dev);
        }
        if (remote)
        {
            // The register's process keeps the read until bytes come, as the kernel keeps a bulk
            // read: this thread sleeps meanwhile instead of asking every millisecond, and the
            // global lock is not held, so the program's other threads go on with their calls.
            const int n = remote->call(regsim::usbwire::Read, size, waitMs, nullptr, 0, bytes, size);
            return n != 0 ? n : kErrTimeout;
        }
        for (;;)
        {
            RegisterSimulator* restarting = nullptr;
            int taken = 0;
            {
                Lock lock(g_mutex);
                StubDevice* d = deviceOf(dev);
                if (!d || !d->plugged)
                    return kErrNoDevice;
                const QByteArray due = d->session->takeDueBytes(now(), size);
                if (!due.isEmpty())
                {
                    std::memcpy(bytes, due.constData(), size_t(due.size()));
                    taken = due.size();
                    if (d->session->takeBootLoaderRequest())
                        restarting = d->core.get();
                }
            }
            // The answer is out: the register goes to its boot loader (the test's hook).
            if (restarting)
                restarting->enterBootLoader();
            if (taken > 0)
                return taken;
            if (now() >= end)
                return kErrTimeout;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    int usb_interrupt_write(usb_dev_handle*, int, const char*, int, int)
    {
        return kErrInvalid;
    }

    int usb_interrupt_read(usb_dev_handle*, int, char*, int, int)
    {
        return kErrInvalid;
    }

    int usb_control_msg(usb_dev_handle* dev, int requesttype, int request, int value, int, char* bytes,
                        int size, int)
    {
        Lock lock(g_mutex);
        StubDevice* d = deviceOf(dev);
        if (!d || !d->plugged)
            return kErrNoDevice;
        if ((requesttype & 0xFF) != 0xC1 || size < 0 || (size > 0 && !bytes))
            return kErrInvalid;
        if (request == 0xFD || request == 0xFE)
            ++d->transfers[request == 0xFD ? 1 : 2];
        if (UsbRemote* remote = remoteOf(dev))
        {
            if (request == 0xFD)
            {
                d->statusRequests.push_back(value);
                if (d->statusRequests.size() > size_t(REGSIM_USB_STATUS_HISTORY))
                    d->statusRequests.pop_front();
            }
            return remote->call(regsim::usbwire::Control, request, value, nullptr, 0, bytes, size);
        }
        QByteArray answer;
        if (request == 0xFD)
        {
            d->statusRequests.push_back(value);
            if (d->statusRequests.size() > size_t(REGSIM_USB_STATUS_HISTORY))
                d->statusRequests.pop_front();
            answer = d->session->usbStatus(quint8(value), now());
        }
        else if (request == 0xFE)
        {
            const int count = qMin(d->session->dueByteCount(now()), 0xFFFF);
            answer.append(char(count & 0xFF));
            answer.append(char(count >> 8));
        }
        else
        {
            return -EPIPE; // a stall, as a device does for a request it does not know
        }
        const int n = qMin(size, answer.size());
        std::memcpy(bytes, answer.constData(), size_t(n));
        return n;
    }

    int usb_get_string_simple(usb_dev_handle* dev, int index, char* buf, size_t buflen)
    {
        Lock lock(g_mutex);
        StubDevice* d = deviceOf(dev);
        if (!d || !d->plugged)
            return kErrNoDevice;
        if (!buf || buflen == 0)
            return kErrInvalid;
        std::string text;
        if (index == 1)
            text = "Talvir";
        else if (index == 2)
            text = "Talvir-77F";
        else if (index == 3)
            text = d->serial;
        else
            return -EPIPE;
        const size_t n = std::min(text.size(), buflen - 1);
        std::memcpy(buf, text.data(), n);
        buf[n] = '\0';
        return int(n);
    }

    int usb_get_string(usb_dev_handle* dev, int index, int, char* buf, size_t buflen)
    {
        // The descriptor form: length, type 3, then UTF-16LE characters.
        char ascii[128];
        const int n = usb_get_string_simple(dev, index, ascii, sizeof ascii);
        if (n < 0)
            return n;
        if (!buf || buflen < 2)
            return kErrInvalid;
        size_t length = std::min(buflen, size_t(2 + 2 * n));
        length &= ~size_t(1);
        buf[0] = char(length);
        buf[1] = 3;
        for (size_t i = 2; i + 1 < length; i += 2)
        {
            buf[i] = ascii[(i - 2) / 2];
            buf[i + 1] = 0;
        }
        return int(length);
    }

    int usb_get_descriptor_by_endpoint(usb_dev_handle*, int, unsigned char, unsigned char, void*, int)
    {
        return kErrInvalid;
    }

    int usb_get_descriptor(usb_dev_handle*, unsigned char, unsigned char, void*, int)
    {
        return kErrInvalid;
    }

    int usb_get_driver_np(usb_dev_handle*, int, char*, unsigned int)
    {
        return -ENODATA;
    }

    int usb_detach_kernel_driver_np(usb_dev_handle*, int)
    {
        return -ENODATA;
    }

    char* usb_strerror(void)
    {
        return g_error;
    }

    int usb_submit_async(void*, char*, int)
    {
        return kErrInvalid;
    }

    int usb_reap_async(void*, int)
    {
        return kErrInvalid;
    }

    int usb_free_async(void**)
    {
        return kErrInvalid;
    }

    int usb_bulk_setup_async(usb_dev_handle*, void**, unsigned char)
    {
        return kErrInvalid;
    }

    int regsim_usb_add_device(const char* serial)
    {
        Lock lock(g_mutex);
        usb_init();
        auto d = std::make_unique<StubDevice>();
        d->serial = serial ? serial : "";
        d->core = std::make_unique<RegisterSimulator>();
        d->core->setFactoryNumber(QString::fromLatin1(d->serial.c_str()));
        d->session = std::make_unique<RegisterSession>(d->core.get(), RegisterSession::Mode::Usb);
        fillDevice(*d);
        keepNode(*d);
        g_devices.push_back(std::move(d));
        return int(g_devices.size()) - 1;
    }

    int regsim_usb_device_count(void)
    {
        Lock lock(g_mutex);
        return int(g_devices.size());
    }

    int regsim_usb_unplug(int index)
    {
        Lock lock(g_mutex);
        StubDevice* d = deviceAt(index);
        if (!d)
            return -1;
        d->plugged = false;
        keepNode(*d);
        resetSession(*d);
        return 0;
    }

    int regsim_usb_replug(int index)
    {
        Lock lock(g_mutex);
        StubDevice* d = deviceAt(index);
        if (!d)
            return -1;
        if (!d->plugged && !d->remote)
        {
            d->session = std::make_unique<RegisterSession>(d->core.get(), RegisterSession::Mode::Usb);
            d->device.devnum = uint8_t(g_nextDevnum++);
            std::snprintf(d->device.filename, sizeof d->device.filename, "%03d", int(d->device.devnum));
            d->plugged = true;
            keepNode(*d);
        }
        return 0;
    }

    void* regsim_usb_device_core(int index)
    {
        Lock lock(g_mutex);
        StubDevice* d = deviceAt(index);
        return d ? d->core.get() : nullptr;
    }

    void regsim_usb_reset(void)
    {
        Lock lock(g_mutex);
        for (auto& d : g_devices)
        {
            d->plugged = false;
            removeNode(*d);
            resetSession(*d);
            g_retired.push_back(std::move(d));
        }
        g_devices.clear();
        relinkDevices();
    }

    int regsim_usb_status_requests(int index, int* out, int max)
    {
        Lock lock(g_mutex);
        StubDevice* d = deviceAt(index);
        if (!d)
            return -1;
        for (int i = 0; i < max && i < int(d->statusRequests.size()); ++i)
            out[i] = d->statusRequests[size_t(i)];
        return int(d->statusRequests.size());
    }

    int regsim_usb_transfers(int index, int* out, int max)
    {
        Lock lock(g_mutex);
        StubDevice* d = deviceAt(index);
        if (!d)
            return -1;
        for (int i = 0; i < max && i < 4; ++i)
            out[i] = d->transfers[i];
        return 4;
    }

    int regsim_usb_set_dfu_mode(int index, int on)
    {
        Lock lock(g_mutex);
        StubDevice* d = deviceAt(index);
        if (!d)
            return -1;
        if (!on)
        {
            d->device.config = nullptr;
            return 0;
        }
        std::memset(&d->dfuSetting, 0, sizeof d->dfuSetting);
        d->dfuSetting.bLength = 9;
        d->dfuSetting.bDescriptorType = 4;
        d->dfuSetting.bInterfaceClass = 0xFE;
        d->dfuSetting.bInterfaceSubClass = 0x01;
        d->dfuSetting.bInterfaceProtocol = 0x02;
        d->dfuInterface.altsetting = &d->dfuSetting;
        d->dfuInterface.num_altsetting = 1;
        std::memset(&d->dfuConfig, 0, sizeof d->dfuConfig);
        d->dfuConfig.bLength = 9;
        d->dfuConfig.bDescriptorType = 2;
        d->dfuConfig.bNumInterfaces = 1;
        d->dfuConfig.bConfigurationValue = 1;
        d->dfuConfig.interface = &d->dfuInterface;
        d->device.config = &d->dfuConfig;
        return 0;
    }

    int regsim_usb_set_node(int index, int on)
    {
        Lock lock(g_mutex);
        StubDevice* d = deviceAt(index);
        if (!d)
            return -1;
        d->keepsNode = on != 0;
        keepNode(*d);
        return 0;
    }

    int regsim_usb_open_handles(int index)
    {
        Lock lock(g_mutex);
        StubDevice* d = deviceAt(index);
        return d ? d->handles : -1;
    }

} // extern "C"
