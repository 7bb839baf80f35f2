/*
 * Binds the libusb 0.1 functions at run time and forwards calls to them. Constructing a
 * TLibraryUSB fills a function-pointer table shared by the whole process; the static functions
 * then read that table and need no object. Until a first object has been constructed every slot is
 * null, so each call takes its fallback path: nothing for a void call, a null pointer or -1
 * otherwise. Slots are atomics, published with release and read with acquire, so the forwarding
 * calls take no lock.
 */
#include "tlibraryusb.h"

#include "linklog.h"

#include <QMutex>
#include <QStringList>

#include <array>
#include <atomic>

namespace
{
// The values index both kEntryNames and the pointer table, so a new entry goes before EntryCount
// and its name at the same position in kEntryNames. EntryBulkWrite, for example, is 10 and picks
// "usb_bulk_write".
enum Entry
{
    EntryInit,
    EntryFindBusses,
    EntryFindDevices,
    EntryGetBusses,
    EntryOpen,
    EntryClose,
    EntryClaimInterface,
    EntryReleaseInterface,
    EntryReapAsync,
    EntryFreeAsync,
    EntrySubmitAsync,
    EntryBulkSetupAsync,
    EntryBulkWrite,
    EntryBulkRead,
    EntryControlMsg,
    EntrySetConfiguration,
    EntryStrError,
    EntryGetStringSimple,
    EntryCount
};

constexpr std::array<const char*, EntryCount> kEntryNames = {"usb_init",
                                                             "usb_find_busses",
                                                             "usb_find_devices",
                                                             "usb_get_busses",
                                                             "usb_open",
                                                             "usb_close",
                                                             "usb_claim_interface",
                                                             "usb_release_interface",
                                                             "usb_reap_async",
                                                             "usb_free_async",
                                                             "usb_submit_async",
                                                             "usb_bulk_setup_async",
                                                             "usb_bulk_write",
                                                             "usb_bulk_read",
                                                             "usb_control_msg",
                                                             "usb_set_configuration",
                                                             "usb_strerror",
                                                             "usb_get_string_simple"};

// Written on the GUI thread when a library object is made, read by the links' loops.
std::array<std::atomic<QFunctionPointer>, EntryCount>& entries()
{
    // Value-initialised, so every slot starts as null, which the rest of the code reads as "not
    // found".
    static std::array<std::atomic<QFunctionPointer>, EntryCount> table{};
    return table;
}

template <typename Fn> Fn entry(Entry e)
{
    // Nothing checks the cast: Fn has to match the C signature of that library function exactly,
    // or the call is undefined behaviour.
    return reinterpret_cast<Fn>(entries()[e].load(std::memory_order_acquire));
}
} // namespace

TLibraryUSB::TLibraryUSB(QObject* parent) : QLibrary(parent)
{
#ifdef Q_OS_WIN
    setFileName(QStringLiteral("libusb0"));
#else
    setFileNameAndVersion(QStringLiteral("usb-0.1"), 4);
#endif
    // Shared by all instances, it serialises both the filling of the table and the told flag
    // below.
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    for (int i = 0; i < EntryCount; ++i)
    {
        // Only empty slots are looked up, so a later object retries what failed and leaves found
        // pointers alone. resolve() loads the library on demand, which is why there is no explicit
        // load().
        if (!entries()[i].load(std::memory_order_acquire))
            entries()[i].store(resolve(kEntryNames[i]), std::memory_order_release);
    }
    // Told once: a missing entry point answers "not there" and no register is found on USB;
    // this says why.
    static bool told = false;
    // A plain bool is enough because the mutex is still held. It is set by the first construction
    // even when nothing is missing, so later objects never log.
    if (told)
        return;
    told = true;
    QStringList missing;
    for (int i = 0; i < EntryCount; ++i)
    {
        if (!entries()[i].load(std::memory_order_acquire))
            missing << QLatin1String(kEntryNames[i]);
    }
    // When the library itself did not load, all 18 names would be missing; the loader's error is
    // logged in place of that list.
    if (!isLoaded())
        qCWarning(lcUsb).noquote() << "libusb-0.1 not loaded:" << errorString();
    else if (!missing.isEmpty())
        qCWarning(lcUsb).noquote() << fileName() << "lacks" << missing.join(QStringLiteral(", "));
}

// QLibrary's destructor does not unload the library, so the pointers in the table stay usable
// after the object is gone.
TLibraryUSB::~TLibraryUSB() = default;

bool TLibraryUSB::isComplete()
{
    // The four async entries and usb_strerror are left out: they have no forwarding function here.
    // This can therefore return true although the constructor logged one of them as lacking.
    for (Entry e : {EntryInit, EntryFindBusses, EntryFindDevices, EntryGetBusses, EntryOpen, EntryClose,
                    EntryClaimInterface, EntryReleaseInterface, EntryBulkWrite, EntryBulkRead,
                    EntryControlMsg, EntrySetConfiguration, EntryGetStringSimple})
    {
        if (!entries()[e].load(std::memory_order_acquire))
            return false;
    }
    return true;
}

void TLibraryUSB::usb_init()
{
    if (auto fn = entry<void (*)()>(EntryInit))
        fn();
}

int TLibraryUSB::usb_find_busses()
{
    auto fn = entry<int (*)()>(EntryFindBusses);
    // -1 stays distinct from 0, which libusb returns when the scan found no change.
    return fn ? fn() : -1;
}

int TLibraryUSB::usb_find_devices()
{
    auto fn = entry<int (*)()>(EntryFindDevices);
    return fn ? fn() : -1;
}

usb_bus* TLibraryUSB::usb_get_busses()
{
    auto fn = entry<usb_bus* (*)()>(EntryGetBusses);
    // A null list reads as "no busses", so a walk over it ends at once.
    return fn ? fn() : nullptr;
}

usb_dev_handle* TLibraryUSB::usb_open(struct usb_device* dev)
{
    auto fn = entry<usb_dev_handle* (*)(struct usb_device*)>(EntryOpen);
    return fn ? fn(dev) : nullptr;
}

int TLibraryUSB::usb_close(usb_dev_handle* dev)
{
    auto fn = entry<int (*)(usb_dev_handle*)>(EntryClose);
    return fn ? fn(dev) : -1;
}

int TLibraryUSB::usb_claim_interface(usb_dev_handle* dev, int interface)
{
    auto fn = entry<int (*)(usb_dev_handle*, int)>(EntryClaimInterface);
    return fn ? fn(dev, interface) : -1;
}

int TLibraryUSB::usb_release_interface(usb_dev_handle* dev, int interface)
{
    auto fn = entry<int (*)(usb_dev_handle*, int)>(EntryReleaseInterface);
    // The missing entry is tested first, so it gives -1 even for a null handle. With the entry
    // present, a null handle has nothing to release and counts as success without reaching the
    // library.
    if (!fn)
        return -1;
    if (!dev)
        return 0;
    return fn(dev, interface);
}

int TLibraryUSB::usb_bulk_write(usb_dev_handle* dev, int ep, const char* bytes, int size, int timeout)
{
    auto fn = entry<int (*)(usb_dev_handle*, int, const char*, int, int)>(EntryBulkWrite);
    return fn ? fn(dev, ep, bytes, size, timeout) : -1;
}

int TLibraryUSB::usb_bulk_read(usb_dev_handle* dev, int ep, char* bytes, int size, int timeout)
{
    auto fn = entry<int (*)(usb_dev_handle*, int, char*, int, int)>(EntryBulkRead);
    // A result of zero or more is the byte count from the library, possibly less than size; the -1
    // fallback cannot be mistaken for a short transfer.
    return fn ? fn(dev, ep, bytes, size, timeout) : -1;
}

int TLibraryUSB::usb_control_msg(usb_dev_handle* dev, int requesttype, int request, int value, int index,
                                 char* bytes, int size, int timeout)
{
    auto fn = entry<int (*)(usb_dev_handle*, int, int, int, int, char*, int, int)>(EntryControlMsg);
    return fn ? fn(dev, requesttype, request, value, index, bytes, size, timeout) : -1;
}

int TLibraryUSB::usb_set_configuration(usb_dev_handle* dev, int configuration)
{
    auto fn = entry<int (*)(usb_dev_handle*, int)>(EntrySetConfiguration);
    return fn ? fn(dev, configuration) : -1;
}

int TLibraryUSB::usb_get_string_simple(usb_dev_handle* dev, int index, char* buf, size_t buflen)
{
    auto fn = entry<int (*)(usb_dev_handle*, int, char*, size_t)>(EntryGetStringSimple);
    // On the fallback path buf is left untouched, so the result has to be checked before the text
    // is read.
    return fn ? fn(dev, index, buf, buflen) : -1;
}
