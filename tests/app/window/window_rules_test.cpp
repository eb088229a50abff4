/*
 * Tests the window's pure text, folder, name-list and date rules with fixed inputs and fixed
 * outputs, with no window, database or files involved. Each test is either a table of rows run in
 * a loop or a short run of single expectations, and the failing input is streamed into the message
 * so a broken row can be found at once.
 */
#include <gtest/gtest.h>

#include "window_rules.h"

using namespace window_rules;

TEST(WindowRules, ReportTypesAsListed)
{
    // Stored is the report type as the table holds it; shown is what the report-type combo must
    // list. An unaccented, accented or curly-apostrophe final A of CONTABILITA and SOCIETA becomes
    // A plus a straight apostrophe, and even the truncated CONTABILIT becomes CONTABILITA'.
    // CONTABILITA'ORDINARIA, CONTABILITA'' and the mixed-case Contabilita stay as they are.
    struct {
        const wchar_t *stored, *shown;
    } cases[] = {
        {L"CONTABILITA ORDINARIA", L"CONTABILITA' ORDINARIA"},
        {L"CONTABILIT\u00C0 ORDINARIA", L"CONTABILITA' ORDINARIA"},
        {L"CONTABILITA' ORDINARIA", L"CONTABILITA' ORDINARIA"},
        {L"CONTABILITA\u2019 ORDINARIA", L"CONTABILITA' ORDINARIA"},
        {L"CONTABILITA'ORDINARIA", L"CONTABILITA'ORDINARIA"},
        {L"DICH. CONTABILITA  ORD.", L"DICH. CONTABILITA'  ORD."},
        {L"CONTABILITA'", L"CONTABILITA'"},
        {L"CONTABILIT\u00C0", L"CONTABILITA'"},
        {L"CONTABILIT", L"CONTABILITA'"},
        {L"CONTABILITA''", L"CONTABILITA''"},
        {L"Contabilita", L"Contabilita"},
        {L"CONTABILITA SOCIETA", L"CONTABILITA' SOCIETA"},
        {L"SOCIETA' SEMPLICE", L"SOCIETA' SEMPLICE"},
        {L"SOCIETA SEMPLICE", L"SOCIETA' SEMPLICE"},
        {L"SOCIET\u00C0 SEMPLICE", L"SOCIETA' SEMPLICE"},
        {L"SOCIETA", L"SOCIETA'"},
        {L"", L""},
    };
    // The stored text is streamed on failure, so the message names the row that broke.
    for (auto &c : cases)
        EXPECT_EQ(ReportTypeDisplayText(c.stored), c.shown) << c.stored;
}

// A report type may hold characters a file name cannot: only the file name changes.
TEST(WindowRules, FileNamesFromReportTypes)
{
    EXPECT_EQ(FileNameSafe(L"IVA 1/2 : \"A\"*?<>|\\x\n"), L"IVA 1_2 _ _A_______x_");
    // The apostrophe and the accented letter are kept.
    EXPECT_EQ(FileNameSafe(L"CONTABILITA' è"), L"CONTABILITA' è");
}

TEST(WindowRules, ParentOfTheTankFolder)
{
    // The last component is dropped whether or not it ends in a slash, and the parent keeps its
    // trailing slash.
    EXPECT_EQ(TankParentFolder(L"/dati/A/Serbatoio"), L"/dati/A/");
    EXPECT_EQ(TankParentFolder(L"/dati/A/Serbatoio/"), L"/dati/A/");
    EXPECT_EQ(TankParentFolder(L"/dati/A/xy"), L"/dati/A/");
    // With no slash there is no parent, and the root alone has none either, so both give an empty
    // string.
    EXPECT_EQ(TankParentFolder(L"Serbatoio"), L"");
    EXPECT_EQ(TankParentFolder(L"/"), L"");
    // A single component under the root gives the root itself, whatever its length.
    EXPECT_EQ(TankParentFolder(L"/ab"), L"/");
    EXPECT_EQ(TankParentFolder(L"/abc"), L"/");
    // A tank named with one letter is in the folder above it too, not two folders up.
    EXPECT_EQ(TankParentFolder(L"/dati/Esterni/A"), L"/dati/Esterni/");
    EXPECT_EQ(TankParentFolder(L"/dati/Esterni/A/"), L"/dati/Esterni/");
    EXPECT_EQ(TankParentFolder(L"/A"), L"/");
}

// "Nessuno" keeps what "PN" does not list, whatever the suffix's letter case; an office
// program's owner files are never listed.
TEST(WindowRules, ExternalNamesBySuffix)
{
    // The names mix the suffix in four letter cases, the ~$ prefix at the start and at the end,
    // and names too short to carry the suffix.
    const std::vector<std::wstring> found = {L"ClientiPN", L"Clienti", L"Clientipn", L"ClientipN", L"~$Cliente01",
                                             L"~$ClientiPN", L"Pn", L"N", L"Clienti~$"};
    // The suffix is matched in any case, so Pn goes too. Only a leading ~$ drops a name: Clienti~$
    // stays.
    EXPECT_EQ(FilterExternalNames(found, kSuffixNessuno), (std::vector<std::wstring>{L"Clienti", L"N", L"Clienti~$"}));
    const std::vector<std::wstring> all = {L"ClientiPN", L"Clienti", L"Clientipn", L"ClientipN", L"Pn", L"N",
                                           L"Clienti~$"};
    // PN and no selection keep the same list, which is every name except the two that start with
    // ~$.
    EXPECT_EQ(FilterExternalNames(found, kSuffixPN), all);
    EXPECT_EQ(FilterExternalNames(found, kNoSuffixSelected), all);
}

// The rows cover a leap February (29), a common February (28), January wrapping to the previous
// year's December, and a 31st followed by a 30-day month.
TEST(WindowRules, LastDayOfThePreviousMonth)
{
    struct {
        rtl::CivilDate day, expected;
    } cases[] = {
        {{2024, 3, 15}, {2024, 2, 29}},
        {{2023, 3, 1}, {2023, 2, 28}},
        {{2024, 1, 31}, {2023, 12, 31}},
        {{2024, 5, 31}, {2024, 4, 30}},
    };
    for (auto &c : cases) {
        auto r = LastDayOfPreviousMonth(c.day);
        EXPECT_EQ(r.year, c.expected.year);
        EXPECT_EQ(r.month, c.expected.month);
        EXPECT_EQ(r.day, c.expected.day);
    }
}
