/*
 * Turns a boot loader's memory layout string into a list of pages and finds the pages an address
 * range touches. parse() reads the name and then pairs of a start address and its page runs, and
 * keeps the pages sorted and free of overlaps. pageAt() relies on that order for its binary
 * search, and pagesOf() calls it page by page.
 */
#include "dfumemorylayout.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace dfu
{

namespace
{

// Empty parts are kept and there is at least one, so parse() can rely on the count to see whether
// the fields pair up.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;)
    {
        const size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

std::string trimmed(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

bool readNumber(const std::string& text, size_t& at, uint64_t& value, int base)
{
    const size_t begin = at;
    value = 0;
    while (at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])))
    {
        const char c = text[at];
        const int digit =
            std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
        // Letters pass the loop's test in base 10 too and end the number here: in "128B" the B is
        // left for the caller as the unit.
        if (digit >= base)
            break;
        value = value * uint64_t(base) + uint64_t(digit);
        // Stopping at 32 bits keeps the 64-bit arithmetic here and in parse() from overflowing.
        if (value > 0xFFFFFFFFull)
            return false;
        ++at;
    }
    return at > begin;
}

} // namespace

bool DfuMemoryLayout::parse(const std::string& text)
{
    name.clear();
    pages.clear();
    if (text.empty() || text[0] != '@')
        return false;
    const std::vector<std::string> parts = split(text.substr(1), '/');
    // A name followed by pairs makes an odd number of parts, three at the least.
    if (parts.size() < 3 || parts.size() % 2 == 0)
        return false;
    name = trimmed(parts[0]);
    std::vector<Page> read;
    for (size_t p = 1; p + 1 < parts.size(); p += 2)
    {
        const std::string address = trimmed(parts[p]);
        if (address.size() < 3 || address[0] != '0' || std::tolower(address[1]) != 'x')
            return false;
        size_t at = 2;
        uint64_t start;
        if (!readNumber(address, at, start, 16) || at != address.size())
            return false;
        // start runs on from one run to the next: "04*016Kg,01*064Kg" at 0x08000000 gives four
        // pages of 0x4000 bytes and then one at 0x08010000.
        for (const std::string& run : split(parts[p + 1], ','))
        {
            const std::string spec = trimmed(run);
            size_t i = 0;
            uint64_t count, size;
            if (!readNumber(spec, i, count, 10) || i >= spec.size() || spec[i] != '*')
                return false;
            ++i;
            if (!readNumber(spec, i, size, 10))
                return false;
            // The unit may be a blank, which trimming took away when the attribute follows it.
            uint64_t unit = 1;
            if (i < spec.size() && (spec[i] == 'K' || spec[i] == 'M' || spec[i] == 'B' || spec[i] == ' '))
            {
                unit = spec[i] == 'K' ? 1024 : spec[i] == 'M' ? 1024 * 1024 : 1;
                ++i;
            }
            if (i + 1 != spec.size() || spec[i] < 'a' || spec[i] > 'g')
                return false;
            // The letters a to g become 1 to 7, a mask of three bits that pagesOf() tests.
            const uint8_t attributes = uint8_t(spec[i] - 'a' + 1);
            size *= unit;
            // maxPages is checked before the loop, so a huge count cannot fill the memory.
            if (count == 0 || size == 0 || size > 0xFFFFFFFFull || read.size() + count > maxPages)
                return false;
            for (uint64_t n = 0; n < count; ++n)
            {
                if (start + size > 0x100000000ull)
                    return false;
                read.push_back(Page{uint32_t(start), uint32_t(size), attributes});
                start += size;
            }
        }
    }
    // Regions may be listed in any order. Pages that touch are accepted, pages that overlap are
    // not, since an address must belong to one page at most.
    std::sort(read.begin(), read.end(), [](const Page& a, const Page& b) { return a.start < b.start; });
    for (size_t i = 1; i < read.size(); ++i)
        if (uint64_t(read[i - 1].start) + read[i - 1].size > read[i].start)
            return false;
    pages = std::move(read);
    return true;
}

const DfuMemoryLayout::Page* DfuMemoryLayout::pageAt(uint32_t address) const
{
    // Finds the first page that starts after the address; the one before it is the only candidate,
    // and the address may still lie in a gap behind it.
    auto after = std::upper_bound(pages.begin(), pages.end(), address,
                                  [](uint32_t a, const Page& page) { return a < page.start; });
    if (after == pages.begin())
        return nullptr;
    const Page& page = *(after - 1);
    return uint64_t(address) < uint64_t(page.start) + page.size ? &page : nullptr;
}

bool DfuMemoryLayout::pagesOf(uint32_t address, uint64_t size, uint8_t attributes,
                              std::vector<uint32_t>& starts) const
{
    uint64_t at = address;
    const uint64_t end = uint64_t(address) + size;
    while (at < end)
    {
        // Reached when the last page ends at 2^32 and the range goes on; the cast below would wrap
        // to 0.
        if (at > 0xFFFFFFFFull)
            return false;
        const Page* page = pageAt(uint32_t(at));
        if (!page || (page->attributes & attributes) != attributes)
            return false;
        // With pages of 0x4000 bytes, 0x2000 bytes at 0x08003000 add 0x08000000 and 0x08004000.
        // Pages added before a failure stay in the list.
        if (starts.empty() || starts.back() != page->start)
            starts.push_back(page->start);
        at = uint64_t(page->start) + page->size;
    }
    return true;
}

} // namespace dfu
