#ifndef DFUTEXT_H
#define DFUTEXT_H

// The service's messages are written here in UTF-8 and handed to the caller in Windows-1251.

#include <cstddef>
#include <string>

namespace dfu
{

// Writes text (UTF-8) into out as Windows-1251, cut at a whole character so that it fits
// size bytes with its NUL; characters without a Windows-1251 form become '?'. size 0 writes
// nothing.
void copyCp1251(const std::string& text, char* out, size_t size);

// printf into a std::string.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

} // namespace dfu

#endif // DFUTEXT_H
