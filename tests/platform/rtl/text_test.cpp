/*
 * Checks the UTF-8 helpers: conversion to and from wide strings, U+FFFD in place of invalid input,
 * cuts that keep sequences whole, encoding of a single code point, trimming of spaces, and
 * case-insensitive comparison limited to ASCII.
 */
#include <gtest/gtest.h>

#include "platform/rtl/text.h"

TEST(Text, RoundTripsAccentsAndAstralCharacters)
{
    const std::string s = "Attivit\xC3\xA0 D\xE2\x80\x99" "Amico \xF0\x9F\x98\x80";
    std::wstring w = rtl::Widen(s);
    EXPECT_EQ(w, std::wstring(L"Attivit\u00E0 D\u2019Amico \U0001F600"));
    EXPECT_EQ(rtl::Narrow(w), s);
}

TEST(Text, InvalidUtf8BecomesReplacementCharacter)
{
    // A truncated sequence gives one U+FFFD, while an overlong or surrogate sequence gives one per
    // byte: two for C0 AF, three for ED A0 80.
    struct Case { std::string in; std::wstring out; } cases[] = {
        {"a\xFF" "b", L"a\uFFFDb"},
        {"\xC3", L"\uFFFD"},                 // truncated sequence
        {"\xC0\xAF", L"\uFFFD\uFFFD"},       // overlong
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"}, // surrogate
    };
    for (const auto &c : cases)
        EXPECT_EQ(rtl::Widen(c.in), c.out) << c.in;
}

TEST(Text, CutsNeverSplitASequence)
{
    const std::string s = "ab\xC3\xA0" "c";
    // à takes bytes 2 and 3, so a 3-byte cut ends before it. Utf8CutChars counts characters, so a
    // limit of 3 keeps a, b and à.
    EXPECT_EQ(rtl::Utf8CutBytes(s, 3), "ab");
    EXPECT_EQ(rtl::Utf8CutBytes(s, 4), "ab\xC3\xA0");
    EXPECT_EQ(rtl::Utf8CutChars(s, 3), "ab\xC3\xA0");
}

TEST(Text, AppendUtf8EncodesEveryLengthAndReplacesWhatIsNoCharacter)
{
    std::string out;
    for (char32_t cp : {U'A', U'à', U'€', U'\U0001F600'})
        rtl::AppendUtf8(out, cp);
    EXPECT_EQ(out, "Aà€\U0001F600");
    out.clear();
    rtl::AppendUtf8(out, 0xD800);
    rtl::AppendUtf8(out, 0x110000);
    EXPECT_EQ(out, "\uFFFD\uFFFD");
}

TEST(Text, TrimSpacesTakesOnlySpacesAtTheEnds)
{
    EXPECT_EQ(rtl::TrimSpaces(L"  Via Roma 1  "), L"Via Roma 1");
    EXPECT_EQ(rtl::TrimSpaces(L"\tA \t"), L"\tA \t");
    EXPECT_EQ(rtl::TrimSpaces(L"   "), L"");
}

TEST(Text, EqualsIgnoringAsciiCaseFoldsOnlyAsciiLetters)
{
    EXPECT_TRUE(rtl::EqualsIgnoringAsciiCase("xl/Workbook.XML", "XL/workbook.xml"));
    EXPECT_FALSE(rtl::EqualsIgnoringAsciiCase("ab", "abc"));
    EXPECT_FALSE(rtl::EqualsIgnoringAsciiCase("[", "{")); // 0x5B and 0x7B are no letters
    EXPECT_FALSE(rtl::EqualsIgnoringAsciiCase("à", "À"));
}
