/*
 * Checks conversion between zero-based column indexes and spreadsheet letters, which count in base
 * 26 with no zero digit. For example, 26 = 1×26 + 0 gives AA, and 702 = 676 + 26 gives AAA. Names
 * stop at 17575 (YYZ), and OVERFLOW is returned above that. Parsing still accepts three letters up
 * to ZZZ, which is 26×676 + 26×26 + 26 − 1 = 18277.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/xlcolumndecoder.h"

namespace {

TEST(OrvXLColumn, LettersAndIndexesAtTheBoundaries)
{
    struct Case {
        int index;
        const char *letters;
    } cases[] = {
        {0, "A"},     {25, "Z"},     {26, "AA"},    {51, "AZ"},    {52, "BA"},    {255, "IV"},
        {676, "ZA"},  {677, "ZB"},   {701, "ZZ"},   {702, "AAA"},  {1352, "AZA"}, {16383, "XFD"},
        {17575, "YYZ"},
    };
    OrvXLColumn x;
    for (const Case &c : cases) {
        EXPECT_STREQ(x.ColumnName(c.index), c.letters) << c.index;
        EXPECT_EQ(x.ColumnIndex(c.letters), c.index) << c.letters;
        EXPECT_EQ(x.ColumnIndexW(std::wstring(c.letters, c.letters + std::char_traits<char>::length(c.letters)).c_str()),
                  c.index);
    }
    EXPECT_EQ(x.ColumnIndex("ZZZ"), 18277);
}

TEST(OrvXLColumn, EveryNamedColumnRoundTrips)
{
    OrvXLColumn x;
    for (int i = 0; i < OrvXLColumn::kLimit; ++i) {
        const std::string letters = x.ColumnName(i);
        ASSERT_EQ(x.ColumnIndex(letters.c_str()), i) << letters;
    }
}

TEST(OrvXLColumn, OutOfRangeAndNotLetters)
{
    OrvXLColumn x;
    EXPECT_STREQ(x.ColumnName(17576), "OVERFLOW");
    EXPECT_STREQ(x.ColumnName(100000), "OVERFLOW");
    EXPECT_STREQ(x.ColumnName(-1), "");
    EXPECT_STREQ(x.ColumnNameW(27), L"AB");
    EXPECT_STREQ(x.ColumnNameW(17576), L"OVERFLOW");
    // Anything but one to three ASCII letters gives -1, including empty text, digits, the
    // characters just before A and just after Z, and a two-byte UTF-8 letter.
    for (const char *bad : {"", "ABCD", "A1", "1", " A", "A-", "@", "[", "\xC3\x80"})
        EXPECT_EQ(x.ColumnIndex(bad), -1) << bad;
    EXPECT_EQ(x.ColumnIndex(nullptr), -1);
    for (const wchar_t *bad : {L"", L"ABCD", L"À", L"A\x0141"})
        EXPECT_EQ(x.ColumnIndexW(bad), -1);
    EXPECT_EQ(x.ColumnIndex("w"), 22) << "lower case names the same column";
    EXPECT_EQ(x.ColumnIndex("xfd"), 16383);
    EXPECT_EQ(OrvXLColumn::Power(26, 2), 676);
    EXPECT_EQ(OrvXLColumn::Power(26, 0), 1);
    // A negative exponent yields 1, as a zero exponent does.
    EXPECT_EQ(OrvXLColumn::Power(26, -3), 1);
}

} // namespace
