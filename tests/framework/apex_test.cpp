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
    EXPECT_STREQ(apex.QuoteSql(static_cast<const wchar_t *>(nullptr)), L"");
}

TEST(Apex, SecondCallReplacesTheFirstResult)
{
    OrvApex apex;
    const wchar_t *first = apex.QuoteSql(L"a'b");
    std::wstring kept = first;
    apex.QuoteSql(L"x");
    EXPECT_EQ(kept, L"a''b");
    EXPECT_STREQ(apex.QuoteSql(L"c'"), L"c''");
}
