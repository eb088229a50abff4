/*
 * Removes characters from narrow and wide texts in place, and rounds doubles to a number of
 * decimals. The narrow forms keep multi-byte UTF-8 characters whole: an ASCII character is removed
 * byte by byte, and any other goes through a wide copy.
 */
#include "framework/strhelpers.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/text.h"

void RemoveChar(char *text, char c)
{
    if (text == nullptr || c == '\0' || static_cast<unsigned char>(c) >= 0x80)
        return;
    // Two pointers compact the text: out lags behind in by the count removed so far, and the
    // terminator is written at the new end.
    char *out = text;
    for (const char *in = text; *in != '\0'; ++in)
        if (*in != c)
            *out++ = *in;
    *out = '\0';
}

void RemoveChar(std::string &text, wchar_t c)
{
    // A byte below 0x80 is never part of a multi-byte UTF-8 character, so erasing those bytes is
    // enough.
    if (static_cast<unsigned long>(c) < 0x80) {
        std::erase(text, static_cast<char>(c));
        return;
    }
    std::wstring wide = rtl::Widen(text);
    // When c is absent, the text is left as it is and not re-encoded.
    if (wide.find(c) == std::wstring::npos)
        return;
    std::erase(wide, c);
    text = rtl::Narrow(wide);
}

void RemoveCharW(wchar_t *text, wchar_t c)
{
    if (text == nullptr || c == L'\0')
        return;
    wchar_t *out = text;
    for (const wchar_t *in = text; *in != L'\0'; ++in)
        if (*in != c)
            *out++ = *in;
    *out = L'\0';
}

void RemoveCharW(std::wstring &text, wchar_t c) { std::erase(text, c); }

void TrimLeftCharW(wchar_t *text, wchar_t c)
{
    if (text == nullptr || c == L'\0' || *text != c)
        return;
    const wchar_t *in = text;
    while (*in == c)
        ++in;
    wchar_t *out = text;
    // Copies the rest down, its terminator included.
    while ((*out++ = *in++) != L'\0') {
    }
}

void TrimLeftCharW(std::wstring &text, wchar_t c)
{
    const size_t keep = text.find_first_not_of(c);
    text.erase(0, keep == std::wstring::npos ? text.size() : keep);
}

double RoundDecimals(int n, double x)
{
    // Powers of ten are exact in a double up to 10^22; a 32-bit integer would overflow at 10^10.
    double p = 1.0;
    // n above 22 scales by at most 10^22, and n at or below 0 leaves p at 1. For n 1 and x 0.25:
    // 2.5 + 0.5 floors to 3, which gives 0.3.
    for (int i = 0; i < n && i < 22; ++i)
        p *= 10.0;
    const double scaled = x * p;
    // Beyond 2^52 a double holds no fraction to round (and infinities and NaN stay as they are).
    if (!(std::fabs(scaled) < 4503599627370496.0))
        return x;
    return std::floor(scaled + 0.5) / p;
}
