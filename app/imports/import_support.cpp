/*
 * Text and integer helpers used by the imports. LeadingInteger and WholeInteger both skip blanks
 * and one sign with SkipBlanksAndSign, then read digits with Digits, which builds the magnitude
 * and applies the sign only at the end. The two differ only in what may follow the digits.
 */
#include "import_support.h"

#include <limits>

namespace imports {

bool CutToChars(std::wstring &text, size_t maxChars)
{
    if (text.size() <= maxChars)
        return false;
    text.resize(maxChars);
    return true;
}

namespace {
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Digits from text[i]; false on overflow. Advances i past them.
bool Digits(std::wstring_view text, size_t &i, bool negative, int64_t &value)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t v = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        const int d = text[i] - L'0';
        // This tests whether v*10+d would pass the int64 maximum before computing it. For example,
        // v = 922337203685477580 with d = 8 meets (kMax-8)/10 = 922337203685477579, so it returns
        // false, while d = 7 still fits.
        if (v > (kMax - d) / 10)
            return false;
        v = v * 10 + d;
    }
    value = negative ? -v : v;
    return true;
}

// Skips leading blanks and one sign; returns where the digits start.
size_t SkipBlanksAndSign(std::wstring_view text, bool &negative)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    return i;
}
} // namespace

bool LeadingInteger(std::wstring_view text, int64_t &value)
{
    // Set first so that an overflow leaves value at 0. Text with no digits also gives 0 and true.
    value = 0;
    bool negative = false;
    size_t i = SkipBlanksAndSign(text, negative);
    int64_t v = 0;
    if (!Digits(text, i, negative, v))
        return false;
    value = v;
    return true;
}

int64_t WholeInteger(std::wstring_view text, int64_t fallback)
{
    bool negative = false;
    size_t i = SkipBlanksAndSign(text, negative);
    const size_t first = i;
    int64_t v = 0;
    // i == first rejects text without digits, such as "" or "-". i != text.size() rejects anything
    // after the digits, trailing blanks included, so "12 " gives fallback.
    if (!Digits(text, i, negative, v) || i == first || i != text.size())
        return fallback;
    return v;
}

std::wstring TrimLeft(std::wstring_view text)
{
    size_t b = 0;
    while (b < text.size() && IsBlank(text[b]))
        ++b;
    return std::wstring(text.substr(b));
}

std::wstring TrimRight(std::wstring_view text)
{
    size_t e = text.size();
    while (e > 0 && IsBlank(text[e - 1]))
        --e;
    return std::wstring(text.substr(0, e));
}

std::wstring Trim(std::wstring_view text) { return TrimLeft(TrimRight(text)); }

std::wstring MemoLines(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a "\r" directly followed by "\n" is dropped, so "a\r\nb" becomes "a\nb" while a
        // lone "\r" stays.
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
            continue;
        out += text[i];
    }
    return out;
}

std::wstring FoldItalianVowels(std::wstring name)
{
    for (wchar_t &c : name) {
        switch (c) {
        case L'à': c = L'a'; break;
        case L'è':
        case L'é': c = L'e'; break;
        case L'ì': c = L'i'; break;
        case L'ò': c = L'o'; break;
        default: break;
        }
    }
    return name;
}

} // namespace imports
