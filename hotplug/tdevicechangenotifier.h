#ifndef TDEVICECHANGENOTIFIER_H
#define TDEVICECHANGENOTIFIER_H

// Tells the page stack that USB devices came or went, so that the USB link in use is tested again.
// On Windows the main window hears this from the system's device-change message; elsewhere this
// object listens to udev's monitor, whose events come after udev has applied its rules (the
// register's node is ours to open by then). The events waiting at one wake give one notice.
//
// A simulated USB bus (the register simulator's USB side, a Unix socket named by
// KD_USB_BUS_SOCKET) tells its changes besides, through a TSocketBusWatch.
//
// Lives on the GUI thread; the monitor's socket is read there when it is readable, never waited on.

#include <QByteArray>
#include <QObject>

#include <memory>

class QSocketNotifier;
class TSocketBusWatch;

class TDeviceChangeNotifier : public QObject
{
    Q_OBJECT
public:
    enum Mode
    {
        Off,
        DeviceEvents
    };

    // One device event: "add", "remove", …; the subsystem and the device type (may be empty).
    struct Event
    {
        QByteArray action;
        QByteArray subsystem;
        QByteArray devtype;
    };

    // Where the events come from: udev's monitor in the program, a source of their own in tests.
    class EventSource
    {
    public:
        virtual ~EventSource() = default;
        // Readable when an event waits.
        virtual int fd() const = 0;
        // The next waiting event; false when none waits now (never blocks).
        virtual bool next(Event& event) = 0;
        // Whether events come at all: a monitor opened with no one to send to it stays silent.
        virtual bool delivers() const { return true; }
    };

    explicit TDeviceChangeNotifier(QObject* parent = nullptr);
    ~TDeviceChangeNotifier() override;

    // Starts listening to udev's monitor, and to the simulated bus when one is named; Off when
    // neither can be listened to.
    Mode start();
    // Starts listening to the given source instead (tests).
    Mode start(std::unique_ptr<EventSource> source);
    void stop();
    Mode mode() const { return pSource || pBusWatch ? DeviceEvents : Off; }
    // Whether a register pulled out is surely told: the simulated bus is watched, or udev's daemon
    // runs (without it udev's monitor opens but hears nothing, as in a container).
    bool tellsEveryChange() const { return pBusWatch || (pSource && pSource->delivers()); }

    // True for a USB device or a terminal that came or went.
    static bool isDeviceAddOrRemove(const Event& event);

signals:
    void deviceNodesChanged();

private:
    void readEvents();

    std::unique_ptr<EventSource> pSource;
    QSocketNotifier* pNotifier = nullptr;
    TSocketBusWatch* pBusWatch = nullptr;
};

#endif // TDEVICECHANGENOTIFIER_H
