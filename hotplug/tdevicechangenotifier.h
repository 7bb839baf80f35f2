#ifndef TDEVICECHANGENOTIFIER_H
#define TDEVICECHANGENOTIFIER_H

// Tells the page stack that USB devices came or went, so that the USB link in use is tested again.
// On Windows the main window hears this from the system's device-change message; elsewhere this
// object listens to the kernel's device events (netlink) or, where it may not, looks at the list
// of USB devices every second or two. A burst of events from one plug-in gives one notice.

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class QSocketNotifier;

class TDeviceChangeNotifier : public QObject
{
    Q_OBJECT
public:
    enum Mode
    {
        Off,
        KernelEvents,
        Polling
    };

    static constexpr int DefaultSettleInterval = 300;
    static constexpr int DefaultPollInterval = 1500;

    explicit TDeviceChangeNotifier(QObject* parent = nullptr);
    ~TDeviceChangeNotifier() override;

    // Starts listening: kernel events when allowed, else polling of the device folder (the
    // system's USB device folder unless another is given); Off when neither is there.
    Mode start(const QString& qstrPollFolder = QString());
    // Polling only, of the given folder (tests point it at a folder of their own).
    Mode startPolling(const QString& qstrFolder);
    void stop();
    Mode mode() const { return modeCurrent; }

    void setSettleInterval(int milliseconds) { qtimerSettle.setInterval(milliseconds); }
    void setPollInterval(int milliseconds) { qtimerPoll.setInterval(milliseconds); }

    // True for a kernel event message (ACTION@DEVPATH, then NUL-separated KEY=VALUE fields) that
    // adds or removes a device of the "usb" subsystem. Reads only the given bytes.
    static bool isUsbAddOrRemove(const char* data, int size);

signals:
    void deviceNodesChanged();

public slots:
    // One notice after the burst has settled.
    void slotNotify();

private slots:
    void slotReadKernelEvents();
    void slotPoll();

private:
    QSet<QString> listFolder() const;

    Mode modeCurrent = Off;
    int intSocket = -1;
    QSocketNotifier* pNotifier = nullptr;
    QString qstrFolder;
    QSet<QString> qsetLastDevices;
    QTimer qtimerSettle;
    QTimer qtimerPoll;
};

#endif // TDEVICECHANGENOTIFIER_H
