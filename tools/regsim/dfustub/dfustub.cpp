// A stand-in libusb-1.0 whose only devices are the register's USB boot loader in DFU mode and,
// when a test asks, other devices without a DFU interface. The DFU service loads it instead of
// the system library when its folder comes first on LD_LIBRARY_PATH; tests control it through
// regsimdfu.h.
//
// Remote mode: with REGSIM_USB_SOCKET=PATH in the environment (as the demonstration has it) the
// boot loader is plugged while the register of the regsim process at PATH runs its boot loader;
// its manifestation sends that register the start of the flashed image, with which it starts
// again. The system's USB bus is never looked at.

#include "regsimdfu.h"
#include "usbremote.h"
#include "usbwire.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

// The states of the USB DFU standard under its own numbers, since they go out as they are in the
// status and state answers. A download runs Idle, DownloadSync, DownloadBusy, DownloadIdle, then
// again from DownloadSync for each block; an empty download leads to ManifestSync and Manifest.
enum State : uint8_t
{
    Idle = 2,
    DownloadSync = 3,
    DownloadBusy = 4,
    DownloadIdle = 5,
    ManifestSync = 6,
    Manifest = 7,
    UploadIdle = 9,
    Error = 10
};

// Status codes of the DFU standard, sent as the first byte of a status answer. A code other than
// Ok goes with the state Error and stays until the host clears it, selects an alternate setting or
// the boot loader is plugged anew.
enum Status : uint8_t
{
    Ok = 0,
    ErrWrite = 3,
    ErrCheckErased = 5,
    ErrProg = 6,
    ErrAddress = 8,
    ErrStalled = 15
};

// Bits of a page's attributes. The layout's letters count them up from 'a' = 1, so 'a' is readable
// only and 'g' = 7 has all three.
constexpr uint8_t kReadable = 1, kErasable = 2, kWritable = 4;

// One erasable unit of memory, covering the addresses from start up to, but not including, start +
// size.
struct Page
{
    uint32_t start;
    uint32_t size;
    uint8_t attributes;
};

// The pages of a layout string "@name/0xSTART/NN*SSSUa,..."; empty when it does not parse.
std::vector<Page> pagesOf(const std::string& layout)
{
    // For example "@Flash/0x08000000/04*016Kg" gives four pages of 16384 bytes with attributes 7,
    // at 0x08000000, 0x08004000, 0x08008000 and 0x0800C000. Text before the first slash is
    // skipped, and a string without a slash gives no pages.
    std::vector<Page> pages;
    const char* p = std::strchr(layout.c_str(), '/');
    while (p && *p == '/')
    {
        char* end = nullptr;
        uint64_t start = std::strtoull(p + 1, &end, 16);
        if (end == p + 1 || *end != '/')
            return {};
        p = end;
        // One round per group of equal pages. start runs on from group to group, so the pages
        // after a comma follow directly on those before it; another slash begins a region with its
        // own start address.
        do
        {
            ++p;
            // Base 10 is given outright, so the leading zeros of "016" do not make it octal.
            const unsigned long count = std::strtoul(p, &end, 10);
            if (end == p || *end != '*')
                return {};
            p = end + 1;
            unsigned long size = std::strtoul(p, &end, 10);
            if (end == p)
                return {};
            p = end;
            if (*p == 'K')
                size *= 1024, ++p;
            else if (*p == 'M')
                size *= 1024 * 1024, ++p;
            else if (*p == ' ' || *p == 'B')
                ++p;
            if (*p < 'a' || *p > 'g')
                return {};
            for (unsigned long i = 0; i < count; ++i, start += size)
                pages.push_back(Page{uint32_t(start), uint32_t(size), uint8_t(*p - 'a' + 1)});
            ++p;
        } while (*p == ',');
    }
    return pages;
}

// The contents of one page once something has touched it. erased says that the page was erased
// since the boot loader was plugged, and programmed marks byte by byte what was written since that
// erase; together they let a write be refused as real flash would.
struct Cell
{
    bool erased = false;
    std::vector<uint8_t> bytes;
    std::vector<bool> programmed;
};

// One alternate setting of the interface: a memory with its own layout and contents. Pages get a
// cell only when erased or written, so a large flash costs little until it is used.
struct Alternate
{
    std::string layout;
    std::vector<Page> pages;
    std::map<uint32_t, Cell> cells; // by page start; a page not here holds the old firmware

    // The end is computed in 64 bits, so a page reaching up to the top of the 32-bit range does
    // not wrap to 0.
    const Page* pageAt(uint64_t address) const
    {
        for (const Page& page : pages)
            if (address >= page.start && address < uint64_t(page.start) + page.size)
                return &page;
        return nullptr;
    }

    // Calls visit(page, offset in page, offset in the range, length) for each page's part of
    // [address, address + size); false, having visited nothing, when a byte lies outside the
    // layout or its page lacks attributes.
    template <typename Visit> bool spans(uint64_t address, size_t size, uint8_t attributes, Visit visit) const
    {
        // The first pass only checks, the second visits, so a range that turns out bad halfway has
        // changed nothing. An empty range succeeds without a visit.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t done = 0; done < size;)
            {
                const Page* page = pageAt(address + done);
                if (!page || (page->attributes & attributes) != attributes)
                    return false;
                // The range is cut at page borders. With 0x800-byte pages, 0x300 bytes from offset
                // 0x700 give two visits: 0x100 bytes at offset 0x700, then 0x200 bytes at offset 0
                // of the next page.
                const size_t offset = size_t(address + done - page->start);
                const size_t length = std::min(size - done, size_t(page->size) - offset);
                if (pass == 1)
                    visit(*page, offset, done, length);
                done += length;
            }
        return true;
    }

    // Gives the page's cell, made on first use with the old firmware's bytes. A new cell counts as
    // not erased, so creating one does not make the page writable.
    Cell& cellOf(const Page& page)
    {
        Cell& cell = cells[page.start];
        if (cell.bytes.empty())
        {
            cell.bytes.assign(page.size, REGSIM_DFU_OLD_BYTE);
            cell.programmed.assign(page.size, false);
        }
        return cell;
    }
};

} // namespace

// The opaque libusb types, as this stand-in has them.
struct libusb_context
{
    int unused = 0;
};

// A device on the simulated bus. Unplugging only clears plugged; the object stays, so a pointer or
// handle the program still holds can be asked and gets LIBUSB_ERROR_NO_DEVICE.
struct libusb_device
{
    uint16_t vendor = 0;
    uint16_t product = 0;
    uint16_t bcd = 0;
    bool dfu = false;
    bool plugged = true;
    uint8_t address = 0;
};

// Made by the open calls and deleted by libusb_close(). The claim belongs to the handle, so a
// second handle to the same device has to claim the interface for itself.
struct libusb_device_handle
{
    libusb_device* device;
    bool claimed = false;
};

namespace
{

// A download accepted but not yet carried out. download() fills it in, and the next status request
// runs it through execute(), as DFU has the device do its work after the transfer. failStatus
// other than Ok makes that run fail with this status instead.
struct Pending
{
    enum Kind
    {
        None,
        SetAddress,
        Erase,
        MassErase,
        Write
    } kind = None;
    uint32_t address = 0;
    std::vector<uint8_t> data;
    uint8_t failStatus = Ok;
};

// The whole state behind both the control API and the libusb calls: the devices, the memories, the
// DFU state machine, the settings for faults and timing, and the counters. There is one instance,
// reached through loader(), and its users hold the mutex while they touch it.
struct BootLoader
{
    // Recursive because refreshRemote() calls regsim_dfu_plug(), which locks again, while
    // libusb_get_device_list() already holds it.
    std::recursive_mutex mutex;
    // Devices stay allocated once made: the service may still hold pointers to them.
    std::vector<std::unique_ptr<libusb_device>> devices;
    libusb_device* dfu = nullptr; // the boot loader now plugged, or null

    std::vector<Alternate> alternates;
    // Bytes per full block. It is announced in the functional descriptor and also scales block
    // numbers to addresses, so both sides must use the same value.
    uint16_t transferSize = REGSIM_DFU_TRANSFER_SIZE;
    unsigned eraseMs = 1, writeMs = 0;
    int faultKind = REGSIM_DFU_FAULT_NONE, faultBlock = 0, faultStatus = 0;

    uint8_t state = Idle;
    uint8_t status = Ok;
    uint8_t alternate = 0;
    // Set by the set-address command; reads and writes count their blocks from here. It does not
    // move on by itself after a block.
    uint32_t pointer = 0;
    Pending pending;
    std::chrono::steady_clock::time_point busyUntil;

    // programmed counts bytes written, blocks the write downloads since the last plugging, and
    // transfers the requests made through a handle, failed ones included.
    unsigned long programmed = 0, blocks = 0, transfers = 0;
    int manifestations = 0;
    regsim_dfu_manifest_callback callback = nullptr;
    void* callbackContext = nullptr;
    // The reason for the latest refusal, for a test to read. Later successes leave it standing.
    std::string refusal;
    uint8_t nextAddress = 1;
    // The plugged boot loader is the remote register's (remote mode).
    bool remote = false;

    BootLoader() { setAlternates({REGSIM_DFU_FLASH_LAYOUT, REGSIM_DFU_OPTION_LAYOUT}); }

    void setAlternates(const std::vector<std::string>& layouts)
    {
        // The old memories go with their contents, so each alternate starts with the old firmware
        // again.
        alternates.clear();
        for (const std::string& layout : layouts)
        {
            Alternate a;
            a.layout = layout;
            a.pages = pagesOf(layout);
            alternates.push_back(std::move(a));
        }
    }

    libusb_device* add(uint16_t vendor, uint16_t product, uint16_t bcd, bool isDfu)
    {
        devices.push_back(std::make_unique<libusb_device>());
        libusb_device* d = devices.back().get();
        d->vendor = vendor;
        d->product = product;
        d->bcd = bcd;
        d->dfu = isDfu;
        d->address = nextAddress++;
        return d;
    }

    // Answers a request with a stall: the transfer itself fails and the state machine goes to
    // Error. fail() below enters the same state but lets the status request that found the problem
    // succeed and report it.
    int refuse(const char* why, uint8_t withStatus = ErrStalled)
    {
        refusal = why;
        state = Error;
        status = withStatus;
        return LIBUSB_ERROR_PIPE;
    }

    // Runs the download that the first status request after it completes.
    void execute()
    {
        Alternate& alt = alternates[alternate];
        // Taken out and cleared first, so a failed download is not run a second time by a later
        // status request.
        Pending p = std::move(pending);
        pending = Pending();
        // An injected fault takes the place of the work, so the memory stays as it was.
        if (p.failStatus != Ok)
        {
            fail("status fault", p.failStatus);
            return;
        }
        switch (p.kind)
        {
        case Pending::SetAddress:
            pointer = p.address;
            return;
        case Pending::Erase:
        {
            // The address must be exactly the start of an erasable page. With a page at
            // 0x08004000, erasing 0x08004010 is refused rather than rounded down.
            const Page* page = alt.pageAt(p.address);
            if (!page || page->start != p.address || !(page->attributes & kErasable))
                return fail("erase of no erasable page start", ErrAddress);
            eraseCell(alt, *page);
            return;
        }
        // Covers the selected alternate alone and passes over pages that cannot be erased.
        case Pending::MassErase:
            for (const Page& page : alt.pages)
                if (page.attributes & kErasable)
                    eraseCell(alt, page);
            return;
        case Pending::Write:
        {
            // This walk only looks and notes what it finds, so a block that is bad in its second
            // page has not altered the first. The notes are needed because the visitor cannot
            // return from execute().
            bool unerased = false, twice = false;
            if (!alt.spans(p.address, p.data.size(), kWritable,
                           [&](const Page& page, size_t offset, size_t, size_t length)
                           {
                               const auto cell = alt.cells.find(page.start);
                               // A page without a cell has never been touched, so it has not been
                               // erased either.
                               if (cell == alt.cells.end() || !cell->second.erased)
                                   unerased = true;
                               else if (std::find(cell->second.programmed.begin() + long(offset),
                                                  cell->second.programmed.begin() + long(offset + length),
                                                  true) !=
                                        cell->second.programmed.begin() + long(offset + length))
                                   twice = true;
                           }))
                return fail("write outside the writable layout", ErrAddress);
            if (unerased)
                return fail("write to a page not erased", ErrCheckErased);
            if (twice)
                return fail("write to bytes already written", ErrProg);
            // The same range passed the check just before, so this walk visits all of it and its
            // result is not needed. offset counts within the page, at within the downloaded data.
            alt.spans(p.address, p.data.size(), kWritable,
                      [&](const Page& page, size_t offset, size_t at, size_t length)
                      {
                          Cell& cell = alt.cellOf(page);
                          std::copy(p.data.begin() + long(at), p.data.begin() + long(at + length),
                                    cell.bytes.begin() + long(offset));
                          // Marks the bytes so that a second write to them fails until the page is
                          // erased again, even if the values are the same.
                          std::fill(cell.programmed.begin() + long(offset),
                                    cell.programmed.begin() + long(offset + length), true);
                      });
            programmed += p.data.size();
            return;
        }
        case Pending::None:
            return;
        }
    }

    // Fills the page with 0xFF, as erased flash reads, and opens it for one write per byte.
    void eraseCell(Alternate& alt, const Page& page)
    {
        Cell& cell = alt.cellOf(page);
        std::fill(cell.bytes.begin(), cell.bytes.end(), 0xFF);
        std::fill(cell.programmed.begin(), cell.programmed.end(), false);
        cell.erased = true;
    }

    void fail(const char* why, uint8_t withStatus)
    {
        refusal = why;
        state = Error;
        status = withStatus;
    }

    void unplug()
    {
        // Handles opened before stay valid objects, but their calls see plugged false from now on.
        if (dfu)
            dfu->plugged = false;
        dfu = nullptr;
    }
};

BootLoader& loader()
{
    // Built on first use, so it is ready whichever library function a program calls first, and
    // built once even if threads race to it.
    static BootLoader instance;
    return instance;
}

using Lock = std::lock_guard<std::recursive_mutex>;

const char* remoteSocket()
{
    const char* path = std::getenv("REGSIM_USB_SOCKET");
    // A variable set to nothing counts as not set.
    return path && *path ? path : nullptr;
}

// Remote mode: the boot loader is on the bus while the remote register runs it. Lock held.
void refreshRemote(BootLoader& b)
{
    const char* path = remoteSocket();
    if (!path)
        return;
    UsbRemote probe;
    // A register that cannot be reached counts as not in its boot loader, so ending the remote
    // process takes the device off the bus.
    const bool inBootLoader =
        probe.open(path) && probe.call(regsim::usbwire::BootLoader, 0, 0, nullptr, 0, nullptr, 0) == 1;
    // Acts only on a change. Plugging again at each listing would give the device a new address
    // and throw away a download in progress.
    if (inBootLoader && !b.remote)
    {
        regsim_dfu_plug(REGSIM_DFU_VENDOR, REGSIM_DFU_PRODUCT, REGSIM_DFU_BCD);
        b.remote = true;
    }
    else if (!inBootLoader && b.remote)
    {
        b.unplug();
        b.remote = false;
    }
}

// Remote mode: the register starts again with what was flashed. Lock not held.
void tellRemoteManifested(const std::vector<unsigned char>& head)
{
    const char* path = remoteSocket();
    UsbRemote remote;
    // If the register cannot be reached nothing is sent, and the manifestation stands all the
    // same.
    if (path && remote.open(path))
        remote.call(regsim::usbwire::Manifest, 0, 0, reinterpret_cast<const char*>(head.data()),
                    int(head.size()), nullptr, 0);
}

// These come to 0x21 for host to device and 0xA1 for device to host: class requests addressed to
// an interface. dfuRequest() compares the whole byte, so a request in the wrong direction is
// unknown.
constexpr uint8_t kClassOut = LIBUSB_ENDPOINT_OUT | LIBUSB_REQUEST_TYPE_CLASS | LIBUSB_RECIPIENT_INTERFACE;
constexpr uint8_t kClassIn = LIBUSB_ENDPOINT_IN | LIBUSB_REQUEST_TYPE_CLASS | LIBUSB_RECIPIENT_INTERFACE;

// Takes a DFU download: an empty one asks for manifestation, block 0 carries a command, and blocks
// from 2 up carry data. Apart from injected faults nothing is carried out here; what is accepted
// waits in pending until the status request, which is where a bad address or an unerased page
// shows.
int download(BootLoader& b, uint16_t block, const unsigned char* data, uint16_t length)
{
    if (b.state != Idle && b.state != DownloadIdle)
        return b.refuse("download in a state that does not take one");
    if (length == 0)
    {
        // From Idle an empty download would end a transfer that never began, so at least one
        // download must have been completed first.
        if (b.state != DownloadIdle)
            return b.refuse("manifest request outside dfuDNLOAD-IDLE");
        b.state = ManifestSync;
        return 0;
    }
    Pending p;
    if (block == 0)
    {
        if (length == 5 && (data[0] == 0x21 || data[0] == 0x41))
        {
            // 0x21 sets the address pointer and 0x41 erases a page, each followed by four address
            // bytes, lowest first: 21 00 40 00 08 sets 0x08004000. A lone 0x41 erases everything.
            p.kind = data[0] == 0x21 ? Pending::SetAddress : Pending::Erase;
            // The top byte is widened before its shift, because a byte of 0x80 or more shifted by
            // 24 would not fit a signed int.
            p.address = uint32_t(data[1] | (data[2] << 8) | (data[3] << 16)) | (uint32_t(data[4]) << 24);
        }
        else if (length == 1 && data[0] == 0x41)
            p.kind = Pending::MassErase;
        else
            return b.refuse("unknown command");
    }
    else if (block == 1 || length > b.transferSize)
        return b.refuse("bad block number or size");
    else
    {
        // Counted from 1 before the fault is looked at, so faultBlock 3 strikes the third data
        // block since plugging, whatever its block number.
        ++b.blocks;
        if (b.faultKind != REGSIM_DFU_FAULT_NONE && long(b.blocks) == b.faultBlock)
        {
            if (b.faultKind == REGSIM_DFU_FAULT_STALL)
                return b.refuse("stall fault");
            if (b.faultKind == REGSIM_DFU_FAULT_UNPLUG)
            {
                // The device vanishes in the middle of the transfer, so the state is not set to
                // Error; there is no device left to ask.
                b.unplug();
                return LIBUSB_ERROR_NO_DEVICE;
            }
            // The transfer itself succeeds and the failure shows in the next status answer. A
            // fault status of 0 stands for ErrProg.
            p.failStatus = b.faultStatus ? uint8_t(b.faultStatus) : uint8_t(ErrProg);
        }
        p.kind = Pending::Write;
        // Scaled by the transfer size rather than this block's length, so a short last block still
        // lands in its place. With the pointer at 0x08000000 and 2048 bytes per transfer, block 3
        // goes to 0x08000800.
        p.address = b.pointer + uint32_t(block - 2) * b.transferSize;
        p.data.assign(data, data + length);
    }
    b.pending = std::move(p);
    b.state = DownloadSync;
    return length;
}

// Copies memory out; false when a byte lies outside the layout or its page lacks attributes.
bool copyOut(const Alternate& alt, uint64_t address, unsigned char* out, size_t size, uint8_t attributes)
{
    // With attributes 0 the permission test passes for any page, so only the layout limits the
    // read.
    return alt.spans(address, size, attributes,
                     [&](const Page& page, size_t offset, size_t at, size_t length)
                     {
                         const auto cell = alt.cells.find(page.start);
                         // No cell means never touched, so the old firmware's byte is given
                         // without creating a cell.
                         if (cell == alt.cells.end())
                             std::fill(out + at, out + at + length, REGSIM_DFU_OLD_BYTE);
                         else
                             std::copy(cell->second.bytes.begin() + long(offset),
                                       cell->second.bytes.begin() + long(offset + length), out + at);
                     });
}

int upload(BootLoader& b, uint16_t block, unsigned char* data, uint16_t length)
{
    // An upload cannot follow a download directly: from DownloadIdle the host has to abort first
    // to get back to Idle.
    if (b.state != Idle && b.state != UploadIdle)
        return b.refuse("upload in a state that does not take one");
    if (block < 2 || length > b.transferSize)
        return b.refuse("bad upload block or size");
    Alternate& alt = b.alternates[b.alternate];
    // Blocks count from 2 as in a download, here in 64 bits, so a high block runs out of the
    // layout instead of wrapping to a low address.
    const uint64_t address = b.pointer + uint64_t(block - 2) * b.transferSize;
    if (!copyOut(alt, address, data, length, kReadable))
        return b.refuse("upload outside the readable layout", ErrAddress);
    // A block shorter than the transfer size ends the upload; after a full one the host may ask
    // for the next.
    b.state = length < b.transferSize ? Idle : UploadIdle;
    return length;
}

// GETSTATUS; sets *left when the boot loader leaves the bus after this answer.
int getStatus(BootLoader& b, unsigned char* data, uint16_t length, bool* left)
{
    if (length < 6)
        return b.refuse("short status request");
    uint32_t poll = 0;
    // Read before the work is done, so the poll time counts from when the request came in.
    const auto now = std::chrono::steady_clock::now();
    if (b.state == DownloadSync)
    {
        // Chosen before execute(), which clears pending and with it the kind of work.
        poll =
            b.pending.kind == Pending::Erase || b.pending.kind == Pending::MassErase ? b.eraseMs : b.writeMs;
        b.execute();
        // If the work failed, the state stays Error and this same answer reports it, with the
        // status code execute() left. The request itself still succeeds.
        if (b.state != Error)
        {
            b.state = DownloadBusy;
            b.busyUntil = now + std::chrono::milliseconds(poll);
        }
    }
    else if (b.state == DownloadBusy)
    {
        // Holds the host to the time it was told to wait; asking early costs it the whole
        // download. With a poll time of 0 the next request passes at once.
        if (now < b.busyUntil)
            return b.refuse("status asked before its poll time");
        b.state = DownloadIdle;
    }
    else if (b.state == ManifestSync)
    {
        // The answer still goes out with the state Manifest; the caller takes the device off the
        // bus after it.
        b.state = Manifest;
        *left = true;
    }
    // Status, poll time in three bytes with the lowest first, state, and a string index of 0. A
    // poll time of 300 ms goes out as 2C 01 00. It is nonzero only in the answer that starts the
    // work.
    data[0] = b.status;
    data[1] = uint8_t(poll);
    data[2] = uint8_t(poll >> 8);
    data[3] = uint8_t(poll >> 16);
    data[4] = b.state;
    data[5] = 0;
    return 6;
}

// Sends a class request to its handler by the DFU standard's numbers: 1 download, 2 upload, 3 get
// status, 4 clear status, 5 get state, 6 abort. Others, detach (0) among them, are refused.
// Returns the bytes transferred or a libusb error.
int dfuRequest(BootLoader& b, uint8_t type, uint8_t request, uint16_t value, unsigned char* data,
               uint16_t length, bool* left)
{
    if (type == kClassOut && request == 1)
        return download(b, value, data, length);
    if (type == kClassIn && request == 2)
        return upload(b, value, data, length);
    if (type == kClassIn && request == 3)
        return getStatus(b, data, length, left);
    if (type == kClassOut && request == 4)
    {
        if (b.state != Error)
            return b.refuse("clear status outside dfuERROR");
        b.state = Idle;
        b.status = Ok;
        return 0;
    }
    if (type == kClassIn && request == 5 && length >= 1)
    {
        // Reports the state without moving it on, so it does not start a waiting download as a
        // status request does.
        data[0] = b.state;
        return 1;
    }
    if (type == kClassOut && request == 6)
    {
        if (b.state == DownloadBusy || b.state == Error || b.state == Manifest)
            return b.refuse("abort in a state that does not take one");
        // A download not yet followed by a status request is dropped here without having touched
        // the memory. The address pointer and what was written before stay.
        b.pending = Pending();
        b.state = Idle;
        return 0;
    }
    return b.refuse("unknown request");
}

std::vector<std::pair<std::string, int>> stringsOf(const BootLoader& b)
{
    // The numbers must agree with the descriptors: 1 to 3 are named in the device descriptor, and
    // 4 + i is the iInterface of alternate i, through which a host reads the memory layout.
    std::vector<std::pair<std::string, int>> strings{
        {"STMicroelectronics", 1}, {"DFU in FS Mode", 2}, {"TALVIR-BOOT", 3}};
    for (size_t i = 0; i < b.alternates.size(); ++i)
        strings.emplace_back(b.alternates[i].layout, int(4 + i));
    return strings;
}

} // namespace

// The libusb entry points are what this library is for: all of them visible.
#pragma GCC visibility push(default)
extern "C"
{

    // ---- the control API ----

    void regsim_dfu_plug(unsigned vendor, unsigned product, unsigned bcd_device)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        // A boot loader already there is taken off first, so there is at most one, and handles to
        // the earlier one stop working. The memory's bytes survive; the protocol state does not.
        b.unplug();
        b.dfu = b.add(uint16_t(vendor), uint16_t(product), uint16_t(bcd_device), true);
        b.state = Idle;
        b.status = Ok;
        b.alternate = 0;
        b.pointer = 0;
        b.pending = Pending();
        // Makes the fault setting count its blocks from this plugging.
        b.blocks = 0;
        // A boot loader starting anew knows of no erase done before.
        for (Alternate& a : b.alternates)
            for (auto& cell : a.cells)
            {
                cell.second.erased = false;
                std::fill(cell.second.programmed.begin(), cell.second.programmed.end(), false);
            }
    }

    void regsim_dfu_plug_other(unsigned vendor, unsigned product)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        // Added beside the boot loader without becoming b.dfu, so class requests to it stall.
        b.add(uint16_t(vendor), uint16_t(product), 0x0100, false);
    }

    void regsim_dfu_unplug(void)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        b.unplug();
    }

    int regsim_dfu_plugged(void)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        return b.dfu != nullptr;
    }

    void regsim_dfu_reset(void)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        b.unplug();
        // The other devices go as well, but their objects are kept. Device addresses go on
        // counting, so a device plugged after a reset does not take up an earlier one's address at
        // once.
        for (auto& d : b.devices)
            d->plugged = false;
        b.setAlternates({REGSIM_DFU_FLASH_LAYOUT, REGSIM_DFU_OPTION_LAYOUT});
        b.transferSize = REGSIM_DFU_TRANSFER_SIZE;
        b.eraseMs = 1;
        b.writeMs = 0;
        b.faultKind = REGSIM_DFU_FAULT_NONE;
        b.faultBlock = b.faultStatus = 0;
        b.programmed = b.blocks = b.transfers = 0;
        b.manifestations = 0;
        b.callback = nullptr;
        b.callbackContext = nullptr;
        b.refusal.clear();
        b.remote = false;
    }

    int regsim_dfu_set_alternates(int count, const char* const* layouts)
    {
        // The strings are all parsed before anything is replaced, so one bad layout leaves the
        // present alternates as they were.
        if (count < 1 || count > 8 || !layouts)
            return -1;
        std::vector<std::string> list;
        for (int i = 0; i < count; ++i)
        {
            if (!layouts[i] || pagesOf(layouts[i]).empty())
                return -1;
            list.emplace_back(layouts[i]);
        }
        BootLoader& b = loader();
        Lock lock(b.mutex);
        b.setAlternates(list);
        return 0;
    }

    void regsim_dfu_set_transfer_size(unsigned size)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        // Kept between 8 and 65535: the descriptor gives the size in 16 bits, and a five-byte
        // command has to fit into a transfer.
        b.transferSize = uint16_t(std::min(std::max(size, 8u), 0xFFFFu));
    }

    void regsim_dfu_set_poll_ms(unsigned erase_ms, unsigned write_ms)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        b.eraseMs = erase_ms;
        b.writeMs = write_ms;
    }

    void regsim_dfu_set_fault(int kind, int block, int status)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        b.faultKind = kind;
        b.faultBlock = block;
        b.faultStatus = status;
    }

    long regsim_dfu_read(int alternate, unsigned address, unsigned char* out, unsigned long size)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        if (alternate < 0 || size_t(alternate) >= b.alternates.size())
            return -1;
        // Asks for no attributes, so a test can also look at pages the host may not read.
        if (!copyOut(b.alternates[size_t(alternate)], address, out, size, 0))
            return -1;
        return long(size);
    }

    unsigned long regsim_dfu_programmed_bytes(void)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        return b.programmed;
    }

    unsigned long regsim_dfu_blocks(void)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        return b.blocks;
    }

    unsigned long regsim_dfu_transfers(void)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        return b.transfers;
    }

    int regsim_dfu_manifestations(void)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        return b.manifestations;
    }

    void regsim_dfu_on_manifest(regsim_dfu_manifest_callback callback, void* context)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        b.callback = callback;
        b.callbackContext = context;
    }

    const char* regsim_dfu_last_refusal(void)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        // Points into the stored string, so the caller should copy the text before anything else
        // can be refused or reset.
        return b.refusal.c_str();
    }

    // ---- libusb-1.0 ----

    int libusb_init(libusb_context** context)
    {
        // A null pointer asks for libusb's default context, which needs no object here;
        // libusb_exit(nullptr) then deletes nothing.
        if (context)
            *context = new libusb_context;
        return 0;
    }

    void libusb_exit(libusb_context* context)
    {
        delete context;
    }

    int libusb_set_option(libusb_context*, enum libusb_option, ...)
    {
        return 0;
    }

    void libusb_set_debug(libusb_context*, int) {}

    const struct libusb_version* libusb_get_version(void)
    {
        static const libusb_version version = {1, 0, 26, 0, "", "regsim"};
        return &version;
    }

    const char* libusb_error_name(int code)
    {
        switch (code)
        {
        case LIBUSB_SUCCESS:
            return "LIBUSB_SUCCESS";
        case LIBUSB_ERROR_IO:
            return "LIBUSB_ERROR_IO";
        case LIBUSB_ERROR_INVALID_PARAM:
            return "LIBUSB_ERROR_INVALID_PARAM";
        case LIBUSB_ERROR_ACCESS:
            return "LIBUSB_ERROR_ACCESS";
        case LIBUSB_ERROR_NO_DEVICE:
            return "LIBUSB_ERROR_NO_DEVICE";
        case LIBUSB_ERROR_NOT_FOUND:
            return "LIBUSB_ERROR_NOT_FOUND";
        case LIBUSB_ERROR_BUSY:
            return "LIBUSB_ERROR_BUSY";
        case LIBUSB_ERROR_TIMEOUT:
            return "LIBUSB_ERROR_TIMEOUT";
        case LIBUSB_ERROR_PIPE:
            return "LIBUSB_ERROR_PIPE";
        case LIBUSB_ERROR_NOT_SUPPORTED:
            return "LIBUSB_ERROR_NOT_SUPPORTED";
        default:
            return "LIBUSB_ERROR_OTHER";
        }
    }

    const char* libusb_strerror(int code)
    {
        return libusb_error_name(code);
    }

    ssize_t libusb_get_device_list(libusb_context*, libusb_device*** list)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        // In remote mode this is where the boot loader appears and goes, so a program sees the
        // change only when it lists the devices again.
        refreshRemote(b);
        std::vector<libusb_device*> plugged;
        for (auto& d : b.devices)
            if (d->plugged)
                plugged.push_back(d.get());
        *list = static_cast<libusb_device**>(std::calloc(plugged.size() + 1, sizeof(libusb_device*)));
        // The array has one zeroed entry more than there are devices, which gives the null at its
        // end that libusb promises.
        if (!*list)
            return LIBUSB_ERROR_NO_MEM;
        std::copy(plugged.begin(), plugged.end(), *list);
        return ssize_t(plugged.size());
    }

    void libusb_free_device_list(libusb_device** list, int)
    {
        std::free(list);
    }

    libusb_device* libusb_ref_device(libusb_device* device)
    {
        // References are not counted, because devices stay allocated until the process ends. That
        // is also why freeing a list ignores the request to drop them.
        return device;
    }

    void libusb_unref_device(libusb_device*) {}

    uint8_t libusb_get_bus_number(libusb_device*)
    {
        return 1;
    }

    uint8_t libusb_get_device_address(libusb_device* device)
    {
        return device->address;
    }

    int libusb_get_device_descriptor(libusb_device* device, struct libusb_device_descriptor* d)
    {
        std::memset(d, 0, sizeof *d);
        d->bLength = LIBUSB_DT_DEVICE_SIZE;
        d->bDescriptorType = LIBUSB_DT_DEVICE;
        d->bcdUSB = 0x0200;
        // Class 0 leaves the class to the interface, where the DFU one is given; 0xFF marks the
        // other devices as vendor-specific.
        d->bDeviceClass = device->dfu ? 0 : 0xFF;
        d->bMaxPacketSize0 = 64;
        d->idVendor = device->vendor;
        d->idProduct = device->product;
        d->bcdDevice = device->bcd;
        d->iManufacturer = 1;
        d->iProduct = 2;
        d->iSerialNumber = 3;
        d->bNumConfigurations = 1;
        return 0;
    }

    int libusb_get_config_descriptor(libusb_device* device, uint8_t index,
                                     struct libusb_config_descriptor** config)
    {
        if (index != 0)
            return LIBUSB_ERROR_NOT_FOUND;
        BootLoader& b = loader();
        Lock lock(b.mutex);
        // A boot loader has one setting per memory, other devices a single one.
        const int settings = device->dfu ? int(b.alternates.size()) : 1;
        auto* c = static_cast<libusb_config_descriptor*>(std::calloc(1, sizeof(libusb_config_descriptor)));
        auto* interface = static_cast<libusb_interface*>(std::calloc(1, sizeof(libusb_interface)));
        auto* alts = static_cast<libusb_interface_descriptor*>(
            std::calloc(size_t(settings), sizeof(libusb_interface_descriptor)));
        auto* functional = static_cast<unsigned char*>(std::calloc(9, 1));
        // The parts are allocated one by one, so if any is missing the rest are given back; free()
        // accepts the null ones.
        if (!c || !interface || !alts || !functional)
        {
            std::free(c);
            std::free(interface);
            std::free(alts);
            std::free(functional);
            return LIBUSB_ERROR_NO_MEM;
        }
        // bmAttributes: can download, can upload, will detach after manifestation.
        const unsigned char descriptor[9] = {
            9, 0x21, 0x0B, 0xFF, 0, uint8_t(b.transferSize), uint8_t(b.transferSize >> 8), 0x1A, 0x01};
        // The DFU functional descriptor, with the transfer size in bytes 5 and 6, lowest first:
        // 2048 goes in as 00 08. It is copied to the heap because it has to outlive this call.
        std::memcpy(functional, descriptor, sizeof descriptor);
        for (int i = 0; i < settings; ++i)
        {
            libusb_interface_descriptor& d = alts[i];
            d.bLength = LIBUSB_DT_INTERFACE_SIZE;
            d.bDescriptorType = LIBUSB_DT_INTERFACE;
            d.bInterfaceNumber = 0;
            d.bAlternateSetting = uint8_t(i);
            d.bInterfaceClass = device->dfu ? 0xFE : 0xFF;
            d.bInterfaceSubClass = device->dfu ? 0x01 : 0x00;
            d.bInterfaceProtocol = device->dfu ? 0x02 : 0x00;
            d.iInterface = device->dfu ? uint8_t(4 + i) : 0;
            if (device->dfu && i == 0)
            {
                // Attached to the first setting alone, so libusb_free_config_descriptor() frees it
                // once. The zeroed allocation leaves extra null in the others.
                d.extra = functional;
                d.extra_length = sizeof descriptor;
            }
        }
        if (!device->dfu)
            std::free(functional);
        interface->altsetting = alts;
        interface->num_altsetting = settings;
        c->bLength = LIBUSB_DT_CONFIG_SIZE;
        c->bDescriptorType = LIBUSB_DT_CONFIG;
        c->bNumInterfaces = 1;
        c->bConfigurationValue = 1;
        c->MaxPower = 50;
        c->interface = interface;
        *config = c;
        return 0;
    }

    int libusb_get_active_config_descriptor(libusb_device* device, struct libusb_config_descriptor** config)
    {
        return libusb_get_config_descriptor(device, 0, config);
    }

    void libusb_free_config_descriptor(struct libusb_config_descriptor* config)
    {
        if (!config)
            return;
        libusb_interface* interface = const_cast<libusb_interface*>(config->interface);
        libusb_interface_descriptor* alts = const_cast<libusb_interface_descriptor*>(interface->altsetting);
        // The extra bytes belong to the first setting and must go before the array that points to
        // them. For a device without DFU this is null and nothing happens.
        std::free(const_cast<unsigned char*>(alts[0].extra));
        std::free(alts);
        std::free(interface);
        std::free(config);
    }

    int libusb_open(libusb_device* device, libusb_device_handle** handle)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        // The pointer may come from an older list; the object is still there, so the flag tells
        // whether the device is.
        if (!device->plugged)
            return LIBUSB_ERROR_NO_DEVICE;
        *handle = new libusb_device_handle{device};
        return 0;
    }

    libusb_device_handle* libusb_open_device_with_vid_pid(libusb_context*, uint16_t vendor, uint16_t product)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        // Looks at what is plugged now without asking the remote register, so in remote mode a
        // boot loader is found only after a listing has brought it in.
        for (auto& d : b.devices)
            if (d->plugged && d->vendor == vendor && d->product == product)
                return new libusb_device_handle{d.get()};
        return nullptr;
    }

    void libusb_close(libusb_device_handle* handle)
    {
        delete handle;
    }

    libusb_device* libusb_get_device(libusb_device_handle* handle)
    {
        return handle->device;
    }

    int libusb_set_auto_detach_kernel_driver(libusb_device_handle*, int)
    {
        return 0;
    }

    int libusb_kernel_driver_active(libusb_device_handle*, int)
    {
        return 0;
    }

    int libusb_detach_kernel_driver(libusb_device_handle*, int)
    {
        // libusb's answer when no driver is attached, in keeping with the 0 that
        // libusb_kernel_driver_active() gives.
        return LIBUSB_ERROR_NOT_FOUND;
    }

    int libusb_claim_interface(libusb_device_handle* handle, int interface)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        if (!handle->device->plugged)
            return LIBUSB_ERROR_NO_DEVICE;
        if (interface != 0)
            return LIBUSB_ERROR_NOT_FOUND;
        handle->claimed = true;
        return 0;
    }

    int libusb_release_interface(libusb_device_handle* handle, int)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        // Cleared even when the device has gone, so only the return value differs.
        handle->claimed = false;
        return handle->device->plugged ? 0 : LIBUSB_ERROR_NO_DEVICE;
    }

    int libusb_set_interface_alt_setting(libusb_device_handle* handle, int interface, int setting)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        // Counted before the checks, so a refused call is a transfer too.
        ++b.transfers;
        if (!handle->device->plugged)
            return LIBUSB_ERROR_NO_DEVICE;
        if (!handle->claimed || interface != 0)
            return LIBUSB_ERROR_NOT_FOUND;
        if (handle->device != b.dfu)
            return setting == 0 ? 0 : LIBUSB_ERROR_NOT_FOUND;
        if (setting < 0 || size_t(setting) >= b.alternates.size())
            return LIBUSB_ERROR_NOT_FOUND;
        // Choosing a memory starts the protocol over: a waiting download is dropped and an error
        // is cleared. The address pointer is kept, so a host sets it anew before it writes.
        b.alternate = uint8_t(setting);
        b.pending = Pending();
        b.state = Idle;
        b.status = Ok;
        return 0;
    }

    int libusb_reset_device(libusb_device_handle* handle)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        // NOT_FOUND is how libusb says that the handle is no longer good and the device must be
        // looked for again.
        return handle->device->plugged ? 0 : LIBUSB_ERROR_NOT_FOUND;
    }

    int libusb_control_transfer(libusb_device_handle* handle, uint8_t type, uint8_t request, uint16_t value,
                                uint16_t index, unsigned char* data, uint16_t length, unsigned int)
    {
        // The request is carried out under the lock, while the messages about a manifestation go
        // out after its release; what they need is gathered in these locals in between.
        BootLoader& b = loader();
        bool left = false;
        int result;
        regsim_dfu_manifest_callback callback = nullptr;
        void* context = nullptr;
        std::vector<unsigned char> remoteHead;
        {
            Lock lock(b.mutex);
            ++b.transfers;
            if (!handle->device->plugged)
                return LIBUSB_ERROR_NO_DEVICE;
            // Standard and vendor requests stall without disturbing the DFU state, as do those to
            // other devices.
            if (handle->device != b.dfu || (type & LIBUSB_REQUEST_TYPE_CLASS) == 0)
                return LIBUSB_ERROR_PIPE;
            if (!handle->claimed || index != 0)
                return b.refuse("request to an interface not claimed");
            result = dfuRequest(b, type, request, value, data, length, &left);
            if (left)
            {
                // The final status answer has been filled in and is still returned; from the next
                // transfer on the handle gets LIBUSB_ERROR_NO_DEVICE.
                ++b.manifestations;
                b.unplug();
                // Copied while locked, since another thread may change the callback. Calling it
                // unlocked lets it wait for a thread that itself uses this library.
                callback = b.callback;
                context = b.callbackContext;
                if (b.remote && !b.alternates.empty() && !b.alternates.front().pages.empty())
                {
                    // The head is read from the first page of the first alternate, now that the
                    // flashing is complete. A layout too small to hold it leaves remoteHead empty,
                    // and then nothing is sent.
                    const Alternate& flash = b.alternates.front();
                    remoteHead.resize(regsim::usbwire::kImageHead);
                    if (!copyOut(flash, flash.pages.front().start, remoteHead.data(), remoteHead.size(), 0))
                        remoteHead.clear();
                }
                // Forgets the remote boot loader along with the device, so a later listing can
                // plug it again when the register next runs it.
                b.remote = false;
            }
        }
        // The register is told before the callback runs, so the callback can already expect it to
        // have had the message.
        if (!remoteHead.empty())
            tellRemoteManifested(remoteHead);
        if (callback)
            callback(context);
        return result;
    }

    int libusb_get_string_descriptor_ascii(libusb_device_handle* handle, uint8_t index, unsigned char* data,
                                           int length)
    {
        BootLoader& b = loader();
        Lock lock(b.mutex);
        ++b.transfers;
        if (!handle->device->plugged)
            return LIBUSB_ERROR_NO_DEVICE;
        if (length <= 0)
            return LIBUSB_ERROR_INVALID_PARAM;
        for (const auto& s : stringsOf(b))
        {
            if (s.second != index)
                continue;
            // Descriptors hold at most 126 characters.
            const size_t n = std::min<size_t>({s.first.size(), size_t(length) - 1, 126});
            // One byte of the buffer is kept for the closing zero, which the returned length
            // leaves out. A buffer of one byte thus gets an empty string and 0.
            std::memcpy(data, s.first.data(), n);
            data[n] = 0;
            return int(n);
        }
        // A device stalls a request for a string it does not have.
        return LIBUSB_ERROR_PIPE;
    }

} // extern "C"
#pragma GCC visibility pop
