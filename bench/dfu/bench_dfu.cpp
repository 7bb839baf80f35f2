// 512 KiB flashed through the DFU service into the stand-in boot loader, beside the same DFU
// conversation held by hand in bare libusb-1.0 control transfers to the same stand-in: the
// ratio is what the service's worker, polling and checks add to the transfers themselves.

#include "benchstats.h"
#include "dfufilewriter.h"
#include "regsimdfu.h"
#include "stdfuservice.h"

#include <libusb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

namespace
{

constexpr uint32_t kFlash = 0x08000000;
constexpr size_t kImage = 512 * 1024;
const int kRepetitions = bench::repetitions(21);

// Of the last flashing through the service and by hand; printed, for the two to be compared.
unsigned long g_transfers = 0, g_bareTransfers = 0;

void plug()
{
    regsim_dfu_reset();
    regsim_dfu_set_poll_ms(0, 0);
    regsim_dfu_plug(REGSIM_DFU_VENDOR, REGSIM_DFU_PRODUCT, REGSIM_DFU_BCD);
}

double flash(const std::string& path)
{
    plug();
    char message[STDFU_MESSAGE_SIZE];
    if (__SetFile(message, path.c_str()) != 0)
        return -1;
    const double start = bench::nowSeconds();
    if (__LaunchUpgrade(message) != 0)
        return -1;
    int result;
    const timespec pause = {0, 20 * 1000};
    while ((result = __TimerProc(message)) >= 0 && result <= 100)
        nanosleep(&pause, nullptr);
    const double seconds = bench::nowSeconds() - start;
    g_transfers = regsim_dfu_transfers();
    return result == STDFU_FINISHED && regsim_dfu_programmed_bytes() == kImage ? seconds : -1;
}

// The same DFU conversation by hand on one open handle, as a bare host would hold it: the
// pages erased, the blocks written each after its status, read back, manifested.
double bare(const dfu::Element& image)
{
    plug();
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0)
        return -1;
    const double start = bench::nowSeconds();
    libusb_device_handle* handle =
        libusb_open_device_with_vid_pid(context, REGSIM_DFU_VENDOR, REGSIM_DFU_PRODUCT);
    bool ok = handle && libusb_claim_interface(handle, 0) == 0 &&
              libusb_set_interface_alt_setting(handle, 0, 0) == 0;
    const uint8_t in = LIBUSB_ENDPOINT_IN | LIBUSB_REQUEST_TYPE_CLASS | LIBUSB_RECIPIENT_INTERFACE;
    const uint8_t out = LIBUSB_ENDPOINT_OUT | LIBUSB_REQUEST_TYPE_CLASS | LIBUSB_RECIPIENT_INTERFACE;
    static unsigned char block[REGSIM_DFU_TRANSFER_SIZE];
    const auto settle = [&]
    {
        ok = ok && libusb_control_transfer(handle, in, 3, 0, 0, block, 6, 1000) == 6 &&
             libusb_control_transfer(handle, in, 3, 0, 0, block, 6, 1000) == 6 && block[4] == 5;
    };
    const auto command = [&](uint8_t code, uint32_t address)
    {
        unsigned char bytes[5] = {code, uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16),
                                  uint8_t(address >> 24)};
        ok = ok && libusb_control_transfer(handle, out, 1, 0, 0, bytes, 5, 1000) == 5;
        settle();
    };
    const auto abort = [&]
    { ok = ok && libusb_control_transfer(handle, out, 6, 0, 0, nullptr, 0, 1000) == 0; };
    const size_t blocks = image.data.size() / REGSIM_DFU_TRANSFER_SIZE;
    for (size_t page = 0; page < blocks; ++page)
        command(0x41, image.address + uint32_t(page * REGSIM_DFU_TRANSFER_SIZE));
    command(0x21, image.address);
    for (size_t i = 0; ok && i < blocks; ++i)
    {
        ok = libusb_control_transfer(handle, out, 1, uint16_t(2 + i), 0,
                                     const_cast<unsigned char*>(image.data.data()) +
                                         i * REGSIM_DFU_TRANSFER_SIZE,
                                     REGSIM_DFU_TRANSFER_SIZE, 1000) == REGSIM_DFU_TRANSFER_SIZE;
        settle();
    }
    abort();
    command(0x21, image.address);
    abort();
    for (size_t i = 0; ok && i < blocks; ++i)
        ok = libusb_control_transfer(handle, in, 2, uint16_t(2 + i), 0, block, sizeof block, 1000) ==
                 int(sizeof block) &&
             std::equal(block, block + sizeof block, image.data.begin() + long(i * REGSIM_DFU_TRANSFER_SIZE));
    abort();
    command(0x21, image.address);
    ok = ok && libusb_control_transfer(handle, out, 1, 2, 0, nullptr, 0, 1000) == 0 &&
         libusb_control_transfer(handle, in, 3, 0, 0, block, 6, 1000) == 6;
    if (handle)
        libusb_close(handle);
    const double seconds = bench::nowSeconds() - start;
    libusb_exit(context);
    ok = ok && regsim_dfu_programmed_bytes() == kImage && regsim_dfu_manifestations() == 1;
    g_bareTransfers = regsim_dfu_transfers();
    return ok ? seconds : -1;
}

} // namespace

int main()
{
    char folder[] = "/tmp/bench-dfu-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string path = std::string(folder) + "/firmware.dfu";
    dfu::DfuFileWriter writer;
    writer.targets.push_back(dfu::DfuFileWriter::patternTarget(0, "ST...", kFlash, kImage));
    const bool saved = writer.save(path);

    const char* name = "DFU flashing of 512 KiB vs the same transfers by hand (stand-in)";
    std::vector<double> m, b;
    const dfu::Element& image = writer.targets[0].elements[0];
    if (!saved || !bench::alternate(
                      kRepetitions, [&] { return flash(path); }, [&] { return bare(image); }, m, b))
    {
        bench::failed(name, regsim_dfu_last_refusal());
    }
    else
    {
        std::fprintf(stderr, "control transfers: %lu through the service, %lu by hand\n", g_transfers,
                     g_bareTransfers);
        bench::timeFigure(name, m, b, "<= 3.00", 1e3, "ms");
    }
    std::remove(path.c_str());
    rmdir(folder);
    return 0;
}
