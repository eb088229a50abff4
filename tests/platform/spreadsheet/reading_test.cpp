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
    // Any name not ending in ".xlsx" gets an xls book, names ending in ".xls" included.
    return SpreadsheetBookPtr(name.ends_with(".xlsx") ? CreateXlsxBook() : CreateXlsBook());
}

TEST(BookForReading, RowVisitMatchesTheCellReadsOfAFullLoad)
{
    for (const char *name : {"xlsx_kinds.xlsx", "xls_values.xls"}) {
        std::wstring path = rtl::Widen(testutil::Fixture(name));
        // Each fixture is loaded twice: full with LoadFile as the reference, and read with
        // LoadFileForReading, the load under test.
        SpreadsheetBookPtr full = bookFor(name), read = bookFor(name);
        ASSERT_TRUE(full->LoadFile(path)) << rtl::Narrow(full->ErrorText());
        ASSERT_TRUE(read->LoadFileForReading(path)) << rtl::Narrow(read->ErrorText());
        // A book loaded for reading keeps no native state, neither for the book nor, as checked
        // below, for any sheet.
        EXPECT_TRUE(read->Model().native.empty()) << name;
        ASSERT_EQ(read->SheetTotal(), full->SheetTotal()) << name;
        size_t visited = 0, errors = 0;
        for (int i = 0; i < full->SheetTotal(); ++i) {
            SpreadsheetSheet *f = full->SheetAt(i), *r = read->SheetAt(i);
            EXPECT_EQ(r->SheetTitle(), f->SheetTitle());
            EXPECT_TRUE(r->Model().native.empty()) << name;
            // Rows outside the sheet, before the first row or at the row limit, visit no cells.
            EXPECT_TRUE(r->CellsInRow(-1).empty());
            EXPECT_TRUE(r->CellsInRow(f->RowLimit()).empty());
            for (int row = 0; row < f->RowLimit(); ++row) {
                int previous = -1;
                // Within a row, the visit yields cells in strictly rising columns, and each is
                // compared with the full book's read of the same cell.
                for (const spreadsheet::Cell &c : r->CellsInRow(row)) {
                    int col = static_cast<int>(c.col);
                    EXPECT_LT(previous, col) << name << " row " << row;
                    previous = col;
                    ++visited;
                    // The cast compares a CellKind with the result of KindOfCell, which relies on
                    // the two enumerations sharing numeric values.
                    EXPECT_EQ(static_cast<int>(c.kind), f->KindOfCell(row, col));
                    EXPECT_EQ(r->FormatOfCell(row, col)->NumberFormat(), f->FormatOfCell(row, col)->NumberFormat());
                    if (c.kind == CellKind::Number) {
                        EXPECT_EQ(c.number, f->NumberOfCell(row, col));
                    }
                    errors += c.kind == CellKind::Error;
                    // TextOf gives an error cell's error text and any other cell's text, so one
                    // comparison covers both.
                    EXPECT_EQ(r->TextOf(c), c.kind == CellKind::Error ? f->ErrorOfCell(row, col) : f->TextOfCell(row, col))
                        << name << " " << row << "," << col;
                }
            }
        }
        // Guards against a vacuous pass: the visit must reach more than 20 cells, and some error
        // cells, in each fixture.
        EXPECT_GT(visited, 20u) << name;
        EXPECT_GT(errors, 0u) << name;  // both fixtures hold error cells: TextOf gives their text
    }
}

TEST(BookForReading, SaveIsRefusedAndLeavesTheFileAlone)
{
    // A scratch directory whose entries are counted at the end.
    auto dir = testutil::ScratchDir("for_reading");
    for (const char *name : {"xlsx_kinds.xlsx", "xls_values.xls"}) {
        auto target = dir / name;
        std::filesystem::copy_file(testutil::Fixture(name), target, std::filesystem::copy_options::overwrite_existing);
        std::string before = testutil::ReadFile(target);
        SpreadsheetBookPtr book = bookFor(name);
        ASSERT_TRUE(book->LoadFileForReading(rtl::Widen(target.string())));
        // Editing a book loaded for reading is still accepted; only saving it is refused.
        ASSERT_TRUE(book->SheetAt(0)->StoreText(0, 0, L"cambiato"));
        EXPECT_FALSE(book->SaveFile(rtl::Widen(target.string()))) << name;
        // The refusal must carry the read-only message text checked here.
        EXPECT_NE(rtl::Narrow(book->ErrorText()).find("sola lettura"), std::string::npos) << name;
        EXPECT_EQ(testutil::ReadFile(target), before) << name;
        // A save to a new path is refused as well, and creates nothing there.
        EXPECT_FALSE(book->SaveFile(rtl::Widen((dir / "nuovo").string()))) << name;
        EXPECT_FALSE(std::filesystem::exists(dir / "nuovo")) << name;
    }
    // Only the two copied fixtures remain, so neither refused save left a file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
    std::filesystem::remove_all(dir);
}

TEST(BookKind, AnExistingFileIsReadAsWhatItsBytesAre)
{
    // Whatever the name and the folder say: the path only decides for a file that does not
    // exist or whose bytes are no workbook of either kind.
    using Kind = SpreadsheetBook::Kind;
    // The files set up here, an empty file and a plain text file, are no workbook of either kind,
    // so their kind comes from the path.
    auto dir = testutil::ScratchDir("book_kind");
    std::filesystem::create_directories(dir / "Export xlsx 2024");
    testutil::WriteFile(dir / "vuoto.xlsx", "");
    testutil::WriteFile(dir / "testo.xls", "non sono un file excel");
    struct Case {
        const char *source;  // a fixture, or "" for a file made above or missing
        const char *name;
        Kind kind;
        bool loads;
        const char *error;   // part of the load's error text
    };
    const Case cases[] = {
        {"xls_values.xls", "Export xlsx 2024/valori.xls", Kind::Xls, true, ""},
        {"xls_values.xls", "valori.xlsx", Kind::Xls, true, ""},
        {"xls_book_stream.xls", "Export xlsx 2024/libro.XLSX", Kind::Xls, true, ""},
        {"xlsx_kinds.xlsx", "tipi.xls", Kind::Xlsx, true, ""},
        {"encrypted_package.xlsx", "protetto.xlsx", Kind::Xlsx, false, "protetto da password"},
        {"encrypted_package.xlsx", "Export xlsx 2024/protetto.xls", Kind::Xlsx, false, "protetto da password"},
        {"", "vuoto.xlsx", Kind::Xlsx, false, ""},
        {"", "testo.xls", Kind::Xls, false, ""},
        {"", "manca.xls", Kind::Xls, false, ""},
        {"", "Export xlsx 2024/manca.xls", Kind::Xlsx, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        if (*c.source)
            std::filesystem::copy_file(testutil::Fixture(c.source), path, std::filesystem::copy_options::overwrite_existing);
        // The kind is fixed when the book is created from the path, before any load.
        SpreadsheetBookPtr book(CreateBookForPath(rtl::Widen(path.string())));
        ASSERT_TRUE(book);
        EXPECT_EQ(book->BookKind(), c.kind);
        // The empty, text and missing files all fail to load.
        EXPECT_EQ(book->LoadFile(rtl::Widen(path.string())), c.loads) << rtl::Narrow(book->ErrorText());
        EXPECT_NE(rtl::Narrow(book->ErrorText()).find(c.error), std::string::npos) << rtl::Narrow(book->ErrorText());
    }

    // A book keeps the kind it was read as: saved under an .xlsx name it is still an .xls file.
    const auto source = dir / "valori.xlsx", copy = dir / "Export xlsx 2024/copia.xlsx";
    SpreadsheetBookPtr book(CreateBookForPath(rtl::Widen(source.string())));
    ASSERT_TRUE(book->LoadFile(rtl::Widen(source.string())));
    ASSERT_TRUE(book->SaveFile(rtl::Widen(copy.string()))) << rtl::Narrow(book->ErrorText());
    // KindOfWorkbookFile reads the saved bytes: the book saved under an .xlsx name is still xls.
    EXPECT_EQ(KindOfWorkbookFile(rtl::Widen(copy.string())), Kind::Xls);
    SpreadsheetBookPtr back(CreateBookForPath(rtl::Widen(copy.string())));
    ASSERT_TRUE(back->LoadFile(rtl::Widen(copy.string()))) << rtl::Narrow(back->ErrorText());
    // Reloading the copy gives back the same first cell.
    EXPECT_EQ(back->SheetAt(0)->TextOfCell(0, 0), book->SheetAt(0)->TextOfCell(0, 0));
    std::filesystem::remove_all(dir);
}

} // namespace
