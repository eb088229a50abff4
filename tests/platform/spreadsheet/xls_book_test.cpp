// The .xls back end against an independent reader and writer: what we read
// from xlwt's files equals what xlrd reads, and what we write (a new book, a
// loaded book after structural edits) reads back in xlrd as our model holds it.
#include <gtest/gtest.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "platform/spreadsheet/backend.h"
#include "platform/spreadsheet/model.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/rtl/text.h"
#include "platform/spreadsheet/xls/biff_record_reader.h"
#include "platform/spreadsheet/xls/biff_text.h"
#include "platform/spreadsheet/xls/compound_file.h"
#include "platform/spreadsheet/xls/workbook_reader.h"

namespace fs = std::filesystem;
using namespace spreadsheet;

namespace {

// Returns an empty string for an unset variable, so callers can concatenate without a null check;
// with ZT_FIXTURES unset, Fixture("a.xls") becomes "/a.xls".
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string Fixture(const char* name) { return Env("ZT_FIXTURES") + "/" + name; }

std::string Scratch(const std::string& name) {
    // Scratch files go under ZT_BINARY_DIR, or the system temporary directory when it is unset, in
    // an xls_scratch subdirectory created on every call. Equal names give the same path, so a
    // later save overwrites an earlier one.
    const fs::path dir = fs::path(Env("ZT_BINARY_DIR").empty() ? fs::temp_directory_path().string() : Env("ZT_BINARY_DIR")) / "xls_scratch";
    fs::create_directories(dir);
    return (dir / name).string();
}

// Backslash is escaped along with tab, newline and carriage return, so one text always stays on
// one dump line. A tab inside a text cannot split a field, and a literal backslash-t in the text
// reads back as three characters, not as an escaped tab.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

// The workbooks as xlrd reads them, in the line format of xls_oracle.py.
std::string XlrdDump(const std::vector<std::string>& paths) {
    // Every path is wrapped in single quotes for the shell. Stderr is merged into the pipe, so a
    // Python traceback ends up in the dump and shows in the diff instead of vanishing.
    std::string cmd = Env("ZT_PYTHON") + " " + Env("ZT_SOURCE_DIR") + "/tests/platform/spreadsheet/xls_oracle.py";
    for (const auto& path : paths) cmd += " '" + path + "'";
    cmd += " 2>&1";
    std::string out;
    // The pipe is closed by pclose through the deleter. If popen fails, the pointer is null, the
    // read loop never runs and the result is "", which differs from any non-empty model dump.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    char buf[65536];
    while (pipe && fgets(buf, sizeof buf, pipe.get())) out += buf;
    return out;
}
std::string XlrdDump(const std::string& path) { return XlrdDump(std::vector<std::string>{path}); }

// The same lines from our model.
std::string ModelDump(const Book& book) {
    // The order of the lines must match the oracle's exactly, because Differences compares the two
    // dumps line by line, position by position.
    std::ostringstream out;
    out << "date1904\t" << (book.date1904 ? 1 : 0) << "\n";
    // Only worksheets are numbered, so a chart or other sheet leaves no gap in the indices that
    // xlrd reports.
    int index = 0;
    for (const auto& s : book.sheets) {
        if (s->kind != SheetKind::Worksheet) continue;
        out << "sheet\t" << index++ << "\t" << Escape(s->name) << "\n";
        for (const Row& r : s->rows)
            for (const Cell& c : r.cells) {
                const std::string ref = CellName(r.index, c.col);
                switch (c.kind) {
                    case spreadsheet::CellKind::Text: out << "cell\t" << ref << "\tT\t" << Escape(book.String(c.text)) << "\n"; break;
                    // 17 significant digits round-trip any double exactly: -1234.5 prints as
                    // -1234.5, and 0.1 prints as 0.10000000000000001, so even a last-bit
                    // difference shows.
                    case spreadsheet::CellKind::Number: out << "cell\t" << ref << "\tN\t" << fmt::format("{:.17g}", c.number) << "\n"; break;
                    // The boolean sits in the number field; any nonzero value prints as 1.
                    case spreadsheet::CellKind::Boolean: out << "cell\t" << ref << "\tB\t" << (c.number != 0 ? 1 : 0) << "\n"; break;
                    case spreadsheet::CellKind::Error: out << "cell\t" << ref << "\tE\t" << book.String(c.text) << "\n"; break;
                    // Blank and every other unnamed kind print as blank with an empty value field.
                    default: out << "cell\t" << ref << "\tblank\t\n"; break;
                }
                // Assumes c.format indexes book.formats and f.font indexes book.fonts; neither
                // lookup is checked.
                const Format& f = book.formats[c.format];
                const Font& font = book.fonts[f.font];
                auto code = book.numberFormats.find(f.numberFormat);
                // The size is printed in twentieths of a point, so 14 pt prints 280. The code
                // string is printed only for ids of 164 and above that are present in
                // numberFormats. A built-in id such as 14 prints its number with an empty code
                // field.
                out << "fmt\t" << ref << "\t" << Escape(font.name) << "\t" << std::lround(font.size * 20) << "\t"
                    << font.bold << "\t" << font.italic << "\t" << f.numberFormat << "\t"
                    << (f.numberFormat >= 164 && code != book.numberFormats.end() ? Escape(code->second) : "") << "\t"
                    << int(f.horizontal) << "\t" << int(f.vertical) << "\t" << f.wrap << "\t" << int(f.borderLeft) << " "
                    << int(f.borderRight) << " " << int(f.borderTop) << " " << int(f.borderBottom) << "\n";
            }
        // The merges are sorted on a copy by (firstRow, lastRow, firstCol, lastCol), so the dump
        // does not depend on the order in which the model stores them.
        auto merges = s->merges;
        std::sort(merges.begin(), merges.end(), [](const Range& a, const Range& b) {
            return std::tie(a.firstRow, a.lastRow, a.firstCol, a.lastCol) < std::tie(b.firstRow, b.lastRow, b.firstCol, b.lastCol);
        });
        for (const Range& m : merges) out << "merge\t" << m.firstRow << "\t" << m.lastRow << "\t" << m.firstCol << "\t" << m.lastCol << "\n";
        // Only columns below 256 that are hidden or have a set width (width >= 0) are listed.
        // Widths print in 1/256 units, so 25.5 gives 6528; a hidden column with no width prints
        // the fixed 2340.
        for (const auto& [col, c] : s->columns)
            if (col < 256 && (c.hidden || c.width >= 0))
                out << "col\t" << col << "\t" << std::lround(c.width >= 0 ? c.width * 256 : 2340) << "\t" << c.hidden << "\n";
        for (const Row& r : s->rows)
            if (r.hidden) out << "hidden\t" << r.index << "\n";
    }
    return out.str();
}

// "" when both dumps agree, else the lines only one of them has (cut short).
std::string Differences(const std::string& ours, const std::string& theirs) {
    // getline drops the final newline, so a trailing "\n" adds no empty last line to either side.
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    };
    const auto a = lines(ours), b = lines(theirs);
    std::string diff;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) && shown < 12; ++i) {
        const std::string x = i < a.size() ? a[i] : "<none>", y = i < b.size() ? b[i] : "<none>";
        if (x == y) continue;
        diff += "line " + std::to_string(i + 1) + "\n  ours:   " + x.substr(0, 160) + "\n  theirs: " + y.substr(0, 160) + "\n";
        ++shown;
    }
    return diff;
}

// On failure the partly filled book is discarded and nullptr is returned, with the backend's text
// left in error.
std::unique_ptr<Book> Load(const std::string& path, std::string& error) {
    auto book = std::make_unique<Book>();
    if (!MakeXlsBackend()->Load(path, *book, error)) return nullptr;
    return book;
}

// EXPECT_TRUE only records the failure, so every caller follows with ASSERT_TRUE before
// dereferencing the result.
std::unique_ptr<Book> LoadOk(const std::string& path) {
    std::string error;
    auto book = Load(path, error);
    EXPECT_TRUE(book) << path << ": " << error;
    return book;
}

}  // namespace

TEST(XlsRead, EqualsWhatXlrdReads) {
    // The same comparison runs for a 1900-based and a 1904-based book, which exercises the
    // date1904 line.
    for (const char* name : {"xls_values.xls", "xls_values_1904.xls"}) {
        auto book = LoadOk(Fixture(name));
        ASSERT_TRUE(book);
        EXPECT_EQ(Differences(ModelDump(*book), XlrdDump(Fixture(name))), "") << name;
    }
}

TEST(XlsRead, TheBofRecordTellsTheVersionWhateverTheStreamName) {
    // A BIFF8 workbook in a stream named "Book" loads as xlrd reads it, and is saved as "Workbook".
    auto book = LoadOk(Fixture("xls_book_stream.xls"));
    ASSERT_TRUE(book);
    EXPECT_EQ(Differences(ModelDump(*book), XlrdDump(Fixture("xls_book_stream.xls"))), "");
    const std::string path = Scratch("book_stream_saved.xls");
    std::string error;
    // After saving, xlrd's readings of the saved file and of the fixture must agree. The compound
    // file's other streams must then not include one named "Book".
    ASSERT_TRUE(MakeXlsBackend()->Save(*book, path, error)) << error;
    EXPECT_EQ(Differences(XlrdDump(path), XlrdDump(Fixture("xls_book_stream.xls"))), "");
    const auto saved = xls::ReadCompoundFile(path);
    EXPECT_TRUE(std::none_of(saved.others.begin(), saved.others.end(), [](const auto& s) { return s.name == "Book"; }));
}

// Excel 5.0/95 workbooks built record by record (tests/fixtures/make_xls_biff5.py).
const char* const kBiff5Books[] = {"xls_biff5_book.xls",     "xls_biff5_values.xls",   "xls_biff5_mac.xls",
                                   "xls_biff5_cyrillic.xls", "xls_biff5_formula4.xls", "xls_biff5_formula3.xls",
                                   "xls_biff5_bof0580_sheets.xls"};

TEST(XlsBiff5, ReadsAsXlrdReads) {
    // Values and their kinds, formats, columns, hidden rows, sheet names,
    // 1904 dates, texts in the code pages 1252, 10000 and 1251, formulas
    // under Excel 3's and Excel 4's record identifiers, sheets whose BOF says 0x0580.
    for (const char* name : kBiff5Books) {
        auto book = LoadOk(Fixture(name));
        ASSERT_TRUE(book);
        EXPECT_EQ(Differences(ModelDump(*book), XlrdDump(Fixture(name))), "") << name;
    }
    // The hidden sheet stays hidden; the chart sheet, as in xlrd, is not there.
    auto book = LoadOk(Fixture("xls_biff5_values.xls"));
    ASSERT_TRUE(book);
    // The fixture's chart sheet is left out, so exactly two sheets remain and the second is the
    // hidden one.
    ASSERT_EQ(book->sheets.size(), 2u);
    EXPECT_EQ(book->sheets[1]->visibility, Visibility::Hidden);
}

TEST(XlsBiff5, FormulasKeepTheirTextOnlyWhenEveryTokenIsSpelled) {
    struct Case { const char* book; std::uint32_t row, col; const char* text; };
    const Case cases[] = {
        {"xls_biff5_values.xls", 6, 0, "B2+C$2*2"},
        {"xls_biff5_values.xls", 6, 1, "IF(B2>1,\"più\",\"meno\")"},
        {"xls_biff5_values.xls", 6, 2, "SUM($B$2:$C$3)"},
        {"xls_biff5_values.xls", 6, 3, "B2>C2"},
        {"xls_biff5_values.xls", 6, 4, "1/0"},
        {"xls_biff5_values.xls", 6, 5, ""},  // a defined name: the cached value only
        {"xls_biff5_values.xls", 6, 6, "\"x: \"&A2"},
        {"xls_biff5_mac.xls", 3, 0, "\"Größe \"&A1"},
        {"xls_biff5_formula4.xls", 0, 1, "A1*3"},
        {"xls_biff5_formula4.xls", 0, 2, "\"n: \"&A1"},
        {"xls_biff5_formula4.xls", 0, 3, "A1>1"},
        {"xls_biff5_formula3.xls", 0, 1, "A1*3"},
        {"xls_biff5_formula3.xls", 0, 2, "\"n: \"&A1"},
        {"xls_biff5_formula3.xls", 0, 3, "A1>1"},
    };
    // Each case reloads its book. A formula index of 0 means the cell has no formula, which is why
    // the defined-name case expects ""; otherwise the index is one more than the position in
    // s.formulas.
    for (const auto& c : cases) {
        auto book = LoadOk(Fixture(c.book));
        ASSERT_TRUE(book);
        const Sheet& s = *book->sheets[0];
        const Cell* cell = s.Find(c.row, c.col);
        ASSERT_TRUE(cell) << c.text;
        EXPECT_EQ(cell->formula ? s.formulas[cell->formula - 1].text : "", c.text);
    }
}

TEST(XlsBiff5, AVersion0x0580InTheGlobalsBofIsExcel5Too) {
    // xlrd refuses this version in the globals: the same book with it in the
    // sheets only is what it reads.
    auto book = LoadOk(Fixture("xls_biff5_bof0580.xls"));
    ASSERT_TRUE(book);
    // The book whose globals BOF says 0x0580 is compared with xlrd's reading of the sheets-only
    // variant, which xlrd accepts.
    EXPECT_EQ(Differences(ModelDump(*book), XlrdDump(Fixture("xls_biff5_bof0580_sheets.xls"))), "");
}

TEST(XlsBiff5, SavedAsAnExcel97WorkbookThatReadsTheSame) {
    for (const char* name : kBiff5Books) {
        auto book = LoadOk(Fixture(name));
        ASSERT_TRUE(book);
        // The file is named after the fixture, so each book keeps its own saved file. Later in
        // this test the saved copy of xls_biff5_values.xls is reloaded by that name.
        const std::string path = Scratch(std::string("saved_") + name);
        std::string error;
        ASSERT_TRUE(MakeXlsBackend()->Save(*book, path, error)) << error;
        EXPECT_EQ(Differences(XlrdDump(path), XlrdDump(Fixture(name))), "") << name;
        auto back = LoadOk(path);
        ASSERT_TRUE(back);
        // The saved file, loaded again, must give the same model dump as the book it was saved
        // from.
        EXPECT_EQ(Differences(ModelDump(*back), ModelDump(*book)), "") << name;
        // An Excel 97 stream, and nothing from the old file beside it.
        const auto saved = xls::ReadCompoundFile(path);
        ASSERT_GE(saved.workbook.size(), 6u);
        // Bytes 4 and 5 are the first field after the leading record's 4-byte header, read
        // little-endian; they must say 0x0600. The size check before it keeps both reads inside
        // the stream.
        EXPECT_EQ(std::to_integer<int>(saved.workbook[5]) << 8 | std::to_integer<int>(saved.workbook[4]), 0x0600);
        EXPECT_TRUE(saved.others.empty()) << name;
    }
    // A formula the program can compile is written as one.
    auto back = LoadOk(Scratch("saved_xls_biff5_values.xls"));
    ASSERT_TRUE(back);
    const Cell* c = back->sheets[0]->Find(6, 0);
    ASSERT_TRUE(c && c->formula);
    EXPECT_EQ(back->sheets[0]->formulas[c->formula - 1].text, "B2+C$2*2");
    // Of the streams beside the old workbook only the document properties go
    // on: the others (CompObj names the old format) are left behind.
    auto content = xls::ReadCompoundFile(Fixture("xls_biff5_values.xls"));
    // The other streams are replaced by two one-byte streams, and the content is loaded directly,
    // so only the workbook stream comes from the fixture.
    content.others = {{"\005SummaryInformation", {std::byte{1}}}, {"\001CompObj", {std::byte{2}}}};
    Book withStreams;
    xls::LoadWorkbook(std::move(content), withStreams);
    const std::string path = Scratch("saved_biff5_streams.xls");
    std::string error;
    ASSERT_TRUE(MakeXlsBackend()->Save(withStreams, path, error)) << error;
    const auto saved = xls::ReadCompoundFile(path);
    // Exactly one other stream survives the save, and it is the SummaryInformation one.
    ASSERT_EQ(saved.others.size(), 1u);
    EXPECT_EQ(saved.others[0].name, "\005SummaryInformation");
}

TEST(XlsRead, FormulasKeepTheirTextAndCachedValue) {
    auto book = LoadOk(Fixture("xls_values.xls"));
    ASSERT_TRUE(book);
    const Sheet& s = *book->sheets[0];
    const Cell* c = s.Find(11, 2);
    ASSERT_TRUE(c && c->formula);
    // Both the arithmetic formula and the SUM formula read back as text with absolute and relative
    // references spelled as stored.
    EXPECT_EQ(s.formulas[c->formula - 1].text, "INT(B4)*($B$2-B3)/2");
    EXPECT_EQ(s.formulas[s.Find(11, 1)->formula - 1].text, "SUM(B2:B9)");
}

TEST(XlsWrite, NewBookReadsBackInXlrd) {
    std::unique_ptr<SpreadsheetBook, SpreadsheetBookDisposer> book(CreateXlsBook());
    SpreadsheetSheet* sheet = book->InsertSheetAt(0, L"Riepilogo");
    ASSERT_TRUE(sheet);
    SpreadsheetFont* bold = book->NewFont();
    bold->SetBoldface(true);
    bold->SetPointSize(14);
    bold->SetFaceName(L"Times New Roman");
    SpreadsheetFormat* head = book->NewFormat();
    head->AssignFont(bold);
    head->AlignHorizontally(ALIGNH_CENTER);
    head->AssignBorder(BORDERSTYLE_THIN);
    SpreadsheetFormat* money = book->NewFormat();
    money->AssignNumberFormat(NUMFORMAT_NUMBER_SEP_D2_NEGRED);
    SpreadsheetFormat* date = book->NewFormat();
    date->AssignNumberFormat(NUMFORMAT_DATE);
    sheet->StoreText(0, 0, L"Voce àèìòù € Ω", head);
    sheet->StoreNumber(1, 0, -1234.5, money);
    // 29 February 2024 checks that SerialFromDate handles a leap day.
    sheet->StoreNumber(2, 0, book->SerialFromDate(2024, 2, 29), date);
    sheet->StoreNumber(3, 0, 42);
    sheet->StoreFlag(4, 0, true);
    ASSERT_TRUE(sheet->StoreFormula(5, 0, L"SUM(A2:A4)*2"));
    ASSERT_TRUE(sheet->StoreFormula(6, 0, L"INT(A2/3)+$A$4"));
    sheet->StoreBlank(7, 3, head);
    // A 20000-character text at column 255, the highest column a save accepts. It also reaches the
    // dump's cell lines at row 300.
    sheet->StoreText(300, 255, std::wstring(20000, L'z'));
    ASSERT_TRUE(sheet->MergeCells(10, 11, 0, 2));
    sheet->ShapeColumns(1, 3, 25.5);
    sheet->HideColumnAt(5);
    sheet->HideRowAt(8);
    ASSERT_TRUE(book->InsertSheetAt(1, L"Secondo"));
    book->SheetAt(1)->StoreText(0, 0, L"altro");
    const std::string path = Scratch("new.xls");
    // The error text is wide, so it is narrowed for the gtest message.
    ASSERT_TRUE(book->SaveFile(rtl::Widen(path))) << rtl::Narrow(book->ErrorText());
    // The model must match what xlrd reads from the file, and the file read back by the backend
    // must match the model, so errors in both writing and reading show.
    EXPECT_EQ(Differences(ModelDump(book->Model()), XlrdDump(path)), "");
    auto back = LoadOk(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(Differences(ModelDump(*back), ModelDump(book->Model())), "");
    EXPECT_EQ(back->sheets[0]->formulas[back->sheets[0]->Find(6, 0)->formula - 1].text, "INT(A2/3)+$A$4");
}

TEST(XlsWrite, LoadedBookAfterStructuralEditsReadsBackInXlrd) {
    std::unique_ptr<SpreadsheetBook, SpreadsheetBookDisposer> book(CreateXlsBook());
    ASSERT_TRUE(book->LoadFile(rtl::Widen(Fixture("xls_values.xls")))) << rtl::Narrow(book->ErrorText());
    SpreadsheetSheet* sheet = book->SheetAt(0);
    ASSERT_TRUE(sheet->InsertColumnsAt(1, 2));
    ASSERT_TRUE(sheet->RemoveRowsAt(3, 4));
    // The new format starts as a copy of A1's format; only its border is changed.
    SpreadsheetFormat* red = book->NewFormat(sheet->FormatOfCell(0, 0));
    red->AssignBorder(BORDERSTYLE_MEDIUM);
    sheet->StoreText(0, 1, L"Nuova colonna", red);
    ASSERT_TRUE(sheet->StoreFormula(20, 0, L"SUM(D2:D6)"));
    ASSERT_TRUE(book->InsertSheetAt(1, L"Inserito"));
    book->SheetAt(1)->StoreNumber(2, 2, 3.25);
    // The first sheet moves to index 2, which is why the checks below read sheets[2].
    ASSERT_TRUE(book->MoveSheetTo(0, 2));
    const std::string path = Scratch("edited.xls");
    ASSERT_TRUE(book->SaveFile(rtl::Widen(path))) << rtl::Narrow(book->ErrorText());
    EXPECT_EQ(Differences(ModelDump(book->Model()), XlrdDump(path)), "");
    // The formulas moved with their cells.
    const Sheet& moved = *book->Model().sheets[2];
    // These expected texts hold the references as they stand after the column insertion and row
    // removal above, which shifted them.
    EXPECT_EQ(moved.formulas[moved.Find(9, 0)->formula - 1].text, "D2+D3");
    EXPECT_EQ(moved.formulas[moved.Find(9, 3)->formula - 1].text, "SUM(D2:D7)");
    auto back = LoadOk(path);
    ASSERT_TRUE(back);
    const Sheet& reread = *back->sheets[2];
    EXPECT_EQ(reread.formulas[reread.Find(9, 3)->formula - 1].text, "SUM(D2:D7)");
    // The formula stored after the edits also survives the save and reload with its text.
    EXPECT_EQ(reread.formulas[reread.Find(20, 0)->formula - 1].text, "SUM(D2:D6)");
    // Formulas outside the program's own set keep being formulas, their references moved.
    const std::pair<int, const char*> kept[] = {
        {0, "IF(D2>0,ROUND(D3*1.5,2),\"neg\")"}, {3, "D2&\" euro\""}, {4, "MAX(D2:D7)-MIN($D$2:D3)"}};
    // These formulas sit in row 14 of the reloaded sheet; each must still be a formula with its
    // text as listed.
    for (const auto& [col, text] : kept) {
        const Cell* c = reread.Find(14, static_cast<uint32_t>(col));
        ASSERT_TRUE(c && c->formula) << text;
        EXPECT_EQ(reread.formulas[c->formula - 1].text, text);
    }
    // A formula kept only as tokens cannot follow moved cells: it keeps its value.
    ASSERT_TRUE(reread.Find(14, 5));
    // Cell (14, 5) still exists but has formula index 0: only its cached value was written.
    EXPECT_EQ(reread.Find(14, 5)->formula, 0u);
}

TEST(XlsWrite, UnchangedRoundTripKeepsEverythingXlrdSees) {
    const std::string path = Scratch("same.xls");
    auto book = LoadOk(Fixture("xls_values_1904.xls"));
    ASSERT_TRUE(book);
    std::string error;
    ASSERT_TRUE(MakeXlsBackend()->Save(*book, path, error)) << error;
    // A save with no edits must leave every line xlrd reports unchanged, the 1904 flag included.
    EXPECT_EQ(Differences(XlrdDump(path), XlrdDump(Fixture("xls_values_1904.xls"))), "");
    // Untouched, even a formula kept only as tokens stays a formula.
    auto back = LoadOk(path);
    ASSERT_TRUE(back && back->sheets[0]->Find(16, 3));
    // A nonzero index here means the cell at (16, 3) is still a formula after the round trip.
    EXPECT_NE(back->sheets[0]->Find(16, 3)->formula, 0u);
}

TEST(XlsWrite, BeyondTheFormatLimitsIsRefusedAndTheOldFileKept) {
    const std::string path = Scratch("limits.xls");
    struct Case { int row, col; std::wstring text; };
    // Each case breaks one limit: row 65536, column 256, and a text of 32768 characters.
    const Case cases[] = {{65536, 0, L"x"}, {0, 256, L"x"}, {0, 0, std::wstring(32768, L'y')}};
    // Every case reuses the same path, so the first save of each case overwrites whatever the
    // previous case left there.
    for (const auto& c : cases) {
        std::unique_ptr<SpreadsheetBook, SpreadsheetBookDisposer> book(CreateXlsBook());
        SpreadsheetSheet* sheet = book->InsertSheetAt(0, L"Foglio");
        sheet->StoreText(0, 0, L"ok");
        // The first save writes a valid file with A1 = "ok". That file has to survive the refused
        // save that follows.
        ASSERT_TRUE(book->SaveFile(rtl::Widen(path)));
        // Storing the out-of-range cell succeeds in memory; only the save refuses it.
        ASSERT_TRUE(sheet->StoreText(c.row, c.col, c.text));
        EXPECT_FALSE(book->SaveFile(rtl::Widen(path)));
        EXPECT_NE(rtl::Narrow(book->ErrorText()).find(".xls"), std::string::npos) << rtl::Narrow(book->ErrorText());
        // The file on disk is still the earlier one: xlrd still finds A1 holding "ok".
        EXPECT_NE(XlrdDump(path).find("cell\tA1\tT\tok"), std::string::npos);
    }
}

namespace {
// Bodies of the records with this id in the first worksheet of a file.
std::vector<std::vector<std::byte>> SheetRecords(const std::string& path, std::uint16_t id) {
    // Collection starts when the second 0x0809 record is seen and stops at the first 0x000A after
    // it. Records before that point and in later sheets are ignored.
    const auto stream = xls::ReadCompoundFile(path).workbook;
    xls::BiffRecordReader reader(stream);
    xls::BiffRecord r;
    std::vector<std::vector<std::byte>> out;
    int bofs = 0;
    while (reader.Next(r)) {
        if (r.opcode == 0x0809) ++bofs;
        if (bofs == 2 && r.opcode == id) out.emplace_back(r.body.begin(), r.body.end());
        if (bofs == 2 && r.opcode == 0x000A) break;
    }
    return out;
}
}  // namespace

TEST(XlsWrite, RecordsWeDoNotModelAreCarriedOver) {
    std::unique_ptr<SpreadsheetBook, SpreadsheetBookDisposer> book(CreateXlsBook());
    ASSERT_TRUE(book->LoadFile(rtl::Widen(Fixture("xls_values.xls"))));
    // The runs are read below at column 1 of the saved file and at column 0 of the fixture, so
    // this insertion moves cells one column to the right.
    ASSERT_TRUE(book->SheetAt(0)->InsertColumnsAt(0, 0));
    const std::string path = Scratch("carried.xls");
    ASSERT_TRUE(book->SaveFile(rtl::Widen(path))) << rtl::Narrow(book->ErrorText());
    // Rich text keeps its runs of fonts.
    const std::string runs = "import xlrd; b = xlrd.open_workbook('{}', formatting_info=True); s = b.sheet_by_index(0); "
                             "print([(p, b.font_list[f].bold, b.font_list[f].colour_index) for p, f in s.rich_text_runlist_map[(18, {})]])";
    auto runsOf = [&](const std::string& file, int col) {
        // fmt::runtime is needed because the format string is not a compile-time constant.
        const std::string cmd = Env("ZT_PYTHON") + " -c \"" + fmt::format(fmt::runtime(runs), file, col) + "\"";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
        char line[512] = {};
        return pipe && fgets(line, sizeof line, pipe.get()) ? std::string(line) : std::string("<none>");
    };
    EXPECT_EQ(runsOf(path, 1), runsOf(Fixture("xls_values.xls"), 0));
    EXPECT_NE(runsOf(path, 1), "<none>");
    // Among the runs there must be one at position 8 whose font is bold with colour index 2.
    EXPECT_NE(runsOf(path, 1).find("(8, 1, 2)"), std::string::npos) << runsOf(path, 1);
    // Header, footer, top margin, page setup.
    for (std::uint16_t id : {0x0014, 0x0015, 0x0028, 0x00A1}) {
        const auto theirs = SheetRecords(Fixture("xls_values.xls"), id);
        // Each record must exist in the fixture, so the equality below cannot pass on two empty
        // lists.
        EXPECT_FALSE(theirs.empty()) << std::hex << id;
        EXPECT_EQ(SheetRecords(path, id), theirs) << std::hex << id;
    }
}

TEST(XlsRead, FormulasUnderOlderIdentifiersAreFormulas) {
    // FORMULA records some writers give Excel 4's identifier 0x0406 or Excel
    // 3's 0x0206: their cells read as xlrd reads them and are saved as
    // formulas under 0x0006, once.
    const struct { const char* fixture; std::uint16_t opcode; } cases[] = {{"xls_formula4.xls", 0x0406},
                                                                          {"xls_formula3.xls", 0x0206}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.fixture);
        const std::string fixture = Fixture(k.fixture);
        // The fixture must hold exactly five FORMULA records under the older identifier, so the
        // test really exercises that path.
        ASSERT_EQ(SheetRecords(fixture, k.opcode).size(), 5u);
        auto book = LoadOk(fixture);
        ASSERT_TRUE(book);
        EXPECT_EQ(Differences(ModelDump(*book), XlrdDump(fixture)), "");
        const std::string path = Scratch(std::string("saved_") + k.fixture);
        std::string error;
        ASSERT_TRUE(MakeXlsBackend()->Save(*book, path, error)) << error;
        EXPECT_EQ(Differences(XlrdDump(path), XlrdDump(fixture)), "");
        // After saving, none are left under the old identifier and all five are under 0x0006.
        EXPECT_TRUE(SheetRecords(path, k.opcode).empty());
        EXPECT_EQ(SheetRecords(path, 0x0006).size(), 5u);
        auto back = LoadOk(path);
        ASSERT_TRUE(back);
        // The texts belong to columns 1 to 5 of row 1, in order.
        const char* const texts[] = {"B1*2", "B1>1", "1/0", "\"x\"&A1", "A1"};
        for (std::uint32_t col = 1; col <= 5; ++col) {
            const Cell* c = back->sheets[0]->Find(1, col);
            ASSERT_TRUE(c && c->formula) << col;
            EXPECT_EQ(back->sheets[0]->formulas[c->formula - 1].text, texts[col - 1]);
        }
    }
}

TEST(XlsWrite, ReferencesToOtherSheetsFollowMovedSheets) {
    std::unique_ptr<SpreadsheetBook, SpreadsheetBookDisposer> book(CreateXlsBook());
    ASSERT_TRUE(book->LoadFile(rtl::Widen(Fixture("xls_values.xls"))));
    ASSERT_TRUE(book->InsertSheetAt(0, L"Primo"));
    // The moved sheet is the fourth one, after the insertion at index 0.
    ASSERT_TRUE(book->MoveSheetTo(3, 1));  // "Vuoto" now second, "Dati" third
    const std::string path = Scratch("moved.xls");
    ASSERT_TRUE(book->SaveFile(rtl::Widen(path))) << rtl::Narrow(book->ErrorText());
    EXPECT_EQ(Differences(ModelDump(book->Model()), XlrdDump(path)), "");
    auto back = LoadOk(path);
    ASSERT_TRUE(back);
    const Sheet& s = *back->sheets[1];
    ASSERT_EQ(s.name, "Vuoto");
    ASSERT_TRUE(s.Find(0, 0) && s.Find(0, 0)->formula);
    // The cross-sheet references name the sheets by their names, so moving sheets leaves the texts
    // unchanged; a name with a space is quoted.
    EXPECT_EQ(s.formulas[s.Find(0, 0)->formula - 1].text, "Dati!B2*2");
    EXPECT_EQ(s.formulas[s.Find(1, 0)->formula - 1].text, "SUM('Testi lunghi'!C1:C3)");
    // The sheet that was active stays the one active and selected, wherever it went.
    const std::string cmd = Env("ZT_PYTHON") + " -c \"import xlrd; b = xlrd.open_workbook('" + path +
                            "', formatting_info=True); print([s.sheet_selected for s in b.sheets()])\"";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    char line[256] = {};
    ASSERT_TRUE(pipe && fgets(line, sizeof line, pipe.get()));
    // Only the third of the four sheets is selected. The newline comes from Python's print.
    EXPECT_STREQ(line, "[0, 0, 1, 0]\n");
}

TEST(XlsWrite, RecordsTiedToCellPositionsAreLeftOutOnceCellsMoved) {
    // A hyperlink record (tied to a cell) and a sheet-wide one ride in the
    // sheet's kept records; after columns are inserted only the latter stays.
    auto book = LoadOk(Fixture("xls_values.xls"));
    ASSERT_TRUE(book);
    // Returns a reference to the bytes of the first sheet's existing "xls.sheet.tail" blob, or to
    // a new empty one appended to native. Nothing is appended to native afterwards, so the
    // reference stays valid.
    std::string& tail = [&]() -> std::string& {
        for (auto& b : book->sheets[0]->native)
            if (b.name == "xls.sheet.tail") return b.bytes;
        return book->sheets[0]->native.emplace_back(NativeBlob{"xls.sheet.tail", {}}).bytes;
    }();
    tail += std::string("\xB8\x01\x08\x00\x01\x00\x01\x00\x00\x00\x00\x00", 12);  // HLINK B2
    tail += std::string("\x9C\x08\x02\x00\x07\x00", 6);                          // unknown, sheet-wide
    // Counts the records with ids 0x01B8 and 0x089C in the first worksheet of a saved file.
    auto ids = [&](const std::string& path) {
        std::vector<int> out;
        for (std::uint16_t id : {0x01B8, 0x089C}) out.push_back(static_cast<int>(SheetRecords(path, id).size()));
        return out;
    };
    std::string error;
    const std::string before = Scratch("anchored_before.xls"), after = Scratch("anchored_after.xls");
    ASSERT_TRUE(MakeXlsBackend()->Save(*book, before, error)) << error;
    EXPECT_EQ(ids(before), (std::vector<int>{1, 1}));
    ASSERT_TRUE(book->sheets[0]->Find(1, 1));
    // Put returns the existing cell; changing only its number must keep both records.
    book->sheets[0]->Put(1, 1).number = 5;  // a value edit moves nothing
    ASSERT_TRUE(MakeXlsBackend()->Save(*book, before, error)) << error;
    EXPECT_EQ(ids(before), (std::vector<int>{1, 1}));
    // Once columns are inserted, only the 0x089C record is still written.
    ASSERT_TRUE(book->InsertColumns(*book->sheets[0], 0, 0, error)) << error;
    ASSERT_TRUE(MakeXlsBackend()->Save(*book, after, error)) << error;
    EXPECT_EQ(ids(after), (std::vector<int>{0, 1}));
}

TEST(XlsWrite, LongTextsSplitAcrossRecordsBetweenCharacters) {
    // Every length around each record limit a text can cross, as the only
    // shared string (after the table's 8-byte head and the string's 3-byte
    // header) and as a formula's text result (after its 3-byte header), in
    // compressed and in 16-bit characters; each book holds one length twice.
    struct Case { std::size_t length; bool wide; };
    // 32767, written in 16-bit characters, is the longest text tried.
    std::vector<Case> cases{{32767, true}};
    // For each width and head size, limits start at (8224 - head) characters, halved for 16-bit
    // text, and step by 8223 (halved) until 32767. For 8-bit text after the 11-byte head that
    // gives 8213, 16436 and 24659, each tried at n - 1, n and n + 1.
    for (bool wide : {false, true})
        for (std::size_t head : {11, 3})
            for (std::size_t limit = (8224 - head) / (wide ? 2 : 1); limit < 32767; limit += 8223 / (wide ? 2 : 1))
                for (std::size_t n : {limit - 1, limit, limit + 1}) cases.push_back({n, wide});
    std::vector<std::string> paths;
    std::string expected;
    for (const auto& [n, wide] : cases) {
        std::u16string text;
        // Only the 16-bit pattern has a character above U+00FF, so only it needs 16-bit storage;
        // both patterns include a non-ASCII character.
        for (std::size_t i = 0; i < n; ++i) text.push_back(wide ? u"Жabé"[i % 4] : u"éabc"[i % 4]);
        const std::string utf8 = xls::Utf16ToUtf8(text);
        Book book;
        // Initialise prepares the empty book before a sheet can be inserted.
        MakeXlsBackend()->Initialise(book);
        std::string error;
        Sheet* sheet = book.InsertSheet(0, "Testi", error);
        ASSERT_TRUE(sheet) << error;
        // One shared string serves both cells: A1 as text, and B1 as the cached text result of the
        // formula "A1".
        const std::uint32_t index = book.AddString(utf8);
        Cell& shared = sheet->Put(0, 0);
        shared.kind = spreadsheet::CellKind::Text;
        shared.text = index;
        Formula copy;
        copy.text = "A1";
        // The returned index is stored in the cell as it is, which is one more than the formula's
        // position in sheet formulas.
        const std::uint32_t formula = sheet->AddFormula(copy);
        Cell& result = sheet->Put(0, 1);
        result.kind = spreadsheet::CellKind::Text;
        result.text = index;
        result.formula = formula;
        // The file name carries the width and length, so every case writes its own file, and the
        // one xlrd run at the end sees all of them.
        paths.push_back(Scratch(fmt::format("long_{}_{}.xls", wide ? 16 : 8, n)));
        ASSERT_TRUE(MakeXlsBackend()->Save(book, paths.back(), error)) << error;
        const std::string dump = ModelDump(book);
        auto back = LoadOk(paths.back());
        ASSERT_TRUE(back) << paths.back();
        EXPECT_EQ(Differences(ModelDump(*back), dump), "") << paths.back();
        // The dumps are added in the same order as paths, so xlrd's single dump over all the files
        // must equal their concatenation.
        expected += dump;
    }
    EXPECT_EQ(Differences(XlrdDump(paths), expected), "");
}
