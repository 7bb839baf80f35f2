#ifndef USBSTUBCONTROLS_H
#define USBSTUBCONTROLS_H

// The test controls of the simulator's stand-in libusb-0.1, looked up in the library the USB
// link loads by name ("libusb-0.1.so.4" through the library path). Where the stand-in is not
// the library found (the system's libusb, or none), load() tells why, for the test to skip.

#include "registersimulator.h"

#include <QString>
#include <QVector>

#include <dlfcn.h>

struct UsbStubControls
{
    int (*addDevice)(const char*) = nullptr;
    int (*unplug)(int) = nullptr;
    int (*replug)(int) = nullptr;
    void* (*core)(int) = nullptr;
    void (*reset)() = nullptr;
    int (*statusRequests)(int, int*, int) = nullptr;
    int (*openHandles)(int) = nullptr;
    int (*setDfuMode)(int, int) = nullptr;
    int (*setNode)(int, int) = nullptr;
    int (*transfers)(int, int*, int) = nullptr;

    // Empty when every control was found, else the reason.
    QString load()
    {
        void* lib = dlopen("libusb-0.1.so.4", RTLD_NOW);
        if (!lib)
            return QStringLiteral("no libusb-0.1 on the library path (%1); the simulator's stand-in is in "
                                  "tools/regsim/usbstub of the build")
                .arg(QString::fromLocal8Bit(dlerror()));
        addDevice = reinterpret_cast<int (*)(const char*)>(dlsym(lib, "regsim_usb_add_device"));
        unplug = reinterpret_cast<int (*)(int)>(dlsym(lib, "regsim_usb_unplug"));
        replug = reinterpret_cast<int (*)(int)>(dlsym(lib, "regsim_usb_replug"));
        core = reinterpret_cast<void* (*)(int)>(dlsym(lib, "regsim_usb_device_core"));
        reset = reinterpret_cast<void (*)()>(dlsym(lib, "regsim_usb_reset"));
        statusRequests = reinterpret_cast<int (*)(int, int*, int)>(dlsym(lib, "regsim_usb_status_requests"));
        openHandles = reinterpret_cast<int (*)(int)>(dlsym(lib, "regsim_usb_open_handles"));
        setDfuMode = reinterpret_cast<int (*)(int, int)>(dlsym(lib, "regsim_usb_set_dfu_mode"));
        setNode = reinterpret_cast<int (*)(int, int)>(dlsym(lib, "regsim_usb_set_node"));
        transfers = reinterpret_cast<int (*)(int, int*, int)>(dlsym(lib, "regsim_usb_transfers"));
        if (addDevice && unplug && replug && core && reset && statusRequests && openHandles && setDfuMode &&
            setNode && transfers)
            return QString();
        reset = nullptr;
        return QStringLiteral("the libusb-0.1 on the library path is not the simulator's stand-in; put "
                              "tools/regsim/usbstub of the build on LD_LIBRARY_PATH");
    }
    // After a skipped start nothing is there to reset.
    void resetIfLoaded()
    {
        if (reset)
            reset();
    }
    regsim::RegisterSimulator* sim(int index) { return static_cast<regsim::RegisterSimulator*>(core(index)); }
    // The transfers the register served: writes, status requests, count requests, bulk reads.
    struct Transfers
    {
        int writes = 0;
        int status = 0;
        int counts = 0;
        int reads = 0;
        Transfers operator-(const Transfers& o) const
        {
            return {writes - o.writes, status - o.status, counts - o.counts, reads - o.reads};
        }
    };
    Transfers transfersOf(int index)
    {
        int n[4] = {0, 0, 0, 0};
        transfers(index, n, 4);
        return {n[0], n[1], n[2], n[3]};
    }
    // The wValue of every status request the register got so far.
    QVector<int> wValues(int index)
    {
        QVector<int> values(statusRequests(index, nullptr, 0));
        statusRequests(index, values.data(), values.size());
        return values;
    }
};

#endif // USBSTUBCONTROLS_H
