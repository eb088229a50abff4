/*
 * Checks a printf-style template against the kinds of its arguments before {fmt} formats it. Check
 * walks the template as printf reads it, and each conversion and each '*' consumes the next kind
 * in order. Fits decides whether that kind suits the conversion letter. Any mismatch, shortage or
 * surplus throws FormatError naming the offset of the '%'.
 */
#include "platform/rtl/format.h"

namespace rtl::detail {
namespace {

const char *KindName(ArgKind k)
{
    switch (k) {
    case ArgKind::Integer: return "an integer";
    case ArgKind::Character: return "a character";
    case ArgKind::Real: return "a real";
    case ArgKind::NarrowText: return "a narrow text";
    case ArgKind::WideText: return "a wide text";
    case ArgKind::Pointer: return "a pointer";
    case ArgKind::Other: break;
    }
    return "an unsupported value";
}

bool Fits(char conversion, ArgKind k, bool wide)
{
    // 'c' accepts integers as well as characters; 's' wants the text width the caller passed in
    // `wide`, whatever the template's own character type.
    switch (conversion) {
    case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'c':
        return k == ArgKind::Integer || k == ArgKind::Character;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        return k == ArgKind::Real;
    case 's':
        return k == (wide ? ArgKind::WideText : ArgKind::NarrowText);
    case 'p':
        return k == ArgKind::Pointer;
    default:
        return false;
    }
}

template <typename Char>
void Check(std::basic_string_view<Char> t, std::initializer_list<ArgKind> kinds, bool wide)
{
    const ArgKind *arg = kinds.begin();
    const ArgKind *end = kinds.end();
    size_t used = 0;
    // Argument numbers in messages count from 1.
    auto take = [&](char conversion, size_t at) {
        if (arg == end)
            throw FormatError(fmt::format("template conversion '%{}' at offset {} has no argument",
                                          conversion, at));
        if (!Fits(conversion, *arg, wide))
            throw FormatError(fmt::format("template conversion '%{}' at offset {} given {} (argument {})",
                                          conversion, at, KindName(*arg), used + 1));
        ++arg;
        ++used;
    };
    // The set characters are ASCII, so each is simply widened to Char for the comparison.
    auto is = [](Char c, const char *set) {
        for (; *set; ++set)
            if (c == static_cast<Char>(*set))
                return true;
        return false;
    };

    size_t i = 0;
    const size_t n = t.size();
    // A width or precision: '*' takes an int argument, otherwise digits (possibly none).
    auto skipCount = [&](size_t at) {
        if (i < n && t[i] == static_cast<Char>('*')) {
            take('d', at);
            ++i;
        } else {
            while (i < n && t[i] >= static_cast<Char>('0') && t[i] <= static_cast<Char>('9'))
                ++i;
        }
    };
    while (i < n) {
        if (t[i] != static_cast<Char>('%')) {
            ++i;
            continue;
        }
        const size_t at = i++;
        // "%%" consumes no argument.
        if (i < n && t[i] == static_cast<Char>('%')) {
            ++i;
            continue;
        }
        while (i < n && is(t[i], "-+ #0"))
            ++i;
        // In "%*.*f" both stars take an int, so the kinds must be Integer, Integer, Real.
        skipCount(at); // width
        if (i < n && t[i] == static_cast<Char>('.')) {
            ++i;
            skipCount(at); // precision
        }
        // Modifiers are skipped in any number and combination; they do not change which kind a
        // conversion accepts.
        while (i < n && is(t[i], "hljztL"))
            ++i;
        if (i >= n)
            throw FormatError(fmt::format("template ends inside the conversion at offset {}", at));
        const Char c = t[i++];
        // c < 0 catches a plain char above 0x7F, which is negative where char is signed.
        if (c < 0 || c > 0x7E || !is(c, "diuoxXcfFeEgGaAsp"))
            throw FormatError(fmt::format("template has an unknown conversion at offset {}", at));
        take(static_cast<char>(c), at);
    }
    // Too few arguments already threw in take, so this is the surplus case: "%d" given two
    // arguments gives "template takes 1 argument(s), 2 given".
    if (arg != end)
        throw FormatError(fmt::format("template takes {} argument(s), {} given", used, kinds.size()));
}

} // namespace

void CheckTemplate(std::string_view tmpl, std::initializer_list<ArgKind> kinds, bool wide)
{
    Check(tmpl, kinds, wide);
}

void CheckTemplate(std::wstring_view tmpl, std::initializer_list<ArgKind> kinds, bool wide)
{
    Check(tmpl, kinds, wide);
}

} // namespace rtl::detail
