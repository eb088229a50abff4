#include "app/run/client_code.h"

#include <cmath>
#include <cwchar>

#include "framework/apex.h"

namespace run {

namespace {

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

// The column holds a code of digits alone. An empty text holds no other character either, so
// it is refused apart.
std::wstring DigitsAloneCondition(std::wstring_view column)
{
    std::wstring col(column);
    return col + L" <> '' AND " + col + L" NOT GLOB '*[^0-9]*'";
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

std::wstring NoCaseFolded(std::wstring_view text)
{
    std::wstring folded(text);
    for (wchar_t &c : folded)
        c = FoldedChar(c);
    return folded;
}

std::wstring ClientCodeKey(std::wstring_view code)
{
    // A letter before each kind keeps a number's digits apart from a text code that reads alike.
    if (DigitsAlone(code))
        return L"N" + std::wstring(WithoutLeadingZeros(code));
    return L"T" + NoCaseFolded(code);
}

std::wstring ClientCodeCondition(std::wstring_view column, std::wstring_view code)
{
    std::wstring col(column);
    if (!DigitsAlone(code))
        return L"(" + col + L" = '" + QuoteSqlText(code) + L"' COLLATE NOCASE)";
    return L"(" + DigitsAloneCondition(column) + L" AND ltrim(" + col + L", '0') = '" +
           QuoteSqlText(WithoutLeadingZeros(code)) + L"')";
}

std::wstring SameClientCodeColumns(std::wstring_view column, std::wstring_view otherColumn)
{
    std::wstring a(column), b(otherColumn);
    return L"(" + a + L" = " + b + L" COLLATE NOCASE OR (" + DigitsAloneCondition(a) + L" AND " +
           DigitsAloneCondition(b) + L" AND ltrim(" + a + L", '0') = ltrim(" + b + L", '0')))";
}

} // namespace run
