// 512 KiB flashed through the DFU service into the stand-in boot loader, beside the same DFU
// conversation held by hand in bare libusb-1.0 control transfers to the same stand-in: the
// ratio is what the service's worker, polling and checks add to the transfers themselves.
// The times decide nothing on a busy machine: the service hands the work to a thread of its own
// and is polled, and a load stretches each hand-over. The processor time both sides spend
// decides (the service's worker and the calls into the service, not the bench's polling loop).

#include "benchstats.h"
#include "dfufilewriter.h"
#include "regsimdfu.h"
#include "stdfuservice.h"
#include "threadcounts.h"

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

// Processor time of each flashing through the service and by hand, in seconds: the calling
// thread's within its calls, and the threads it started (the service's worker).
std::vector<double> g_cpu, g_bareCpu, g_callsCpu, g_workerCpu;

double threadCpu()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Processor time of the calling thread and of every thread it starts from now on, counted by
// the kernel; a started thread's time is added when it ends. Negative when not counted here.
class InheritedClock
{
public:
    InheritedClock()
    {
        perf_event_attr attr{};
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_SOFTWARE;
        attr.config = PERF_COUNT_SW_TASK_CLOCK;
        attr.inherit = 1;
        attr.exclude_hv = 1;
        fd = bench::perfEventOpen(attr, 0, -1);
    }
    ~InheritedClock()
    {
        if (fd >= 0)
            ::close(fd);
    }
    InheritedClock(const InheritedClock&) = delete;
    InheritedClock& operator=(const InheritedClock&) = delete;
    double seconds() const
    {
        uint64_t ns = 0;
        return fd >= 0 && ::read(fd, &ns, sizeof ns) == ssize_t(sizeof ns) ? double(ns) / 1e9 : -1;
    }

private:
    int fd = -1;
};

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
    const InheritedClock all;
    const double ownStart = threadCpu();
    const double start = bench::nowSeconds();
    double calls = threadCpu();
    if (__LaunchUpgrade(message) != 0)
        return -1;
    calls = threadCpu() - calls;
    int result;
    const timespec pause = {0, 20 * 1000};
    for (;;)
    {
        const double before = threadCpu();
        result = __TimerProc(message);
        calls += threadCpu() - before;
        if (result < 0 || result > 100)
            break;
        nanosleep(&pause, nullptr);
    }
    const double seconds = bench::nowSeconds() - start;
    // The worker has ended (the last poll joins it): its time is in the inherited count.
    const double total = all.seconds();
    const double worker = total - (threadCpu() - ownStart);
    g_callsCpu.push_back(calls);
    g_workerCpu.push_back(worker);
    g_cpu.push_back(total < 0 ? -1 : calls + worker);
    g_transfers = regsim_dfu_transfers();
    return result == STDFU_FINISHED && regsim_dfu_programmed_bytes() == kImage ? seconds : -1;
}

// The same DFU conversation by hand on one open handle, as a bare host would hold it: the
// pages erased, the blocks written each after its status, read back, manifested.
double bare(const dfu::Element& image)
{
    plug();
    const InheritedClock all;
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
    g_bareCpu.push_back(all.seconds());
    ok = ok && regsim_dfu_programmed_bytes() == kImage && regsim_dfu_manifestations() == 1;
    g_bareTransfers = regsim_dfu_transfers();
    return ok ? seconds : -1;
}

// The row: the times beside, the processor time's paired ratio deciding where it was counted
// (the times' where not).
void cpuFigure(const char* name, const std::vector<double>& m, const std::vector<double>& b, const char* goal)
{
    const std::vector<double> pairs = bench::pairedRatios(g_cpu, g_bareCpu);
    const bool counted = pairs.size() == m.size() && *std::min_element(g_cpu.begin(), g_cpu.end()) >= 0 &&
                         *std::min_element(g_bareCpu.begin(), g_bareCpu.end()) >= 0;
    const std::vector<double> times = bench::pairedRatios(m, b);
    bool atMost = false;
    double bound = 0;
    bench::goalBound(goal, atMost, bound);
    // The ratio column shows the figure that decides, beside its goal.
    const double ratio = counted ? bench::median(pairs) : bench::median(times);
    const std::string verdict = bench::met(ratio, goal);
    char by[96];
    const double spread = bench::relativeSpread(times), margin = std::fabs(bound - 1);
    std::snprintf(by, sizeof by, "%s (time ratio %.2f, spread %.0f %% %s margin %.0f %%)",
                  counted ? "cpu" : "time", bench::median(times), spread * 100, spread <= margin ? "<=" : ">",
                  margin * 100);
    char mine[96], theirs[96], ratios[48];
    std::snprintf(mine, sizeof mine, "sys -, ins -, cpu %.1f us (calls %.1f, worker %.1f)",
                  bench::median(g_cpu) * 1e6, bench::median(g_callsCpu) * 1e6,
                  bench::median(g_workerCpu) * 1e6);
    std::snprintf(theirs, sizeof theirs, "sys -, ins -, cpu %.1f us", bench::median(g_bareCpu) * 1e6);
    std::snprintf(ratios, sizeof ratios, "sys -, ins -, cpu %.2f", counted ? bench::median(pairs) : -1.0);
    std::printf("FIGURE\t%s\t%s\t%s\t%.2f\t%s\t%s\t%s\t%s\t%s\t%s\n", name,
                bench::withSpread(m, 1e3, "ms").c_str(), bench::withSpread(b, 1e3, "ms").c_str(), ratio, goal,
                verdict.c_str(), by, counted ? mine : "-", counted ? theirs : "-", counted ? ratios : "-");
    std::fflush(stdout);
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
        // A person waits for the flashing: the service may spend at most three times the processor
        // time of the transfers themselves, so that the machine stays free while it flashes.
        cpuFigure(name, m, b, "<= 3.00x the processor time of the transfers by hand");
    }
    std::remove(path.c_str());
    rmdir(folder);
    return 0;
}
