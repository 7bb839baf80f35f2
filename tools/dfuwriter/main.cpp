// dfuwriter: a DFU file of firmware for the simulated register, to try the firmware update on it
// (scripts/run.sh's demonstration):   dfuwriter OUT.dfu VERSION.BUILD [KIB]
// The file names the register's boot loader (0483:FFF0, one target), its version word carries
// the version as the firmware page reads it (2.6 -> 0x26), and the image names the version for
// the simulator, which starts again with it after the flashing.

#include "dfufilewriter.h"
#include "usbwire.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr uint32_t kFlash = 0x08000000;
// After the vector table, where a firmware keeps its own identification.
constexpr size_t kMarkAt = 0x200;

int usage()
{
    std::fputs("Usage: dfuwriter OUT.dfu VERSION.BUILD [KIB]\n"
               "Writes a DFU file of firmware VERSION.BUILD (version 1-9, build 0-999) for the\n"
               "simulated register, KIB kibibytes of image (default 64).\n",
               stderr);
    return 2;
}

bool digitsOnly(const std::string& text, size_t most)
{
    return !text.empty() && text.size() <= most && text.find_first_not_of("0123456789") == std::string::npos;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return usage();
    const std::string firmware = argv[2];
    const size_t dot = firmware.find('.');
    const std::string version = firmware.substr(0, dot);
    const std::string build = dot == std::string::npos ? std::string() : firmware.substr(dot + 1);
    // The page reads the word's hexadecimal digits: the first is the version, the rest the build.
    if (!digitsOnly(version, 1) || version == "0" || !digitsOnly(build, 3))
        return usage();
    const long kib = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 64;
    if (kib < 1 || kib > 1024)
        return usage();

    dfu::DfuFileWriter writer;
    writer.bcdDevice = uint16_t(std::strtoul((version + build).c_str(), nullptr, 16));
    writer.targets.push_back(dfu::DfuFileWriter::patternTarget(0, "Talvir-77F", kFlash, size_t(kib) * 1024));
    std::vector<uint8_t>& image = writer.targets.front().elements.front().data;
    const std::string mark = std::string(regsim::usbwire::kFirmwareMark) + firmware;
    std::memcpy(image.data() + kMarkAt, mark.c_str(), mark.size() + 1);
    if (!writer.save(argv[1]))
    {
        std::fprintf(stderr, "dfuwriter: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("dfuwriter: %s, firmware %s, version word 0x%X\n", argv[1], firmware.c_str(),
                writer.bcdDevice);
    return 0;
}
