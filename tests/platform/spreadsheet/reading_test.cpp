// A book loaded only to be read: the same values through the one-pass row visit, no round-trip
// state, and no save.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "xlsx_helpers.h"

namespace {

using spreadsheet::CellKind;

// By the name's extension: the folder's path may itself contain "xlsx".
SpreadsheetBookPtr bookFor(const std::string &name)
{
    return SpreadsheetBookPtr(name.ends_with(".xlsx") ? CreateXlsxBook() : CreateXlsBook());
}

TEST(BookForReading, RowVisitMatchesTheCellReadsOfAFullLoad)
{
    for (const char *name : {"xlsx_kinds.xlsx", "xls_values.xls"}) {
        std::wstring path = rtl::Widen(testutil::Fixture(name));
        SpreadsheetBookPtr full = bookFor(name), read = bookFor(name);
        ASSERT_TRUE(full->LoadFile(path)) << rtl::Narrow(full->ErrorText());
        ASSERT_TRUE(read->LoadFileForReading(path)) << rtl::Narrow(read->ErrorText());
        EXPECT_TRUE(read->Model().native.empty()) << name;
        ASSERT_EQ(read->SheetTotal(), full->SheetTotal()) << name;
        size_t visited = 0, errors = 0;
        for (int i = 0; i < full->SheetTotal(); ++i) {
            SpreadsheetSheet *f = full->SheetAt(i), *r = read->SheetAt(i);
            EXPECT_EQ(r->SheetTitle(), f->SheetTitle());
            EXPECT_TRUE(r->Model().native.empty()) << name;
            EXPECT_TRUE(r->CellsInRow(-1).empty());
            EXPECT_TRUE(r->CellsInRow(f->RowLimit()).empty());
            for (int row = 0; row < f->RowLimit(); ++row) {
                int previous = -1;
                for (const spreadsheet::Cell &c : r->CellsInRow(row)) {
                    int col = static_cast<int>(c.col);
                    EXPECT_LT(previous, col) << name << " row " << row;
                    previous = col;
                    ++visited;
                    EXPECT_EQ(static_cast<int>(c.kind), f->KindOfCell(row, col));
                    EXPECT_EQ(r->FormatOfCell(row, col)->NumberFormat(), f->FormatOfCell(row, col)->NumberFormat());
                    if (c.kind == CellKind::Number) {
                        EXPECT_EQ(c.number, f->NumberOfCell(row, col));
                    }
                    errors += c.kind == CellKind::Error;
                    EXPECT_EQ(r->TextOf(c), c.kind == CellKind::Error ? f->ErrorOfCell(row, col) : f->TextOfCell(row, col))
                        << name << " " << row << "," << col;
                }
            }
        }
        EXPECT_GT(visited, 20u) << name;
        EXPECT_GT(errors, 0u) << name;  // both fixtures hold error cells: TextOf gives their text
    }
}

TEST(BookForReading, SaveIsRefusedAndLeavesTheFileAlone)
{
    auto dir = testutil::ScratchDir("for_reading");
    for (const char *name : {"xlsx_kinds.xlsx", "xls_values.xls"}) {
        auto target = dir / name;
        std::filesystem::copy_file(testutil::Fixture(name), target, std::filesystem::copy_options::overwrite_existing);
        std::string before = testutil::ReadFile(target);
        SpreadsheetBookPtr book = bookFor(name);
        ASSERT_TRUE(book->LoadFileForReading(rtl::Widen(target.string())));
        ASSERT_TRUE(book->SheetAt(0)->StoreText(0, 0, L"cambiato"));
        EXPECT_FALSE(book->SaveFile(rtl::Widen(target.string()))) << name;
        EXPECT_NE(rtl::Narrow(book->ErrorText()).find("sola lettura"), std::string::npos) << name;
        EXPECT_EQ(testutil::ReadFile(target), before) << name;
        EXPECT_FALSE(book->SaveFile(rtl::Widen((dir / "nuovo").string()))) << name;
        EXPECT_FALSE(std::filesystem::exists(dir / "nuovo")) << name;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
    std::filesystem::remove_all(dir);
}

} // namespace
