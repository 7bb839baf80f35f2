#ifndef DFUMEMORYLAYOUT_H
#define DFUMEMORYLAYOUT_H

// The memory layout a boot loader names in an alternate setting's string, as
// "@Internal Flash  /0x08000000/04*016Kg,01*064Kg/0x1FFF7800/01*512 e": a name, then for each
// region its start and its runs of count*size pages with a unit (' ', 'B', 'K' or 'M') and an
// attribute letter a..g (bit 0 readable, bit 1 erasable, bit 2 writable, counting from 'a' = 1).

#include <cstdint>
#include <string>
#include <vector>

namespace dfu
{

class DfuMemoryLayout
{
public:
    enum Attribute : uint8_t
    {
        Readable = 1,
        Erasable = 2,
        Writable = 4
    };

    struct Page
    {
        uint32_t start = 0;
        uint32_t size = 0;
        uint8_t attributes = 0;
    };

    // A layout of more pages than this is refused rather than listed.
    static constexpr size_t maxPages = 65536;

    std::string name;
    std::vector<Page> pages; // by address, not overlapping

    bool parse(const std::string& text);
    // The page that holds address, or null.
    const Page* pageAt(uint32_t address) const;
    // Adds the starts of the pages that [address, address + size) touches, when every one of
    // them has all of the attributes; false when a byte lies outside the layout or lacks them.
    // A page touched by an earlier call may be added again.
    bool pagesOf(uint32_t address, uint64_t size, uint8_t attributes, std::vector<uint32_t>& starts) const;
};

} // namespace dfu

#endif // DFUMEMORYLAYOUT_H
