#pragma once
// Text helpers shared by the parts: XML escaping, the OOXML _xHHHH_ escapes, numbers.
#include <string>
#include <string_view>

namespace spreadsheet::xlsx {

// Escapes & < > (and " in attributes) for XML output.
void AppendXmlEscaped(std::string &out, std::string_view text, bool attribute);
// Cell and shared-string text: characters XML cannot carry (control characters, and CR, which
// readers would turn into LF) become _xHHHH_; a literal "_xHHHH_" keeps its underscore as _x005F_.
void AppendOoxmlText(std::string &out, std::string_view utf8);
// Decodes _xHHHH_ escapes (surrogate pairs joined; a lone surrogate gives U+FFFD).
std::string DecodeOoxmlEscapes(std::string_view text);
bool NeedsSpacePreserve(std::string_view text);

// Shortest text that reads back to the same double.
std::string NumberText(double v);
// Strict parses: the whole text must be the number.
bool ParseDouble(std::string_view text, double &v);
bool ParseUint(std::string_view text, uint64_t &v);
bool ParseBoolAttribute(std::string_view text, bool &v);  // "1"/"0"/"true"/"false"

} // namespace spreadsheet::xlsx
