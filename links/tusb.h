#ifndef TUSB_H
#define TUSB_H

// One handle on the register's USB interface: bulk transfers for the frames, the vendor
// requests for status (with the answer to a pause) and for the count of answer bytes, the
// scan of the buses for registers and the open of one by its factory number.

#include "frameparser.h"
#include "tlibraryusb.h"

#include <QObject>
#include <QStringList>

#include <mutex>

class TUSB : public QObject
{
    Q_OBJECT
public:
    static constexpr int VendorId = 0x0483;
    static constexpr int ProductId = 0xFFF0;
    static constexpr int Configuration = 1;
    static constexpr int Interface = 0;
    static constexpr int EndpointOut = 0x02;
    static constexpr int EndpointIn = 0x81;
    static constexpr int RequestType = 0xC1;
    static constexpr int RequestStatus = 0xFD;
    static constexpr int RequestCount = 0xFE;
    static constexpr int BulkTimeoutMs = 5000;
    static constexpr int ControlTimeoutMs = 1000;

    explicit TUSB(QObject* parent = nullptr);
    ~TUSB() override;

    int read(char* buffer, int length);
    int write(const char* bytes, int length);
    int getStatus(quint8 confirmation, char* answer, int length);
    int getBytesAvailable(quint16& count);

    int scanDevices();
    bool open(QString qstrID);
    int isDevicePresent();
    // Whether the open register's device node is still there: 1, 0 when it is gone, -1 when it
    // had none (no node found at the open). The kernel removes the node when the device leaves,
    // with or without udev, so this look costs no transfer.
    int nodePresent();
    void close();
    bool isOpen() const;
    QStringList getDeviceList() const;

    // Probe waits: after the abort code, and for the whole identification answer.
    void setProbeWaits(int abortMs, int answerMs);

private:
    // A bulk transfer holds the interface for its own length only.
    template <class Transfer> int claimedTransfer(Transfer transfer);
    // Opens the device and asks it one request frame; true with the whole, good answer of more
    // than `minBytes` bytes in `parser`. Closed again on any failure.
    bool probe(struct usb_device* device, FrameParser& parser, const QByteArray& frame, int minBytes);
    // The identifier and equipment name of the register on `device`, by the rule in force:
    // the identification, or the number it keeps (the equipment name then stays empty).
    bool identify(struct usb_device* device, QString& qstrNumber, QString& qstrEquipment,
                  bool byStoredNumber);
    static QString readSerial(usb_dev_handle* handle, struct usb_device* device);
    static bool isRegister(const struct usb_device* device);
    // The register restarted into its DFU boot loader.
    static bool isBootLoader(const struct usb_device* device);
    // The device node of `device`, under the folder KD_USB_DEVFS names, else /dev/bus/usb or
    // /proc/bus/usb; empty when there is none.
    static QByteArray findNode(const usb_bus* bus, const struct usb_device* device);

    // Held around every call into the library: the presence check on a device-change notice
    // rebuilds the library's bus list, which must not happen beside the link's transfers.
    // Recursive because a scan probes through the transfer functions.
    std::recursive_mutex mutexBus;
    TLibraryUSB library;
    usb_dev_handle* handle = nullptr;
    QStringList qslDevices;
    QString qstrSerial;
    // The open register's device node, empty when it has none.
    QByteArray qbaNode;
    int intAbortMs = 200;
    int intAnswerMs = 2000;
};

#endif // TUSB_H
