/*
 * Finds a USB device of a given vendor that is in DFU mode, claims its interface and carries the
 * DFU requests to it as control transfers. count() and open() use the same descriptor test, so
 * they agree on what is a match. A successful open() fills the handle, interface number, transfer
 * size and alternate settings, and close() resets them together. The requests return libusb's
 * negative codes on failure, while open() explains itself in a Russian text.
 */
#include "dfudevice.h"

#include "dfutext.h"

#include <libusb.h>

namespace dfu
{

namespace
{

constexpr uint8_t kDfuClass = 0xFE;
constexpr uint8_t kDfuSubclass = 0x01;
// Protocol 1 would be a device still running its normal program and merely able to switch to DFU;
// such an interface is not accepted.
constexpr uint8_t kDfuModeProtocol = 0x02;
constexpr uint8_t kFunctionalDescriptor = 0x21;
constexpr unsigned kTimeoutMs = 5000;

enum Request : uint8_t
{
    Detach = 0,
    Download = 1,
    Upload = 2,
    GetStatus = 3,
    ClearStatus = 4,
    GetState = 5,
    Abort = 6
};

constexpr uint8_t kOut = LIBUSB_ENDPOINT_OUT | LIBUSB_REQUEST_TYPE_CLASS | LIBUSB_RECIPIENT_INTERFACE;
constexpr uint8_t kIn = LIBUSB_ENDPOINT_IN | LIBUSB_REQUEST_TYPE_CLASS | LIBUSB_RECIPIENT_INTERFACE;

bool isDfuMode(const libusb_interface_descriptor& d)
{
    return d.bInterfaceClass == kDfuClass && d.bInterfaceSubClass == kDfuSubclass &&
           d.bInterfaceProtocol == kDfuModeProtocol;
}

// The transfer size from a DFU functional descriptor among extra descriptors, or 0.
uint16_t transferSizeIn(const unsigned char* extra, int length)
{
    // Descriptors lie one after another, each starting with its length and type. In 09 21 0B FF 00
    // 00 08 1A 01, bytes 5 and 6 are 00 08, low byte first, which gives 0x0800, or 2048 bytes.
    int at = 0;
    while (extra && at + 2 <= length)
    {
        const int size = extra[at];
        // A length of 0 would keep the walk in place for ever, and one past the end would read
        // outside the buffer.
        if (size < 2 || at + size > length)
            return 0;
        if (extra[at + 1] == kFunctionalDescriptor && size >= 7)
            return uint16_t(extra[at + 5] | (extra[at + 6] << 8));
        at += size;
    }
    return 0;
}

struct Found
{
    int interface = -1;
    uint16_t transferSize = 0;
    std::vector<std::pair<uint8_t, uint8_t>> settings; // alternate setting, string index
};

// The DFU-mode interface of dev, when it is of vendor and has one.
bool findDfuInterface(libusb_device* dev, uint16_t vendor, Found& found)
{
    libusb_device_descriptor descriptor;
    if (libusb_get_device_descriptor(dev, &descriptor) != 0 || descriptor.idVendor != vendor)
        return false;
    libusb_config_descriptor* config = nullptr;
    // Only the first configuration is looked at.
    if (libusb_get_config_descriptor(dev, 0, &config) != 0 || !config)
        return false;
    // Stops after the first interface with a DFU-mode setting, but gathers all such settings of
    // that interface.
    for (int i = 0; i < config->bNumInterfaces && found.interface < 0; ++i)
    {
        const libusb_interface& interface = config->interface[i];
        for (int a = 0; a < interface.num_altsetting; ++a)
        {
            const libusb_interface_descriptor& d = interface.altsetting[a];
            if (!isDfuMode(d))
                continue;
            found.interface = d.bInterfaceNumber;
            found.settings.emplace_back(d.bAlternateSetting, d.iInterface);
            if (!found.transferSize)
                found.transferSize = transferSizeIn(d.extra, d.extra_length);
        }
    }
    // Some devices attach the functional descriptor to the configuration instead of the interface.
    if (found.interface >= 0 && !found.transferSize)
        found.transferSize = transferSizeIn(config->extra, config->extra_length);
    libusb_free_config_descriptor(config);
    return found.interface >= 0;
}

} // namespace

DfuDevice::~DfuDevice()
{
    close();
}

int DfuDevice::count(libusb_context* context, uint16_t vendor)
{
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context, &list);
    int found = 0;
    // A failed listing gives a negative n, so the loop is skipped and the count is 0.
    for (ssize_t i = 0; i < n; ++i)
    {
        Found f;
        if (findDfuInterface(list[i], vendor, f))
            ++found;
    }
    if (list)
        libusb_free_device_list(list, 1);
    return found;
}

bool DfuDevice::open(libusb_context* context, uint16_t vendor, std::string& why)
{
    close();
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context, &list);
    if (n < 0)
    {
        why = format("Не удалось получить список устройств USB (%s).", libusb_error_name(int(n)));
        return false;
    }
    // One object serves every candidate, since a device that is turned down leaves it unchanged.
    Found found;
    libusb_device* chosen = nullptr;
    for (ssize_t i = 0; i < n && !chosen; ++i)
        if (findDfuInterface(list[i], vendor, found))
            chosen = list[i];
    // Must come before the list is freed: freeing drops the list's references, and the opened
    // handle holds its own.
    int result = chosen ? libusb_open(chosen, &m_handle) : LIBUSB_ERROR_NOT_FOUND;
    libusb_free_device_list(list, 1);
    if (!chosen)
    {
        why = "ККТ в режиме обновления ПО не обнаружена.";
        return false;
    }
    if (result != 0)
    {
        m_handle = nullptr;
        why = result == LIBUSB_ERROR_ACCESS
                  ? std::string("Нет доступа к ККТ в режиме обновления ПО: проверьте правила udev.")
                  : format("Не удалось открыть ККТ в режиме обновления ПО (%s).", libusb_error_name(result));
        return false;
    }
    // Has to precede the claim, which then detaches a kernel driver from the interface; releasing
    // attaches it again. The result is ignored because some platforms don't support this, and the
    // claim below decides.
    libusb_set_auto_detach_kernel_driver(m_handle, 1);
    result = libusb_claim_interface(m_handle, found.interface);
    if (result != 0)
    {
        why = format("Не удалось занять интерфейс DFU (%s).", libusb_error_name(result));
        // m_interface is still -1, so close() skips the release of an interface that was never
        // claimed.
        close();
        return false;
    }
    m_interface = found.interface;
    m_transferSize = found.transferSize;
    for (const auto& setting : found.settings)
    {
        Alternate alternate;
        alternate.setting = setting.first;
        // One byte is held back from the read so that the text always ends in zero. A setting with
        // string index 0, or whose text can't be read, is still listed, just without a layout.
        unsigned char text[256] = {};
        if (setting.second &&
            libusb_get_string_descriptor_ascii(m_handle, setting.second, text, sizeof text - 1) > 0)
            alternate.layout = reinterpret_cast<const char*>(text);
        m_alternates.push_back(alternate);
    }
    // Without this size the data can't be cut into blocks, so the device is given up even though
    // it is already claimed.
    if (m_transferSize == 0)
    {
        why = "Загрузчик ККТ не сообщил размер блока передачи.";
        close();
        return false;
    }
    return true;
}

void DfuDevice::close()
{
    // May be called repeatedly or after a partial open(). The interface is released while the
    // handle is still valid.
    if (m_handle)
    {
        if (m_interface >= 0)
            libusb_release_interface(m_handle, m_interface);
        libusb_close(m_handle);
    }
    m_handle = nullptr;
    m_interface = -1;
    m_transferSize = 0;
    m_alternates.clear();
}

const DfuDevice::Alternate* DfuDevice::alternate(uint8_t setting) const
{
    // The pointer leads into m_alternates and holds only until the next open() or close().
    for (const Alternate& a : m_alternates)
        if (a.setting == setting)
            return &a;
    return nullptr;
}

int DfuDevice::selectAlternate(uint8_t setting)
{
    // Needs an open device: unlike control(), this does not check the handle.
    return libusb_set_interface_alt_setting(m_handle, m_interface, setting);
}

int DfuDevice::control(uint8_t requestType, uint8_t request, uint16_t value, uint8_t* data, uint16_t size)
{
    if (!m_handle)
        return LIBUSB_ERROR_NO_DEVICE;
    // The result is the number of bytes transferred, which may be below size, or a negative libusb
    // code. The interface number travels as the request's index.
    return libusb_control_transfer(m_handle, requestType, request, value, uint16_t(m_interface), data, size,
                                   kTimeoutMs);
}

int DfuDevice::download(uint16_t block, const uint8_t* data, uint16_t size)
{
    // libusb takes the buffer as not const for both directions; an OUT transfer only reads it.
    return control(kOut, Download, block, const_cast<uint8_t*>(data), size);
}

int DfuDevice::upload(uint16_t block, uint8_t* data, uint16_t size)
{
    // In DFU, fewer bytes than asked for mark the end of the device's data, so the caller has to
    // look at the count.
    return control(kIn, Upload, block, data, size);
}

int DfuDevice::getStatus(Status& status)
{
    uint8_t answer[6] = {};
    const int result = control(kIn, GetStatus, 0, answer, sizeof answer);
    if (result < 0)
        return result;
    // A short answer is an error and leaves the caller's status untouched.
    if (result < int(sizeof answer))
        return LIBUSB_ERROR_IO;
    status.status = answer[0];
    // The wait is a 24-bit number, low byte first: 2C 01 00 is 0x00012C, or 300 ms.
    status.pollMs = uint32_t(answer[1] | (answer[2] << 8) | (answer[3] << 16));
    status.state = answer[4];
    return 0;
}

int DfuDevice::clearStatus()
{
    return control(kOut, ClearStatus, 0, nullptr, 0);
}

int DfuDevice::abort()
{
    return control(kOut, Abort, 0, nullptr, 0);
}

const char* DfuDevice::statusText(uint8_t status)
{
    // The status code is the index, so the order must stay: 8 gives "адрес вне памяти устройства".
    // Codes from 16 up get the general text.
    static const char* const texts[] = {
        "нет ошибки",
        "файл не для этого устройства",
        "файл не прошёл проверку устройства",
        "запись в память невозможна",
        "стирание памяти не удалось",
        "память не стёрта",
        "ошибка программирования памяти",
        "записанные данные не совпадают",
        "адрес вне памяти устройства",
        "получены не все данные",
        "программа в устройстве повреждена",
        "ошибка изготовителя",
        "неожиданный сброс USB",
        "неожиданный сброс питания",
        "неизвестная ошибка",
        "запрос отвергнут устройством",
    };
    return status < sizeof texts / sizeof texts[0] ? texts[status] : "неизвестная ошибка";
}

} // namespace dfu
