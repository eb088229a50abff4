/*
 * Checks rtl::UpperCase and rtl::LowerCase on wide strings, mapping one character at a time with
 * no context. A character may map to several, as ß does to SS and a ligature does to two letters.
 * There is no Turkish or final-sigma rule. Characters above U+FFFF and embedded nulls are mapped
 * like any other, and values that are no code point pass through unchanged.
 */
#include <gtest/gtest.h>

#include "platform/rtl/casemap.h"

TEST(CaseMap, FullMappingsOneCharacterAtATime)
{
    // Each row holds a text and its expected full upper and lower case. The rows with ß,
    // ligatures, ŉ, U+0390 and İ grow the string, so a result can be longer than its input.
    struct Case {
        std::wstring text;
        std::wstring upper;
        std::wstring lower;
    } cases[] = {
        {L"Conto 2024, n. 7/b!", L"CONTO 2024, N. 7/B!", L"conto 2024, n. 7/b!"},
        {L"Perché più città è là, Però", L"PERCHÉ PIÙ CITTÀ È LÀ, PERÒ", L"perché più città è là, però"},
        {L"ÀÈÉÌÒÙ àèéìòù", L"ÀÈÉÌÒÙ ÀÈÉÌÒÙ", L"àèéìòù àèéìòù"},
        {L"Straße", L"STRASSE", L"straße"},
        {L"ﬁne ﬂ", L"FINE FL", L"ﬁne ﬂ"},
        {L"ŉ", L"\u02BCN", L"ŉ"},
        {L"\u0390", L"\u0399\u0308\u0301", L"\u0390"},
        {L"İstanbul", L"İSTANBUL", L"i\u0307stanbul"},
        {L"ıi", L"II", L"ıi"},
        // No final-sigma rule: Σ lower-cases to σ at the end of a word too; ς upper-cases to Σ.
        {L"ΟΔΟΣ Σίσυφος", L"ΟΔΟΣ ΣΊΣΥΦΟΣ", L"οδοσ σίσυφος"},
        {L"ǅ", L"Ǆ", L"ǆ"},
        {L"\U00010400\U00010428", L"\U00010400\U00010400", L"\U00010428\U00010428"},
        {L"中文 €", L"中文 €", L"中文 €"},
        {std::wstring(L"a\0b", 3), std::wstring(L"A\0B", 3), std::wstring(L"a\0b", 3)},
        {L"", L"", L""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rtl::UpperCase(c.text), c.upper) << c.upper;
        EXPECT_EQ(rtl::LowerCase(c.text), c.lower) << c.lower;
    }
}

TEST(CaseMap, ValuesThatAreNoCodePointStayAsTheyAre)
{
    // Surrogates, values above U+10FFFF and a negative wchar_t sit between two ASCII letters,
    // which show that the mapping still runs around them.
    const std::wstring odd = {L'a', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF),
                              static_cast<wchar_t>(0x110000), static_cast<wchar_t>(0x7FFFFFFF),
                              static_cast<wchar_t>(-1), L'b'};
    std::wstring upper = odd, lower = odd;
    upper.front() = L'A';
    upper.back() = L'B';
    EXPECT_EQ(rtl::UpperCase(odd), upper);
    EXPECT_EQ(rtl::LowerCase(upper), odd);
}
