/*
 * Tests OrvTrack, which reads and writes files of fixed-length records. Each test sets the record
 * length, optionally a code area, and declares its record types before Open. Open then decides
 * from the bytes whether records end in CR LF, are LF-terminated lines or have no line ends.
 * Reading matches each record's code against the declared types, numbered in declaration order,
 * and cuts fields by one-based position and length into UTF-8. Writing goes the other way through
 * NewRecord, WriteCurrent and Close.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "export/hypertrack.h"
#include "export/track.h"
#include "framework/testutil.h"
#include "framework/textexception.h"

namespace {

using testutil::ReadBytes;
using testutil::WriteBytes;

// CODE at 1 for 2, A at 3 for 3 and B at 6 for 5 cover exactly a 10-byte record. In "A1abcdefgh"
// they give A1, abc and defgh, and Field(0), Field(1) and Field(2) follow this order.
OrvRecordDescriptor TypeLayout(const char *name, const char *code)
{
    OrvRecordDescriptor d;
    d.recordName = name;
    d.typeCode = code;
    d.fields = {{"CODE", 1, 2}, {"A", 3, 3}, {"B", 6, 5}};
    return d;
}

class TrackFile : public ::testing::Test {
protected:
    // Every call rewrites the same t.dat, so each case in a loop opens only its own bytes.
    std::string Make(const std::string &bytes)
    {
        const std::string path = dir_.File("t.dat");
        WriteBytes(path, bytes);
        return path;
    }
    testutil::TempDir dir_;
};

TEST_F(TrackFile, DetectsRecordsAndLineEnds)
{
    struct Case {
        std::string bytes;
        bool opens, crlf, lineMode;
        int count;
    };
    const std::string rec = "A1abcdefgh";
    // 3 × (10 + 2) = 36 bytes split evenly into CR LF records, and 30 bytes into bare ones. rec +
    // rec + "xyz" is 23 bytes, a multiple of neither and with no LF, so Open fails. A count of -1
    // means the case does not check RecordCount.
    const Case cases[] = {
        {rec + "\r\n" + rec + "\r\n" + rec + "\r\n", true, true, false, 3}, // 3 records + CR LF
        {rec + "\n" + rec + "\n" + rec + "\n", true, false, true, -1},       // LF only: lines
        {"\n" + rec + "\n", true, false, true, -1},                          // LF as first byte
        {rec + rec + rec, true, false, false, 3},                            // no line ends
        {rec + rec + "xyz", false, false, false, -1},                        // neither
        {"A1ab", true, true, false, -1},                                     // shorter than a record
    };
    for (const auto &c : cases) {
        OrvTrack t(true);
        t.SetRecordLength(10);
        t.DeclareRecord(TypeLayout("R", "A1"));
        EXPECT_EQ(t.Open(Make(c.bytes).c_str(), OrvFile::ModeReadOnly), c.opens) << c.bytes;
        EXPECT_EQ(t.CrLfMode(), c.crlf) << c.bytes;
        EXPECT_EQ(t.LineMode(), c.lineMode) << c.bytes;
        if (c.opens && c.count >= 0) {
            EXPECT_EQ(t.RecordCount(), c.count) << c.bytes;
        }
        // The error flag is set exactly when Open refuses the file.
        EXPECT_EQ(t.Status().Has(OrvTrack::ErrNoWholeRecords), !c.opens) << c.bytes;
    }
}

TEST_F(TrackFile, RecognisesDeclaredTypesAndSplitsFields)
{
    OrvTrack t(true);
    t.SetRecordLength(10);
    t.SetCodeArea(1, 2);
    t.DeclareRecord(TypeLayout("PRIMO", "A1"));
    t.DeclareRecord(TypeLayout("SECONDO", "B2"));
    // PRIMO is type 0 and SECONDO type 1; the LF line ends put the file in line mode.
    ASSERT_TRUE(t.Open(Make("B2x\xE8z12345\nC3xyz\n\nA1abc\n").c_str(), OrvFile::ModeReadOnly));
    ASSERT_TRUE(t.LineMode());

    ASSERT_TRUE(t.ReadRecord(-1));
    EXPECT_EQ(t.CurrentType(), 1);
    EXPECT_STREQ(t.CurrentRecord().Field(1)->CStr(), "x\xC3\xA8z"); // Windows-1252 in the file
    EXPECT_STREQ(t.CurrentRecord().Field(2)->CStr(), "12345");

    // A failed read leaves no current record: CurrentType is -1 and CurrentRecord throws until a
    // later read succeeds.
    EXPECT_FALSE(t.ReadRecord(-1)); // C3: not declared
    EXPECT_TRUE(t.Status().Has(OrvTrack::ErrUndeclaredRecord));
    EXPECT_EQ(t.CurrentType(), -1);
    EXPECT_STREQ(t.ErrorText(OrvTrack::ErrUndeclaredRecord), "Il record letto non \xC3\xA8 stato dichiarato");
    EXPECT_STREQ(t.ErrorTextW(OrvTrack::ErrUndeclaredRecord), L"Il record letto non \u00E8 stato dichiarato");
    try {
        t.CurrentRecord();
        FAIL() << "no exception";
    } catch (const OrvTextException &e) {
        EXPECT_EQ(e.Text(), L"Nessun record attivo: operazione non valida");
    }

    ASSERT_TRUE(t.ReadRecord(-1)); // the empty line is skipped
    EXPECT_EQ(t.CurrentType(), 0);
    EXPECT_FALSE(t.Status().Has(OrvTrack::ErrUndeclaredRecord));
    // A1abc is shorter than a record, so B, lying beyond the line's end, comes back empty.
    EXPECT_STREQ(t.CurrentRecord().Field(1)->CStr(), "abc");
    EXPECT_STREQ(t.CurrentRecord().Field(2)->CStr(), "");
    EXPECT_FALSE(t.ReadRecord(-1));
}

TEST_F(TrackFile, OneTypeTakesEveryRecordAndFixedRecordsReadByIndex)
{
    OrvTrack t(true);
    t.SetRecordLength(10);
    t.SetCodeArea(1, 2);
    t.DeclareRecord(TypeLayout("SOLO", "A1"));
    ASSERT_TRUE(t.Open(Make("Z9abcdefgh\r\nQ7ijklmnop\r\n").c_str(), OrvFile::ModeReadOnly));
    ASSERT_FALSE(t.LineMode());
    // With one declared type every record is taken whatever its code, and records without line
    // mode can be read by zero-based index, here the second before the first.
    ASSERT_TRUE(t.ReadRecord(1));
    EXPECT_STREQ(t.CurrentRecord().Field(0)->CStr(), "Q7");
    EXPECT_STREQ(t.CurrentRecord().Field(2)->CStr(), "lmnop");
    ASSERT_TRUE(t.ReadRecord(0));
    EXPECT_STREQ(t.CurrentRecord().Field(1)->CStr(), "abc");
}

TEST_F(TrackFile, AnOverLongLineIsPassedOverWholeNeverLeavingATail)
{
    OrvTrack t(true);
    t.SetRecordLength(10);
    t.DeclareRecord(TypeLayout("R", "A1"));
    // Record length 10: lines of up to 12 characters are whole lines.
    ASSERT_TRUE(t.Open(Make("A1abcdefghij\r\nA1abcdefghijKLMNOPQRSTUVWXYZ\r\nA1second\r\n").c_str(),
                       OrvFile::ModeReadOnly));
    // The 12-byte line is read as one record; its last two characters fall beyond B and are
    // dropped.
    ASSERT_TRUE(t.ReadRecord(-1));
    EXPECT_STREQ(t.CurrentRecord().Field(2)->CStr(), "defgh");
    // The 28-byte line is refused whole, so the next read starts at the following line rather than
    // in its middle.
    EXPECT_FALSE(t.ReadRecord(-1));
    EXPECT_TRUE(t.Status().Has(OrvTrack::ErrLineTooLong));
    ASSERT_TRUE(t.ReadRecord(-1));
    EXPECT_STREQ(t.CurrentRecord().Field(1)->CStr(), "sec");
    EXPECT_FALSE(t.Status().Has(OrvTrack::ErrLineTooLong));
    EXPECT_FALSE(t.ReadRecord(-1));
}

TEST_F(TrackFile, WritesRecordsWithCodeDefaultsAndValuesAtTheirPositions)
{
    OrvTrack t(true);
    t.SetRecordLength(12);
    t.SetCodeArea(1, 2);
    OrvRecordDescriptor a = TypeLayout("PRIMO", "A1");
    a.fields = {{"A", 3, 5, "\"dflt"}, {"B", 8, 5}};
    t.DeclareRecord(a);
    OrvRecordDescriptor b = TypeLayout("SECONDO", "B2");
    b.fields = {{"X", 3, 5}, {"Y", 8, 5}};
    t.DeclareRecord(b);
    const std::string path = dir_.File("out.dat");
    ASSERT_TRUE(t.Open(path.c_str(), OrvFile::ModeCreate));

    // Types are found by name ignoring case, or by code as the next call shows, and a new record
    // starts from each field's default.
    ASSERT_TRUE(t.NewRecordByName("primo"));
    EXPECT_STREQ(t.CurrentRecord().Field(0)->CStr(), "dflt");
    t.CurrentRecord().Field(1)->SetText("   ");    // blanks only: not copied
    ASSERT_TRUE(t.WriteCurrent(-1));

    ASSERT_TRUE(t.NewRecordByName("B2"));
    t.CurrentRecord().FieldByName("X").SetText("caffè"); // 5 characters, 6 bytes
    t.CurrentRecord().FieldByName("Y").SetText("\xC5\x81YYYY"); // "Ł" has no byte in the file
    ASSERT_TRUE(t.WriteCurrent(-1));
    // UnencodableFields names the fields that lost a character in the last write; the blank before
    // YYYY in the expected file is where Ł stood.
    EXPECT_EQ(t.UnencodableFields(), std::vector<std::string>{"Y"});

    ASSERT_TRUE(t.NewRecord(0));
    t.CurrentRecord().Field(0)->SetText("zz");
    // As the expected third line shows, the fill character takes the code area, while the unset
    // places stay blank.
    ASSERT_TRUE(t.WriteCurrentFilled(-1, '*'));
    EXPECT_TRUE(t.UnencodableFields().empty());

    // No match: no current record, a blank buffer, and false.
    EXPECT_FALSE(t.NewRecordByName("TERZO"));
    EXPECT_EQ(t.CurrentType(), -1);
    EXPECT_FALSE(t.NewRecord(2));
    t.Close();

    // Windows-1252, one byte a character: "caffè" fills its five places exactly.
    EXPECT_EQ(ReadBytes(path), "A1dflt      \r\n"
                               "B2caff\xE8 YYYY\r\n"
                               "**zz        \r\n");

    ASSERT_TRUE(t.Open(path.c_str(), OrvFile::ModeReadOnly));
    ASSERT_TRUE(t.ReadRecord(1));
    // Reading back converts è to UTF-8, and the blank left for Ł stays in the value.
    EXPECT_EQ(t.CurrentRecord().FieldByName("X").Value(), "caff\xC3\xA8");
    EXPECT_EQ(t.CurrentRecord().FieldByName("Y").Value(), " YYYY");
}

// A file that begins with a UTF-8 mark holds UTF-8 lines: positions, the type code's among them
// (here after a two-byte character), count characters, not bytes, whatever the file's size.
TEST_F(TrackFile, AFileWithAUtf8MarkIsReadAsUtf8)
{
    using Row = std::tuple<int, std::string, std::string>; // type, field A, field B
    struct Case {
        std::string bytes;
        std::vector<Row> rows;
    };
    const std::string mark = "\xEF\xBB\xBF";
    // In the first line è takes two bytes. Even so, A is the three characters xèz, and the code B2
    // still starts at character 4, which gives type 1.
    const Case cases[] = {
        {mark + "x\xC3\xA8zB2hello\r\nabcA1w\xC3\xB6rld\r\n",
         {{1, "x\xC3\xA8z", "hello"}, {0, "abc", "w\xC3\xB6rld"}}},
        // 24 bytes: two whole records of 10 + CR LF by their size, yet lines.
        {mark + "x\xC3\xA8zB2hello\r\nabcA1x\r\n", {{1, "x\xC3\xA8z", "hello"}, {0, "abc", "x"}}},
        {mark + "x\xFFzB2hello\r\n", {{1, "x z", "hello"}}},      // not UTF-8: a blank
        {"x\xE8zB2hello\r\n", {{1, "x\xC3\xA8z", "hello"}}}, // no mark: Windows-1252
    };
    for (const auto &c : cases) {
        OrvTrack t(true);
        t.SetRecordLength(10);
        t.SetCodeArea(4, 2);
        for (const char *code : {"A1", "B2"}) {
            OrvRecordDescriptor d = TypeLayout(code, code);
            d.fields = {{"A", 1, 3}, {"CODE", 4, 2}, {"B", 6, 5}};
            t.DeclareRecord(d);
        }
        ASSERT_TRUE(t.Open(Make(c.bytes).c_str(), OrvFile::ModeReadOnly)) << c.bytes;
        std::vector<Row> rows;
        while (t.ReadRecord(-1))
            rows.push_back({t.CurrentType(), t.CurrentRecord().FieldByName("A").Value(),
                            t.CurrentRecord().FieldByName("B").Value()});
        EXPECT_EQ(rows, c.rows) << c.bytes;
    }
}

TEST_F(TrackFile, ClearRecordWithOneTypeEmptiesItsValues)
{
    OrvTrack t(true);
    t.SetRecordLength(10);
    t.DeclareRecord(TypeLayout("R", "A1"));
    ASSERT_TRUE(t.Open(Make("A1abcdefgh\r\n").c_str(), OrvFile::ModeReadOnly));
    ASSERT_TRUE(t.ReadRecord(-1));
    // Clears fields from index 2 onward, so A keeps abc and only B empties.
    t.ClearRecordFrom(2);
    EXPECT_STREQ(t.CurrentRecord().Field(1)->CStr(), "abc");
    EXPECT_STREQ(t.CurrentRecord().Field(2)->CStr(), "");
    t.ClearRecord();
    EXPECT_STREQ(t.CurrentRecord().Field(0)->CStr(), "");
    EXPECT_EQ(t.Line(), std::string(10, ' '));
    const char buffer[] = "abcabc";
    // FindByte looks at no more than the given count of bytes: c sits at offset 2, inside the
    // first 6 but past the first 2.
    EXPECT_EQ(FindByte(buffer, 'c', 6), buffer + 2);
    EXPECT_EQ(FindByte(buffer, 'c', 2), nullptr);
}

} // namespace
