/*
 * Exercises OrvDate, a day-month-year value with a status bit read through IsValid and a format
 * mask. The default mask is GG/MM/AAAA, where G is day, M month and A year, and dd/mm/yyyy is
 * accepted and rewritten into those letters. The tests cover the two parsers, ParseAuto and
 * ParseMask, and checks made by Set. They also cover serials of the 1900 date system, which are
 * compared day by day with the spreadsheet layer. Day, month and day-of-year arithmetic, month
 * names, and formatting into internal or caller buffers are covered too. The fixture pins today,
 * which both the default constructor and one-digit years read.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "framework/orvdate.h"
#include "platform/rtl/clock.h"
#include "platform/spreadsheet/spreadsheet.h"

namespace {

// Every test runs on a fixed "today" so that one-digit years and SetToday are reproducible.
class OrvDateTest : public ::testing::Test {
protected:
    // Today is fixed at 10 June 2024; TearDown clears it so later suites see the real clock.
    void SetUp() override { rtl::SetFixedToday({2024, 6, 10}); }
    void TearDown() override { rtl::ClearFixedToday(); }
};

// Fields follow the argument order of Set: day, month, year.
struct Ymd {
    int d, m, y;
};

// Checks validity and each field, and labels any failure with what.
void ExpectDate(const OrvDate &date, Ymd want, const char *what)
{
    EXPECT_TRUE(date.IsValid()) << what;
    EXPECT_EQ(date.Day(), want.d) << what;
    EXPECT_EQ(date.Month(), want.m) << what;
    EXPECT_EQ(date.Year(), want.y) << what;
}

// A new object holds today's date with the default mask.
TEST_F(OrvDateTest, StartsAsTodayWithTheDefaultMask)
{
    OrvDate d;
    ExpectDate(d, {10, 6, 2024}, "constructed");
    EXPECT_STREQ(d.Format(), "10/06/2024");
    // Error texts are looked up by index; index 3 gives the generic undefined text.
    EXPECT_STREQ(d.ErrorText(0), "Data Errata");
    EXPECT_STREQ(d.ErrorTextW(16), L"Tabella festività assente");
    EXPECT_STREQ(d.ErrorText(3), "Errore non definito");
}

// Two-digit years do not use a single century: 98 gives 2098 but 99 gives 1999. Compact texts are
// read by their length: 5 is GGMMA, 6 GGMMAA, 7 GMMAAAA and 8 GGMMAAAA. With 9 characters the
// ninth is ignored.
TEST_F(OrvDateTest, ParseAutoReadsSeparatedAndCompactTexts)
{
    struct Case {
        const char *text;
        bool ok;
        Ymd want;
    } cases[] = {
        {"2024-03-15", true, {15, 3, 2024}},
        {"15/03/2024", true, {15, 3, 2024}},
        {"15.3.24", true, {15, 3, 2024}},
        {"15/03/98", true, {15, 3, 2098}},
        {"15/03/99", true, {15, 3, 1999}},
        {"/15//03/2024", true, {15, 3, 2024}},         // a run of separators counts as one
        {"15/03/2024 10:30:00", true, {15, 3, 2024}},  // a time after the date is ignored
        {"29\\2\\2024", true, {29, 2, 2024}},
        {"1900-01-01", false, {}},                     // year first needs more than 1900
        {"15/03", false, {}},                          // two tokens
        {"0/03/2024", false, {}},
        {"31/04/2024", false, {}},
        {"15/13/2024", false, {}},
        {"15'03'2024", false, {}},                     // the apostrophe separates nothing
        {"99999999999/1/1", false, {}},                // a huge number does not wrap
        {"150324", true, {15, 3, 2024}},               // GGMMAA
        {"15034", true, {15, 3, 2024}},                // GGMMA, one-digit year
        {"15324", false, {}},                          // month 32
        {"5032024", true, {5, 3, 2024}},               // GMMAAAA
        {"15032024", true, {15, 3, 2024}},             // GGMMAAAA
        {"150320245", true, {15, 3, 2024}},            // nine characters: the ninth is ignored
        {"20240315", false, {}},                       // day 20, month 24: a failure, not success
        {"15mar2024", false, {}},
        {"1503", false, {}},
        {"", false, {}},
    };
    // Each case uses a new object, so no status is carried over from the case before.
    for (const Case &c : cases) {
        OrvDate d;
        const bool ok = d.ParseAuto(c.text);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(d.IsValid(), c.ok) << c.text; // the result and the status bit agree
        if (c.ok)
            ExpectDate(d, c.want, c.text);
    }
}

TEST_F(OrvDateTest, EmptyDateOnlyWhenAllowed)
{
    OrvDate d;
    // Without SetAllowEmpty, an all-zero date is refused.
    EXPECT_FALSE(d.ParseAuto("00/00/0000"));
    d.SetAllowEmpty(true);
    for (const char *text : {"00/00/0000", "  /  /    ", "00000000"}) {
        OrvDate e;
        e.SetAllowEmpty(true);
        EXPECT_TRUE(e.ParseAuto(text)) << text;
        EXPECT_TRUE(e.IsEmpty()) << text;
        EXPECT_TRUE(e.IsValid()) << text; // the parsers clear the bit
        // MMM of an empty date gives three blanks, so the mask yields "00", a blank, three blanks,
        // a blank and "0000".
        EXPECT_STREQ(e.Format("GG MMM AAAA"), "00     0000") << text;
        // An empty date has no serial and reports -1.
        EXPECT_EQ(e.Serial(), -1) << text;
    }
    EXPECT_FALSE(d.ParseAuto("ab/cd/ef")) << "words are not an empty date";
    // Set accepts all zeros as empty but leaves the status bit set.
    EXPECT_TRUE(d.Set(0, 0, 0));
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_FALSE(d.IsValid()); // Set marks it with the bit set, but it still formats
    EXPECT_STREQ(d.Format(), "00/00/0000");
}

// Masks use G, M and A, or d, m and y. MMM takes a whole month name such as "mar" or "DIC". One A
// reads a single digit, two read two digits and four read the year as written, while three are
// refused.
TEST_F(OrvDateTest, ParseMaskFields)
{
    struct Case {
        const char *text;
        const char *mask;
        bool ok;
        Ymd want;
    } cases[] = {
        {"15/03/2024", "GG/MM/AAAA", true, {15, 3, 2024}},
        {"15/03/2024", "dd/mm/yyyy", true, {15, 3, 2024}},
        {"2024-03-15", "AAAA-MM-GG", true, {15, 3, 2024}},
        {"15 mar 24", "GG MMM AA", true, {15, 3, 2024}},
        {"15 DIC 2023", "GG MMM AAAA", true, {15, 12, 2023}},
        {"15 N*F 2023", "GG MMM AAAA", false, {}},  // only whole month names
        {"15 XYZ 2023", "GG MMM AAAA", false, {}},
        {"x5/03/2024", "GG/MM/AAAA", true, {5, 3, 2024}}, // a non-digit first is skipped
        {"15/03/202", "GG/MM/AAA", false, {}},      // three year letters
        {"15/03", "GG/MM/AAAA", false, {}},         // mask longer than the text
        {"15/03/2024", "MM/AAAA", false, {}},       // no day field
        {"15/03/0024", "GG/MM/AAAA", false, {}},    // four letters take the year as read
        {"15/03/5", "GG/MM/A", true, {15, 3, 2025}},
    };
    for (const Case &c : cases) {
        OrvDate d;
        EXPECT_EQ(d.ParseMask(c.text, c.mask), c.ok) << c.text << " " << c.mask;
        EXPECT_EQ(d.IsValid(), c.ok) << c.text;
        if (c.ok)
            ExpectDate(d, c.want, c.text);
    }
    OrvDate d;
    // After a failed mask parse, Day and Year read 99.
    EXPECT_FALSE(d.ParseMask("15/03", "GG/MM/AAAA"));
    EXPECT_EQ(d.Day(), 99);
    EXPECT_EQ(d.Year(), 99);
    // With a null mask, ParseMask reads the text the way ParseAuto does.
    EXPECT_TRUE(d.ParseMask("2024-03-15", nullptr)) << "no mask reads automatically";
    EXPECT_TRUE(d.ParseMaskW(L"15/03/2024", L"GG/MM/AAAA"));
    EXPECT_TRUE(d.ParseAutoW(L"15/03/2024"));
}

// With today in 2024, digit 3 gives 2023 but 2 gives 2032, so the digit is not simply placed in
// the current decade; 0 gives 2030.
TEST_F(OrvDateTest, OneDigitYearFollowsTheClock)
{
    struct Case {
        int digit, want;
    } cases[] = {{5, 2025}, {3, 2023}, {2, 2032}, {4, 2024}, {0, 2030}};
    for (const Case &c : cases) {
        OrvDate d;
        // "0101" is day 01 and month 01, and the digit is the year under GGMMA.
        d.ParseMask(("0101" + std::to_string(c.digit)).c_str(), "GGMMA");
        EXPECT_EQ(d.Year(), c.want) << c.digit;
    }
    // Moves today to 2030 for the rest of the test, after which 4 gives 2034.
    rtl::SetFixedToday({2030, 1, 1});
    OrvDate d;
    EXPECT_TRUE(d.ParseAuto("15034"));
    EXPECT_EQ(d.Year(), 2034);
}

// February 29 is accepted in 1900 but not in 2100 or 2023. 1850, -5 and 10000 are refused, while
// year 24 is accepted.
TEST_F(OrvDateTest, SetValidation)
{
    struct Case {
        int d, m, y;
        bool ok;
    } cases[] = {
        {29, 2, 1900, true}, {29, 2, 2100, false}, {29, 2, 2000, true}, {29, 2, 2023, false},
        {31, 4, 2024, false}, {15, 3, 1850, false}, {1, 1, 24, true}, {1, 1, -5, false},
        {1, 1, 10000, false}, {0, 1, 2024, false}, {1, 0, 2024, false},
    };
    for (const Case &c : cases) {
        OrvDate d;
        EXPECT_EQ(d.Set(c.d, c.m, c.y), c.ok) << c.d << "/" << c.m << "/" << c.y;
        EXPECT_EQ(d.IsValid(), c.ok);
    }
}

// Serial 1 is 1 January 1900, and 29 February 1900 counts as serial 60. DayNumber is always the
// serial minus one, and SetSerial brings back the same date.
TEST_F(OrvDateTest, SerialsOfThe1900System)
{
    struct Case {
        Ymd date;
        int serial;
    } cases[] = {
        {{1, 1, 1900}, 1},          {{28, 2, 1900}, 59},        {{29, 2, 1900}, 60},
        {{1, 3, 1900}, 61},         {{31, 12, 1900}, 366},      {{1, 1, 2000}, 36526},
        {{15, 3, 2024}, 45366},     {{28, 2, 2100}, 73109},     {{1, 3, 2100}, 73110},
        {{31, 12, 2100}, 73415},    {{1, 1, 2101}, 73416},      {{1, 3, 2200}, 109634},
        {{1, 3, 2300}, 146158},     {{29, 2, 2400}, 182682},    {{1, 3, 2400}, 182683},
        {{31, 12, 9999}, 2958465},
    };
    for (const Case &c : cases) {
        OrvDate d;
        ASSERT_TRUE(d.Set(c.date.d, c.date.m, c.date.y));
        EXPECT_EQ(d.Serial(), c.serial) << c.serial;
        EXPECT_EQ(d.DayNumber(), c.serial - 1);
        OrvDate back;
        EXPECT_TRUE(back.SetSerial(c.serial)) << c.serial;
        ExpectDate(back, c.date, "from serial");
    }
    OrvDate d;
    // Serial 0 and anything past 31/12/9999 (2958465) are refused, including values large enough
    // to wrap.
    EXPECT_FALSE(d.SetSerial(0));
    EXPECT_FALSE(d.SetSerial(-657000)) << "a very negative serial must not wrap into a valid year";
    EXPECT_FALSE(d.SetSerial(2958466)) << "10000-01-01";
    EXPECT_FALSE(d.SetSerial(2147483647));
    // After the failed SetSerial calls, Serial reports -1 and DayOfYear 0.
    EXPECT_EQ(d.Serial(), -1);
    EXPECT_EQ(d.DayOfYear(), 0);
}

// Day by day from the first to the last date a workbook can hold, the serial is the
// spreadsheet layer's own and grows by one a day, in both directions.
TEST_F(OrvDateTest, SerialIsTheSpreadsheetsForEveryDay)
{
    // The spreadsheet layer supplies the reference serial for each day.
    SpreadsheetBook book(SpreadsheetBook::Kind::Xlsx);
    OrvDate d;
    ASSERT_TRUE(d.Set(1, 1, 1900));
    // Steps from serial 1 to 2958465, checking the serial, the workbook's serial and the round
    // trip through SetSerial on every day.
    for (int serial = 1;; ++serial) {
        ASSERT_EQ(d.Serial(), serial) << d.ToText();
        ASSERT_EQ(book.SerialFromDate(d.Year(), d.Month(), d.Day()), serial) << d.ToText();
        OrvDate back;
        ASSERT_TRUE(back.SetSerial(serial)) << serial;
        ASSERT_TRUE(back.Day() == d.Day() && back.Month() == d.Month() && back.Year() == d.Year()) << serial;
        if (serial == 2958465)
            break;
        // AddDays(1) must give the next serial, and the check above enforces it.
        ASSERT_TRUE(d.AddDays(1)) << d.ToText();
    }
    EXPECT_EQ(d.ToText(), "31/12/9999");
    // There is no day after 31/12/9999.
    EXPECT_FALSE(d.AddDays(1));
}

// 2100, 2200 and 2300 have no 29 February and 2400 has one. 146097 days are one Gregorian 400-year
// cycle, so 2000 moves to 2400 and back.
TEST_F(OrvDateTest, DayArithmeticAcrossTheCenturies)
{
    struct Case {
        Ymd from;
        int days;
        Ymd want;
    } cases[] = {
        {{31, 12, 2100}, 1, {1, 1, 2101}},    {{1, 1, 2101}, -1, {31, 12, 2100}},
        {{15, 6, 2100}, 365, {15, 6, 2101}},  {{28, 2, 2100}, 1, {1, 3, 2100}},
        {{1, 3, 2100}, -1, {28, 2, 2100}},    {{28, 2, 2200}, 1, {1, 3, 2200}},
        {{28, 2, 2300}, 1, {1, 3, 2300}},     {{28, 2, 2400}, 1, {29, 2, 2400}},
        {{29, 2, 2400}, 1, {1, 3, 2400}},     {{1, 1, 2000}, 146097, {1, 1, 2400}},
        {{1, 1, 2400}, -146097, {1, 1, 2000}}, {{1, 3, 1900}, -1, {29, 2, 1900}},
    };
    for (const Case &c : cases) {
        OrvDate d;
        ASSERT_TRUE(d.Set(c.from.d, c.from.m, c.from.y));
        EXPECT_TRUE(d.AddDays(c.days)) << c.from.d << "/" << c.from.m << "/" << c.from.y << " + " << c.days;
        ExpectDate(d, c.want, "AddDays");
    }
    OrvDate a, b;
    ASSERT_TRUE(a.Set(1, 1, 2101));
    ASSERT_TRUE(b.Set(31, 12, 2100));
    EXPECT_TRUE(a.IsAfter(b));
    // Across the century boundary the day numbers differ by exactly one.
    EXPECT_EQ(a.DayNumber() - b.DayNumber(), 1);
}

TEST_F(OrvDateTest, DayOfYear)
{
    OrvDate d;
    // Day 60 of 1900 is 29 February under the 1900 system.
    EXPECT_TRUE(d.SetDayOfYear(60, 1900));
    ExpectDate(d, {29, 2, 1900}, "60/1900");
    // Year 24 is taken as 2024, whose day 366 is 31 December.
    EXPECT_TRUE(d.SetDayOfYear(366, 24));
    ExpectDate(d, {31, 12, 2024}, "366/24");
    EXPECT_EQ(d.DayOfYear(), 366);
    ASSERT_TRUE(d.Set(29, 2, 2024));
    EXPECT_FALSE(d.SetDayOfYear(366, 2023));
    EXPECT_FALSE(d.IsValid()) << "29/02/2023 must not be left looking valid";
    // Day 0 of a year is refused.
    EXPECT_FALSE(d.SetDayOfYear(0, 2024));
}

// Rule 0 clamps the day to the month's length, so 31 January plus one month gives 29 February
// 2024. Rule 1 moves to the last day of the month, so 15 March minus one month gives 29 February.
// Rule -1 moves to the first day, so 15 January minus one month gives 1 December 2023.
TEST_F(OrvDateTest, AddDaysAndMonths)
{
    struct Case {
        Ymd from;
        int months, rule;
        Ymd want;
    } cases[] = {
        {{31, 1, 2024}, 1, 0, {29, 2, 2024}},   {{15, 3, 2024}, -1, 1, {29, 2, 2024}},
        {{15, 1, 2024}, -1, -1, {1, 12, 2023}}, {{31, 12, 2023}, 14, 0, {28, 2, 2025}},
        {{15, 5, 2024}, -17, 0, {15, 12, 2022}}, {{15, 5, 2024}, 0, 1, {31, 5, 2024}},
    };
    for (const Case &c : cases) {
        OrvDate d;
        ASSERT_TRUE(d.Set(c.from.d, c.from.m, c.from.y));
        EXPECT_TRUE(d.AddMonths(c.months, c.rule));
        ExpectDate(d, c.want, "AddMonths");
    }
    OrvDate d;
    ASSERT_TRUE(d.Set(15, 1, 1900));
    // A month before January 1900 is refused; the date is then invalid, so adding one month also
    // fails.
    EXPECT_FALSE(d.AddMonths(-1, 0));
    EXPECT_FALSE(d.AddMonths(1, 0)) << "an invalid date does not move";

    ASSERT_TRUE(d.Set(28, 2, 1900));
    EXPECT_TRUE(d.AddDays(1));
    ExpectDate(d, {29, 2, 1900}, "AddDays");
    // 29/02/1900 is serial 60 and 366 days later is serial 426. 1901 starts at 367, and 367 + 31 +
    // 28 gives 426, which is 1 March 1901.
    EXPECT_TRUE(d.Advance(366));
    ExpectDate(d, {1, 3, 1901}, "Advance");
    // Moving back by the serial minus one reaches serial 1, before which AddDays fails.
    EXPECT_TRUE(d.AddDays(-(d.Serial() - 1)));
    ExpectDate(d, {1, 1, 1900}, "back to the first day");
    EXPECT_FALSE(d.AddDays(-1));
    ASSERT_TRUE(d.Set(1, 1, 2024));
    // Adding the largest int fails instead of wrapping.
    EXPECT_FALSE(d.AddDays(2147483647)) << "no overflow";
}

TEST_F(OrvDateTest, MonthNames)
{
    OrvDate d;
    // The first argument is the day, then the name, then the year. English and Italian names both
    // match, in any letter case.
    EXPECT_TRUE(d.SetMonthName(5, "oct", 2024));
    EXPECT_EQ(d.Month(), 10);
    EXPECT_TRUE(d.SetMonthName(5, "OTTOBRE", 2024));
    EXPECT_EQ(d.Month(), 10);
    EXPECT_TRUE(d.SetMonthNameW(5, L"Mag", 2024));
    EXPECT_EQ(d.Month(), 5);
    // Two letters, an unknown word, null, or a non-ASCII letter are refused.
    EXPECT_FALSE(d.SetMonthName(5, "ot", 2024));
    EXPECT_FALSE(d.SetMonthName(5, "xyz", 2024));
    EXPECT_FALSE(d.SetMonthName(5, nullptr, 2024));
    EXPECT_FALSE(d.SetMonthNameW(5, L"é", 2024));
}

// GGG is the day of the year: 5 March 2024 gives 31 + 29 + 5 = 65. A single M or G still prints
// two digits. Masks may be at most 20 characters long, and text that is not a field is copied as
// it stands.
TEST_F(OrvDateTest, FormatMasks)
{
    OrvDate d;
    ASSERT_TRUE(d.Set(5, 3, 2024));
    struct Case {
        const char *mask;
        const char *want;
    } cases[] = {
        {"GG/MM/AAAA", "05/03/2024"}, {"AAAA-MM-GG", "2024-03-05"}, {"GG MMM AA", "05 Mar 24"},
        {"GGG/AAAA", "065/2024"},     {"dd.mm.yyyy", "05.03.2024"}, {"AAAAMMGG", "20240305"},
        {"Il GG/MM", "Il 05/03"}, {"MMM", "Mar"},             {"AAAA/M", "2024/03"},
        {"12345678901234567890", "12345678901234567890"}, // 20 characters, no field
        {"xxxxxxxxxxxxxxxxxxxG", "xxxxxxxxxxxxxxxxxxx05"}, // a single G at the end grows by one
    };
    for (const Case &c : cases)
        EXPECT_STREQ(d.Format(c.mask), c.want) << c.mask;
    // A 21-character mask gives null.
    EXPECT_EQ(d.Format("123456789012345678901"), nullptr) << "21 characters";

    for (int m = 1; m <= 12; ++m) {
        ASSERT_TRUE(d.Set(1, m, 2024));
        // MMM uses these Italian abbreviations, one per month.
        static const char *names[] = {"Gen", "Feb", "Mar", "Apr", "Mag", "Giu",
                                      "Lug", "Ago", "Set", "Ott", "Nov", "Dic"};
        EXPECT_STREQ(d.Format("MMM"), names[m - 1]);
    }

    // An invalid date formats to null, or to an empty string through ToText and FormatW.
    d.Set(31, 4, 2024);
    EXPECT_EQ(d.Format("GG/MM/AAAA"), nullptr);
    EXPECT_EQ(d.ToText("GG/MM/AAAA"), "");
    EXPECT_STREQ(d.FormatW(L"GG/MM/AAAA"), L"");
}

// With a null mask, Format takes the caller's buffer contents as the mask and writes the result
// over them. If the result plus its terminator does not fit, null or an empty string is returned
// and the buffer is left empty.
TEST_F(OrvDateTest, FormatIntoCallerBuffersNeverOverflows)
{
    OrvDate d;
    ASSERT_TRUE(d.Set(5, 3, 2024));
    char small[8] = "GG/MM";
    EXPECT_STREQ(d.Format(small, sizeof small, nullptr), "05/03") << "the buffer holds the mask";
    EXPECT_STREQ(small, "05/03");
    char tiny[6];
    std::memset(tiny, 'z', sizeof tiny);
    EXPECT_EQ(d.Format(tiny, sizeof tiny, "GG/MM/AAAA"), nullptr);
    EXPECT_STREQ(tiny, "");

    wchar_t wide[11];
    // Ten characters plus the terminator fill 11 wide slots exactly; with 10 slots the call fails.
    EXPECT_STREQ(d.FormatW(wide, 11, L"AAAA-MM-GG"), L"2024-03-05");
    EXPECT_STREQ(wide, L"2024-03-05");
    EXPECT_STREQ(d.Mask(), "AAAA-MM-GG") << "FormatW keeps its mask";
    EXPECT_STREQ(d.FormatW(wide, 10, L"AAAA-MM-GG"), L"");
    EXPECT_STREQ(wide, L"");
    // A null mask brings back the default mask.
    d.FormatW(nullptr);
    EXPECT_STREQ(d.Mask(), "GG/MM/AAAA");
    d.SetMask("DD-MM-YY");
    // SetMask stores dd/mm/yy letters as G, M and A.
    EXPECT_STREQ(d.Mask(), "GG-MM-AA");
    EXPECT_EQ(d.ToText(), "05-03-24");
}

// IsAfter and Differs compare the dates. Once b is set to 31 February, which is invalid, neither
// returns true against it.
TEST_F(OrvDateTest, Comparisons)
{
    OrvDate a, b;
    ASSERT_TRUE(a.Set(2, 1, 2024));
    ASSERT_TRUE(b.Set(1, 1, 2024));
    EXPECT_TRUE(a.IsAfter(b));
    EXPECT_FALSE(b.IsAfter(a));
    EXPECT_TRUE(a.Differs(b));
    b.Set(2, 1, 2024);
    EXPECT_FALSE(a.Differs(b));
    b.Set(31, 2, 2024);
    EXPECT_FALSE(a.IsAfter(b));
    EXPECT_FALSE(a.Differs(b));
}

} // namespace
