/*
 * Declares the C types and functions through which a program walks buses and devices, opens one
 * and transfers data. The program calls usb_init(), usb_find_busses() and usb_find_devices() in
 * that order, follows the lists from the bus to a device and hands it to usb_open(); the handle it
 * gets goes into the transfer calls until usb_close(). Programs read the records directly, so the
 * order and size of the fields must match what they were compiled against.
 */
#ifndef USB01_H
#define USB01_H

// The public interface of libusb-0.1 (structures and entry points with their C
// signatures), as the stand-in library exports it.

#include <limits.h>
#include <stddef.h>
#include <stdint.h>

#ifdef PATH_MAX
// Sizes the name arrays inside the records, so a different value shifts each field behind them.
#define LIBUSB_PATH_MAX PATH_MAX
#else
#define LIBUSB_PATH_MAX 4096
#endif

struct usb_endpoint_descriptor
{
    uint8_t bLength;
    uint8_t bDescriptorType;
    uint8_t bEndpointAddress;
    uint8_t bmAttributes;
    uint16_t wMaxPacketSize;
    uint8_t bInterval;
    uint8_t bRefresh;
    uint8_t bSynchAddress;
    unsigned char* extra;
    int extralen;
};

struct usb_interface_descriptor
{
    uint8_t bLength;
    uint8_t bDescriptorType;
    uint8_t bInterfaceNumber;
    uint8_t bAlternateSetting;
    uint8_t bNumEndpoints;
    uint8_t bInterfaceClass;
    uint8_t bInterfaceSubClass;
    uint8_t bInterfaceProtocol;
    uint8_t iInterface;
    struct usb_endpoint_descriptor* endpoint;
    unsigned char* extra;
    int extralen;
};

struct usb_interface
{
    struct usb_interface_descriptor* altsetting;
    int num_altsetting;
};

struct usb_config_descriptor
{
    uint8_t bLength;
    uint8_t bDescriptorType;
    uint16_t wTotalLength;
    uint8_t bNumInterfaces;
    uint8_t bConfigurationValue;
    uint8_t iConfiguration;
    uint8_t bmAttributes;
    uint8_t MaxPower;
    struct usb_interface* interface;
    unsigned char* extra;
    int extralen;
};

struct usb_device_descriptor
{
    uint8_t bLength;
    uint8_t bDescriptorType;
    uint16_t bcdUSB;
    uint8_t bDeviceClass;
    uint8_t bDeviceSubClass;
    uint8_t bDeviceProtocol;
    uint8_t bMaxPacketSize0;
    uint16_t idVendor;
    uint16_t idProduct;
    uint16_t bcdDevice;
    uint8_t iManufacturer;
    uint8_t iProduct;
    uint8_t iSerialNumber;
    uint8_t bNumConfigurations;
} __attribute__((packed));

struct usb_bus;

struct usb_device
{
    struct usb_device *next, *prev;
    // The device number as three digits, 7 giving 007; replugging gives a new one.
    char filename[LIBUSB_PATH_MAX + 1];
    struct usb_bus* bus;
    struct usb_device_descriptor descriptor;
    // Null unless the device is in DFU mode, so readers must check it.
    struct usb_config_descriptor* config;
    void* dev;
    uint8_t devnum;
    unsigned char num_children;
    struct usb_device** children;
};

struct usb_bus
{
    struct usb_bus *next, *prev;
    char dirname[LIBUSB_PATH_MAX + 1];
    struct usb_device* devices;
    uint32_t location;
    struct usb_device* root_dev;
};

// Left incomplete: the library casts its own handle record to and from this type, so callers can
// hold just a pointer.
struct usb_dev_handle;
typedef struct usb_dev_handle usb_dev_handle;

#define KD_USB_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C"
{
#endif

    // Null until usb_find_busses() has run.
    extern KD_USB_EXPORT struct usb_bus* usb_busses;

    KD_USB_EXPORT usb_dev_handle* usb_open(struct usb_device* dev);
    KD_USB_EXPORT int usb_close(usb_dev_handle* dev);
    KD_USB_EXPORT int usb_get_string(usb_dev_handle* dev, int index, int langid, char* buf, size_t buflen);
    // Returns the length without the terminator, cutting the text to buflen - 1 characters;
    // usb_get_string() gives a descriptor instead, 2 + 2 * 3 = 8 bytes for three characters.
    KD_USB_EXPORT int usb_get_string_simple(usb_dev_handle* dev, int index, char* buf, size_t buflen);
    KD_USB_EXPORT int usb_get_descriptor_by_endpoint(usb_dev_handle* udev, int ep, unsigned char type,
                                                     unsigned char index, void* buf, int size);
    KD_USB_EXPORT int usb_get_descriptor(usb_dev_handle* udev, unsigned char type, unsigned char index,
                                         void* buf, int size);
    KD_USB_EXPORT int usb_bulk_write(usb_dev_handle* dev, int ep, const char* bytes, int size, int timeout);
    // Takes endpoint 0x81 alone; a timeout of 0 or less waits 5000 ms, and a wait that brings
    // nothing gives -ETIMEDOUT.
    KD_USB_EXPORT int usb_bulk_read(usb_dev_handle* dev, int ep, char* bytes, int size, int timeout);
    KD_USB_EXPORT int usb_interrupt_write(usb_dev_handle* dev, int ep, const char* bytes, int size,
                                          int timeout);
    KD_USB_EXPORT int usb_interrupt_read(usb_dev_handle* dev, int ep, char* bytes, int size, int timeout);
    KD_USB_EXPORT int usb_control_msg(usb_dev_handle* dev, int requesttype, int request, int value, int index,
                                      char* bytes, int size, int timeout);
    KD_USB_EXPORT int usb_set_configuration(usb_dev_handle* dev, int configuration);
    KD_USB_EXPORT int usb_claim_interface(usb_dev_handle* dev, int interface);
    KD_USB_EXPORT int usb_release_interface(usb_dev_handle* dev, int interface);
    KD_USB_EXPORT int usb_set_altinterface(usb_dev_handle* dev, int alternate);
    KD_USB_EXPORT int usb_resetep(usb_dev_handle* dev, unsigned int ep);
    KD_USB_EXPORT int usb_clear_halt(usb_dev_handle* dev, unsigned int ep);
    KD_USB_EXPORT int usb_reset(usb_dev_handle* dev);
    KD_USB_EXPORT int usb_get_driver_np(usb_dev_handle* dev, int interface, char* name, unsigned int namelen);
    KD_USB_EXPORT int usb_detach_kernel_driver_np(usb_dev_handle* dev, int interface);
    KD_USB_EXPORT char* usb_strerror(void);
    KD_USB_EXPORT void usb_init(void);
    KD_USB_EXPORT void usb_set_debug(int level);
    KD_USB_EXPORT int usb_find_busses(void);
    // Returns the number of plugged devices, or 0 before usb_find_busses().
    KD_USB_EXPORT int usb_find_devices(void);
    // Shares its name with the record, so C++ code must write struct usb_device for the type.
    KD_USB_EXPORT struct usb_device* usb_device(usb_dev_handle* dev);
    KD_USB_EXPORT struct usb_bus* usb_get_busses(void);

    // The asynchronous calls of the Windows flavour of the library, which the program
    // resolves by name but never calls; they refuse.
    KD_USB_EXPORT int usb_submit_async(void* context, char* bytes, int size);
    KD_USB_EXPORT int usb_reap_async(void* context, int timeout);
    KD_USB_EXPORT int usb_free_async(void** context);
    KD_USB_EXPORT int usb_bulk_setup_async(usb_dev_handle* dev, void** context, unsigned char ep);

#ifdef __cplusplus
}
#endif

#endif
