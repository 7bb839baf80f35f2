/* A libusb-0.1 that lacks most of its entry points: the link must fall back, not crash.
   It exports bus enumeration with one register on it, but neither usb_find_devices nor
   usb_open nor any transfer. */
#include <string.h>
#include <usb.h>

static struct usb_bus bus;
static struct usb_device device;
static int initCalls;

void usb_init(void)
{
    ++initCalls;
    memset(&bus, 0, sizeof bus);
    memset(&device, 0, sizeof device);
    strcpy(bus.dirname, "001");
    bus.devices = &device;
    device.bus = &bus;
    device.descriptor.idVendor = 0x0483;
    device.descriptor.idProduct = 0xFFF0;
}

int usb_find_busses(void)
{
    return 1;
}

struct usb_bus* usb_get_busses(void)
{
    return &bus;
}

int partialusb_init_calls(void)
{
    return initCalls;
}
