#pragma once
// The client code as every run writes and compares it. The office's workbooks write one client's
// code in several ways: a number cell (1234), a text with the accounting software's eight digits
// ("00001234") or with the master data's own padding ("001234"). Every run writes a code from a
// number the same way, so that a table filled by one run finds the rows of another; and where
// codes tell clients of one name apart, a code of digits alone is the number it writes.
#include <cstdint>
#include <string>
#include <string_view>

namespace run {

// The largest client code taken from a number cell: fifteen digits are still exact in a
// double, anything beyond is not a code but a wrapped or rounded figure.
inline constexpr int64_t kMaxNumericCode = 999999999999999LL;

// A client code from a number cell, truncated toward zero. False for a value that is not
// finite, negative or beyond kMaxNumericCode: such a cell is not a code at all.
bool CodeFromNumber(double value, int64_t &code);

// The code written with at least eight digits, zero-padded ("%.8d"): 1234 gives "00001234".
std::wstring PaddedCode(int64_t code);

// The code of a number cell as PaddedCode writes it; empty when the number is no code.
std::wstring CodeOfNumberCell(double value);

// The code without the blanks a workbook puts around it (spaces, tabs, line breaks, non-breaking
// spaces): they are no part of it, so every run stores a code without them and every comparison
// leaves them out (" 00000201 " is the client 201).
std::wstring CodeWithoutBlanks(std::wstring_view code);

// The text as the database's COLLATE NOCASE compares it: the ASCII letters lower-cased, every
// other character as it is.
std::wstring NoCaseFolded(std::wstring_view text);

// The text by which client codes compare: two codes name the same client exactly when their keys
// are equal. Blanks around a code are left out; codes of digits alone then compare by the number
// they write ("000901", "00000901", " 901 " and "901" alike; "0" and "0000" alike), any other code
// as COLLATE NOCASE compares it.
std::wstring ClientCodeKey(std::wstring_view code);

// The same comparison as an SQL condition, in parentheses: the column (a name the caller
// writes, such as "Codice" or "Tempistica.Codice") against a code, and one column against
// another, the blanks around a stored code left out as well. A NULL column matches no code.
std::wstring ClientCodeCondition(std::wstring_view column, std::wstring_view code);
std::wstring SameClientCodeColumns(std::wstring_view column, std::wstring_view otherColumn);

} // namespace run
