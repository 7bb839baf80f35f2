#ifndef DFUFILEWRITER_H
#define DFUFILEWRITER_H

// Makes DFU files with targets, as the boot loader's firmware is published, for the tests and
// the benches: the same layout the service reads (dfufile.h), with a correct suffix CRC.

#include "dfufile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dfu
{

class DfuFileWriter
{
public:
    uint16_t vendor = 0x0483;
    uint16_t product = 0xFFF0;
    uint16_t bcdDevice = 0;
    uint16_t bcdDfu = 0x011A;
    std::vector<Target> targets; // names longer than 255 characters are cut

    std::vector<uint8_t> bytes() const;
    bool save(const std::string& path) const;

    // One target of one element at address, of size bytes of a pattern that differs from
    // page to page (so that a block written at the wrong place shows).
    static Target patternTarget(uint8_t alternate, const std::string& name, uint32_t address, size_t size,
                                uint8_t seed = 1);
};

} // namespace dfu

#endif // DFUFILEWRITER_H
