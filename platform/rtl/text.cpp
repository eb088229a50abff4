/*
 * Converts between UTF-8 and wide text, and cuts UTF-8 text without splitting a character.
 * Decoding goes through DecodeUtf8, which Widen calls for each non-ASCII byte. Encoding goes
 * through the local EncodeUtf8, which Narrow and AppendUtf8 share; EncodedLength sizes Narrow's
 * buffer in advance. Both directions turn bad input into U+FFFD, so the conversions have no
 * failure path.
 */
#include "platform/rtl/text.h"

namespace rtl {

size_t Utf8SequenceLength(unsigned char b)
{
    // Continuation bytes (10xxxxxx) and bytes from 0xF8 up fall through to 1, so a caller stepping
    // by this length always moves forward.
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 1;
}

// Precondition: i < s.size(). Overlong forms, surrogates and values past U+10FFFF are refused, as
// are broken or truncated sequences. For example, C0 80 decodes to 0, which is below the two-byte
// minimum 0x80, so it gives U+FFFD and advances one byte; the stray 80 then gives a second U+FFFD.
char32_t DecodeUtf8(std::string_view s, size_t &i)
{
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    size_t len = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((b & 0xE0) == 0xC0) { len = 2; cp = b & 0x1F; minimum = 0x80; }
    else if ((b & 0xF0) == 0xE0) { len = 3; cp = b & 0x0F; minimum = 0x800; }
    else if ((b & 0xF8) == 0xF0) { len = 4; cp = b & 0x07; minimum = 0x10000; }
    // The whole sequence must lie inside s before any continuation byte is read; an unknown lead
    // byte leaves len at 0 and fails here.
    bool ok = len != 0 && i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) {
        unsigned char c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) ok = false;
        else cp = (cp << 6) | (c & 0x3F);
    }
    if (ok && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
        ok = false;
    if (!ok) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

std::wstring Widen(std::string_view s)
{
    // Never more characters than bytes: written in place, then cut to what was written.
    std::wstring out(s.size(), L'\0');
    wchar_t *p = out.data();
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            *p++ = b;
            ++i;
        } else {
            *p++ = static_cast<wchar_t>(DecodeUtf8(s, i));
        }
    }
    out.resize(static_cast<size_t>(p - out.data()));
    return out;
}

namespace {
// Writes the UTF-8 bytes of cp at p and returns the end; a surrogate or a value beyond U+10FFFF
// writes U+FFFD.
char *EncodeUtf8(char *p, char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        *p++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *p++ = static_cast<char>(0xC0 | (cp >> 6));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (cp >> 12));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (cp >> 18));
        *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return p;
}

// The number of bytes EncodeUtf8 writes for cp.
size_t EncodedLength(char32_t cp)
{
    // Must agree byte for byte with EncodeUtf8, because Narrow writes into a buffer of exactly
    // this size. Surrogates fall under 0x10000, and values past U+10FFFF count as 3, the length of
    // the U+FFFD they become.
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : (cp < 0x10000 || cp > 0x10FFFF) ? 3 : 4;
}
} // namespace

void AppendUtf8(std::string &out, char32_t cp)
{
    // Four bytes is the longest sequence EncodeUtf8 writes.
    char bytes[4];
    out.append(bytes, EncodeUtf8(bytes, cp));
}

std::string Narrow(std::wstring_view w)
{
    // Sized first, then written in place: this runs on every text a row hands to the database.
    size_t bytes = 0;
    for (wchar_t wc : w)
        bytes += EncodedLength(static_cast<char32_t>(wc));
    std::string out(bytes, '\0');
    char *p = out.data();
    for (wchar_t wc : w)
        p = EncodeUtf8(p, static_cast<char32_t>(wc));
    return out;
}

std::string_view Utf8CutBytes(std::string_view s, size_t maxBytes)
{
    if (s.size() <= maxBytes)
        return s;
    // s[end] is in range because s is longer than maxBytes. If the first byte left out is a
    // continuation byte, the cut would split a sequence, so end moves back to its lead byte, which
    // is dropped too. For "aé" (61 C3 A9) and maxBytes 2, end goes from 2 to 1 and the result is
    // "a".
    size_t end = maxBytes;
    // Step back over continuation bytes to the lead byte of the sequence we would split.
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
        --end;
    return s.substr(0, end);
}

std::string Utf8CutChars(std::string_view s, size_t maxChars)
{
    size_t i = 0, count = 0;
    while (i < s.size() && count < maxChars) {
        // Characters are counted by lead-byte length alone, with continuation bytes unchecked; a
        // sequence cut short by the end of s counts as one character ending there.
        size_t len = Utf8SequenceLength(static_cast<unsigned char>(s[i]));
        if (i + len > s.size()) len = s.size() - i;
        i += len;
        ++count;
    }
    return std::string(s.substr(0, i));
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

std::wstring TrimSpaces(std::wstring_view s)
{
    size_t a = 0, b = s.size();
    // A text of only spaces ends with a == b and gives the empty string.
    while (a < b && s[a] == L' ')
        ++a;
    while (b > a && s[b - 1] == L' ')
        --b;
    return std::wstring(s.substr(a, b - a));
}

} // namespace rtl
