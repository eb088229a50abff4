/*
 * Tests for OrvField and OrvRecord. Field setters cut text to a width counted in characters, not
 * UTF-8 bytes. Records cut a line into fields by 1-based character start and width, place fields
 * that have no start after the previous one, and look fields up by name or index. Layout builds
 * the record descriptors, and RecordingUi captures the message boxes shown for bad indexes.
 */
#include <gtest/gtest.h>

#include "export/field.h"
#include "platform/rtl/text.h"
#include "export/record.h"
#include "framework/textexception.h"
#include "framework/testutil.h"

namespace {

TEST(OrvField, TextSettersCutToWidthOnCharacterBoundaries)
{
    // Each case gives a field width, the input text and the value the field should hold after the
    // cut.
    struct Case {
        int length;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {5, "ABCDEFG", "ABCDE"},
        {5, "ABC", "ABC"},
        {0, "ABC", ""},
        {3, "caffè", "caf"},
        {4, "caffè", "caff"},
        {5, "caffè", "caffè"},             // five characters, six bytes
        {2, "\xE2\x80\x99xyz", "\xE2\x80\x99x"}, // a three-byte character counts once
    };
    // Each case goes through both SetText and SetString on the widened text, so the two setters
    // must cut identically.
    for (const auto &c : cases) {
        OrvField f("F", 1, c.length);
        f.SetText(c.in.c_str());
        EXPECT_EQ(f.Value(), c.out) << c.in << " in " << c.length;
        OrvField g("G", 1, c.length);
        g.SetString(rtl::Widen(c.in));
        EXPECT_EQ(g.Value(), c.out) << c.in << " in " << c.length << " (wide)";
    }
}

TEST(OrvField, EmptyAndFlags)
{
    OrvField f("F", 1, 5);
    ASSERT_NE(f.CStr(), nullptr);
    EXPECT_STREQ(f.CStr(), "");
    f.SetText(nullptr);
    EXPECT_STREQ(f.CStr(), "");
    // A value of 2 stores "0", so any non-zero value does not count as true here.
    f.SetBool(2);
    EXPECT_STREQ(f.CStr(), "0");
    f.SetBool(1);
    EXPECT_STREQ(f.CStr(), "1");
    // A width-0 field still keeps "1" from SetBool, whereas SetText into width 0 gives "" (third
    // case above).
    OrvField narrow("N", 1, 0);
    narrow.SetBool(1); // stored without cutting
    EXPECT_STREQ(narrow.CStr(), "1");
    f.SetText("Città");
    EXPECT_EQ(f.GetString(), L"Città");
    EXPECT_EQ(f.WideCopy(), L"Città");
}

TEST(OrvField, DefaultValueRule)
{
    // A default exists only when the text starts with a double quote; that one quote is dropped
    // and the rest is kept, a trailing quote included.
    EXPECT_EQ(OrvField("F", 1, 5, "\"ABC").DefaultValue(), "ABC");
    EXPECT_EQ(OrvField("F", 1, 5, "ABC").DefaultValue(), "");
    EXPECT_EQ(OrvField("F", 1, 5, "\"ABC\"").DefaultValue(), "ABC\"");
    EXPECT_EQ(OrvField("F", 1, 5).DefaultValue(), "");
}

// The record name ANAGRAF set here shows up in FieldByName's exception text.
OrvRecordDescriptor Layout(std::vector<OrvFieldDescriptor> fields)
{
    OrvRecordDescriptor d;
    d.recordName = "ANAGRAF";
    d.fields = std::move(fields);
    return d;
}

TEST(OrvRecord, ParseLineCutsEveryFieldIndependently)
{
    // Descriptors are {name, start, width}: B at 9, width 5, runs past the 10-character line and
    // keeps "IJ"; D at 11 lies beyond it and stays empty.
    OrvRecord r(Layout({{"A", 3, 4}, {"B", 9, 5}, {"C", 10, 3}, {"D", 11, 2}, {"E", 1, 2}, {"F", 2, 3}}));
    r.ParseLine("ABCDEFGHIJ");
    EXPECT_STREQ(r.Field(0)->CStr(), "CDEF");
    EXPECT_STREQ(r.Field(1)->CStr(), "IJ");
    EXPECT_STREQ(r.Field(2)->CStr(), "J");
    EXPECT_STREQ(r.Field(3)->CStr(), "");
    EXPECT_STREQ(r.Field(4)->CStr(), "AB"); // overlapping fields
    EXPECT_STREQ(r.Field(5)->CStr(), "BCD");
    // Empty and null lines both clear every field, so no value from an earlier parse survives.
    r.ParseLine("");
    for (int i = 0; i < r.FieldCount(); ++i)
        EXPECT_STREQ(r.Field(i)->CStr(), "") << i;
    r.ParseLine("ABCDEFGHIJ");
    r.ParseLine(nullptr);
    EXPECT_STREQ(r.Field(0)->CStr(), "");
}

TEST(OrvRecord, ParseLinePositionsCountCharacters)
{
    // "è" is the third character (bytes 3 and 4 of the UTF-8 line).
    OrvRecord r(Layout({{"A", 1, 3}, {"B", 4, 3}, {"C", 3, 2}}));
    // C starts at character 3 with width 2, so it takes both bytes of "è" plus "x".
    r.ParseLine("ab\xC3\xA8xyz");
    EXPECT_EQ(r.Field(0)->Value(), "ab\xC3\xA8");
    EXPECT_EQ(r.Field(1)->Value(), "xyz");
    EXPECT_EQ(r.Field(2)->Value(), "\xC3\xA8x");
}

TEST(OrvRecord, PlacesFieldsWithoutStartAfterThePreviousOne)
{
    // Start 0 means after the previous field: A at firstFree 3, B at 3+2=5, C fixed at 10, D at
    // 10+1=11, ending at 12.
    OrvRecordDescriptor d = Layout({{"A", 0, 2}, {"B", 0, 3}, {"C", 10, 1}, {"D", 0, 2}});
    d.firstFree = 3;
    OrvRecord r(d);
    EXPECT_EQ(r.Field(0)->Start(), 3);
    EXPECT_EQ(r.Field(1)->Start(), 5);
    EXPECT_EQ(r.Field(2)->Start(), 10);
    EXPECT_EQ(r.Field(3)->Start(), 11);
    EXPECT_EQ(d.LineLength(), 12);
}

TEST(OrvRecord, LookupsByNameAndIndex)
{
    testutil::RecordingUi ui;
    // By default names match ignoring case and the first match wins, so "codice" finds index 0;
    // case-sensitive, it finds 2.
    OrvRecord r(Layout({{"CODICE", 1, 4}, {"NOME", 5, 4}, {"codice", 9, 1}}));
    EXPECT_EQ(r.IndexOf("codice"), 0);
    EXPECT_EQ(r.IndexOf("NOME"), 1);
    EXPECT_EQ(r.IndexOf("X"), -1);
    r.SetCaseSensitive(true);
    EXPECT_EQ(r.IndexOf("codice"), 2);
    EXPECT_EQ(r.IndexOf("Nome"), -1);

    try {
        r.FieldByName("X");
        FAIL() << "no exception";
    } catch (const OrvTextException &e) {
        EXPECT_EQ(e.Text(), L"Campo X non previsto sul record ANAGRAF");
    }
    EXPECT_EQ(&r.FieldByName("NOME"), r.Field(1));

    // An out-of-range index returns null and shows a Stop box instead of throwing.
    EXPECT_EQ(r.Field(3), nullptr);
    EXPECT_EQ(r.Field(-1), nullptr);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].caption, L"Errore!");
    EXPECT_EQ(ui.boxes[0].text, L"Tentativo di lettura del campo n.3");
    EXPECT_EQ(ui.boxes[0].icon, ui::Icon::Stop);
    EXPECT_EQ(ui.boxes[1].text, L"Tentativo di lettura del campo n.-1");
}

TEST(OrvRecord, ClearValuesAndClear)
{
    OrvRecord r(Layout({{"A", 1, 2}, {"B", 3, 2}, {"C", 5, 2}}));
    r.ParseLine("aabbcc");
    // ClearValues(n) empties fields from index n on: 3 clears none, 1 clears B and C.
    r.ClearValues(3);
    EXPECT_STREQ(r.Field(2)->CStr(), "cc");
    r.ClearValues(1);
    EXPECT_STREQ(r.Field(0)->CStr(), "aa");
    EXPECT_STREQ(r.Field(1)->CStr(), "");
    EXPECT_STREQ(r.Field(2)->CStr(), "");
    r.Clear();
    EXPECT_EQ(r.FieldCount(), 0);
    EXPECT_STREQ(r.ErrorText(1), "Superata la dimensione dichiarata per il record ");
    EXPECT_STREQ(r.ErrorTextW(0), L"Numero di campo esterno all'intervallo dichiarato");
    EXPECT_STREQ(r.ErrorText(7), "Errore non definito ");
}

} // namespace
