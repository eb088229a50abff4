#pragma once
// Upper- and lower-casing as the runs compare texts: by the Unicode rules (accented letters
// included), with a U+FEFF at the very start (a byte-order mark carried into a cell) left out,
// so that a header or keyword behind one still matches.
#include <string>
#include <string_view>

namespace run {

std::wstring Upper(std::wstring_view text);
std::wstring Lower(std::wstring_view text);

} // namespace run
