/*
 * Lays out a DFU file in memory and saves it. bytes() appends the prefix, the targets and the
 * suffix to one vector in file order, least significant byte first. Sizes known only later go in
 * as zeros and are filled in by set32(), and the CRC comes last because it covers all the bytes
 * before it. save() writes that vector out, and patternTarget() makes a target to put into the
 * list.
 */
#include "dfufilewriter.h"

#include <cstdio>

namespace dfu
{

namespace
{

void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(v >> shift));
}

void set32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

} // namespace

std::vector<uint8_t> DfuFileWriter::bytes() const
{
    // Offsets 6 to 9 hold the total size, zero until the targets are in. The target count has one
    // byte, so it can express at most 255.
    std::vector<uint8_t> out{'D', 'f', 'u', 'S', 'e', 0x01, 0, 0, 0, 0, uint8_t(targets.size())};
    for (const Target& t : targets)
    {
        const char header[] = "Target";
        out.insert(out.end(), header, header + 6);
        out.push_back(t.alternate);
        put32(out, t.named ? 1 : 0);
        std::vector<uint8_t> name(DfuFile::nameFieldSize, 0);
        for (size_t i = 0; i < t.name.size() && i < name.size(); ++i)
            name[i] = uint8_t(t.name[i]);
        out.insert(out.end(), name.begin(), name.end());
        const size_t sizeAt = out.size();
        put32(out, 0);
        put32(out, uint32_t(t.elements.size()));
        const size_t start = out.size();
        for (const Element& e : t.elements)
        {
            put32(out, e.address);
            put32(out, uint32_t(e.data.size()));
            out.insert(out.end(), e.data.begin(), e.data.end());
        }
        set32(out, sizeAt, uint32_t(out.size() - start));
    }
    // Taken before the suffix is appended, so the total leaves the suffix out.
    set32(out, 6, uint32_t(out.size()));
    put16(out, bcdDevice);
    put16(out, product);
    put16(out, vendor);
    put16(out, bcdDfu);
    out.push_back('U');
    out.push_back('F');
    out.push_back('D');
    out.push_back(uint8_t(DfuFile::suffixSize));
    put32(out, DfuFile::crc32(out.data(), out.size()));
    return out;
}

bool DfuFileWriter::save(const std::string& path) const
{
    const std::vector<uint8_t> data = bytes();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // The file is closed even after a short write, and a failing close counts too, since buffered
    // bytes may reach the disk only then.
    const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    return std::fclose(file) == 0 && written;
}

Target DfuFileWriter::patternTarget(uint8_t alternate, const std::string& name, uint32_t address, size_t size,
                                    uint8_t seed)
{
    Target t;
    t.alternate = alternate;
    t.named = true;
    t.name = name;
    Element e;
    e.address = address;
    e.data.resize(size);
    // i * 7 alone repeats every 256 bytes. The second term adds 13 per KiB: with seed 1, byte 0 is
    // 1 and byte 1024 is 14.
    for (size_t i = 0; i < size; ++i)
        e.data[i] = uint8_t(i * 7 + (i >> 10) * 13 + seed);
    t.elements.push_back(std::move(e));
    return t;
}

} // namespace dfu
