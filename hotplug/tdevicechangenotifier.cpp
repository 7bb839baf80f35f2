#include "tdevicechangenotifier.h"

#include "tsocketbuswatch.h"

#include <QSocketNotifier>

#ifdef KD_HAVE_LIBUDEV
#include <libudev.h>
#endif

namespace
{
#ifdef KD_HAVE_LIBUDEV
// udev's monitor on the udev group: the kernel's event once udev has run its rules for it.
class UdevMonitorSource : public TDeviceChangeNotifier::EventSource
{
public:
    ~UdevMonitorSource() override
    {
        if (pMonitor)
            udev_monitor_unref(pMonitor);
        if (pUdev)
            udev_unref(pUdev);
    }

    bool open()
    {
        pUdev = udev_new();
        if (!pUdev)
            return false;
        pMonitor = udev_monitor_new_from_netlink(pUdev, "udev");
        if (!pMonitor)
            return false;
        // Filtered in the kernel, so the program is not woken for the rest of the machine's devices.
        if (udev_monitor_filter_add_match_subsystem_devtype(pMonitor, "usb", "usb_device") < 0 ||
            udev_monitor_filter_add_match_subsystem_devtype(pMonitor, "tty", nullptr) < 0)
            return false;
        if (udev_monitor_enable_receiving(pMonitor) < 0 || udev_monitor_get_fd(pMonitor) < 0)
            return false;
        // The monitor hears udev's daemon, not the kernel: with no daemon running it stays silent.
        if (udev_queue* queue = udev_queue_new(pUdev))
        {
            boolDaemon = udev_queue_get_udev_is_active(queue) != 0;
            udev_queue_unref(queue);
        }
        return true;
    }

    bool delivers() const override { return boolDaemon; }

    int fd() const override { return udev_monitor_get_fd(pMonitor); }

    bool next(TDeviceChangeNotifier::Event& event) override
    {
        // The monitor's socket does not block: nothing waiting gives no device.
        udev_device* device = udev_monitor_receive_device(pMonitor);
        if (!device)
            return false;
        event.action = udev_device_get_action(device);
        event.subsystem = udev_device_get_subsystem(device);
        event.devtype = udev_device_get_devtype(device);
        udev_device_unref(device);
        return true;
    }

private:
    udev* pUdev = nullptr;
    udev_monitor* pMonitor = nullptr;
    bool boolDaemon = false;
};
#endif
} // namespace

TDeviceChangeNotifier::TDeviceChangeNotifier(QObject* parent) : QObject(parent) {}

TDeviceChangeNotifier::~TDeviceChangeNotifier()
{
    stop();
}

TDeviceChangeNotifier::Mode TDeviceChangeNotifier::start()
{
    stop();
#ifdef KD_HAVE_LIBUDEV
    auto monitor = std::make_unique<UdevMonitorSource>();
    if (monitor->open())
        start(std::move(monitor));
#endif
    // No udev event comes for a register behind a socket: its bus is watched on its own.
    const QString bus = qEnvironmentVariable("KD_USB_BUS_SOCKET");
    if (!bus.isEmpty())
    {
        pBusWatch = new TSocketBusWatch(bus, this);
        connect(pBusWatch, &TSocketBusWatch::changed, this, &TDeviceChangeNotifier::deviceNodesChanged);
    }
    return mode();
}

TDeviceChangeNotifier::Mode TDeviceChangeNotifier::start(std::unique_ptr<EventSource> source)
{
    stop();
    if (!source || source->fd() < 0)
        return Off;
    pSource = std::move(source);
    pNotifier = new QSocketNotifier(pSource->fd(), QSocketNotifier::Read, this);
    connect(pNotifier, &QSocketNotifier::activated, this, &TDeviceChangeNotifier::readEvents);
    return DeviceEvents;
}

void TDeviceChangeNotifier::stop()
{
    delete pBusWatch;
    pBusWatch = nullptr;
    delete pNotifier;
    pNotifier = nullptr;
    pSource.reset();
}

bool TDeviceChangeNotifier::isDeviceAddOrRemove(const Event& event)
{
    const bool wanted =
        (event.subsystem == "usb" && event.devtype == "usb_device") || event.subsystem == "tty";
    return wanted && (event.action == "add" || event.action == "remove");
}

void TDeviceChangeNotifier::readEvents()
{
    // Everything waiting is read, so that a plug-in's events read together give one notice.
    bool changed = false;
    Event event;
    while (pSource && pSource->next(event))
        changed = isDeviceAddOrRemove(event) || changed;
    if (changed)
        emit deviceNodesChanged();
}
