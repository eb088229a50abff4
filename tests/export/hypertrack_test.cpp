#include <gtest/gtest.h>

#include "export/hypertrack.h"
#include "framework/testutil.h"

namespace {

using testutil::ReadBytes;
using testutil::WriteBytes;

OrvRecordDescriptor ThreeFields(int width = 10)
{
    OrvRecordDescriptor d;
    d.recordName = "RIGA";
    d.fields = {{"F1", 0, width}, {"F2", 0, width}, {"F3", 0, width}};
    return d;
}

class Delimited : public ::testing::Test {
protected:
    // Opens bytes as a delimited file with three fields and reads every line.
    std::vector<std::vector<std::string>> ReadAll(const std::string &bytes, bool *overflowSeen = nullptr)
    {
        const std::string path = dir_.File("in.txt");
        WriteBytes(path, bytes);
        t_.SetRecordLength(40);
        if (t_.RecordTypeCount() == 0)
            t_.DeclareRecord(ThreeFields());
        EXPECT_TRUE(t_.Open(path.c_str(), OrvFile::ModeReadOnly));
        std::vector<std::vector<std::string>> rows;
        while (t_.ReadRecord(-1)) {
            if (overflowSeen)
                *overflowSeen = *overflowSeen || t_.Overflow();
            std::vector<std::string> row;
            for (int i = 0; i < 3; ++i)
                row.push_back(t_.CurrentRecord().Field(i)->Value());
            rows.push_back(row);
        }
        t_.Close();
        return rows;
    }
    testutil::TempDir dir_;
    OrvHyperTrack t_{true};
};

using Rows = std::vector<std::vector<std::string>>;

TEST_F(Delimited, ReadsSegmentsIntoTheFirstTypesFields)
{
    struct Case {
        std::string bytes;
        Rows rows;
        bool overflow;
    };
    const Case cases[] = {
        {"a;;b\r\n", {{"a", "", "b"}}, false},
        {"a;b;c;\n", {{"a", "b", "c"}}, false},
        {"a;b;c;d\n", {{"a", "b", "c"}}, true},
        {"a;b\r\nc\n", {{"a", "b", ""}, {"c", "", ""}}, false},    // CR LF reads like LF
        {"x;y\nlast;one", {{"x", "y", ""}, {"last", "one", ""}}, false}, // no final LF
        {"a;b;c;", {{"a", "b", "c"}}, false},                      // the same at the end of the file
        {"a\tb;\x01;c\n", {{"a b", " ", "c"}}, false},             // control characters read as blanks
        // Windows-1252, or UTF-8 after its byte-order mark; what neither defines reads as a blank.
        {"perch\xE9;\x92;\x81\n", {{"perch\xC3\xA9", "\xE2\x80\x99", " "}}, false},
        {"\xEF\xBB\xBFperch\xC3\xA9;\xE2\x80\x99;\xFF\n", {{"perch\xC3\xA9", "\xE2\x80\x99", " "}}, false},
        {"", {}, false},
    };
    for (const auto &c : cases) {
        bool overflow = false;
        EXPECT_EQ(ReadAll(c.bytes, &overflow), c.rows) << c.bytes;
        EXPECT_EQ(overflow, c.overflow) << c.bytes;
    }
}

TEST_F(Delimited, CtrlZFailsTheRead)
{
    EXPECT_EQ(ReadAll("a;b\nc\x1A;d\n"), (Rows{{"a", "b", ""}}));
}

TEST_F(Delimited, IgnoredCharacterAndApostropheDoubling)
{
    t_.SetIgnoredChar('"');
    EXPECT_EQ(ReadAll("\"x\";\"y\"\n"), (Rows{{"x", "y", ""}}));
    t_.SetIgnoredChar('\0');
    t_.SetApostropheDoubling(true);
    // The currency sign is data like any other letter: only apostrophes are doubled.
    EXPECT_EQ(ReadAll("dell'anno;a''b;\xA4\n"), (Rows{{"dell''anno", "a''''b", "\xC2\xA4"}}));
    t_.SetApostropheDoubling(false);
    EXPECT_EQ(ReadAll("dell'anno\n"), (Rows{{"dell'anno", "", ""}}));
}

TEST_F(Delimited, AnOverLongLineIsConsumedWholeAndFlagged)
{
    // Record length 40, CR LF: a segment of more than 42 characters is cut and flagged, and
    // what followed it on the line never becomes a line of its own.
    const std::string longSegment(100, 'x');
    bool overflow = false;
    EXPECT_EQ(ReadAll("a;" + longSegment + ";c\r\nnext\r\n", &overflow),
              (Rows{{"a", std::string(10, 'x'), "c"}, {"next", "", ""}}));
    EXPECT_TRUE(overflow);
}

TEST_F(Delimited, AFirstLineLongerThanTheDetectionLooksStillOpens)
{
    // Record length 10: no line end among the first 24 bytes and no whole number of records,
    // which a typed record file refuses; a delimited file is read line by line all the same.
    const std::string path = dir_.File("long.txt");
    WriteBytes(path, std::string(30, 'a') + ";b\nc\n");
    t_.SetRecordLength(10);
    t_.DeclareRecord(ThreeFields(40));
    ASSERT_TRUE(t_.Open(path.c_str(), OrvFile::ModeReadOnly));
    EXPECT_FALSE(t_.Status().Has(OrvTrack::ErrNoWholeRecords));
    ASSERT_TRUE(t_.ReadRecord(-1));
    EXPECT_EQ(t_.CurrentRecord().Field(1)->Value(), "b");
    ASSERT_TRUE(t_.ReadRecord(-1));
    EXPECT_EQ(t_.CurrentRecord().Field(0)->Value(), "c");
}

TEST_F(Delimited, CountFieldsKeepsTheReadPosition)
{
    const std::string path = dir_.File("c.txt");
    WriteBytes(path, "a;b;c\nd;e\n");
    t_.SetRecordLength(40);
    t_.DeclareRecord(ThreeFields());
    EXPECT_EQ(t_.CountFields(), -1);
    ASSERT_TRUE(t_.Open(path.c_str(), OrvFile::ModeReadOnly));
    ASSERT_TRUE(t_.ReadRecord(-1));
    EXPECT_EQ(t_.CountFields(), 3);
    ASSERT_TRUE(t_.ReadRecord(-1));
    EXPECT_EQ(t_.CurrentRecord().Field(0)->Value(), "d");
}

TEST_F(Delimited, WritesEveryFieldFollowedBySeparatorAndReadsItBack)
{
    const std::string path = dir_.File("out.txt");
    OrvHyperTrack w(true);
    w.SetRecordLength(10); // grows to the line when the values need more
    w.DeclareRecord(ThreeFields(6));
    ASSERT_TRUE(w.Open(path.c_str(), OrvFile::ModeCreate));
    EXPECT_FALSE(w.WriteCurrent()); // no record started

    ASSERT_TRUE(w.NewRecordByName("riga"));
    w.CurrentRecord().Field(0)->SetText("ABCDEFGHI"); // cut to 6
    w.CurrentRecord().Field(2)->SetText("D'Ami");
    ASSERT_TRUE(w.WriteCurrent());
    EXPECT_TRUE(w.MendedFields().empty());

    ASSERT_TRUE(w.NewRecord(0));
    w.CurrentRecord().Field(0)->SetText("a;b\r\n");
    w.CurrentRecord().Field(1)->SetText("caffè");
    w.CurrentRecord().Field(2)->SetText("x\x1Ay");
    ASSERT_TRUE(w.WriteCurrent());
    EXPECT_EQ(w.MendedFields(), (std::vector<std::string>{"F1", "F3"}));
    w.Close();

    EXPECT_EQ(ReadBytes(path), "ABCDEF;;D'Ami;\r\na b  ;caff\xE8;x y;\r\n");
    EXPECT_EQ(ReadAll(ReadBytes(path)), (Rows{{"ABCDEF", "", "D'Ami"}, {"a b  ", "caffè", "x y"}}));
}

} // namespace
