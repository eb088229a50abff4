// The number and text rules the imports share.
#include <gtest/gtest.h>

#include "app/imports/import_frame.h"
#include "app/imports/import_support.h"

using namespace imports;

TEST(ImportRules, IntegersFromTextsNeverOverflow)
{
    EXPECT_EQ(WholeInteger(L"00001234", 0), 1234);
    EXPECT_EQ(WholeInteger(L" -1234567", 0), -1234567);
    EXPECT_EQ(WholeInteger(L"1234567 ", 0), 0);   // nothing may follow the digits
    // The second argument is the fallback, returned for empty text, a lone sign, or a value too
    // large for the result, as the 23-digit case below shows.
    EXPECT_EQ(WholeInteger(L"", 7), 7);
    EXPECT_EQ(WholeInteger(L"-", 7), 7);
    EXPECT_EQ(WholeInteger(L"99999999999999999999999", 7), 7);

    int64_t v = 1;
    // Leading blanks are skipped and the digits are read up to the first non-digit: "  8 ore"
    // gives 8.
    EXPECT_TRUE(LeadingInteger(L"  8 ore 30 min", v));
    EXPECT_EQ(v, 8);
    // Text with no leading digits still succeeds and yields 0; only overflow fails.
    EXPECT_TRUE(LeadingInteger(L"ore", v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(LeadingInteger(L"123456789012345678901234 ore", v));
    EXPECT_EQ(v, 0);
}

TEST(ImportRules, CutsCountCharacters)
{
    // Cuts count wide characters, not bytes: seven characters, so a cut to 7 changes nothing and
    // reports false.
    std::wstring s = L"àèìòù€x";
    EXPECT_FALSE(CutToChars(s, 7));
    EXPECT_TRUE(CutToChars(s, 6));
    EXPECT_EQ(s, L"àèìòù€");
    EXPECT_EQ(Upper(L"contabilità"), L"CONTABILITÀ");
    EXPECT_EQ(Trim(L"  a b \t"), L"a b");
}

TEST(ImportRules, FoldsLowerCaseAccentedVowelsOnly)
{
    // "ù" in "Più" is expected to stay as it is.
    EXPECT_EQ(FoldItalianVowels(L"Società Più"), L"Societa Più");
    EXPECT_EQ(FoldItalianVowels(L"CAFFÈ perché lì però"), L"CAFFÈ perche li pero");
}

// Subject keys fold the lower-case accented vowels only; the key builder does the rest.
TEST(ImportRules, NormalizeNameFoldsLowerCaseAccentsOnly)
{
    // Each key also loses its blanks and apostrophes, and an empty name gives an empty key.
    struct {
        const wchar_t *name, *key;
    } cases[] = {{L"Società Più", L"SocietaPiù"}, {L"CAFFÈ", L"CAFFÈ"}, {L"", L""}, {L"D'Amico è", L"DAmicoe"}};
    for (auto &c : cases)
        EXPECT_EQ(ImportRun::NormalizeName(c.name), c.key) << c.name;
}
