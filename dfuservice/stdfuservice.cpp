// The entry points of libSTDFUService.so: one current file for the queries, one file to flash
// and one flashing operation per process, shared by every caller under one lock.

#define STDFU_BUILDING_LIBRARY
#include "stdfuservice.h"

#include "dfudevice.h"
#include "dfufile.h"
#include "dfuflasher.h"
#include "dfumemorylayout.h"
#include "dfutext.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{

// A boot loader is looked for under this vendor until a file names its own.
constexpr uint16_t kDefaultVendor = 0x0483;

// The state behind the entry points. hasInfo and hasFlash say whether info and flash may be used:
// a failed read clears the flag, whatever it left in the file object. The two files are
// independent, so a query file can change while another is set for flashing.
struct Service
{
    // Each entry point holds this for its whole call, so a slow one, such as leaving DFU mode or
    // cancelling, makes the others wait.
    std::mutex mutex;
    libusb_context* context = nullptr;
    bool hasInfo = false;
    dfu::DfuFile info;
    bool hasFlash = false;
    dfu::DfuFile flash;
    dfu::DfuFlasher flasher;

    ~Service()
    {
        // The flashing was started with this context, so it has to end before libusb_exit takes
        // the context away.
        flasher.cancel();
        if (context)
            libusb_exit(context);
    }

    // Null when libusb cannot start; tried again on the next call.
    libusb_context* usb()
    {
        if (!context && libusb_init(&context) != 0)
            context = nullptr;
        return context;
    }
};

Service& service()
{
    // Built on the first call; the language makes other threads that arrive meanwhile wait until
    // it is complete.
    static Service instance;
    return instance;
}

std::string readError(dfu::DfuFile::Error error)
{
    switch (error)
    {
    case dfu::DfuFile::Error::None:
        // An empty text, so that a successful read also clears the caller's message buffer.
        return std::string();
    case dfu::DfuFile::Error::Open:
        return "Не удалось открыть файл.";
    case dfu::DfuFile::Error::TooLarge:
        return "Файл больше 16 МБ: это не файл ПО ККТ.";
    case dfu::DfuFile::Error::Suffix:
        return "Файл не является файлом DFU: нет суффикса DFU.";
    case dfu::DfuFile::Error::Crc:
        return "Файл повреждён: контрольная сумма не совпадает.";
    case dfu::DfuFile::Error::Prefix:
        return "Файл не является файлом DFU с целями.";
    case dfu::DfuFile::Error::Target:
        return "Файл повреждён: заголовок цели обрезан.";
    case dfu::DfuFile::Error::Element:
        return "Файл повреждён: элемент выходит за границы образа.";
    }
    return "Ошибка чтения файла.";
}

void tell(char* buffer, const std::string& text)
{
    // A null buffer means that the caller wants no text. Any other must hold STDFU_MESSAGE_SIZE
    // bytes, since the text is cut to that size and not to the caller's own.
    if (buffer)
        dfu::copyCp1251(text, buffer, STDFU_MESSAGE_SIZE);
}

// Reads path into file; the reason goes into message.
bool readFile(char* message, const char* path, dfu::DfuFile& file)
{
    if (!path)
    {
        tell(message, "Не задан файл.");
        return false;
    }
    const dfu::DfuFile::Error error = file.readPath(path);
    tell(message, readError(error));
    return error == dfu::DfuFile::Error::None;
}

// The boot loader starts its firmware at the address pointer after an empty download: the
// pointer goes to the start of the first memory layout, as after a flashing.
bool enterApplication(dfu::DfuDevice& device)
{
    dfu::DfuMemoryLayout layout;
    const auto& alternates = device.alternates();
    // The order of the tests matters: front() needs a non-empty list, the pages exist after a
    // successful parse, and the device is touched last, once there is an address to send.
    if (alternates.empty() || !layout.parse(alternates.front().layout) || layout.pages.empty() ||
        device.selectAlternate(alternates.front().setting) != 0)
        return false;
    const uint32_t address = layout.pages.front().start;
    // DfuSe's "set address pointer" command: 0x21, then the address with its low byte first. For
    // 0x08000000 the bytes are 21 00 00 00 08.
    const uint8_t command[5] = {0x21, uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16),
                                uint8_t(address >> 24)};
    dfu::DfuDevice::Status status;
    if (device.getStatus(status) != 0)
        return false;
    // The command has to start from the idle state: an error is left by clearing the status, any
    // other state by an abort.
    if (status.state == dfu::DfuDevice::Error)
        device.clearStatus();
    else if (status.state != dfu::DfuDevice::Idle)
        device.abort();
    // In DfuSe, block 0 carries commands rather than data. The command is carried out when the
    // status is asked for next, so the loop below is part of sending it.
    if (device.download(0, command, sizeof command) < 0)
        return false;
    // At most a few status questions, each after the wait the boot loader names.
    for (int i = 0; i < 10; ++i)
    {
        if (device.getStatus(status) != 0 || status.status != 0)
            return false;
        if (status.state == dfu::DfuDevice::DownloadIdle)
            break;
        // The wait the device names is capped at one second, so ten rounds sleep for ten seconds
        // at most.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(status.pollMs, 1000)));
    }
    // The loop can also run out of rounds with the device still busy; then the pointer is not
    // known to be set and the application must not be started.
    if (status.state != dfu::DfuDevice::DownloadIdle)
        return false;
    // The empty download asks the boot loader to leave DFU mode and jump to the address set above.
    const int result = device.download(2, nullptr, 0);
    // A device that has already dropped off the bus has left DFU mode, so that one error counts as
    // success.
    if (result < 0)
        return result == LIBUSB_ERROR_NO_DEVICE;
    // This request triggers the jump. Its result is ignored because the device may disappear while
    // answering.
    device.getStatus(status);
    return true;
}

} // namespace

extern "C"
{

    int __GetFileInfo(char* message, const char* path)
    {
        Service& s = service();
        std::lock_guard<std::mutex> lock(s.mutex);
        // A failed read also drops the file that was current before, so the queries then return
        // STDFU_FAILED rather than old values.
        s.hasInfo = readFile(message, path, s.info);
        return s.hasInfo ? STDFU_OK : STDFU_FAILED;
    }

    int __GetVid(void)
    {
        Service& s = service();
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.hasInfo ? s.info.vendor : STDFU_FAILED;
    }

    int __GetPid(void)
    {
        Service& s = service();
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.hasInfo ? s.info.product : STDFU_FAILED;
    }

    int __GetTargets(void)
    {
        Service& s = service();
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.hasInfo ? int(s.info.targets.size()) : STDFU_FAILED;
    }

    int __GetBcd(void)
    {
        Service& s = service();
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.hasInfo ? s.info.bcdDevice : STDFU_FAILED;
    }

    int __GetNTarget(char* name, int target)
    {
        Service& s = service();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Emptied before the checks, so a failure leaves a valid empty string in the buffer.
        if (name)
            name[0] = '\0';
        // target counts from 1, and the test for less than 1 comes first so that the cast never
        // sees a negative number. With two targets, 1 and 2 pass and become indexes 0 and 1.
        if (!s.hasInfo || target < 1 || size_t(target) > s.info.targets.size())
            return STDFU_FAILED;
        if (name)
        {
            // The name stays as the file has it, cut to what the buffer holds.
            const std::string& text = s.info.targets[size_t(target) - 1].name;
            // Room for the NUL is kept: a name of 60 bytes is cut to 51.
            const size_t length = std::min<size_t>(text.size(), STDFU_TARGET_NAME_SIZE - 1);
            std::memcpy(name, text.data(), length);
            name[length] = '\0';
        }
        return STDFU_OK;
    }

    int __SetFile(char* message, const char* path)
    {
        Service& s = service();
        std::lock_guard<std::mutex> lock(s.mutex);
        // A refusal here leaves the file set earlier in place, unlike a failed read below, which
        // drops it.
        if (s.flasher.busy())
        {
            tell(message, "Идёт обновление ПО: файл сменить нельзя.");
            return STDFU_FAILED;
        }
        s.hasFlash = readFile(message, path, s.flash);
        // A file can be well formed and still carry no element bytes; it is refused here, before a
        // flashing could start with nothing to write.
        if (s.hasFlash && s.flash.elementBytes() == 0)
        {
            s.hasFlash = false;
            tell(message, "В файле нет данных для записи.");
        }
        return s.hasFlash ? STDFU_OK : STDFU_FAILED;
    }

    int __Refresh(char* slot)
    {
        Service& s = service();
        std::lock_guard<std::mutex> lock(s.mutex);
        // The file to flash decides the vendor, then the query file, then the default.
        // __OnEnterApp chooses in the same way, so both look for the same devices.
        const uint16_t vendor = s.hasFlash ? s.flash.vendor : s.hasInfo ? s.info.vendor : kDefaultVendor;
        libusb_context* usb = s.usb();
        const int32_t found = usb ? dfu::DfuDevice::count(usb, vendor) : 0;
        // Copied bytewise because a char buffer need not be aligned for a 32-bit integer; the
        // value is in the machine's own byte order.
        if (slot)
            std::memcpy(slot, &found, STDFU_REFRESH_SIZE);
        return found > 0 ? STDFU_OK : STDFU_NOT_FOUND;
    }

    int __LaunchUpgrade(char* message)
    {
        Service& s = service();
        std::lock_guard<std::mutex> lock(s.mutex);
        // __SetFile must have succeeded before; a file read by __GetFileInfo does not count. The
        // flag stays set after a launch, so the same file can be flashed again without setting it
        // anew.
        if (!s.hasFlash)
        {
            tell(message, "Файл для обновления ПО не задан.");
            return STDFU_FAILED;
        }
        libusb_context* usb = s.usb();
        if (!usb)
        {
            tell(message, "Не удалось открыть подсистему USB.");
            return STDFU_FAILED;
        }
        std::string why;
        if (!s.flasher.start(usb, s.flash, why))
        {
            tell(message, why);
            return STDFU_FAILED;
        }
        tell(message, std::string());
        return STDFU_OK;
    }

    int __TimerProc(char* message)
    {
        Service& s = service();
        std::lock_guard<std::mutex> lock(s.mutex);
        std::string text;
        // The caller has to keep polling until the end is reported, because until then the
        // operation counts as busy and __SetFile and __OnEnterApp refuse.
        const int result = s.flasher.poll(text);
        tell(message, text);
        return result;
    }

    int __GetOperationCode(void)
    {
        Service& s = service();
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.flasher.busy() ? STDFU_OPERATION_UPGRADE : STDFU_OPERATION_NONE;
    }

    int __OnCancel(void)
    {
        Service& s = service();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.flasher.cancel();
        return STDFU_OK;
    }

    int __OnEnterApp(void)
    {
        Service& s = service();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Keeps this call from opening the boot loader beside a running flashing.
        if (s.flasher.busy())
            return STDFU_FAILED;
        libusb_context* usb = s.usb();
        dfu::DfuDevice device;
        std::string why;
        const uint16_t vendor = s.hasFlash ? s.flash.vendor : s.hasInfo ? s.info.vendor : kDefaultVendor;
        // usb is tested before open uses it. The reason in why goes no further, as this entry
        // point has no message buffer.
        if (!usb || !device.open(usb, vendor, why))
            return STDFU_FAILED;
        return enterApplication(device) ? STDFU_OK : STDFU_FAILED;
    }

} // extern "C"
