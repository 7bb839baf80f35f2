#ifndef DFUDEVICE_H
#define DFUDEVICE_H

// One boot loader in DFU mode over libusb-1.0: the device of a vendor with a DFU-mode
// interface (class FE, subclass 01, protocol 02), its alternate settings with their memory
// layout strings, its transfer size, and the class requests of DFU with ST's extensions.

#include <cstdint>
#include <string>
#include <vector>

struct libusb_context;
struct libusb_device_handle;

namespace dfu
{

class DfuDevice
{
public:
    enum State : uint8_t
    {
        AppIdle = 0,
        AppDetach = 1,
        Idle = 2,
        DownloadSync = 3,
        DownloadBusy = 4,
        DownloadIdle = 5,
        ManifestSync = 6,
        Manifest = 7,
        ManifestWaitReset = 8,
        UploadIdle = 9,
        Error = 10
    };

    struct Status
    {
        uint8_t status = 0;
        uint32_t pollMs = 0;
        uint8_t state = 0;
    };

    struct Alternate
    {
        uint8_t setting = 0;
        std::string layout;
    };

    DfuDevice() = default;
    DfuDevice(const DfuDevice&) = delete;
    DfuDevice& operator=(const DfuDevice&) = delete;
    ~DfuDevice();

    // How many devices of vendor show a DFU-mode interface.
    static int count(libusb_context* context, uint16_t vendor);

    // Opens the first such device and claims its DFU interface; false with the reason.
    bool open(libusb_context* context, uint16_t vendor, std::string& why);
    void close();

    const std::vector<Alternate>& alternates() const { return m_alternates; }
    const Alternate* alternate(uint8_t setting) const;
    uint16_t transferSize() const { return m_transferSize; }

    // libusb results: 0 or the byte count, a negative LIBUSB_ERROR_* on failure.
    int selectAlternate(uint8_t setting);
    int download(uint16_t block, const uint8_t* data, uint16_t size);
    int upload(uint16_t block, uint8_t* data, uint16_t size);
    int getStatus(Status& status);
    int clearStatus();
    int abort();

    static const char* statusText(uint8_t status);

private:
    int control(uint8_t requestType, uint8_t request, uint16_t value, uint8_t* data, uint16_t size);

    libusb_device_handle* m_handle = nullptr;
    int m_interface = -1;
    uint16_t m_transferSize = 0;
    std::vector<Alternate> m_alternates;
};

} // namespace dfu

#endif // DFUDEVICE_H
