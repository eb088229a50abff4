/*
 * Doubles every apostrophe so a text can stand between apostrophes in an SQL literal, for wide and
 * narrow text alike. Each OrvApex method keeps its result in a member that its next call
 * overwrites.
 */
#include "framework/apex.h"

namespace {
template <typename S, typename V>
S doubleApostrophes(V text)
{
    S out;
    out.reserve(text.size() + 8);
    for (auto ch : text) {
        out.push_back(ch);
        // "l'anno" becomes "l''anno".
        if (ch == '\'')
            out.push_back(ch);
    }
    return out;
}
} // namespace

std::wstring QuoteSqlText(std::wstring_view text) { return doubleApostrophes<std::wstring>(text); }
std::string QuoteSqlText(std::string_view text) { return doubleApostrophes<std::string>(text); }

const wchar_t *OrvApex::QuoteSql(const wchar_t *text)
{
    // Null counts as empty text.
    return QuoteSql(text ? std::wstring_view(text) : std::wstring_view());
}

const wchar_t *OrvApex::QuoteSql(std::wstring_view text)
{
    result_ = QuoteSqlText(text);
    return result_.c_str();
}

const char *OrvApex::QuoteSqlA(std::string_view text)
{
    resultA_ = QuoteSqlText(text);
    return resultA_.c_str();
}
