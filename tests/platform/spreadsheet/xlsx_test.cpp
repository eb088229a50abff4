/*
 * Exercises the .xlsx back end end to end. Workbooks are loaded from fixtures, checked cell by
 * cell, edited and saved, and each saved file is read back both by a Python openpyxl snippet
 * through probe and by this code again. probe and zipEntries turn a saved file into comparable
 * strings: one line of openpyxl output per cell or summary, and the raw bytes of each archive
 * part, so that untouched parts can be compared byte for byte. Other tests feed damaged, oversized
 * or oddly built archives and check that the load or save fails with a message naming the cause,
 * leaving the book and the target file as they were. Rows and columns are zero-based in calls and
 * one-based in cell references, so (3, 1) is B4.
 */
#include <gtest/gtest.h>

#include <zip.h>

#include <map>
#include <sstream>

#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "xlsx_helpers.h"

using testutil::Fixture;
using testutil::RunPython;

namespace {

// Picks the book type from the path, then loads; a failed load is reported with the book's error
// text, but the book is returned anyway.
SpreadsheetBookPtr load(const std::string &path)
{
    SpreadsheetBookPtr book(CreateBookForPath(rtl::Widen(path)));
    EXPECT_TRUE(book->LoadFile(rtl::Widen(path))) << rtl::Narrow(book->ErrorText());
    return book;
}

TEST(Xlsx, ReadsWhatOpenpyxlWrote)
{
    auto book = load(Fixture("xlsx_kinds.xlsx"));
    ASSERT_EQ(book->SheetTotal(), 3);
    EXPECT_EQ(book->SheetAt(1)->SheetTitle(), L"Città €");
    EXPECT_EQ(book->SheetAt(2)->SheetTitle(), L"Ελληνικά");
    EXPECT_FALSE(book->Date1904());
    SpreadsheetSheet *s = book->SheetAt(0);
    EXPECT_EQ(s->TextOfCell(0, 0), L"Codice");    // shared string
    // Cells are (row, column), zero-based: (0, 1) is B1.
    EXPECT_EQ(s->TextOfCell(0, 1), L"Importo");   // rich text, phonetic run left out
    EXPECT_EQ(s->TextOfCell(1, 0), L"  0123  ");
    EXPECT_EQ(s->TextOfCell(2, 0), L"caffè ☕ 𝄞");
    EXPECT_EQ(s->TextOfCell(5, 0), L"riga\ncon a capo\te tab");
    EXPECT_EQ(s->TextOfCell(7, 5), L"in linea");  // inline string
    EXPECT_EQ(s->NumberOfCell(1, 1), 1234.5);
    EXPECT_EQ(s->NumberOfCell(4, 1), 2147483648.0);
    EXPECT_EQ(s->KindOfCell(1, 2), CELLKIND_BOOLEAN);
    EXPECT_TRUE(s->FlagOfCell(1, 2));
    EXPECT_FALSE(s->FlagOfCell(2, 2));
    EXPECT_EQ(s->KindOfCell(3, 0), CELLKIND_ERROR);
    EXPECT_EQ(s->ErrorOfCell(3, 0), L"#DIV/0!");
    // Formulas report their cached value; one without a value reads as the number 0.
    EXPECT_EQ(s->NumberOfCell(3, 1), 2469);
    EXPECT_EQ(s->FormulaOfCell(3, 1), L"B2*2");
    EXPECT_EQ(s->KindOfCell(3, 2), CELLKIND_TEXT);
    EXPECT_EQ(s->TextOfCell(3, 2), L"Codicex");
    EXPECT_EQ(s->KindOfCell(3, 3), CELLKIND_NUMBER);
    EXPECT_TRUE(s->IsFormula(3, 3));
    EXPECT_EQ(book->SheetAt(2)->NumberOfCell(0, 0), 1235.5);
    int y = 0, m = 0, d = 0;
    ASSERT_TRUE(book->DateFromSerial(s->NumberOfCell(4, 0), &y, &m, &d));
    // Packs the date as one number, so 2024-03-05 becomes 20240305.
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240305);
    // The format id indexes the model's table of number format codes.
    EXPECT_EQ(book->Model().numberFormats[static_cast<uint32_t>(s->FormatOfCell(4, 0)->NumberFormat())], "yyyy-mm-dd");

    EXPECT_TRUE(s->IsRowHidden(2));
    EXPECT_FALSE(s->IsRowHidden(1));
    EXPECT_TRUE(s->IsColumnHidden(3));
    EXPECT_DOUBLE_EQ(s->WidthOfColumn(1), 21.5);
    int r1, r2, c1, c2;
    ASSERT_EQ(s->MergeTotal(), 1);
    ASSERT_TRUE(s->MergeAt(0, r1, r2, c1, c2));
    // Rows 9 to 10 and columns 0 to 2, that is A10:C11.
    EXPECT_EQ(std::vector<int>({r1, r2, c1, c2}), std::vector<int>({9, 10, 0, 2}));
    EXPECT_EQ(s->RowLimit(), 10);
    EXPECT_EQ(s->ColumnLimit(), 6);

    SpreadsheetFormat *f = s->FormatOfCell(1, 1);
    EXPECT_EQ(f->NumberFormat(), 4);
    EXPECT_EQ(f->HorizontalAlignment(), ALIGNH_RIGHT);
    EXPECT_EQ(f->VerticalAlignment(), ALIGNV_CENTER);
    EXPECT_EQ(f->BorderLeft(), BORDERSTYLE_THIN);
    EXPECT_EQ(f->FontOfFormat()->FaceName(), L"Arial");
    EXPECT_EQ(f->FontOfFormat()->PointSize(), 9);
    EXPECT_TRUE(f->FontOfFormat()->Boldface());

    auto b1904 = load(Fixture("xlsx_1904.xlsx"));
    EXPECT_TRUE(b1904->Date1904());
    double serial = b1904->SheetAt(0)->NumberOfCell(0, 0);
    // 1904 serials run 1462 days behind 1900 ones: 43894 + 1462 = 45356, the 1900 serial of
    // 2024-03-05, and both books give the same date.
    EXPECT_EQ(serial, 43894);
    ASSERT_TRUE(b1904->DateFromSerial(serial, &y, &m, &d));
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240305);
}

// Reads a saved workbook with openpyxl and prints what the tests compare.
const char *kOpenpyxlProbe = R"(
import sys, zipfile, openpyxl
path, cells = sys.argv[1], sys.argv[2:]
wb = openpyxl.load_workbook(path)
print("sheets", "|".join(wb.sheetnames))
for where in cells:
    sheet, ref = where.split("!")
    c = wb[sheet][ref]
    v = c.value
    print(where, repr(v), c.number_format, c.font.b, c.font.sz, c.font.name,
          c.alignment.horizontal, c.alignment.vertical, c.border.left.style)
ws = wb.worksheets[0]
print("hidden", [k for k, d in ws.column_dimensions.items() if d.hidden],
      [k for k, d in ws.row_dimensions.items() if d.hidden])
print("merged", sorted(str(r) for r in ws.merged_cells.ranges))
print("fullcalc", b"fullCalcOnLoad" in zipfile.ZipFile(path).read("xl/workbook.xml"))
)";

// Runs the openpyxl snippet and keys each output line by its first word: "sheets", "hidden",
// "merged", "fullcalc" or a cell reference such as Dati!C1; the rest of the line is the value, a
// line without a space maps to "", and a repeated key keeps its last line. The output holds stderr
// too, so a failing script shows its traceback.
std::map<std::string, std::string> probe(const std::string &path, const std::string &cells)
{
    int status = 0;
    std::string out = RunPython(kOpenpyxlProbe, path + " " + cells, status);
    EXPECT_EQ(status, 0) << out;
    std::map<std::string, std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        size_t sp = line.find(' ');
        lines[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
    }
    return lines;
}

// Maps every archive entry name to its full bytes; an archive that libzip cannot open gives an
// empty map, which then fails the count checks of the callers.
std::map<std::string, std::string> zipEntries(const std::string &path)
{
    std::map<std::string, std::string> out;
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        zip_file_t *f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        std::string bytes(st.size, '\0');
        zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        out[st.name] = bytes;
    }
    // Opened read-only, so the archive is closed without writing anything back.
    zip_discard(z);
    return out;
}

TEST(Xlsx, ModifiedBookReadsBackInOpenpyxlWithUntouchedPartsKept)
{
    auto dir = testutil::ScratchDir("xlsx_mod");
    std::string in = Fixture("xlsx_big.xlsx"), out = (dir / "modificato.xlsx").string();
    auto book = load(in);
    SpreadsheetSheet *s = book->SheetAt(0);
    SpreadsheetSheet *untouched = book->SheetAt(1);
    // Ranges are inclusive first and last indices: (1, 2) inserts B and C, (10, 19) removes rows
    // 11 to 20.
    ASSERT_TRUE(s->InsertColumnsAt(1, 2));     // two new columns at B
    ASSERT_TRUE(s->RemoveRowsAt(10, 19));      // rows 11..20 go
    // The new font starts as a copy of A1's font, which is why the probe still reports Calibri
    // below.
    SpreadsheetFont *bold = book->NewFont(s->FormatOfCell(0, 0)->FontOfFormat());
    bold->SetBoldface(true);
    bold->SetPointSize(14);
    SpreadsheetFormat *amount = book->NewFormat();
    amount->AssignFont(bold);
    amount->AssignNumberFormat(NUMFORMAT_NUMBER_SEP_D2_NEGRED);
    amount->AlignHorizontally(ALIGNH_RIGHT);
    amount->AssignBorder(BORDERSTYLE_THIN);
    ASSERT_TRUE(s->StoreNumber(0, 9, -1234.5, amount));
    ASSERT_TRUE(s->StoreFormula(1, 9, L"SUM(E1:E5)", amount));
    ASSERT_TRUE(s->StoreText(2, 9, L"nuovo testo è"));
    SpreadsheetSheet *added = book->InsertSheetAt(0, L"Nuovo foglio");
    ASSERT_TRUE(added);
    added->StoreText(0, 0, L"primo");
    // Inserted first, then moved to the end, so the order becomes Grande, Intatto, Nuovo foglio.
    ASSERT_TRUE(book->MoveSheetTo(0, 2));
    s->HideRowAt(3);
    ASSERT_TRUE(book->SaveFile(rtl::Widen(out)));
    // Handles survive the moves.
    EXPECT_EQ(book->SheetAt(2), added);
    EXPECT_EQ(book->SheetAt(1), untouched);

    // A11 and H11 now hold what was row 21, since ten rows went; B1 is one of the new, empty
    // columns.
    auto p = probe(out, "Grande!A11 Grande!H11 Grande!E1 Grande!J1 Grande!J2 Grande!J3 Grande!B1");
    EXPECT_EQ(p["sheets"], "Grande|Intatto|Nuovo foglio");
    EXPECT_EQ(p["Grande!A11"].substr(0, 7), "'C0021'");
    EXPECT_EQ(p["Grande!H11"].substr(0, 8), "'=E11*2'");
    EXPECT_EQ(p["Grande!E1"].substr(0, 4), "1.25");
    // The whole line: value, number format code, bold, size, font name, horizontal and vertical
    // alignment, left border.
    EXPECT_EQ(p["Grande!J1"], "-1234.5 #,##0.00_);[Red](#,##0.00) True 14.0 Calibri right None thin");
    EXPECT_EQ(p["Grande!J2"].substr(0, 13), "'=SUM(E1:E5)'");
    EXPECT_EQ(p["Grande!J3"].substr(0, 16), "'nuovo testo è'");
    EXPECT_EQ(p["Grande!B1"].substr(0, 4), "None");
    // HideRowAt(3) hides row 4; no column is hidden.
    EXPECT_EQ(p["hidden"], "[] [4]");
    // fullCalcOnLoad in workbook.xml makes a reader recalculate the formulas on opening.
    EXPECT_EQ(p["fullcalc"], "True");

    auto before = zipEntries(in), after = zipEntries(out);
    // Parts the edits did not touch must be copied byte for byte; styles.xml must change because
    // of the new font and format.
    for (const char *part : {"xl/worksheets/sheet2.xml", "docProps/core.xml", "docProps/app.xml", "xl/theme/theme1.xml"}) {
        ASSERT_TRUE(before.count(part)) << part;
        EXPECT_EQ(before[part], after[part]) << part << " changed";
    }
    EXPECT_NE(before["xl/styles.xml"], after["xl/styles.xml"]);

    // And we read our own file back the same way.
    auto again = load(out);
    EXPECT_EQ(again->SheetAt(0)->TextOfCell(10, 0), L"C0021");
    EXPECT_EQ(again->SheetAt(0)->FormulaOfCell(10, 7), L"E11*2");
    // The format reads back as built-in id 40, whose code is the one openpyxl printed for J1.
    EXPECT_EQ(again->SheetAt(0)->FormatOfCell(0, 9)->NumberFormat(), 40);
    std::filesystem::remove_all(dir);
}

TEST(Xlsx, StructuralEditsMoveMergesWidthsAndHiddenRowsInTheFile)
{
    auto dir = testutil::ScratchDir("xlsx_edit");
    std::string out = (dir / "spostato.xlsx").string();
    auto book = load(Fixture("xlsx_kinds.xlsx"));
    SpreadsheetSheet *s = book->SheetAt(0);
    // Inserts one column at A, then removes row 1: B2 moves to C1, and the formula in B4, =B2*2,
    // becomes =C1*2 in C3.
    ASSERT_TRUE(s->InsertColumnsAt(0, 0));
    ASSERT_TRUE(s->RemoveRowsAt(0, 0));
    ASSERT_TRUE(book->SaveFile(rtl::Widen(out)));
    auto p = probe(out, "Dati!C1 Dati!C3 Ελληνικά!A1");
    EXPECT_EQ(p["Dati!C1"].substr(0, 6), "1234.5");
    EXPECT_EQ(p["Dati!C3"].substr(0, 7), "'=C1*2'");      // was B4: =B2*2
    // A formula on another sheet that points at the moved cell is rewritten too.
    EXPECT_EQ(p["Ελληνικά!A1"].substr(0, 11), "'=Dati!C1+1");  // a reference from another sheet
    // Column D moves to E and hidden row 3 to row 2; the merge A10:C11 becomes B9:D10.
    EXPECT_EQ(p["hidden"], "['E'] [2]");
    EXPECT_EQ(p["merged"], "['B9:D10']");
    auto again = load(out);
    EXPECT_DOUBLE_EQ(again->SheetAt(0)->WidthOfColumn(2), 21.5);
    // "unite" was at (9, 0) and moves up a row and right a column.
    EXPECT_EQ(again->SheetAt(0)->TextOfCell(8, 1), L"unite");
    std::filesystem::remove_all(dir);
}

TEST(Xlsx, NewBookReadsBackInOpenpyxl)
{
    auto dir = testutil::ScratchDir("xlsx_new");
    std::string out = (dir / "nuovo.xlsx").string();
    SpreadsheetBookPtr book(CreateXlsxBook());
    SpreadsheetSheet *s = book->InsertSheetAt(0, L"Città€");
    ASSERT_TRUE(s);
    SpreadsheetFont *font = book->NewFont();
    font->SetFaceName(L"Arial");
    font->SetPointSize(9);
    SpreadsheetFormat *count = book->NewFormat(), *date = book->NewFormat();
    count->AssignFont(font);
    count->AssignNumberFormat(NUMFORMAT_NUMBER_SEP);
    count->AlignVertically(ALIGNV_CENTER);
    date->AssignNumberFormat(NUMFORMAT_DATE);
    date->AlignHorizontally(ALIGNH_CENTER);
    // Holds a tab, a CR and a literal "_x0041_"; reading the file back below gives the same text,
    // so the literal survives the escaping the file format applies to such sequences.
    s->StoreText(0, 0, L"Codice\tcon _x0041_ e \r ritorno");
    s->StoreNumber(0, 1, 1234567, count);
    s->StoreFlag(0, 2, false);
    s->StoreNumber(1, 0, book->SerialFromDate(2024, 3, 5), date);
    s->StoreFormula(1, 1, L"INT(B1/3)+$A$2");
    // Column 27 is AB, past the single-letter columns.
    s->StoreText(0, 27, L"colonna AB");
    // D1 gets a format but no value; the probe must show None with the format's font and
    // alignment.
    ASSERT_TRUE(s->ApplyCellFormat(0, 3, count));   // a formatted blank cell
    s->ShapeColumns(0, 0, 30);
    s->HideColumnAt(2);
    s->HideRowAt(5);
    // Rows 3 to 4 and columns 0 to 1, that is A4:B5.
    s->MergeCells(3, 4, 0, 1);
    ASSERT_TRUE(book->SaveFile(rtl::Widen(out))) << rtl::Narrow(book->ErrorText());

    auto p = probe(out, "Città€!A1 Città€!B1 Città€!C1 Città€!A2 "
                        "Città€!B2 Città€!AB1 Città€!D1");
    EXPECT_EQ(p["sheets"], "Città€");
    // openpyxl leaves the _x000D_ that carries the CR undecoded (Excel writes it the same way)
    EXPECT_EQ(p["Città€!A1"].substr(0, 44), "'Codice\\tcon _x0041_ e _x000D_ ritorno' Gene");
    EXPECT_EQ(p["Città€!B1"], "1234567 #,##0 False 9.0 Arial None center None");
    EXPECT_EQ(p["Città€!C1"].substr(0, 5), "False");
    // openpyxl turns the serial into a datetime because the cell's format is a date.
    EXPECT_EQ(p["Città€!A2"].substr(0, 46), "datetime.datetime(2024, 3, 5, 0, 0) mm-dd-yy F");
    EXPECT_EQ(p["Città€!B2"].substr(0, 17), "'=INT(B1/3)+$A$2'");
    EXPECT_EQ(p["Città€!AB1"].substr(0, 12), "'colonna AB'");
    EXPECT_EQ(p["Città€!D1"], "None #,##0 False 9.0 Arial None center None");
    EXPECT_EQ(p["hidden"], "['C'] [6]");
    EXPECT_EQ(p["merged"], "['A4:B5']");
    EXPECT_EQ(p["fullcalc"], "True");

    auto again = load(out);
    EXPECT_EQ(again->SheetAt(0)->TextOfCell(0, 0), L"Codice\tcon _x0041_ e \r ritorno");
    EXPECT_DOUBLE_EQ(again->SheetAt(0)->WidthOfColumn(0), 30);
    std::filesystem::remove_all(dir);
}

TEST(Xlsx, BadInputFailsTheLoadCleanly)
{
    auto dir = testutil::ScratchDir("xlsx_bad");
    std::string good = testutil::ReadFile(Fixture("xlsx_kinds.xlsx"));
    // Rewrites the xlsx_kinds.xlsx archive into one named variant: a sheet or the workbook part
    // missing, bad XML, a cell past the last column or row, a shared-string index 99, a DTD with
    // an entity, or a sheet deflated from 260 MiB of spaces.
    const char *maker = R"(
import sys, zipfile
out, kind = sys.argv[1], sys.argv[2]
src = zipfile.ZipFile(sys.argv[3])
def rewrite(change):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for i in src.infolist():
            data = change(i.filename, src.read(i.filename))
            if data is not None:
                z.writestr(i.filename, data)
if kind == "nosheet":
    rewrite(lambda n, d: None if n == "xl/worksheets/sheet1.xml" else d)
elif kind == "noworkbook":
    rewrite(lambda n, d: None if n == "xl/workbook.xml" else d)
elif kind == "malformed":
    rewrite(lambda n, d: d.replace(b"</sheetData>", b"</sheetDat>") if n == "xl/worksheets/sheet1.xml" else d)
elif kind == "beyond":
    rewrite(lambda n, d: d.replace(b'r="E8"', b'r="XFE8"') if n == "xl/worksheets/sheet1.xml" else d)
elif kind == "beyondrow":
    rewrite(lambda n, d: d.replace(b'r="E8"', b'r="E1048577"') if n == "xl/worksheets/sheet1.xml" else d)
elif kind == "badsst":
    rewrite(lambda n, d: d.replace(b'<v>1</v>', b'<v>99</v>', 1) if n == "xl/worksheets/sheet1.xml" else d)
elif kind == "entity":
    rewrite(lambda n, d: d.replace(b"<sheetData>", b"<!DOCTYPE x [<!ENTITY a 'aaaa'>]><sheetData>")
            if n == "xl/worksheets/sheet1.xml" else d)
elif kind == "bomb":
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for i in src.infolist():
            if i.filename != "xl/worksheets/sheet2.xml":
                z.writestr(i.filename, src.read(i.filename))
        with z.open("xl/worksheets/sheet2.xml", "w", force_zip64=True) as f:
            block = b" " * (1 << 20)
            for _ in range(260):
                f.write(block)
)";
    struct Case {
        std::string name;
        std::string bytes;   // written as is, or made by the Python maker when empty
    } cases[] = {
        {"text", "questo non è un file excel"},
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"ole", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(1000, '\0')},
        {"nosheet", ""}, {"noworkbook", ""}, {"malformed", ""}, {"beyond", ""}, {"beyondrow", ""},
        {"badsst", ""}, {"entity", ""}, {"bomb", ""},
    };
    for (const Case &c : cases) {
        auto path = dir / (c.name + ".xlsx");
        // These four are written as is; every other case is made by the Python maker.
        bool made = c.name == "text" || c.name == "empty" || c.name == "truncated" || c.name == "ole";
        if (made) {
            testutil::WriteFile(path, c.bytes);
        } else {
            int status = 0;
            // Arguments: output path, variant name, source archive.
            std::string msg = RunPython(maker, path.string() + " " + c.name + " " + Fixture("xlsx_kinds.xlsx"), status);
            ASSERT_EQ(status, 0) << msg;
        }
        // A loaded book keeps its content when the next load fails.
        auto book = load(Fixture("xlsx_1904.xlsx"));
        EXPECT_FALSE(book->LoadFile(rtl::Widen(path.string()))) << c.name;
        EXPECT_FALSE(book->ErrorText().empty()) << c.name;
        EXPECT_EQ(book->SheetTotal(), 1) << c.name;
        EXPECT_EQ(book->SheetAt(0)->SheetTitle(), L"Date") << c.name;
    }
    std::filesystem::remove_all(dir);
}

TEST(Xlsx, FailedSaveIsReportedAndLeavesTheTargetAlone)
{
    auto dir = testutil::ScratchDir("xlsx_save");
    auto book = load(Fixture("xlsx_1904.xlsx"));
    // The parent folder does not exist; then the target is an existing folder with a file inside.
    EXPECT_FALSE(book->SaveFile(rtl::Widen((dir / "manca" / "x.xlsx").string())));
    EXPECT_FALSE(book->ErrorText().empty());
    auto target = dir / "cartella.xlsx";
    std::filesystem::create_directory(target);
    testutil::WriteFile(target / "dentro.txt", "resta");
    EXPECT_FALSE(book->SaveFile(rtl::Widen(target.string())));
    EXPECT_EQ(testutil::ReadFile(target / "dentro.txt"), "resta");
    size_t leftovers = 0;
    // Counts names containing ".tmp", so a failed save must leave no such file behind.
    for (auto &e : std::filesystem::directory_iterator(dir))
        leftovers += e.path().filename().string().find(".tmp") != std::string::npos;
    EXPECT_EQ(leftovers, 0u);
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

TEST(Xlsx, RowsAndCellsOutOfOrderReadAsOtherReadersDo)
{
    auto dir = testutil::ScratchDir("xlsx_order");
    auto path = (dir / "disordine.xlsx").string();
    // Replaces sheet3.xml with rows and cells out of order: row 3 before row 1, B3 before A3, A1
    // twice, and C2 inside row 1.
    const char *maker = R"(
import sys, zipfile
src = zipfile.ZipFile(sys.argv[2])
data = ('<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
        '<row r="3" hidden="1"><c r="B3"><v>3</v></c><c r="A3"><v>2</v></c></row>'
        '<row r="1"><c r="A1"><v>1</v></c><c r="A1"><v>9</v></c><c r="C2"><v>5</v></c></row>'
        '</sheetData></worksheet>')
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for i in src.infolist():
        z.writestr(i.filename, data if i.filename == "xl/worksheets/sheet3.xml" else src.read(i.filename))
)";
    int status = 0;
    std::string msg = RunPython(maker, path + " " + Fixture("xlsx_kinds.xlsx"), status);
    ASSERT_EQ(status, 0) << msg;
    auto book = load(path);
    SpreadsheetSheet *s = book->SheetAt(2);
    EXPECT_EQ(s->NumberOfCell(0, 0), 9);   // the later of two cells at one place
    EXPECT_EQ(s->NumberOfCell(1, 2), 5);   // by its own reference, not its row element
    EXPECT_EQ(s->NumberOfCell(2, 0), 2);
    EXPECT_EQ(s->NumberOfCell(2, 1), 3);
    EXPECT_TRUE(s->IsRowHidden(2));
    // The highest row and column indices used are both 2, and both limits are 3.
    EXPECT_EQ(s->RowLimit(), 3);
    EXPECT_EQ(s->ColumnLimit(), 3);
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

TEST(XlsxPackage, ArchivesOtherReadersOpenLoadAndRoundTrip)
{
    // Data descriptors and local headers that differ from the central directory: what we read is
    // checked part by part instead. Names with '\\' between folders: read as their parts, and
    // saved with '/'.
    for (const char *file : {"xlsx_descriptors.xlsx", "xlsx_backslash.xlsx"}) {
        auto dir = testutil::ScratchDir("xlsx_readable");
        std::string in = Fixture(file), out = (dir / "salvato.xlsx").string();
        for (bool forReading : {false, true}) {
            SpreadsheetBookPtr book(CreateXlsxBook());
            ASSERT_TRUE(forReading ? book->LoadFileForReading(rtl::Widen(in)) : book->LoadFile(rtl::Widen(in)))
                << file << ": " << rtl::Narrow(book->ErrorText());
            SpreadsheetSheet *s = book->SheetAt(0);
            EXPECT_EQ(s->TextOfCell(0, 2), L"Nota") << file;   // from the shared string table
            EXPECT_EQ(s->TextOfCell(1, 0), L"C001") << file;
            EXPECT_EQ(s->NumberOfCell(1, 1), 12.5) << file;
            EXPECT_EQ(s->RowLimit(), 4) << file;
            if (!forReading) {
                s->StoreText(4, 0, L"aggiunta");
                ASSERT_TRUE(book->SaveFile(rtl::Widen(out))) << file << ": " << rtl::Narrow(book->ErrorText());
            }
        }
        auto p = probe(out, "Dati!C1 Dati!B2 Dati!A5");
        EXPECT_EQ(p["Dati!C1"].substr(0, 6), "'Nota'") << file;
        EXPECT_EQ(p["Dati!B2"].substr(0, 5), "12.5 ") << file;
        EXPECT_EQ(p["Dati!A5"].substr(0, 10), "'aggiunta'") << file;
        auto entries = zipEntries(out);
        // These parts must be present exactly once in the saved archive, and no saved name may
        // contain a backslash.
        for (const char *copied : {"xl/workbook.xml", "xl/theme/theme1.xml", "docProps/core.xml"})
            EXPECT_EQ(entries.count(copied), 1u) << file << ": " << copied;
        for (const auto &[name, bytes] : entries)
            EXPECT_EQ(name.find('\\'), std::string::npos) << file << ": " << name;
        std::filesystem::remove_all(dir);
    }
}

TEST(XlsxPackage, NonFiniteNumbersReadAsNumErrorsAndTheRestLoads)
{
    auto dir = testutil::ScratchDir("xlsx_nonfinite");
    std::string out = (dir / "salvato.xlsx").string();
    auto book = load(Fixture("xlsx_nonfinite.xlsx"));
    SpreadsheetSheet *s = book->SheetAt(0);
    // Rows 2 to 4 of column B hold NaN, INF and -INF; B2 and B4 are probed after the save.
    for (int row : {1, 2, 3}) {   // NaN, INF, -INF
        EXPECT_EQ(s->KindOfCell(row, 1), CELLKIND_ERROR) << row;
        EXPECT_EQ(s->ErrorOfCell(row, 1), L"#NUM!") << row;
    }
    EXPECT_EQ(s->TextOfCell(3, 0), L"C003");
    EXPECT_EQ(s->TextOfCell(3, 2), L"terza");
    s->StoreText(4, 0, L"aggiunta");  // the sheet is written anew, the errors with it
    ASSERT_TRUE(book->SaveFile(rtl::Widen(out))) << rtl::Narrow(book->ErrorText());
    auto p = probe(out, "Dati!B2 Dati!B4");
    EXPECT_EQ(p["Dati!B2"].substr(0, 8), "'#NUM!' ");
    EXPECT_EQ(p["Dati!B4"].substr(0, 8), "'#NUM!' ");
    std::filesystem::remove_all(dir);
}

TEST(XlsxPackage, DamagedPartsAndZipBombsAreRefusedBeforeInflating)
{
    struct Case {
        const char *file;
        const char *error;        // in the error text
        bool refusedForReading;   // a load for reading reads neither document properties nor parts it does not use
    } cases[] = {
        {"xlsx_badcrc.xlsx", "sheet1.xml è danneggiata (CRC", true},
        {"xlsx_badsize.xlsx", "sheet1.xml è danneggiata (più lunga", true},
        {"xlsx_bomb_rels.xlsx", "_rels/.rels supera la dimensione massima ammessa", true},
        {"xlsx_bomb_types.xlsx", "[Content_Types].xml supera la dimensione massima ammessa", true},
        {"xlsx_bomb_workbook.xlsx", "xl/workbook.xml supera la dimensione massima ammessa", true},
        {"xlsx_bomb_props.xlsx", "docProps/core.xml supera la dimensione massima ammessa", false},
        {"xlsx_bomb_styles.xlsx", "xl/styles.xml si espande oltre misura", true},
        {"xlsx_bomb_strings.xlsx", "xl/sharedStrings.xml si espande oltre misura", true},
        {"xlsx_bomb_sheet.xlsx", "xl/worksheets/sheet1.xml si espande oltre misura", true},
        {"xlsx_bomb_overlap.xlsx", "superano, decompresse, la dimensione massima ammessa", false},
        // One part stored twice: reading one entry and saving the other would change the workbook.
        {"xlsx_twice_same.xlsx", "l'archivio contiene più volte la parte xl/worksheets/sheet1.xml", true},
        {"xlsx_twice_case.xlsx", "l'archivio contiene più volte la parte XL/Worksheets/Sheet1.xml", true},
        {"xlsx_twice_backslash.xlsx", "l'archivio contiene più volte la parte xl/worksheets/sheet1.xml", true},
    };
    for (const Case &c : cases) {
        std::wstring path = rtl::Widen(Fixture(c.file));
        SpreadsheetBookPtr book(CreateXlsxBook());
        EXPECT_FALSE(book->LoadFile(path)) << c.file;
        EXPECT_NE(rtl::Narrow(book->ErrorText()).find(c.error), std::string::npos)
            << c.file << ": " << rtl::Narrow(book->ErrorText());
        SpreadsheetBookPtr reading(CreateXlsxBook());
        // Files refused on a normal load are refused for reading too, except the two cases whose
        // damage lies in document properties or parts a load for reading does not use; those load,
        // and their sheet is checked.
        EXPECT_EQ(reading->LoadFileForReading(path), !c.refusedForReading) << c.file;
        if (!c.refusedForReading) {
            EXPECT_EQ(reading->SheetAt(0)->TextOfCell(1, 0), L"C001") << c.file;
        }
    }
}

TEST(XlsxPackage, SheetEntriesLeadingToNoPartAreLeftOut)
{
    // "Secondo" has an empty or unknown r:id, "Terzo" none: openpyxl leaves out the empty and
    // the missing one (and refuses the unknown one); the sheets whose entries lead to a part load.
    auto dir = testutil::ScratchDir("xlsx_sheetid");
    for (const char *file : {"xlsx_sheetid_empty.xlsx", "xlsx_sheetid_unknown.xlsx"}) {
        std::string out = (dir / file).string();
        auto book = load(Fixture(file));
        ASSERT_EQ(book->SheetTotal(), 2) << file;
        EXPECT_EQ(book->SheetAt(0)->SheetTitle(), L"Primo") << file;
        EXPECT_EQ(book->SheetAt(1)->SheetTitle(), L"Quarto") << file;
        EXPECT_EQ(book->SheetAt(1)->TextOfCell(0, 0), L"Quarto") << file;
        EXPECT_EQ(book->SheetAt(1)->NumberOfCell(1, 1), 4) << file;
        ASSERT_TRUE(book->SaveFile(rtl::Widen(out))) << rtl::Narrow(book->ErrorText());
        auto p = probe(out, "Quarto!A1 Primo!B2");
        EXPECT_EQ(p["sheets"], "Primo|Quarto") << file;
        EXPECT_EQ(p["Quarto!A1"].substr(0, 8), "'Quarto'") << file;
        EXPECT_EQ(p["Primo!B2"].substr(0, 2), "1 ") << file;
        EXPECT_EQ(load(out)->SheetTotal(), 2) << file;
    }
    std::filesystem::remove_all(dir);
}

TEST(Xlsx, ColumnRangesReadAsIfEachSetItsColumnsInTurn)
{
    auto dir = testutil::ScratchDir("xlsx_cols");
    std::string out = (dir / "salvato.xlsx").string();
    auto book = load(Fixture("xlsx_cols.xlsx"));
    SpreadsheetSheet *s = book->SheetAt(0);
    // Column 100 is touched by no range, so its width is the sheet default.
    const double unset = s->WidthOfColumn(100);
    // A:J 5, then C:D 7 hidden, then D:L 9; T:AD 11, then O:Y 13; AN 15, then AI:AS 17.
    const struct {
        int first, last;
        double width;
        bool hidden;
    } spans[] = {{0, 1, 5, false}, {2, 2, 7, true}, {3, 11, 9, false}, {12, 13, unset, false},
                 {14, 24, 13, false}, {25, 29, 11, false}, {30, 33, unset, false}, {34, 44, 17, false},
                 {45, 46, unset, false}};
    for (const auto &span : spans)
        for (int c = span.first; c <= span.last; ++c) {
            EXPECT_DOUBLE_EQ(s->WidthOfColumn(c), span.width) << c;
            EXPECT_EQ(s->IsColumnHidden(c), span.hidden) << c;
        }
    // 100 000 ranges, each from a column of its own to the last: the sheet's cells say where the
    // widths they leave change.
    SpreadsheetSheet *many = book->SheetAt(1);
    ASSERT_GT(many->ColumnLimit(), 10);
    for (int i = 0; i < many->ColumnLimit(); ++i) {
        const int col = static_cast<int>(many->NumberOfCell(0, i));
        EXPECT_DOUBLE_EQ(many->WidthOfColumn(col), many->NumberOfCell(1, i)) << col;
    }
    // They move with inserted columns and are written back.
    ASSERT_TRUE(s->InsertColumnsAt(0, 0));
    ASSERT_TRUE(book->SaveFile(rtl::Widen(out))) << rtl::Narrow(book->ErrorText());
    // With no cells given, the probe prints only its summary lines.
    EXPECT_EQ(probe(out, "")["hidden"], "['D'] []");
    auto again = load(out);
    for (const auto &span : spans)
        for (int c = span.first; c <= span.last; ++c)
            EXPECT_DOUBLE_EQ(again->SheetAt(0)->WidthOfColumn(c + 1), span.width) << c;
    std::filesystem::remove_all(dir);
}

TEST(XlsxPackage, WorkbooksThatWouldTakeTooMuchMemoryAreRefused)
{
    // Each file is a few KiB or MiB and inflates within the bounds on inflation: it is what
    // loading it would take that passes the bound on a load.
    const char *kTooMuch = "il contenuto dell'archivio occupa, una volta letto, più della memoria ammessa";
    // Each case names the part whose load passes the bound, as the prefix of the error text.
    const struct {
        const char *file;
        const char *where;
    } cases[] = {
        {"xlsx_cols_wide.xlsx", "foglio \"Dati\": "},   // 16 384 copies of a 64 KiB attribute
        {"xlsx_heavy_strings.xlsx", "tabella delle stringhe condivise: "},
        {"xlsx_heavy_cells.xlsx", "foglio \"Dati\": "},
        {"xlsx_heavy_rows.xlsx", "foglio \"Dati\": "},
    };
    for (const auto &c : cases) {
        SpreadsheetBookPtr book(CreateXlsxBook());
        EXPECT_FALSE(book->LoadFile(rtl::Widen(Fixture(c.file)))) << c.file;
        EXPECT_NE(rtl::Narrow(book->ErrorText()).find(std::string(c.where) + kTooMuch), std::string::npos)
            << c.file << ": " << rtl::Narrow(book->ErrorText());
    }
}

TEST(XlsxPackage, RowsWithoutCellsAfterAWideRowLoad)
{
    // The room made ahead for a row's cells, which follows the row before, counts against the
    // bound on a load: a row without cells takes none.
    for (bool forReading : {false, true}) {
        std::wstring path = rtl::Widen(Fixture("xlsx_rows_hidden.xlsx"));
        SpreadsheetBookPtr book(CreateXlsxBook());
        ASSERT_TRUE(forReading ? book->LoadFileForReading(path) : book->LoadFile(path))
            << rtl::Narrow(book->ErrorText());
        SpreadsheetSheet *s = book->SheetAt(0);
        // Row 0 is wide, 300 columns, and rows 1 to 40000 are hidden rows without cells.
        EXPECT_EQ(s->ColumnLimit(), 300);
        EXPECT_FALSE(s->IsRowHidden(0));
        EXPECT_TRUE(s->IsRowHidden(1));
        EXPECT_TRUE(s->IsRowHidden(40000));
        EXPECT_FALSE(s->IsRowHidden(40001));
    }
}

} // namespace
