#include "framework/setsyn.h"

#include <string_view>

#include "framework/strhelpers.h"
#include "platform/rtl/text.h"

namespace {

struct SaintPrefix {
    std::wstring_view pattern;  // with its leading blank
    std::wstring_view atStart;  // written over the pattern without its blank, at the start
    std::wstring_view elsewhere; // written over the whole pattern
};

constexpr SaintPrefix kSaintPrefixes[] = {
    {L" SAN ", L"S   ", L" S   "},
    {L" SANT'", L"S    ", L" S    "},
    {L" SANTA ", L"S     ", L" S     "},
    {L" SANTO ", L"S     ", L" S     "},
    {L" SANTI ", L"S     ", L" S     "},
};

// Blanked wherever they occur, in this order. "FRAZ.", "NELL'" and "*" match inside words too.
constexpr std::wstring_view kFillers[] = {
    L" A ",    L" AL ",    L" LA ",     L" ALL'",   L" ALLO ", L" ALLA ", L" CON ",  L" E ",
    L" DI ",   L" D'",     L" DA ",     L" DE ",    L" ED ",   L" DE'",   L" DEI ",  L" DEL ",
    L" DELL'", L" DELLA ", L" DELLO ",  L" DELLE ", L" DEGLI ", L" IL ",  L" IN ",   L" LO ",
    L" LE ",   L" LI ",    L"FRAZ.",    L" SOPRA ", L" SUL ",  L" SU ",   L" SULL'", L" SULLE ",
    L" SUI ",  L" SULLO ", L" SULLA ",  L" NEL ",   L" NELLE ", L" NE'",  L"NELL'",  L"*",
};

// Dropped from the key; '~' too, which marks them on the way out.
constexpr std::wstring_view kRemoved = L"\"',.-_+#?=[]()/\\;:|!@ ~";

void Overwrite(std::wstring &text, size_t pos, std::wstring_view with)
{
    text.replace(pos, with.size(), with);
}

} // namespace

std::wstring OrvSetSyn::BuildKey(std::wstring text)
{
    for (const SaintPrefix &p : kSaintPrefixes) {
        const std::wstring_view bare = p.pattern.substr(1);
        const size_t first = text.find(bare);
        if (first == std::wstring::npos)
            continue;
        if (first == 0) {
            // Only the leading one: a later SAN in the same name stays as written.
            Overwrite(text, 0, p.atStart);
            continue;
        }
        for (size_t at = text.find(p.pattern); at != std::wstring::npos; at = text.find(p.pattern))
            Overwrite(text, at, p.elsewhere);
    }
    for (std::wstring_view filler : kFillers)
        for (size_t at = text.find(filler); at != std::wstring::npos; at = text.find(filler))
            text.replace(at, filler.size(), filler.size(), L' ');
    for (wchar_t &c : text)
        if (kRemoved.find(c) != std::wstring_view::npos)
            c = L'~';
    RemoveCharW(text, L'~');
    return text;
}

const char *OrvSetSyn::MakeKey(const char *name)
{
    narrowKey_ = rtl::Narrow(BuildKey(rtl::Widen(name ? name : "")));
    return narrowKey_.c_str();
}

const wchar_t *OrvSetSyn::MakeKeyW(const wchar_t *name)
{
    narrowInput_ = rtl::Narrow(name ? name : L"");
    const char *key = MakeKey(narrowInput_.c_str());
    wideKey_ = rtl::Widen(key);
    return wideKey_.c_str();
}
