/*
 * Turns UTF-8 messages into Windows-1251 for fixed char buffers and builds strings from printf
 * patterns. Input is decoded one code point at a time and each code point becomes exactly one
 * output byte. The count of written bytes is therefore also the count of characters, and a cut
 * cannot split one.
 */
#include "dfutext.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace dfu
{

namespace
{

// Decodes one UTF-8 character at text[at]; advances at. A broken sequence gives U+FFFD.
char32_t nextCodePoint(const std::string& text, size_t& at)
{
    const unsigned char lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80)
        return lead;
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (more < 0)
        return 0xFFFD;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 following bytes.
    // Thus 0xD0 0x81 gives 0x10, then 0x401.
    char32_t cp = lead & (0x3F >> more);
    for (; more > 0; --more)
    {
        // The byte that breaks a sequence is not consumed; the next call decodes it as a character
        // of its own.
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return cp;
}

unsigned char toCp1251(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<unsigned char>(cp);
    if (cp >= 0x0410 && cp <= 0x044F)
        return static_cast<unsigned char>(0xC0 + (cp - 0x0410));
    switch (cp)
    {
    case 0x0401: // Ё
        return 0xA8;
    case 0x0451: // ё
        return 0xB8;
    case 0x00AB: // «
        return 0xAB;
    case 0x00BB: // »
        return 0xBB;
    case 0x2013: // –
        return 0x96;
    case 0x2014: // —
        return 0x97;
    case 0x2116: // №
        return 0xB9;
    case 0x00A0:
        return 0xA0;
    default:
        return '?';
    }
}

} // namespace

void copyCp1251(const std::string& text, char* out, size_t size)
{
    if (size == 0)
        return;
    size_t written = 0;
    size_t at = 0;
    // One byte stays reserved for the NUL, so size 1 gives an empty string.
    while (at < text.size() && written + 1 < size)
        out[written++] = static_cast<char>(toCp1251(nextCodePoint(text, at)));
    out[written] = '\0';
}

std::string format(const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text;
    if (length > 0)
    {
        std::vector<char> buffer(size_t(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), pattern, again);
        text.assign(buffer.data(), size_t(length));
    }
    va_end(again);
    return text;
}

} // namespace dfu
