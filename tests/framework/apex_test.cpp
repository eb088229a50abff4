/*
 * Tests OrvApex quoting, which doubles each apostrophe so text can sit inside a single-quoted SQL
 * literal. Each call replaces the text the previous call on the same object returned.
 */
#include <gtest/gtest.h>

#include "framework/apex.h"

TEST(Apex, DoublesEveryApostropheOnce)
{
    struct Case { const wchar_t *in; const wchar_t *out; } cases[] = {
        {L"D'Amico", L"D''Amico"},
        {L"''", L"''''"},
        {L"no quotes ^ here", L"no quotes ^ here"},
        {L"", L""},
        {L"'; DROP TABLE x; --", L"''; DROP TABLE x; --"},
    };
    OrvApex apex;
    for (const auto &c : cases)
        EXPECT_STREQ(apex.QuoteSql(c.in), c.out);
    // A null input gives an empty string.
    EXPECT_STREQ(apex.QuoteSql(static_cast<const wchar_t *>(nullptr)), L"");
}

TEST(Apex, SecondCallReplacesTheFirstResult)
{
    OrvApex apex;
    EXPECT_STREQ(apex.QuoteSql(L"a'b"), L"a''b");
    // Shorter than the first result: nothing of it may be left over or kept instead.
    EXPECT_STREQ(apex.QuoteSql(L"x"), L"x");
    EXPECT_STREQ(apex.QuoteSql(L""), L"");
    EXPECT_STREQ(apex.QuoteSqlA("d'"), "d''");
    EXPECT_STREQ(apex.QuoteSqlA("e"), "e");
}
