#ifndef TLIBRARYUSB_H
#define TLIBRARYUSB_H

// The USB library (libusb 0.1), loaded at run time by name: "libusb0" on Windows,
// "libusb-0.1.so.4" elsewhere, found through the system's library path. Its entry points are
// resolved by name into one program-wide table; each forwarding function below answers
// sensibly when its entry is missing, so a machine without the library finds no register.

#include <QLibrary>

#include <usb.h>

class TLibraryUSB : public QLibrary
{
    Q_OBJECT
public:
    explicit TLibraryUSB(QObject* parent = nullptr);
    ~TLibraryUSB() override;

    // Whether every entry point the program calls was found.
    static bool isComplete();

    static void usb_init();
    static int usb_find_busses();
    static int usb_find_devices();
    static usb_bus* usb_get_busses();
    static usb_dev_handle* usb_open(struct usb_device* dev);
    static int usb_close(usb_dev_handle* dev);
    static int usb_claim_interface(usb_dev_handle* dev, int interface);
    static int usb_release_interface(usb_dev_handle* dev, int interface);
    static int usb_bulk_write(usb_dev_handle* dev, int ep, const char* bytes, int size, int timeout);
    static int usb_bulk_read(usb_dev_handle* dev, int ep, char* bytes, int size, int timeout);
    static int usb_control_msg(usb_dev_handle* dev, int requesttype, int request, int value, int index,
                               char* bytes, int size, int timeout);
    static int usb_set_configuration(usb_dev_handle* dev, int configuration);
    static int usb_get_string_simple(usb_dev_handle* dev, int index, char* buf, size_t buflen);
};

#endif // TLIBRARYUSB_H
