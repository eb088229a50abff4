#pragma once
#include <string>
#include <string_view>

// Windows-1252, the 8-bit text of the files this system writes for other programs (the record
// files of the export layer): one byte a character, so fixed widths count characters.
namespace rtl {

// The byte that stands for cp, or -1 when Windows-1252 has none.
int Windows1252Byte(char32_t cp);
// The character that byte b stands for; 0 for the five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char32_t Windows1252Char(unsigned char b);
// UTF-8 text as Windows-1252 bytes, one a character; a character without a byte (invalid
// UTF-8 included) becomes a blank, and *replaced, when given, tells whether any did.
std::string ToWindows1252(std::string_view utf8, bool *replaced = nullptr);
// Windows-1252 bytes as UTF-8 text; an undefined byte becomes a blank.
std::string FromWindows1252(std::string_view bytes);

} // namespace rtl
