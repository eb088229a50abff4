#pragma once
#include <string>
#include <string_view>

// The user's decimal separator, captured once at start-up from the environment
// (LC_ALL, LC_NUMERIC, LANG); the comma when nothing says otherwise. LC_NUMERIC
// itself stays "C" for the whole process: conversions here never use the C locale.
namespace rtl {

wchar_t DecimalSeparator();
void SetDecimalSeparator(wchar_t sep);          // tests, and the start-up capture
wchar_t CaptureDecimalSeparatorFromEnvironment(); // sets and returns it

// Text to real by the user's separator: optional blanks around, optional sign, digits with at
// most one separator, optional exponent. Thousands marks are not accepted. False on anything else.
bool TextToReal(std::wstring_view text, double &value);
bool TextToReal(std::string_view utf8, double &value);

} // namespace rtl
