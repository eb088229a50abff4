/*
 * Holds the decimal separator shared by the whole process, a comma until
 * CaptureDecimalSeparatorFromEnvironment or SetDecimalSeparator changes it. It also parses typed
 * numbers with it: TextToReal rewrites the text into the '.' form that strtod reads.
 */
#include "platform/rtl/locale.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/rtl/text.h"

namespace rtl {
namespace {
wchar_t g_separator = L',';

// Languages whose usual decimal separator is the point.
bool usesPoint(const std::string &loc)
{
    static const char *const pointLocales[] = {"C", "POSIX", "en", "ja", "zh", "ko", "he", "th", "ga", "mt"};
    // The language is the part before '_', '.' or '@': "en_US.UTF-8" gives "en" and a point, while
    // "it_IT" gives a comma.
    std::string lang = loc.substr(0, loc.find_first_of("_.@"));
    for (const char *p : pointLocales)
        if (lang == p)
            return true;
    return false;
}
} // namespace

wchar_t DecimalSeparator() { return g_separator; }
void SetDecimalSeparator(wchar_t sep) { g_separator = sep; }

wchar_t CaptureDecimalSeparatorFromEnvironment()
{
    const char *names[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    // The first of these variables set to a non-empty value decides, in POSIX order of precedence.
    for (const char *n : names) {
        const char *v = std::getenv(n);
        if (v && *v) {
            std::string loc = v;
            // "C"/"POSIX" only say nothing was configured: keep the office's comma.
            if (loc == "C" || loc == "POSIX" || loc.rfind("C.", 0) == 0)
                break;
            g_separator = usesPoint(loc) ? L'.' : L',';
            return g_separator;
        }
    }
    g_separator = L',';
    return g_separator;
}

bool TextToReal(std::wstring_view text, double &value)
{
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == L' ' || text[b] == L'\t')) ++b;
    while (e > b && (text[e - 1] == L' ' || text[e - 1] == L'\t')) --e;
    if (b == e)
        return false;
    std::string ascii;
    bool digits = false, sep = false, exp = false;
    for (size_t i = b; i < e; ++i) {
        wchar_t c = text[i];
        if (c >= L'0' && c <= L'9') {
            ascii.push_back(static_cast<char>(c));
            digits = true;
        } else if (c == g_separator && !sep && !exp) {
            ascii.push_back('.');
            sep = true;
        } else if ((c == L'+' || c == L'-') &&
                   (i == b || (exp && (ascii.back() == 'e')))) {
            ascii.push_back(static_cast<char>(c));
        } else if ((c == L'e' || c == L'E') && digits && !exp) {
            ascii.push_back('e');
            exp = true;
            // The exponent needs digits of its own, so "1e" fails.
            digits = false;
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    char *end = nullptr;
    double v = std::strtod(ascii.c_str(), &end);
    // The whole text must be read and the result must be finite: "1e999" overflows and is refused.
    if (end != ascii.c_str() + ascii.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool TextToReal(std::string_view utf8, double &value) { return TextToReal(Widen(utf8), value); }

} // namespace rtl
