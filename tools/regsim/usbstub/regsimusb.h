#ifndef REGSIMUSB_H
#define REGSIMUSB_H

// Control of the stand-in libusb-0.1 from inside a test process. The functions live in
// the stand-in library itself (libusb-0.1.so.4 in the build's tools/regsim/usbstub/),
// so a test either links it or finds them with dlsym() on the handle that dlopen()
// returned for "libusb-0.1.so.4".

#ifdef __cplusplus
extern "C"
{
#endif

#define KD_REGSIM_USB_EXPORT __attribute__((visibility("default")))

// How many of a device's latest status requests are kept for regsim_usb_status_requests.
#define REGSIM_USB_STATUS_HISTORY 65536

    // Plugs in a new register (vendor 0x0483, product 0xFFF0) whose factory number and USB
    // serial string are serial. Returns its index (0, 1, ...).
    KD_REGSIM_USB_EXPORT int regsim_usb_add_device(const char* serial);
    KD_REGSIM_USB_EXPORT int regsim_usb_device_count(void);
    // Pulls the cable: open handles fail with -19 (no device) and the next bus scan no longer
    // lists it. Returns 0, or -1 for a bad index.
    KD_REGSIM_USB_EXPORT int regsim_usb_unplug(int index);
    // Plugs it back in, with a fresh conversation and a new device number; state is kept.
    KD_REGSIM_USB_EXPORT int regsim_usb_replug(int index);
    // The register behind the device: a regsim::RegisterSimulator* (state, faults, log).
    KD_REGSIM_USB_EXPORT void* regsim_usb_device_core(int index);
    // Unplugs every device and forgets them (between test cases).
    KD_REGSIM_USB_EXPORT void regsim_usb_reset(void);
    // The wValue (confirmation code) of the status requests received, oldest first, of the newest
    // REGSIM_USB_STATUS_HISTORY only: copies at most max values into out and returns how many
    // are kept.
    KD_REGSIM_USB_EXPORT int regsim_usb_status_requests(int index, int* out, int max);
    // The transfers the device has served, in the order write, status request, count request,
    // bulk read (the count requests and reads whatever they found): copies at most max of the
    // four into out and returns 4, or -1 for a bad index.
    KD_REGSIM_USB_EXPORT int regsim_usb_transfers(int index, int* out, int max);
    // on != 0: the device offers a DFU-mode interface (class FE/01/02) as the register's boot
    // loader does, with the same ids; it still answers like the register, so a scan that probes
    // it would list it. 0 or -1 for a bad index.
    KD_REGSIM_USB_EXPORT int regsim_usb_set_dfu_mode(int index, int on);
    // on == 0: the device has no node, as on a platform without device nodes; 1 (as plugged in):
    // its node BBB/DDD under KD_USB_DEVFS is there while it is plugged. 0 or -1 for a bad index.
    KD_REGSIM_USB_EXPORT int regsim_usb_set_node(int index, int on);
    // How many handles to the device are open.
    KD_REGSIM_USB_EXPORT int regsim_usb_open_handles(int index);

#ifdef __cplusplus
}
#endif

#endif
