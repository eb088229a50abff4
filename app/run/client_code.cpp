#include "app/run/client_code.h"

#include <cmath>
#include <cwchar>

#include "framework/apex.h"

namespace run {

namespace {

// The blanks around a code, in C++ and as the SQL function char() writes the same set.
constexpr std::wstring_view kBlanks = L" \t\r\n\u00A0";
constexpr std::wstring_view kSqlBlanks = L"char(32, 9, 13, 10, 160)";

bool DigitsAlone(std::wstring_view code)
{
    if (code.empty())
        return false;
    for (wchar_t c : code)
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

// The digits without their leading zeros: the same text for every way of writing one number
// ("0" and "0000" both give the empty text).
std::wstring_view WithoutLeadingZeros(std::wstring_view digits)
{
    const size_t first = digits.find_first_not_of(L'0');
    return first == std::wstring_view::npos ? std::wstring_view() : digits.substr(first);
}

wchar_t FoldedChar(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// The stored code of the column without its blanks.
std::wstring TrimmedColumn(std::wstring_view column)
{
    return L"trim(" + std::wstring(column) + L", " + std::wstring(kSqlBlanks) + L")";
}

// The trimmed column holds a code of digits alone. An empty text holds no other character
// either, so it is refused apart.
std::wstring DigitsAloneCondition(const std::wstring &trimmed)
{
    return trimmed + L" <> '' AND " + trimmed + L" NOT GLOB '*[^0-9]*'";
}

} // namespace

bool CodeFromNumber(double value, int64_t &code)
{
    if (!std::isfinite(value))
        return false;
    const double whole = std::trunc(value);
    if (whole < 0 || whole > static_cast<double>(kMaxNumericCode))
        return false;
    code = static_cast<int64_t>(whole);
    return true;
}

std::wstring PaddedCode(int64_t code)
{
    wchar_t buf[32];
    std::swprintf(buf, sizeof buf / sizeof buf[0], L"%.8lld", static_cast<long long>(code));
    return buf;
}

std::wstring CodeOfNumberCell(double value)
{
    int64_t code = 0;
    return CodeFromNumber(value, code) ? PaddedCode(code) : std::wstring();
}

std::wstring CodeWithoutBlanks(std::wstring_view code)
{
    const size_t first = code.find_first_not_of(kBlanks);
    if (first == std::wstring_view::npos)
        return {};
    return std::wstring(code.substr(first, code.find_last_not_of(kBlanks) - first + 1));
}

std::wstring NoCaseFolded(std::wstring_view text)
{
    std::wstring folded(text);
    for (wchar_t &c : folded)
        c = FoldedChar(c);
    return folded;
}

std::wstring ClientCodeKey(std::wstring_view code)
{
    const std::wstring bare = CodeWithoutBlanks(code);
    // A letter before each kind keeps a number's digits apart from a text code that reads alike.
    if (DigitsAlone(bare))
        return L"N" + std::wstring(WithoutLeadingZeros(bare));
    return L"T" + NoCaseFolded(bare);
}

std::wstring ClientCodeCondition(std::wstring_view column, std::wstring_view code)
{
    const std::wstring bare = CodeWithoutBlanks(code);
    const std::wstring col = TrimmedColumn(column);
    if (!DigitsAlone(bare))
        return L"(" + col + L" = '" + QuoteSqlText(bare) + L"' COLLATE NOCASE)";
    return L"(" + DigitsAloneCondition(col) + L" AND ltrim(" + col + L", '0') = '" +
           QuoteSqlText(WithoutLeadingZeros(bare)) + L"')";
}

std::wstring SameClientCodeColumns(std::wstring_view column, std::wstring_view otherColumn)
{
    const std::wstring a = TrimmedColumn(column), b = TrimmedColumn(otherColumn);
    return L"(" + a + L" = " + b + L" COLLATE NOCASE OR (" + DigitsAloneCondition(a) + L" AND " +
           DigitsAloneCondition(b) + L" AND ltrim(" + a + L", '0') = ltrim(" + b + L", '0')))";
}

} // namespace run
