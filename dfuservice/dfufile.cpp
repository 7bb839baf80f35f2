/*
 * Checks a DFU file and splits it into targets and elements. readPath() loads the bytes and passes
 * them to read(), which checks the suffix and its CRC first, then the prefix, then walks the
 * targets with one running offset. The result is gathered in a local list and moved into the
 * object at the very end, so a read() that fails leaves no targets and zero ids.
 */
#include "dfufile.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace dfu
{

namespace
{

uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

struct FileCloser
{
    // unique_ptr calls its deleter for a non-null pointer only, so a failed fopen() does not reach
    // fclose().
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

uint32_t DfuFile::crc32(const uint8_t* data, size_t size, uint32_t crc)
{
    static const std::array<uint32_t, 256> table = []
    {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n)
        {
            uint32_t c = n;
            // The mask is all ones when the low bit is set and zero otherwise, so the polynomial
            // goes in without a branch. For n = 128 seven shifts bring c to 1 and the eighth gives
            // 0xEDB88320, which is table[128].
            for (int bit = 0; bit < 8; ++bit)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            t[n] = c;
        }
        return t;
    }();
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
}

size_t DfuFile::elementBytes() const
{
    size_t total = 0;
    for (const Target& t : targets)
        for (const Element& e : t.elements)
            total += e.data.size();
    return total;
}

DfuFile::Error DfuFile::read(const uint8_t* data, size_t size)
{
    targets.clear();
    vendor = product = bcdDevice = bcdDfu = 0;
    if (size > maxFileSize)
        return Error::TooLarge;
    if (size < suffixSize)
        return Error::Suffix;

    const uint8_t* suffix = data + size - suffixSize;
    if (std::memcmp(suffix + 8, "UFD", 3) != 0 || suffix[11] != suffixSize)
        return Error::Suffix;
    if (crc32(data, size - 4) != le32(suffix + 12))
        return Error::Crc;

    if (size < prefixSize + suffixSize || std::memcmp(data, "DfuSe", 5) != 0 || data[5] != 0x01)
        return Error::Prefix;
    const size_t imageSize = le32(data + 6);
    // The image size counts the prefix too, as the running offset does. It is at least prefixSize
    // here, so imageSize - at below cannot wrap.
    if (imageSize != size - suffixSize)
        return Error::Prefix;
    const unsigned targetCount = data[10];

    std::vector<Target> read;
    size_t at = prefixSize;
    for (unsigned t = 0; t < targetCount; ++t)
    {
        if (imageSize - at < targetPrefixSize || std::memcmp(data + at, "Target", 6) != 0)
            return Error::Target;
        const uint8_t* header = data + at;
        Target target;
        target.alternate = header[6];
        target.named = le32(header + 7) != 0;
        const char* name = reinterpret_cast<const char*>(header + 11);
        // The name may fill the whole field without a terminator.
        target.name.assign(name, strnlen(name, nameFieldSize));
        const size_t targetSize = le32(header + 266);
        const uint32_t elementCount = le32(header + 270);
        at += targetPrefixSize;
        if (targetSize > imageSize - at)
            return Error::Element;
        const size_t targetEnd = at + targetSize;
        // elementCount comes unchecked from the file, but each round uses up at least the eight
        // header bytes, so the target's size bounds the loop.
        for (uint32_t e = 0; e < elementCount; ++e)
        {
            if (targetEnd - at < elementHeaderSize)
                return Error::Element;
            Element element;
            element.address = le32(data + at);
            const size_t elementSize = le32(data + at + 4);
            at += elementHeaderSize;
            // The sum is taken in 64 bits: 16 bytes at 0xFFFFFFF0 end exactly at 2^32 and pass, 17
            // do not.
            if (elementSize > targetEnd - at || uint64_t(element.address) + elementSize > 0x100000000ull)
                return Error::Element;
            element.data.assign(data + at, data + at + elementSize);
            at += elementSize;
            target.elements.push_back(std::move(element));
        }
        if (at != targetEnd)
            return Error::Element;
        read.push_back(std::move(target));
    }
    if (at != imageSize)
        return Error::Element;

    bcdDevice = le16(suffix);
    product = le16(suffix + 2);
    vendor = le16(suffix + 4);
    bcdDfu = le16(suffix + 6);
    targets = std::move(read);
    return Error::None;
}

DfuFile::Error DfuFile::readPath(const std::string& path)
{
    targets.clear();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return Error::Open;
    // Read one byte past the bound: a larger file is refused without reading it whole.
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
    {
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > maxFileSize)
            return Error::TooLarge;
    }
    // fread() returns 0 both at the end and on an error; a partly read file must not go on to
    // read().
    if (std::ferror(file.get()))
        return Error::Open;
    return read(bytes.data(), bytes.size());
}

} // namespace dfu
