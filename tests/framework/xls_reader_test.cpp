/*
 * Reads cells of a fixture workbook through OrvXLS_Reader, asking for each cell in one of four
 * kinds whose results land in separate fields: 0 text in the buffer, 1 integer, 2 real, 3 date.
 * The fixture sets a comma as decimal separator before opening, which governs both how numbers are
 * written as text and how text is parsed into reals. The tests also cover these rules: failed
 * reads must leave earlier values in place, FindRow searches a window of rows and moves the
 * current row, and Open picks the workbook kind by its bytes rather than its name.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "framework/xls_reader.h"
#include "platform/rtl/locale.h"
#include "platform/rtl/text.h"
#include "platform/ui/scripted_ui.h"

namespace {

std::wstring fixture(const char *name)
{
    // Without ZT_FIXTURES the path is relative to the current folder.
    const char *dir = std::getenv("ZT_FIXTURES");
    return rtl::Widen(std::string(dir ? dir : "fixtures") + "/" + name);
}

class XlsReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        rtl::SetDecimalSeparator(L',');
        // Sheet 0 is opened; loadError is printed only if opening fails.
        ASSERT_TRUE(reader.Open(fixture("xlsx_reader.xlsx"), 0)) << rtl::Narrow(reader.loadError);
        ASSERT_NE(reader.sheet, nullptr);
    }
    void TearDown() override { EXPECT_EQ(ui.Verify(), ""); }
    ui::ScriptedUi ui;
    OrvXLS_Reader reader;
};

TEST_F(XlsReader, NumbersAsEveryKind)
{
    EXPECT_EQ(reader.rowLimit, 19);
    EXPECT_EQ(reader.colLimit, 1);
    ASSERT_TRUE(reader.ReadCell(0, 0, 0));
    EXPECT_STREQ(reader.BufferText(), L"1234");
    ASSERT_TRUE(reader.ReadCell(1, 0, 0));
    // 12.9 is written as "12,9" because of the separator set in SetUp.
    EXPECT_STREQ(reader.BufferText(), L"12,9");   // the user's separator
    ASSERT_TRUE(reader.ReadCell(17, 0, 0));
    EXPECT_STREQ(reader.BufferText(), L"1E20");
    ASSERT_TRUE(reader.ReadCell(0, 0, 1));
    EXPECT_EQ(reader.intValue, 1234);
    ASSERT_TRUE(reader.ReadCell(1, 0, 1));
    EXPECT_EQ(reader.intValue, 12);
    ASSERT_TRUE(reader.ReadCell(2, 0, 1));
    EXPECT_EQ(reader.intValue, -12);
    ASSERT_TRUE(reader.ReadCell(18, 0, 1));
    EXPECT_EQ(reader.intValue, INT32_MIN);
    ASSERT_TRUE(reader.ReadCell(2, 0, 2));
    EXPECT_EQ(reader.realValue, -12.9);
    ASSERT_TRUE(reader.ReadCell(13, 0, 3));
    // Day, month and year are packed into one number for a single comparison: 5 March 2024 gives
    // 5×1000000 + 3×10000 + 2024 = 5032024.
    EXPECT_EQ(reader.dateValue.Day() * 1000000 + reader.dateValue.Month() * 10000 + reader.dateValue.Year(), 5032024);
    EXPECT_EQ(reader.lastKind, CELLKIND_NUMBER);
    // There is no kind 7, so this read fails.
    EXPECT_FALSE(reader.ReadCell(0, 0, 7));
}

TEST_F(XlsReader, TextsAsEveryKind)
{
    ASSERT_TRUE(reader.ReadCell(3, 0, 0));
    EXPECT_STREQ(reader.BufferText(), L"  0123");   // trailing blanks cut, leading kept
    // text keeps the raw cell value, while the buffer drops only its trailing blanks.
    EXPECT_EQ(reader.text, L"  0123  ");
    ASSERT_TRUE(reader.ReadCell(3, 0, 1));
    EXPECT_EQ(reader.intValue, 123);
    ASSERT_TRUE(reader.ReadCell(4, 0, 2));           // "12,50" by the user's separator
    EXPECT_EQ(reader.realValue, 12.5);
    ASSERT_TRUE(reader.ReadCell(5, 0, 0));           // 254 characters fit
    EXPECT_EQ(std::wstring(reader.BufferText()).size(), 254u);
    EXPECT_TRUE(reader.ReadCell(9, 0, 3));
    EXPECT_EQ(reader.dateValue.Day() * 1000000 + reader.dateValue.Month() * 10000 + reader.dateValue.Year(), 5032024);
    EXPECT_FALSE(reader.ReadCell(8, 0, 3));          // 31/02/2024 is no date
    EXPECT_EQ(reader.dateValue.Day(), 5);            // and the last date stays
    ASSERT_TRUE(reader.ReadCell(14, 0, 1));          // no digits: 0, as before
    EXPECT_EQ(reader.intValue, 0);
}

TEST_F(XlsReader, FailedReadsLeaveTheValues)
{
    // Reading row 0 as real and then as integer sets realValue and intValue to 1234, the baseline
    // each failing read below is compared against.
    ASSERT_TRUE(reader.ReadCell(0, 0, 2));
    ASSERT_TRUE(reader.ReadCell(0, 0, 1));
    struct Case {
        int row, kind;
    } cases[] = {
        {6, 0}, {6, 1}, {6, 2},  // 255 characters: too long for the buffer
        {7, 0}, {7, 1}, {7, 2}, {7, 3},  // blank
        {40, 0}, {40, 1},        // empty
        {15, 1},                 // boolean
        {10, 1},                 // 2^31 does not fit 32 bits
        {11, 1},                 // nor do eleven digits
        {12, 2},                 // "1.234,56" is no number with a comma separator
        {14, 2},                 // nor is "abc"
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(reader.ReadCell(c.row, 0, c.kind)) << c.row << "/" << c.kind;
        EXPECT_EQ(reader.intValue, 1234) << c.row;
        EXPECT_EQ(reader.realValue, 1234.0) << c.row;
    }
    EXPECT_FALSE(reader.ReadCell(6, 0, 0));
    // Too long a text puts a message into text and empties the buffer; the loop above checks only
    // the numeric fields.
    EXPECT_EQ(reader.text, L"Buffer insufficiente [255] < 255 ");
    EXPECT_STREQ(reader.BufferText(), L"");
}

TEST_F(XlsReader, FindRowWithinTheWindow)
{
    ASSERT_TRUE(reader.SelectSheet(1));
    // SelectSheet resets rowLimit to the chosen sheet, ten rows here.
    EXPECT_EQ(reader.rowLimit, 10);
    EXPECT_EQ(reader.FindRow(0, 1, -1, 15, 3), 10);
    EXPECT_EQ(reader.FindRow(1, 1, 7, 15, 0), 6);
    ASSERT_TRUE(reader.SelectSheet(2));
    EXPECT_EQ(reader.FindRow(0, 1, -1, 15, 3), 5);
    // A successful FindRow also sets currentRow, which ReadCell reads when given row -1.
    EXPECT_EQ(reader.currentRow, 5);
    ASSERT_TRUE(reader.ReadCell(-1, 0, 1));  // the current row
    EXPECT_EQ(reader.intValue, 1001);
    EXPECT_EQ(reader.FindRow(0, 1, -1, 2, 1), 3);  // not found: the window's end
    // A sheet index past the last one fails to select.
    EXPECT_FALSE(reader.SelectSheet(3));
}

TEST(XlsReaderOpen, KindByContentAndFailures)
{
    ui::ScriptedUi ui;
    // The process id in the folder name keeps parallel runs apart. "tempi xlsx" is a folder whose
    // own name contains xlsx.
    auto dir = std::filesystem::temp_directory_path() / ("zt_reader_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "tempi xlsx");
    auto upper = dir / "TEMPI.XLSX";
    std::filesystem::copy_file(rtl::Narrow(fixture("xlsx_reader.xlsx")), upper,
                               std::filesystem::copy_options::overwrite_existing);
    OrvXLS_Reader a;
    // Upper-case extension; sheet 2 is opened.
    EXPECT_TRUE(a.Open(rtl::Widen(upper.string()), 2));
    EXPECT_EQ(a.book->BookKind(), SpreadsheetBook::Kind::Xlsx);

    OrvXLS_Reader b;  // the same bytes named .xls are still an .xlsx workbook
    auto asXls = dir / "tempi.xls";
    std::filesystem::copy_file(upper, asXls, std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(b.Open(rtl::Widen(asXls.string()), 2)) << rtl::Narrow(b.loadError);
    EXPECT_EQ(b.book->BookKind(), SpreadsheetBook::Kind::Xlsx);
    EXPECT_EQ(b.FindRow(0, 1, -1, 15, 3), 5);

    OrvXLS_Reader e;  // an .xls workbook in a folder whose name holds "xlsx"
    auto inFolder = dir / "tempi xlsx" / "tempi.xls";
    std::filesystem::copy_file(rtl::Narrow(fixture("xls_values.xls")), inFolder,
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(e.Open(rtl::Widen(inFolder.string()), 0)) << rtl::Narrow(e.loadError);
    EXPECT_EQ(e.book->BookKind(), SpreadsheetBook::Kind::Xls);
    ASSERT_TRUE(e.ReadCell(0, 0, 0));
    EXPECT_STREQ(e.BufferText(), L"Cliente");

    OrvXLS_Reader f;  // bytes of neither kind: refused, whatever the name
    auto garbage = dir / "tempi xlsx" / "rotto.xls";
    // Plain text, neither workbook kind.
    std::FILE *out = std::fopen(garbage.string().c_str(), "wb");
    ASSERT_TRUE(out);
    std::fputs("non sono un file excel", out);
    std::fclose(out);
    EXPECT_FALSE(f.Open(rtl::Widen(garbage.string()), 0));
    EXPECT_FALSE(f.loadError.empty());
    EXPECT_FALSE(f.ReadCell(0, 0, 0));
    // After a failed Open, reads fail and FindRow returns -1.
    EXPECT_EQ(f.FindRow(0, 1, -1, 5, 0), -1);

    OrvXLS_Reader c;
    EXPECT_FALSE(c.Open(rtl::Widen((dir / "manca.xlsx").string()), 0));
    OrvXLS_Reader d;
    EXPECT_FALSE(d.Open(rtl::Widen(upper.string()), 9));  // no such sheet
    // None of these failures shows a message box; each reports through its return value.
    EXPECT_TRUE(ui.Boxes().empty());
    std::filesystem::remove_all(dir);
}

} // namespace
