// The DFU service's file reader and its reader of memory layout strings, on any bytes: they
// must neither read outside the input nor take more from it than it holds.

#include "dfufile.h"
#include "dfumemorylayout.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

void readFile(const uint8_t* data, size_t size)
{
    dfu::DfuFile file;
    if (file.read(data, size) == dfu::DfuFile::Error::None)
    {
        size_t taken = 0;
        for (const dfu::Target& t : file.targets)
        {
            if (t.name.size() > dfu::DfuFile::nameFieldSize)
                std::abort();
            for (const dfu::Element& e : t.elements)
                taken += e.data.size() + dfu::DfuFile::elementHeaderSize;
            taken += dfu::DfuFile::targetPrefixSize;
        }
        if (taken + dfu::DfuFile::prefixSize + dfu::DfuFile::suffixSize != size)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    readFile(data, size);
    // Again with the suffix CRC made right, so that the targets and elements behind it are read.
    if (size >= dfu::DfuFile::suffixSize)
    {
        std::vector<uint8_t> fixed(data, data + size);
        const uint32_t crc = dfu::DfuFile::crc32(fixed.data(), size - 4);
        for (int i = 0; i < 4; ++i)
            fixed[size - 4 + size_t(i)] = uint8_t(crc >> (8 * i));
        readFile(fixed.data(), fixed.size());
    }

    dfu::DfuMemoryLayout layout;
    if (layout.parse(std::string(reinterpret_cast<const char*>(data), size)))
    {
        if (layout.pages.empty() || layout.pages.size() > dfu::DfuMemoryLayout::maxPages)
            std::abort();
        for (const auto& page : layout.pages)
            if (page.size == 0 || layout.pageAt(page.start) != &page)
                std::abort();
    }
    return 0;
}
