#pragma once
#include <string>
#include <string_view>

// Upper and lower case by Unicode's full case mappings (Unicode 14), each character on its own:
// ß becomes SS, ﬁ FI, ŉ ʼN, İ lower-cased i + U+0307, and Σ always σ (no final-sigma rule).
// These are the results of QString::toUpper/toLower; the C locale plays no part. Characters
// without a mapping, and values that are no code point (surrogates, beyond U+10FFFF), stay as
// they are. The tables come from tools/make_case_tables.py.
namespace rtl {

std::wstring UpperCase(std::wstring_view text);
std::wstring LowerCase(std::wstring_view text);

} // namespace rtl
