#ifndef DFUFILE_H
#define DFUFILE_H

// A DFU file with targets: the prefix, one image per alternate setting of the boot loader, each
// a list of elements (an address and the bytes to put there), and the suffix with the device's
// ids, its version word and a CRC-32 over everything before it. Reading is bounded: nothing is
// taken from the file that the file itself does not hold.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dfu
{

struct Element
{
    uint32_t address = 0;
    std::vector<uint8_t> data;
};

struct Target
{
    uint8_t alternate = 0;
    bool named = false;
    std::string name; // at most 255 characters, as in the file
    std::vector<Element> elements;
};

class DfuFile
{
public:
    enum class Error
    {
        None,
        Open,     // cannot be read
        TooLarge, // larger than maxFileSize
        Suffix,   // no DFU suffix
        Crc,      // the suffix's CRC does not match
        Prefix,   // no prefix of a file with targets, or its image size is wrong
        Target,   // a target's header is missing or cut
        Element   // an element reaches past its target or past the image
    };

    static constexpr size_t maxFileSize = 16u * 1024u * 1024u;
    static constexpr size_t prefixSize = 11;
    static constexpr size_t targetPrefixSize = 274;
    static constexpr size_t elementHeaderSize = 8;
    static constexpr size_t suffixSize = 16;
    static constexpr size_t nameFieldSize = 255;

    uint16_t vendor = 0;
    uint16_t product = 0;
    uint16_t bcdDevice = 0;
    uint16_t bcdDfu = 0;
    std::vector<Target> targets;

    Error read(const uint8_t* data, size_t size);
    Error readPath(const std::string& path);

    size_t elementBytes() const;

    // CRC-32 (reflected 0xEDB88320) as DFU suffixes keep it: started at 0xFFFFFFFF and stored
    // without the final inversion.
    static uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0xFFFFFFFFu);
};

} // namespace dfu

#endif // DFUFILE_H
