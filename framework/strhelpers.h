#pragma once
#include <string>

// In-place text helpers and decimal rounding.

// Removes every c from a zero-terminated UTF-8 text. Only an ASCII c is removed: a byte at or
// above 0x80 is part of a multi-byte character and is never cut out of one.
void RemoveChar(char *text, char c);
// Removes every occurrence of the character c (any code point) from a UTF-8 text.
void RemoveChar(std::string &text, wchar_t c);
void RemoveCharW(wchar_t *text, wchar_t c);
void RemoveCharW(std::wstring &text, wchar_t c);
// Removes the leading run of c; a text that does not start with c is left as it is.
void TrimLeftCharW(wchar_t *text, wchar_t c);
void TrimLeftCharW(std::wstring &text, wchar_t c);

// x to n decimals, halves going up: floor(x * 10^n + 0.5) / 10^n (n <= 0 rounds to a whole
// number; -2.5 gives -2). A value with no digits left to round at that scale comes back as is.
double RoundDecimals(int n, double x);
