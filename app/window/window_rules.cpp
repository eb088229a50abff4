#include "window_rules.h"

namespace window_rules {

namespace {

// The word's final À may be stored as À, as A' (the apostrophe perhaps a typographic one) or as a
// bare A: the listed name is the same whichever it was.
bool IsLetterA(wchar_t c) { return c == L'A' || (c >= L'\u00C0' && c <= L'\u00C5'); }
bool IsApostrophe(wchar_t c) { return c == L'\'' || c == L'\u2019'; }

// Replaces stem and its ending (an A, then an apostrophe) at the first place stem stands; false
// when it stands nowhere.
bool ReplaceWordEnding(std::wstring &text, std::wstring_view stem, std::wstring_view shown)
{
    const size_t p = text.find(stem);
    if (p == std::wstring::npos)
        return false;
    size_t end = p + stem.size();
    if (end < text.size() && IsLetterA(text[end]))
        ++end;
    if (end < text.size() && IsApostrophe(text[end]))
        ++end;
    text.replace(p, end - p, shown);
    return true;
}

} // namespace

std::wstring ReportTypeDisplayText(std::wstring text)
{
    if (!ReplaceWordEnding(text, L"CONTABILIT", L"CONTABILITA'"))
        ReplaceWordEnding(text, L"SOCIET", L"SOCIETA'");
    return text;
}

std::wstring FileNameSafe(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t &c : out)
        if (c < 0x20 || c == 0x7F || std::wstring_view(L"/\\:*?\"<>|").find(c) != std::wstring_view::npos)
            c = L'_';
    return out;
}

std::wstring TankParentFolder(std::wstring_view tank)
{
    if (!tank.empty() && tank.back() == L'/')
        tank.remove_suffix(1);
    // The folder above, whatever the length of the tank's own name: a tank named with one
    // letter must not send the search two folders up, to another office's general workbook.
    const size_t slash = tank.rfind(L'/');
    if (tank.empty() || slash == std::wstring_view::npos)
        return {};
    return std::wstring(tank.substr(0, slash + 1));
}

namespace {

// Whether name ends in "PN" in any letter case, as the folder search finds the suffix.
bool EndsInPN(const std::wstring &name)
{
    const size_t n = name.size();
    return n >= 2 && (name[n - 2] == L'P' || name[n - 2] == L'p') && (name[n - 1] == L'N' || name[n - 1] == L'n');
}

} // namespace

std::vector<std::wstring> FilterExternalNames(std::vector<std::wstring> names, ExternalSuffix suffix)
{
    std::vector<std::wstring> kept;
    for (std::wstring &n : names) {
        // An office program keeps "~$" and the workbook's name beside a workbook it has open:
        // that owner file holds no rows.
        if (n.starts_with(L"~$"))
            continue;
        if (suffix == kSuffixNessuno && EndsInPN(n))
            continue;
        kept.push_back(std::move(n));
    }
    return kept;
}

rtl::CivilDate LastDayOfPreviousMonth(rtl::CivilDate day)
{
    int year = day.year, month = day.month - 1;
    if (month < 1) {
        month = 12;
        --year;
    }
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int last = kDays[month - 1];
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        last = 29;
    return {year, month, last};
}

} // namespace window_rules
