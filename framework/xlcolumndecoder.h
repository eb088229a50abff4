#pragma once
#include <string>

// Spreadsheet column index (from 0) <-> column letters (A .. Z, AA .. ZZ, AAA ..), at most
// three letters. The texts returned live in the object until the next conversion of the same
// kind: copy the first before asking for a second.
class OrvXLColumn {
public:
    static constexpr int kLimit = 26 * 26 * 26; // first index without a name ("OVERFLOW")

    // The index named by the letters (lower case read as upper case); -1 for an empty text,
    // more than three characters or anything that is not a letter A-Z.
    int ColumnIndex(const char *letters);
    int ColumnIndexW(const wchar_t *letters);
    // The letters of the column; "OVERFLOW" from kLimit on; an empty text below 0.
    const char *ColumnName(int index);
    const wchar_t *ColumnNameW(int index);

    static int Power(int base, int exponent);

private:
    int accumulator_ = 0; // last index read from letters, plus one
    std::string letters_;
    std::wstring lettersW_;
};
