#pragma once
// Small text and number rules shared by the import procedures. No Qt and no form state here,
// so each rule can be tested on its own.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/run/client_code.h"
#include "app/run/text_case.h"

namespace imports {

// A client code from a number cell, written as the report and every import write it.
using run::CodeFromNumber;
using run::PaddedCode;

// Cuts text to its first maxChars characters (wide text holds one character per element, so
// a cut never splits one). True when something was cut.
bool CutToChars(std::wstring &text, size_t maxChars);

// The integer at the start of text: leading blanks skipped, an optional sign, then digits up
// to the first other character; 0 when there are none. A run of digits too long for 64 bits
// gives 0 and false.
bool LeadingInteger(std::wstring_view text, int64_t &value);

// The whole text as an integer (leading blanks and a sign allowed, nothing after the digits);
// fallback on anything else, an overflow included.
int64_t WholeInteger(std::wstring_view text, int64_t fallback);

// Blanks (U+0020 and tabs) cut at both ends / at the start / at the end.
std::wstring Trim(std::wstring_view text);
std::wstring TrimLeft(std::wstring_view text);
std::wstring TrimRight(std::wstring_view text);

// Upper- and lower-cased as every run compares texts.
using run::Lower;
using run::Upper;

// Folds the lower-case accented vowels à è é ì ò to plain vowels; nothing else changes.
std::wstring FoldItalianVowels(std::wstring name);

// "\r\n" line breaks as the message memo shows them.
std::wstring MemoLines(std::wstring_view text);

} // namespace imports
