#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>
#include <fmt/printf.h>
#include <fmt/xchar.h>

// printf-style templates of the program, formatted through {fmt}'s sprintf family (which
// ignores the C locale). Before formatting, every conversion of the template is checked
// against the kind of its argument: a conversion that does not fit its argument, or a
// count of arguments that differs from the template's, is a programming error and throws
// rtl::FormatError (a fmt::format_error), never undefined behaviour.
//
// Conversions: d i u o x X c take integers (c also a character), f F e E g G a A take
// reals, s takes a text of the template's width (const char* / std::string /
// std::string_view for Format, the wide ones for FormatW), p a pointer, %% a percent sign.
// Flags, width, precision ('*' takes an int argument) and the length modifiers
// h hh l ll j z t L are accepted.
namespace rtl {

class FormatError : public fmt::format_error {
public:
    using fmt::format_error::format_error;
};

namespace detail {

enum class ArgKind { Integer, Character, Real, NarrowText, WideText, Pointer, Other };

template <typename T>
constexpr ArgKind KindOf()
{
    using U = std::remove_cv_t<std::remove_reference_t<T>>;
    using D = std::decay_t<U>;
    if constexpr (std::is_same_v<D, bool>)
        return ArgKind::Other;
    else if constexpr (std::is_same_v<D, char> || std::is_same_v<D, wchar_t>)
        return ArgKind::Character;
    else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>)
        return ArgKind::Integer;
    else if constexpr (std::is_floating_point_v<D>)
        return ArgKind::Real;
    else if constexpr (std::is_same_v<D, char *> || std::is_same_v<D, const char *> ||
                       std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>)
        return ArgKind::NarrowText;
    else if constexpr (std::is_same_v<D, wchar_t *> || std::is_same_v<D, const wchar_t *> ||
                       std::is_same_v<D, std::wstring> || std::is_same_v<D, std::wstring_view>)
        return ArgKind::WideText;
    else if constexpr (std::is_pointer_v<D> || std::is_null_pointer_v<D>)
        return ArgKind::Pointer;
    else
        return ArgKind::Other;
}

// Throws FormatError when the template does not fit the argument kinds.
void CheckTemplate(std::string_view tmpl, std::initializer_list<ArgKind> kinds, bool wide);
void CheckTemplate(std::wstring_view tmpl, std::initializer_list<ArgKind> kinds, bool wide);

// A null text argument prints as "(null)" rather than crashing.
template <typename T>
decltype(auto) Safe(const T &value)
{
    if constexpr (std::is_same_v<T, const char *> || std::is_same_v<T, char *>)
        return value ? static_cast<const char *>(value) : "(null)";
    else if constexpr (std::is_same_v<T, const wchar_t *> || std::is_same_v<T, wchar_t *>)
        return value ? static_cast<const wchar_t *>(value) : L"(null)";
    else
        return (value);
}

} // namespace detail

template <typename... Args>
std::string Format(const char *tmpl, const Args &...args)
{
    if (tmpl == nullptr)
        throw FormatError("null format template");
    detail::CheckTemplate(std::string_view(tmpl), {detail::KindOf<Args>()...}, false);
    return fmt::sprintf(std::string_view(tmpl), detail::Safe(args)...);
}

template <typename... Args>
std::wstring FormatW(const wchar_t *tmpl, const Args &...args)
{
    if (tmpl == nullptr)
        throw FormatError("null format template");
    detail::CheckTemplate(std::wstring_view(tmpl), {detail::KindOf<Args>()...}, true);
    return fmt::sprintf(std::wstring_view(tmpl), detail::Safe(args)...);
}

} // namespace rtl
