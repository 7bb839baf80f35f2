/*
 * Writes the targets of a DFU file into a boot loader and checks them by reading back. start()
 * tests the whole file against the device's memory layouts and turns it into plans before anything
 * is erased; run() then works through the plans on its own thread and ends with the restart. The
 * steps return false once fail() has recorded a reason, and that ends the run. Phase, progress and
 * message are shared with poll() under m_mutex, while the device belongs to the worker until it
 * closes it. A run must be reported by poll() before the next start().
 */
#include "dfuflasher.h"

#include "dfutext.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>

namespace dfu
{

namespace
{

constexpr uint8_t kSetAddress = 0x21;
constexpr uint8_t kErasePage = 0x41;
// Data blocks count from 2: 0 carries commands, 1 is unused.
constexpr uint16_t kFirstDataBlock = 2;
// The address is set afresh before the block number could run out.
constexpr uint32_t kBlocksPerAddress = 0x4000;
// An erased page weighs as much as this many written bytes in the progress.
constexpr size_t kEraseUnits = 2048;
// A boot loader that asks for a longer wait than this is taken as hung.
constexpr uint32_t kMaxPollMs = 10000;

} // namespace

DfuFlasher::~DfuFlasher()
{
    // A std::thread that is still joinable when destroyed terminates the program, so the worker is
    // stopped and joined first.
    cancel();
}

bool DfuFlasher::start(libusb_context* context, const DfuFile& file, std::string& why)
{
    join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only poll() sets the phase back to Idle, so a run that has ended but was not yet
        // reported refuses a new start as well.
        if (m_phase != Phase::Idle)
        {
            why = "Обновление ПО уже выполняется.";
            return false;
        }
    }
    // From here on each early return has to close the device itself; after a successful start the
    // worker does it.
    if (!m_device.open(context, file.vendor, why))
        return false;

    m_plans.clear();
    m_totalUnits = 0;
    for (const Target& target : file.targets)
    {
        const DfuDevice::Alternate* alternate = m_device.alternate(target.alternate);
        DfuMemoryLayout layout;
        if (!alternate || !layout.parse(alternate->layout))
        {
            why = format("В ККТ нет области памяти для цели %u «%s».", unsigned(target.alternate),
                         target.name.c_str());
            m_device.close();
            return false;
        }
        Plan plan;
        plan.alternate = target.alternate;
        for (const Element& element : target.elements)
        {
            if (element.data.empty())
                continue;
            if (!layout.pagesOf(element.address, element.data.size(),
                                DfuMemoryLayout::Erasable | DfuMemoryLayout::Writable, plan.erasePages))
            {
                why = format("Элемент по адресу 0x%08X (%zu байт) выходит за доступную для записи память "
                             "«%s».",
                             unsigned(element.address), element.data.size(), layout.name.c_str());
                m_device.close();
                return false;
            }
            // The total is still zero only at the first element with data in the whole file, so
            // its address becomes the one the firmware is started from.
            if (m_totalUnits == 0)
                m_startAddress = element.address;
            plan.elements.push_back(element);
            // Each byte counts twice, once written and once verified. An element of 10000 bytes on
            // three pages gives 20000 + 3 * 2048 = 26144 units, so the progress stands at 23 when
            // the erasing is done.
            m_totalUnits += 2 * element.data.size();
        }
        // Elements may share pages, and pagesOf() leaves out a repeat only when it directly
        // follows. Without this step such a page would be erased and counted more than once.
        std::sort(plan.erasePages.begin(), plan.erasePages.end());
        plan.erasePages.erase(std::unique(plan.erasePages.begin(), plan.erasePages.end()),
                              plan.erasePages.end());
        m_totalUnits += plan.erasePages.size() * kEraseUnits;
        m_plans.push_back(std::move(plan));
    }
    if (m_totalUnits == 0)
    {
        why = "В файле нет данных для записи.";
        m_device.close();
        return false;
    }

    {
        // The phase must be Running before the thread exists: fail() ignores calls in any other
        // phase, and a poll() in between would report that nothing was started.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_phase = Phase::Running;
        m_doneUnits = 0;
        m_message = "Подготовка к записи.";
    }
    m_cancel = false;
    m_worker = std::thread(&DfuFlasher::run, this);
    return true;
}

int DfuFlasher::poll(std::string& message)
{
    Phase phase;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        phase = m_phase;
        message = m_message;
        if (phase == Phase::Running)
            return int(std::min<size_t>(100, m_totalUnits ? m_doneUnits * 100 / m_totalUnits : 0));
    }
    // Joined without holding m_mutex, because run() takes it at its end and would wait forever.
    // After a failure the phase changes before the worker has closed the device, so this also
    // waits for the close.
    join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_phase = Phase::Idle;
    if (phase == Phase::Finished)
        return 101;
    if (phase == Phase::Idle)
        message = "Обновление ПО не запускалось.";
    return -1;
}

bool DfuFlasher::busy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_phase != Phase::Idle;
}

void DfuFlasher::cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex although it is atomic: otherwise the notification could fall between
        // the check in sleepMs() and its wait, and the worker would sleep on for the full time. A
        // cancel that comes after the worker's last check no longer stops the run, which then ends
        // as Finished.
        m_cancel = true;
    }
    m_wake.notify_all();
    join();
}

void DfuFlasher::join()
{
    // A thread that joins itself would deadlock, hence the comparison of ids.
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
        m_worker.join();
}

void DfuFlasher::run()
{
    bool ok = true;
    for (const Plan& plan : m_plans)
        if (!(ok = flashTarget(plan)))
            break;
    if (ok)
    {
        advance(0, "Перезапуск ККТ.");
        ok = manifest(m_startAddress);
    }
    // Closed before Finished is published, so whoever sees the end can open the device again.
    m_device.close();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Nothing to record on failure: the step that returned false has already set Failed and the
    // message.
    if (ok)
    {
        m_phase = Phase::Finished;
        m_doneUnits = m_totalUnits;
        m_message = "Обновление ПО ККТ выполнено.";
    }
}

bool DfuFlasher::flashTarget(const Plan& plan)
{
    const int selected = m_device.selectAlternate(plan.alternate);
    if (selected != 0)
        return failUsb("Не удалось выбрать область памяти", selected);
    if (!toIdle())
        return false;
    size_t erased = 0;
    // All pages of the target are erased before the first write. Elements can lie on the same
    // page, and erasing between them would wipe what was just written.
    for (uint32_t page : plan.erasePages)
    {
        if (!command(kErasePage, page))
            return false;
        advance(kEraseUnits,
                format("Стирание памяти: страница %zu из %zu.", ++erased, plan.erasePages.size()));
    }

    const uint16_t chunk = m_device.transferSize();
    for (const Element& element : plan.elements)
    {
        uint32_t block = 0;
        for (size_t offset = 0; offset < element.data.size(); offset += chunk, ++block)
        {
            // True for block 0 and again after every 0x4000 blocks. With a transfer size of 64 the
            // address is set again at offset 0x100000, and the highest block number sent is
            // 0x4001.
            if (block % kBlocksPerAddress == 0 && !command(kSetAddress, element.address + uint32_t(offset)))
                return false;
            // The last block may be short: 5000 bytes at a transfer size of 2048 go out as 2048,
            // 2048 and 904 in blocks 2, 3 and 4.
            const uint16_t size = uint16_t(std::min<size_t>(chunk, element.data.size() - offset));
            // With the flag set, settle() aborts, records the cancel and returns false without
            // asking for a status.
            if (m_cancel)
                return settle();
            const int result = m_device.download(uint16_t(kFirstDataBlock + block % kBlocksPerAddress),
                                                 element.data.data() + offset, size);
            if (result < 0)
                return failUsb("Ошибка передачи блока", result);
            if (!settle())
                return false;
            advance(size, format("Запись по адресу 0x%08X.", unsigned(element.address + offset)));
        }
    }
    for (const Element& element : plan.elements)
        if (!verify(element))
            return false;
    return true;
}

// Brings the boot loader to dfuIDLE from whatever state an earlier run left it in.
bool DfuFlasher::toIdle()
{
    DfuDevice::Status status;
    int result = m_device.getStatus(status);
    // The error state is left by clearing the status, the other states by an abort. The state is
    // read again after each, as the next check depends on it. After a write the boot loader is in
    // dfuDNLOAD-IDLE, so verify() and manifest() come through the abort.
    if (result == 0 && status.state == DfuDevice::Error)
    {
        result = m_device.clearStatus();
        if (result == 0)
            result = m_device.getStatus(status);
    }
    if (result == 0 && status.state != DfuDevice::Idle)
    {
        result = m_device.abort();
        if (result == 0)
            result = m_device.getStatus(status);
    }
    if (result != 0)
        return failUsb("Загрузчик ККТ не отвечает", result);
    if (status.state != DfuDevice::Idle)
    {
        fail(format("Загрузчик ККТ не готов к записи (состояние %u).", unsigned(status.state)));
        return false;
    }
    return true;
}

bool DfuFlasher::command(uint8_t code, uint32_t address)
{
    if (m_cancel)
        return settle();
    // The command byte is followed by the address, low byte first: erasing page 0x08004000 sends
    // 41 00 40 00 08.
    const uint8_t bytes[5] = {code, uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16),
                              uint8_t(address >> 24)};
    const int result = m_device.download(0, bytes, sizeof bytes);
    if (result < 0)
        return failUsb(code == kErasePage ? "Ошибка команды стирания" : "Ошибка команды адреса", result);
    return settle();
}

// Asks for the status until the block or command is done, waiting the time the boot loader
// names before each next question. Also where a cancel ends the run.
bool DfuFlasher::settle()
{
    for (;;)
    {
        if (m_cancel)
        {
            m_device.abort();
            fail("Обновление ПО прервано.");
            return false;
        }
        DfuDevice::Status status;
        const int result = m_device.getStatus(status);
        if (result != 0)
            return failUsb("Ошибка запроса состояния", result);
        if (status.status != 0)
        {
            fail(format("Загрузчик ККТ сообщил об ошибке: %s (код %u).", DfuDevice::statusText(status.status),
                        unsigned(status.status)));
            // Leaves the error state behind for the next run; the result does not matter, as this
            // one has already failed.
            m_device.clearStatus();
            return false;
        }
        if (status.state == DfuDevice::DownloadIdle)
            return true;
        if (status.state != DfuDevice::DownloadBusy && status.state != DfuDevice::DownloadSync)
        {
            fail(format("Загрузчик ККТ в неожиданном состоянии %u.", unsigned(status.state)));
            return false;
        }
        if (status.pollMs > kMaxPollMs)
        {
            fail("Загрузчик ККТ не отвечает: слишком долгое ожидание.");
            return false;
        }
        // The result can be ignored: a cancel cuts the sleep short and is handled at the top of
        // the loop.
        if (status.pollMs)
            sleepMs(status.pollMs);
    }
}

bool DfuFlasher::verify(const Element& element)
{
    if (!toIdle() || !command(kSetAddress, element.address))
        return false;
    // The address stands; leaving the download returns to dfuIDLE, where reading starts.
    int result = m_device.abort();
    if (result != 0)
        return failUsb("Ошибка перед чтением", result);
    const uint16_t chunk = m_device.transferSize();
    std::vector<uint8_t> read(chunk);
    uint32_t block = 0;
    for (size_t offset = 0; offset < element.data.size(); offset += chunk, ++block)
    {
        if (block == kBlocksPerAddress)
        {
            block = 0;
            // An upload is under way here, and a command is a download, so the boot loader has to
            // go back to idle first. Block numbers then start again from the new address.
            if (!toIdle() || !command(kSetAddress, element.address + uint32_t(offset)))
                return false;
            if ((result = m_device.abort()) != 0)
                return failUsb("Ошибка перед чтением", result);
        }
        if (m_cancel)
            return settle();
        const uint16_t size = uint16_t(std::min<size_t>(chunk, element.data.size() - offset));
        result = m_device.upload(uint16_t(kFirstDataBlock + block), read.data(), size);
        if (result < 0)
            return failUsb("Ошибка чтения", result);
        // A short read counts as a mismatch, and testing it first keeps the comparison to bytes
        // that were really received.
        if (result != size ||
            !std::equal(read.begin(), read.begin() + size, element.data.begin() + long(offset)))
        {
            fail(format("Прочитанные из ККТ данные не совпадают с файлом (адрес 0x%08X).",
                        unsigned(element.address + offset)));
            return false;
        }
        advance(size, format("Проверка по адресу 0x%08X.", unsigned(element.address + offset)));
    }
    result = m_device.abort();
    return result == 0 || failUsb("Ошибка после чтения", result);
}

// The boot loader starts the firmware at the address pointer after an empty download; it
// may leave the bus before it answers the status, which is no failure.
bool DfuFlasher::manifest(uint32_t address)
{
    // Sets the address pointer that the empty download below starts from.
    if (!toIdle() || !command(kSetAddress, address))
        return false;
    const int result = m_device.download(kFirstDataBlock, nullptr, 0);
    if (result < 0 && result != LIBUSB_ERROR_NO_DEVICE)
        return failUsb("Ошибка команды перезапуска", result);
    DfuDevice::Status status;
    // The request lets the boot loader proceed to manifestation; its result is dropped because the
    // device may be gone already.
    m_device.getStatus(status);
    return true;
}

// Returns false in every case, so a caller can report and leave in one statement. A pipe error is
// a stalled request, which means the device refused it.
bool DfuFlasher::failUsb(const char* what, int result)
{
    if (result == LIBUSB_ERROR_NO_DEVICE)
        fail("ККТ отключена от USB во время обновления ПО.");
    else if (result == LIBUSB_ERROR_PIPE)
        fail(format("%s: загрузчик ККТ отверг запрос.", what));
    else
        fail(format("%s (%s).", what, libusb_error_name(result)));
    return false;
}

void DfuFlasher::fail(const std::string& why)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first reason stays: later failures do not overwrite it. The caller must not hold
    // m_mutex, which is not recursive.
    if (m_phase != Phase::Running)
        return;
    m_phase = Phase::Failed;
    m_message = why;
}

bool DfuFlasher::sleepMs(uint32_t ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // True after the full time, false when cancelled. The wait releases m_mutex, so poll() is not
    // held up meanwhile, and the predicate covers spurious wakeups.
    return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_cancel.load(); });
}

void DfuFlasher::advance(size_t units, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_doneUnits += units;
    m_message = text;
}

} // namespace dfu
