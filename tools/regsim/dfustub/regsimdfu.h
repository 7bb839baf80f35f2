#ifndef REGSIMDFU_H
#define REGSIMDFU_H

// Control of the stand-in libusb-1.0 from inside a test process. It plays the register's USB
// boot loader as a strict DFU state machine (ST's extensions: erase page, set address, data
// blocks from number 2, upload, an empty download to manifest). The functions live in the
// stand-in library itself (libusb-1.0.so.0 in the build's tools/regsim/dfustub/), so a test
// either links it or finds them with dlsym() on the handle that dlopen() returned for it.
//
// What it refuses, with a stall (LIBUSB_ERROR_PIPE, the state becomes dfuERROR with status
// errSTALLEDPKT) or a status error on the next GETSTATUS: a request the present state does
// not allow (a block before the status of the one before, a status asked before its poll
// time has passed, an upload while downloading), a write to a page not erased since the boot
// loader started or to bytes written since, a write or erase outside the memory layout or to
// a page without the attribute for it.

#ifdef __cplusplus
extern "C"
{
#endif

#define KD_REGSIM_DFU_EXPORT __attribute__((visibility("default")))

// The boot loader's ids unless a test plugs it with others.
#define REGSIM_DFU_VENDOR 0x0483
#define REGSIM_DFU_PRODUCT 0xDF11
#define REGSIM_DFU_BCD 0x2200
// Its default alternate settings: the flash (1 MiB in 2 KiB pages from 0x08000000, readable,
// erasable, writable) and the option bytes (readable and writable only).
#define REGSIM_DFU_FLASH_LAYOUT "@Internal Flash  /0x08000000/512*002Kg"
#define REGSIM_DFU_OPTION_LAYOUT "@Option Bytes  /0x1FFFF800/01*016 e"
#define REGSIM_DFU_TRANSFER_SIZE 2048
// What flash holds before any erase: the old firmware, as zero bytes.
#define REGSIM_DFU_OLD_BYTE 0x00

    enum regsim_dfu_fault
    {
        REGSIM_DFU_FAULT_NONE = 0,
        // The status after data block N names an error (the status given, 0 = errPROG).
        REGSIM_DFU_FAULT_STATUS = 1,
        // Data block N is stalled.
        REGSIM_DFU_FAULT_STALL = 2,
        // The cable is pulled when data block N arrives.
        REGSIM_DFU_FAULT_UNPLUG = 3
    };

    typedef void (*regsim_dfu_manifest_callback)(void* context);

    // Plugs in the boot loader with these ids and the alternate settings set before (the two
    // defaults when none were set); flash keeps what it held. Replaces one plugged before.
    KD_REGSIM_DFU_EXPORT void regsim_dfu_plug(unsigned vendor, unsigned product, unsigned bcd_device);
    // Plugs in a device of these ids without a DFU-mode interface (a register in its firmware).
    KD_REGSIM_DFU_EXPORT void regsim_dfu_plug_other(unsigned vendor, unsigned product);
    // Pulls the boot loader's cable: open handles fail with LIBUSB_ERROR_NO_DEVICE.
    KD_REGSIM_DFU_EXPORT void regsim_dfu_unplug(void);
    KD_REGSIM_DFU_EXPORT int regsim_dfu_plugged(void);
    // Everything unplugged and back to the start: default alternates, transfer size and poll
    // times, no fault, flash holding the old firmware, counters zero, no callback.
    KD_REGSIM_DFU_EXPORT void regsim_dfu_reset(void);
    // The alternate settings' memory layout strings, for the next plug; count 1..8.
    KD_REGSIM_DFU_EXPORT int regsim_dfu_set_alternates(int count, const char* const* layouts);
    KD_REGSIM_DFU_EXPORT void regsim_dfu_set_transfer_size(unsigned size);
    // The poll times the boot loader names after an erase and after any other download.
    KD_REGSIM_DFU_EXPORT void regsim_dfu_set_poll_ms(unsigned erase_ms, unsigned write_ms);
    // One fault at data block `block` (1 = the first since the plug); status for the status fault.
    KD_REGSIM_DFU_EXPORT void regsim_dfu_set_fault(int kind, int block, int status);
    // Copies size bytes of alternate's memory at address into out: the count, or -1 when a
    // byte lies outside its layout.
    KD_REGSIM_DFU_EXPORT long regsim_dfu_read(int alternate, unsigned address, unsigned char* out,
                                              unsigned long size);
    // Bytes written since the reset, data blocks received, control transfers received.
    KD_REGSIM_DFU_EXPORT unsigned long regsim_dfu_programmed_bytes(void);
    KD_REGSIM_DFU_EXPORT unsigned long regsim_dfu_blocks(void);
    KD_REGSIM_DFU_EXPORT unsigned long regsim_dfu_transfers(void);
    // How often the boot loader manifested, and the function called each time (on the thread
    // of the request, which for the DFU service is its worker, after the boot loader has left
    // the bus). The callback must not call the DFU service: a cancel waits for that worker.
    KD_REGSIM_DFU_EXPORT int regsim_dfu_manifestations(void);
    KD_REGSIM_DFU_EXPORT void regsim_dfu_on_manifest(regsim_dfu_manifest_callback callback, void* context);
    // The last stall's or status error's reason, for a test's failure message.
    KD_REGSIM_DFU_EXPORT const char* regsim_dfu_last_refusal(void);

#ifdef __cplusplus
}
#endif

#endif
