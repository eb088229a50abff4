/*
 * Strips one leading U+FEFF from the text, then hands the rest to the platform's Unicode case
 * mapping for upper or lower case.
 */
#include "app/run/text_case.h"

#include "platform/rtl/casemap.h"

namespace run {

namespace {
std::wstring_view WithoutLeadingBom(std::wstring_view text)
{
    return text.starts_with(L'\uFEFF') ? text.substr(1) : text;
}
} // namespace

std::wstring Upper(std::wstring_view text) { return rtl::UpperCase(WithoutLeadingBom(text)); }

std::wstring Lower(std::wstring_view text) { return rtl::LowerCase(WithoutLeadingBom(text)); }

} // namespace run
