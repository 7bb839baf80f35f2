// The DFU service's file reader and its reader of memory layout strings, on any bytes: they
// must neither read outside the input nor take more from it than it holds.

#include "dfufile.h"
#include "dfumemorylayout.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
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
