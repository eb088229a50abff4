/*
 * Checks that rtl::TextToReal accepts only the separator set by rtl::SetDecimalSeparator, allowing
 * surrounding spaces and an exponent but no grouping, no second separator and no text without a
 * number.
 */
#include <gtest/gtest.h>

#include "platform/rtl/locale.h"

TEST(Locale, TextToRealFollowsTheUsersSeparator)
{
    struct Case { wchar_t sep; const wchar_t *text; bool ok; double value; } cases[] = {
        {L',', L"12,50", true, 12.5},     {L',', L" -3,25 ", true, -3.25},
        {L',', L"12.50", false, 0},       {L',', L"1.234,56", false, 0},
        {L',', L"7", true, 7},            {L',', L"1,5e2", true, 150},
        {L'.', L"12.50", true, 12.5},     {L'.', L"12,50", false, 0},
        {L',', L"", false, 0},            {L',', L"abc", false, 0},
        {L',', L"1,2,3", false, 0},       {L',', L"-", false, 0},
    };
    for (const auto &c : cases) {
        rtl::SetDecimalSeparator(c.sep);
        double v = -999;
        EXPECT_EQ(rtl::TextToReal(std::wstring_view(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    // The separator is global state, so it is put back to a comma for the tests that follow.
    rtl::SetDecimalSeparator(L',');
}
