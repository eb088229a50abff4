#pragma once
#include <string>
#include <string_view>

// Narrow text is UTF-8, wide text is std::wstring (one code point per wchar_t).
namespace rtl {

// Invalid UTF-8 decodes as U+FFFD, one per bad byte; never fails.
std::wstring Widen(std::string_view utf8);
// Unpaired surrogates and values beyond U+10FFFF encode as U+FFFD.
std::string Narrow(std::wstring_view wide);
// The code point that starts at utf8[i] (i < utf8.size()), advancing i past it; an invalid
// sequence gives U+FFFD and advances one byte.
char32_t DecodeUtf8(std::string_view utf8, size_t &i);
// Appends the UTF-8 bytes of one code point; a surrogate or a value beyond U+10FFFF appends U+FFFD.
void AppendUtf8(std::string &out, char32_t cp);

// Length in bytes of the UTF-8 sequence that starts with lead byte b (1 for a stray byte).
size_t Utf8SequenceLength(unsigned char b);
// The longest prefix of at most maxBytes bytes that does not split a UTF-8 sequence.
std::string_view Utf8CutBytes(std::string_view utf8, size_t maxBytes);
// The first maxChars characters (code points) of utf8.
std::string Utf8CutChars(std::string_view utf8, size_t maxChars);

// Equal but for the case of the letters a-z and A-Z; every other byte compares as it is.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The text without the spaces (U+0020 only) at either end.
std::wstring TrimSpaces(std::wstring_view text);

} // namespace rtl
