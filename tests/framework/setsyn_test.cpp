/*
 * Tests OrvSetSyn, which turns a name into a key through MakeKey (narrow UTF-8) and MakeKeyW
 * (wide); NarrowKey returns the last key in narrow form. Keys drop blanks, punctuation, some short
 * words and articles before an apostrophe, and shorten a leading SAN or SANTA before a word to S.
 * Matching is case-sensitive. Further tests cover the helpers RemoveChar, RemoveCharW and
 * TrimLeftCharW, and RoundDecimals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/setsyn.h"
#include "framework/strhelpers.h"
#include "platform/rtl/text.h"

namespace {

TEST(OrvSetSyn, KeysOfNames)
{
    struct Case {
        const char *name;
        const char *key;
    } cases[] = {
        {"SAN MARCO SNC", "SMARCOSNC"},
        {"BAR DI SANTA LUCIA S.R.L.", "BARSLUCIASRL"},
        {"BAR SANTA LUCIA SRL", "BARSLUCIASRL"},
        {"SANT'ANNA SAS", "SANNASAS"},
        {"ROSSI E BIANCHI & C.", "ROSSIBIANCHI&C"},
        {"FARMACIA DELL'ORTO", "FARMACIAORTO"},
        {"PIZZERIA DA GINO - FRAZ. BORGO", "PIZZERIAGINOBORGO"},
        {"SAN PAOLO E SAN PIETRO", "SPAOLOSANPIETRO"},
        {"Bar di Santa Lucia", "BardiSantaLucia"},
        {"CASAN SRL", "CASANSRL"},
        {"E ROSSI", "EROSSI"},
        {"ROSSI E", "ROSSIE"},
        {"VIA SANTA", "VIASANTA"},
        {"SANTA MARIA", "SMARIA"},
        {"D'AMICO & FIGLI", "DAMICO&FIGLI"},   // " D'" needs a blank before it
        {"BAR DE' MEDICI", "BARMEDICI"},
        {"  \"IL\" [X] (Y) {Z} a+b#c?d=e/f\\g;h:i|j!k@l~m_n*o", "ILXY{Z}abcdefghijklmno"},
        {" DI , . - ' ", ""},
        {"", ""},
    };
    // Only the first SAN is shortened: "SAN PAOLO E SAN PIETRO" gives "SPAOLOSANPIETRO". A word at
    // the start or end is kept, as in "E ROSSI" and "VIA SANTA". Lower-case "di" and "Santa" stay.
    OrvSetSyn syn;
    for (const Case &c : cases) {
        EXPECT_STREQ(syn.MakeKey(c.name), c.key) << c.name;
        EXPECT_STREQ(syn.NarrowKey(), c.key);
    }
    // A null name gives an empty key instead of failing.
    EXPECT_STREQ(syn.MakeKey(nullptr), "");
}

TEST(OrvSetSyn, AccentsAndOtherScriptsStayWholeCharacters)
{
    struct Case {
        const wchar_t *name;
        const wchar_t *key;
    } cases[] = {
        {L"SocietaPiù S.R.L.", L"SocietaPiùSRL"},
        {L"CAFFÈ DELL'ANGOLO", L"CAFFÈANGOLO"},
        {L"SANT'ÀGATA", L"SÀGATA"},
        {L"L’OSTERIA DEL PORTO €", L"L’OSTERIAPORTO€"}, // typographic apostrophe is not removed
        {L"ŁÓDŹ SP. Z O.O.", L"ŁÓDŹSPZOO"},
        {L"東京 商事", L"東京商事"},
        {L"😀 EMOJI SRL", L"😀EMOJISRL"},
    };
    // Accented letters, other scripts and emoji stay as whole characters, and the typographic
    // apostrophe is kept.
    OrvSetSyn syn;
    for (const Case &c : cases) {
        EXPECT_STREQ(syn.MakeKeyW(c.name), c.key);
        // The narrow key is the same characters, valid UTF-8.
        const std::string narrow = syn.NarrowKey();
        EXPECT_EQ(rtl::Widen(narrow), c.key);
        // The narrow key must survive a round trip through wide text unchanged, so no multibyte
        // sequence is cut.
        EXPECT_EQ(rtl::Narrow(rtl::Widen(narrow)), narrow);
        EXPECT_STREQ(syn.MakeKey(rtl::Narrow(c.name).c_str()), narrow.c_str());
    }
}

TEST(OrvSetSyn, MakeKeyWGoesThroughAnOverriddenMakeKey)
{
    struct Upper : OrvSetSyn {
        const char *MakeKey(const char *name) override
        {
            std::string s = name;
            for (char &c : s)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 32);
            return OrvSetSyn::MakeKey(s.c_str());
        }
    } syn;
    // MakeKeyW goes through the virtual MakeKey, so the upper-casing override turns "bar di x"
    // into "BAR DI X" and then into "BARX".
    EXPECT_STREQ(syn.MakeKeyW(L"bar di x"), L"BARX");
    EXPECT_STREQ(syn.NarrowKey(), "BARX");
}

TEST(StringHelpers, RemoveAndTrim)
{
    char narrow[] = "a-b--c-";
    RemoveChar(narrow, '-');
    EXPECT_STREQ(narrow, "abc");
    char accented[] = "caff\xC3\xA8 \xC3\xA8";
    // The byte is a continuation byte inside each "è", so nothing is removed.
    RemoveChar(accented, '\xA8'); // a continuation byte: never cut out of a character
    EXPECT_STREQ(accented, "caff\xC3\xA8 \xC3\xA8");
    std::string utf8 = "caffè è";
    // The wide-character overload removes whole UTF-8 characters: "caffè è" becomes "caff ".
    RemoveChar(utf8, L'è');
    EXPECT_EQ(utf8, "caff ");

    wchar_t wide[] = L"x.y.z.";
    RemoveCharW(wide, L'.');
    EXPECT_STREQ(wide, L"xyz");

    struct Case {
        const wchar_t *in, *out;
    } trims[] = {{L"---abc-", L"abc-"}, {L"abc", L"abc"}, {L"----", L""}, {L"", L""}, {L" -a", L" -a"}};
    for (const Case &c : trims) {
        wchar_t buffer[16];
        std::wcsncpy(buffer, c.in, 16);
        // Only leading dashes go. " -a" keeps its dash because a blank comes first.
        TrimLeftCharW(buffer, L'-');
        EXPECT_STREQ(buffer, c.out) << rtl::Narrow(c.in);
        std::wstring s = c.in;
        TrimLeftCharW(s, L'-');
        EXPECT_EQ(s, c.out);
    }
}

TEST(StringHelpers, RoundDecimals)
{
    struct Case {
        int n;
        double x, want;
    } cases[] = {
        {0, 2.5, 3},   {0, -2.5, -2},  {1, 0.25, 0.3},   {2, 1.234, 1.23}, {1, -0.25, -0.2},
        {0, 7, 7},     {-2, 7.5, 8},   {3, 0.0005, 0.001}, {12, 1.5, 1.5},  {15, 123.456, 123.456},
        {0, 1e300, 1e300},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(RoundDecimals(c.n, c.x), c.want) << c.n << " " << c.x;
    // NaN stays NaN.
    EXPECT_TRUE(std::isnan(RoundDecimals(2, std::nan(""))));
}

} // namespace
