/*
 * Converts between zero-based column indices and spreadsheet column letters. ColumnIndex weighs
 * each letter by its place from the right, and ColumnName takes letters off the right of index +
 * 1. The wide versions narrow or widen their text and go through the char versions, so all four
 * share the member strings.
 */
#include "framework/xlcolumndecoder.h"

#include <cstring>
#include <cwchar>

int OrvXLColumn::Power(int base, int exponent)
{
    int result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= base;
    return result;
}

int OrvXLColumn::ColumnIndex(const char *letters)
{
    accumulator_ = 0;
    if (letters == nullptr)
        return -1;
    // strnlen stops at 4, so a longer text is caught as too long without reading all of it.
    const size_t length = strnlen(letters, 4);
    if (length == 0 || length > 3)
        return -1;
    letters_.assign(letters, length);
    // The rightmost letter weighs 1, the one before it 26, the first of three 676.
    int sum = 0;
    for (size_t position = 0; position < length; ++position) {
        char c = letters_[length - 1 - position];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            return -1;
        // "AB": B at position 0 gives 2 × 1 and A at position 1 gives 1 × 26, so sum is 28.
        sum += (c - 'A' + 1) * Power(26, static_cast<int>(position));
    }
    accumulator_ = sum;
    // A counts as 1, so the sum is one above the index: "AB" gives 27.
    return sum - 1;
}

int OrvXLColumn::ColumnIndexW(const wchar_t *letters)
{
    if (letters == nullptr)
        return -1;
    const size_t length = wcsnlen(letters, 4);
    if (length > 3)
        return -1;
    char narrow[4] = {};
    for (size_t i = 0; i < length; ++i) {
        // A non-ASCII character is refused before the cast, so a wide character cannot narrow into
        // a letter.
        if (letters[i] > 0x7F)
            return -1; // no column letter outside ASCII
        narrow[i] = static_cast<char>(letters[i]);
    }
    return ColumnIndex(narrow);
}

const char *OrvXLColumn::ColumnName(int index)
{
    letters_.clear();
    if (index >= kLimit) {
        letters_ = "OVERFLOW";
        return letters_.c_str();
    }
    // For 27, n = 28 gives 'B' and then n = 1 gives 'A', so the result is "AB". An index below 0
    // skips the loop and gives an empty text.
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        letters_.insert(letters_.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters_.c_str();
}

const wchar_t *OrvXLColumn::ColumnNameW(int index)
{
    const std::string letters = ColumnName(index);
    lettersW_.assign(letters.begin(), letters.end());
    return lettersW_.c_str();
}
