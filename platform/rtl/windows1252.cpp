/*
 * Maps between code points and Windows-1252 bytes. A 32-entry table covers 0x80..0x9F, and every
 * other byte stands for the code point of the same value. Whole UTF-8 strings convert both ways by
 * decoding or appending one code point per byte.
 */
#include "platform/rtl/windows1252.h"

#include "platform/rtl/text.h"

namespace rtl {

namespace {

// 0x80..0x9F; from 0xA0 on the bytes are the Latin-1 characters of the same value.
constexpr char32_t kFrom80To9F[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

int Windows1252Byte(char32_t cp)
{
    // cp 0 returns here, before the scan, so the zeros that mark undefined bytes in the table are
    // never matched.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kFrom80To9F[i] == cp)
            return 0x80 + i;
    return -1;
}

char32_t Windows1252Char(unsigned char b)
{
    return (b >= 0x80 && b < 0xA0) ? kFrom80To9F[b - 0x80] : b;
}

std::string ToWindows1252(std::string_view utf8, bool *replaced)
{
    std::string out;
    out.reserve(utf8.size());
    bool any = false;
    for (size_t i = 0; i < utf8.size();) {
        const int b = Windows1252Byte(DecodeUtf8(utf8, i));
        any = any || b < 0;
        out.push_back(b < 0 ? ' ' : static_cast<char>(b));
    }
    if (replaced)
        *replaced = any;
    return out;
}

std::string FromWindows1252(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        const char32_t cp = Windows1252Char(b);
        // b != 0 separates the undefined bytes, whose table entry is 0, from a real NUL byte,
        // which stays U+0000.
        AppendUtf8(out, b != 0 && cp == 0 ? U' ' : cp);
    }
    return out;
}

} // namespace rtl
