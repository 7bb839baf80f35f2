#ifndef DFUFLASHER_H
#define DFUFLASHER_H

// Flashes a DFU file into a boot loader on a worker thread: for each target its alternate
// setting, the pages its elements touch erased, the elements written block by block, each
// block only after the status of the one before, everything read back and compared, and at
// last the boot loader told to manifest and start the new firmware. The caller polls the
// progress and may cancel.

#include "dfudevice.h"
#include "dfufile.h"
#include "dfumemorylayout.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct libusb_context;

namespace dfu
{

class DfuFlasher
{
public:
    enum class Phase
    {
        Idle,
        Running,
        Finished,
        Failed
    };

    DfuFlasher() = default;
    DfuFlasher(const DfuFlasher&) = delete;
    DfuFlasher& operator=(const DfuFlasher&) = delete;
    ~DfuFlasher();

    // Opens the boot loader of the file's vendor, checks that every element fits a writable,
    // erasable part of its target's memory layout and starts the worker; false with the reason
    // (nothing runs then).
    bool start(libusb_context* context, const DfuFile& file, std::string& why);
    // The progress: 0..100 with a status text while running; 101 or -1 with the final text
    // once, after which the flasher is idle again; -1 when idle.
    int poll(std::string& message);
    // Running, or its end not yet reported by poll().
    bool busy() const;
    // Stops the worker at the next request and waits for it; the next poll() reports -1.
    void cancel();

private:
    struct Plan
    {
        uint8_t alternate = 0;
        std::vector<uint32_t> erasePages;
        std::vector<Element> elements;
    };

    void run();
    bool flashTarget(const Plan& plan);
    bool toIdle();
    bool command(uint8_t code, uint32_t address);
    bool settle();
    bool verify(const Element& element);
    bool manifest(uint32_t address);
    bool failUsb(const char* what, int result);
    void fail(const std::string& why);
    bool sleepMs(uint32_t ms);
    void advance(size_t units, const std::string& text);
    void join();

    DfuDevice m_device;          // worker thread's while it runs
    std::vector<Plan> m_plans;   // set before the worker starts, read by it
    size_t m_totalUnits = 0;     // likewise
    uint32_t m_startAddress = 0; // likewise: where the new firmware starts
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;

    mutable std::mutex m_mutex; // guards everything below, and the cancel wait
    std::condition_variable m_wake;
    Phase m_phase = Phase::Idle;
    size_t m_doneUnits = 0;
    std::string m_message;
};

} // namespace dfu

#endif // DFUFLASHER_H
