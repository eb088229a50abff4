/*
 * Exercises the in-memory spreadsheet model through its public book and sheet calls: cell kinds
 * and the used range, sheet naming and order, date serials in both date systems, the formula
 * compiler and reference shifting, row and column insertion and removal, and format ownership.
 * Each test builds its own book with newXlsx, so no state crosses tests. Two tests drive seeded
 * random edits and, after every step, compare the sheet with a brute-force recount of its stored
 * rows or with a plain map that mirrors the same edits. Contents and Walked turn a sheet into a
 * string or a map, so that a whole state compares in one assertion.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "platform/rtl/text.h"
#include "platform/spreadsheet/formula.h"
#include "platform/spreadsheet/spreadsheet.h"

namespace {

// Every test calls this for a fresh, empty book of the xlsx kind, held in a SpreadsheetBookPtr.
SpreadsheetBookPtr newXlsx() { return SpreadsheetBookPtr(CreateXlsxBook()); }

TEST(SpreadsheetModel, CellKindsAndLimits)
{
    auto book = newXlsx();
    SpreadsheetSheet *s = book->InsertSheetAt(0, L"Dati");
    ASSERT_NE(s, nullptr);
    // A new sheet has a row limit of 0: the limits are one past the last used index, so a sheet
    // with nothing used gives 0.
    EXPECT_EQ(s->RowLimit(), 0);
    EXPECT_TRUE(s->StoreText(2, 1, L"caffè"));
    EXPECT_TRUE(s->StoreNumber(4, 3, 12.5));
    EXPECT_TRUE(s->StoreFlag(1, 0, true));
    // Applying a format to an unused cell creates a blank cell, as checked below, and that blank
    // counts toward the used range.
    EXPECT_TRUE(s->ApplyCellFormat(7, 2, book->NewFormat()));
    EXPECT_EQ(s->KindOfCell(2, 1), CELLKIND_TEXT);
    EXPECT_EQ(s->TextOfCell(2, 1), L"caffè");
    EXPECT_EQ(s->KindOfCell(4, 3), CELLKIND_NUMBER);
    EXPECT_EQ(s->NumberOfCell(4, 3), 12.5);
    EXPECT_TRUE(s->FlagOfCell(1, 0));
    EXPECT_EQ(s->KindOfCell(7, 2), CELLKIND_BLANK);
    // Reads outside the sheet, at a negative row or a column far past the last, report EMPTY
    // rather than failing.
    EXPECT_EQ(s->KindOfCell(-1, 0), CELLKIND_EMPTY);
    EXPECT_EQ(s->KindOfCell(0, 20000), CELLKIND_EMPTY);
    // The first used row comes from the flag at row 1, and the first used column from that same
    // cell at column 0.
    EXPECT_EQ(s->FirstUsedRow(), 1);
    EXPECT_EQ(s->FirstUsedColumn(), 0);
    // Each limit is the last used index plus one: the formatted blank at row 7 gives 8, and the
    // number at column 3 gives 4.
    EXPECT_EQ(s->RowLimit(), 8);
    EXPECT_EQ(s->ColumnLimit(), 4);
    // Clears row 7, columns 0 through 5. With the blank gone, the last used row is the number's
    // row 4, so the limit drops to 5.
    s->ClearCells(7, 7, 0, 5);
    EXPECT_EQ(s->RowLimit(), 5);
}

TEST(SpreadsheetModel, SheetNamesAreValidatedAndHandlesStayValid)
{
    auto book = newXlsx();
    SpreadsheetSheet *a = book->InsertSheetAt(0, L"Generale");
    SpreadsheetSheet *b = book->InsertSheetAt(1, L"Città");
    ASSERT_TRUE(a && b);
    // Each name must be refused: empty, holding a forbidden character, wrapped in apostrophes, 32
    // characters long, or equal to an existing name when case is ignored, accented letters
    // included.
    for (const wchar_t *bad : {L"", L"a[b", L"x:y", L"uno*", L"dove?", L"a/b", L"a\\b", L"GENERALE", L"CITTÀ",
                               L"'quoted'", L"1234567890123456789012345678901X"}) {
        EXPECT_EQ(book->InsertSheetAt(0, bad), nullptr) << rtl::Narrow(bad);
        // Every refusal must leave an error message behind.
        EXPECT_FALSE(book->ErrorText().empty());
    }
    // 31 characters is the longest name accepted. The sheet goes in at index 0, which pushes a and
    // b to indexes 1 and 2.
    EXPECT_NE(book->InsertSheetAt(0, L"1234567890123456789012345678901"), nullptr);  // 31 chars
    // Moving that new sheet to the end puts a and b back at 0 and 1, and the pointers taken before
    // both the insert and the move must still address the same sheets.
    ASSERT_TRUE(book->MoveSheetTo(0, 2));
    EXPECT_EQ(book->SheetAt(0), a);
    EXPECT_EQ(book->SheetAt(1), b);
    EXPECT_EQ(book->IndexOfSheet(a), 0);
    EXPECT_EQ(book->SheetTotal(), 3);
    // With three sheets, index 3 is out of range, so the move is refused.
    EXPECT_FALSE(book->MoveSheetTo(0, 3));
}

TEST(SpreadsheetModel, DateSerialsInBothSystems)
{
    auto book = newXlsx();
    // Each date with its serial in the 1900 and 1904 systems. The 1900 system counts a 29 February
    // 1900 as serial 60, so 28 February is 59 and 1 March is 61. The 1904 system has no such day,
    // so the gap between the systems is 1461 before March 1900 and 1462 after it, e.g. 45356 −
    // 1462 = 43894 for 5 March 2024.
    struct Case { int y, m, d; double serial1900, serial1904; } cases[] = {
        {1900, 1, 1, 1, -1460}, {1900, 2, 28, 59, -1402}, {1900, 3, 1, 61, -1401},
        {1904, 1, 1, 1462, 0},  {2024, 3, 5, 45356, 43894}, {9999, 12, 31, 2958465, 2957003}};
    for (const auto &c : cases) {
        book->SetDate1904(false);
        EXPECT_EQ(book->SerialFromDate(c.y, c.m, c.d), c.serial1900);
        int y = 0, m = 0, d = 0;
        // The quarter day is a time of day. Converting back must drop it and still give the same
        // date.
        ASSERT_TRUE(book->DateFromSerial(c.serial1900 + 0.25, &y, &m, &d));
        // Packing year, month and day as yyyymmdd compares the whole date in one assertion, e.g. 5
        // March 2024 as 20240305.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
        book->SetDate1904(true);
        // In the 1904 system only the date-to-serial direction is checked.
        EXPECT_EQ(book->SerialFromDate(c.y, c.m, c.d), c.serial1904);
    }
    book->SetDate1904(false);
    int y, m, d;
    // Serial 60 in the 1900 system converts to 29 February, which packs as 229.
    EXPECT_TRUE(book->DateFromSerial(60, &y, &m, &d));
    EXPECT_EQ(m * 100 + d, 229);
    // Negative serials are refused, and so are serials past 2958465, the last day of 9999.
    EXPECT_FALSE(book->DateFromSerial(-1, &y, &m, &d));
    EXPECT_FALSE(book->DateFromSerial(3e6, &y, &m, &d));
}

TEST(SpreadsheetModel, FormulaCompilerAcceptsOnlyTheSupportedSet)
{
    using namespace spreadsheet::formula;
    // Each accepted input paired with the text Render prints for it: the leading '=' is dropped,
    // function names come out in upper case, spaces after commas go, and 1e3 prints as 1000.
    // XFD1048576 is the last cell the compiler allows.
    struct Case { const char *in; const char *out; } ok[] = {
        {"=A1+B2", "A1+B2"}, {"sum(A1:B3, 2)", "SUM(A1:B3,2)"}, {"=INT(($C$3-2.5)*-D4/2)", "INT(($C$3-2.5)*-D4/2)"},
        {"AA10*XFD1048576", "AA10*XFD1048576"}, {"SUM(A1)+1e3", "SUM(A1)+1000"}};
    for (const auto &c : ok) {
        std::vector<Token> t;
        std::string err;
        ASSERT_TRUE(Compile(c.in, t, err)) << c.in << ": " << err;
        EXPECT_EQ(Render(t), c.out);
    }
    // Each input must fail with an error text: a dangling operator, an unsupported function, a
    // bare area outside a function, a column past XFD, a row past 1048576, a string or '&', a
    // sheet-qualified reference, an unclosed bracket, a wrong argument count, and two operands
    // with no operator between them.
    for (const char *bad : {"=A1+", "MAX(A1,B1)", "A1:B2+1", "XFE1", "A1048577", "\"x\"&A1", "Sheet1!A1",
                            "(A1", "INT(A1,B1)", "SUM()", "A1 B1"}) {
        std::vector<Token> t;
        std::string err;
        EXPECT_FALSE(Compile(bad, t, err)) << bad;
        EXPECT_FALSE(err.empty());
    }
    std::vector<Token> t;
    std::string err;
    // The tokens come in postfix order, four in all. The area precedes the SUM that consumes it as
    // its one argument, and the subtraction comes last, after C3.
    ASSERT_TRUE(Compile("SUM(A1:B2)-C3", t, err));
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].kind, TokenKind::Area);
    EXPECT_EQ(t[1].kind, TokenKind::Sum);
    EXPECT_EQ(t[1].argc, 1);
    EXPECT_EQ(t[3].kind, TokenKind::Sub);
}

TEST(SpreadsheetModel, StoreFormulaRefusesAndKeepsTheCell)
{
    auto book = newXlsx();
    SpreadsheetSheet *s = book->InsertSheetAt(0, L"F");
    s->StoreNumber(0, 0, 7);
    // An unsupported function makes the store fail, and the cell keeps its number 7.
    EXPECT_FALSE(s->StoreFormula(0, 0, L"=VLOOKUP(A1,B:C,2)"));
    EXPECT_EQ(s->NumberOfCell(0, 0), 7);
    ASSERT_TRUE(s->StoreFormula(0, 1, L"=a1*2"));
    // A stored formula is not evaluated here. The cell reads as a number of value 0, while the
    // formula text is kept in rendered form, without the '=' and with the reference in upper case.
    EXPECT_EQ(s->KindOfCell(0, 1), CELLKIND_NUMBER);
    EXPECT_EQ(s->NumberOfCell(0, 1), 0);
    EXPECT_EQ(s->FormulaOfCell(0, 1), L"A1*2");
}

TEST(SpreadsheetModel, ReferenceShifting)
{
    using namespace spreadsheet::formula;
    Shift ins{Shift::Axis::Columns, 2, 2, false};   // two columns inserted at C
    Shift del{Shift::Axis::Rows, 3, 2, true};       // rows 4 and 5 removed
    // same tells ShiftReferences whether the formula sits on the shifted sheet. When it does not,
    // only references qualified with that sheet's name, quoted or not, move. Text inside string
    // quotes never moves, and LOG10 stays a function name. On row removal, a reference into the
    // removed rows becomes #REF!, one below them moves up by two (A6 to A4), a range that loses
    // inner rows shrinks (A2:A10 to A2:A8), and a range removed whole becomes #REF!.
    struct Case { const char *in; const Shift &s; bool same; const char *out; } cases[] = {
        {"A1+C1*$D$2", ins, true, "A1+E1*$F$2"},
        {"SUM(B1:D9)", ins, true, "SUM(B1:F9)"},
        {"'Dati'!C1+C1", ins, false, "'Dati'!E1+C1"},
        {"Dati!C1+\"C1\"", ins, false, "Dati!E1+\"C1\""},
        {"LOG10(C2)", ins, true, "LOG10(E2)"},
        {"A3+A4+A6", del, true, "A3+#REF!+A4"},
        {"SUM(A2:A10)", del, true, "SUM(A2:A8)"},
        {"SUM(A4:A5)", del, true, "SUM(#REF!)"},
    };
    for (const auto &c : cases) {
        std::string text = c.in;
        // "Dati" is the name of the sheet that the shift happens on.
        ShiftReferences(text, c.s, c.same, "Dati");
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(SpreadsheetModel, InsertColumnsAndRemoveRowsMoveEverything)
{
    auto book = newXlsx();
    SpreadsheetSheet *s = book->InsertSheetAt(0, L"Dati");
    SpreadsheetSheet *t = book->InsertSheetAt(1, L"Totali");
    s->StoreNumber(0, 0, 1);
    s->StoreNumber(0, 2, 3);
    s->StoreNumber(5, 2, 6);
    // Column C gets width 20, column D and row 6 are hidden, and the merge covers rows 5–6 and
    // columns 1–3, which is B6:D7.
    s->ShapeColumns(2, 2, 20);
    s->HideColumnAt(3);
    s->HideRowAt(5);
    ASSERT_TRUE(s->MergeCells(5, 6, 1, 3));
    ASSERT_TRUE(s->StoreFormula(6, 0, L"SUM(C1:C6)"));
    ASSERT_TRUE(t->StoreFormula(0, 0, L"C6"));
    // Compile refuses sheet-qualified references, as the formula compiler test shows. The text is
    // therefore set straight on the model, to give Totali a reference into Dati.
    t->Model().formulas[0].text = "Dati!C6";  // as loaded from a file: a reference into another sheet

    // Inserts two columns at index 1, as B and C. Column A stays and C moves to E. Width, hidden
    // flag, merge and formulas all move by two with it, including the reference from the other
    // sheet.
    ASSERT_TRUE(s->InsertColumnsAt(1, 2));
    EXPECT_EQ(s->NumberOfCell(0, 0), 1);
    EXPECT_EQ(s->NumberOfCell(0, 4), 3);
    EXPECT_EQ(s->KindOfCell(0, 2), CELLKIND_EMPTY);
    EXPECT_EQ(s->WidthOfColumn(4), 20);
    EXPECT_TRUE(s->IsColumnHidden(5));
    EXPECT_FALSE(s->IsColumnHidden(3));
    int r1, r2, c1, c2;
    ASSERT_TRUE(s->MergeAt(0, r1, r2, c1, c2));
    EXPECT_EQ(c1, 3);
    EXPECT_EQ(c2, 5);
    EXPECT_EQ(s->FormulaOfCell(6, 0), L"SUM(E1:E6)");
    EXPECT_EQ(t->FormulaOfCell(0, 0), L"Dati!E6");

    // Removes rows 2 and 3. The value in row 6 moves to row 4, and the hidden row, the formula's
    // row, the range's end and the merge all move up by two.
    ASSERT_TRUE(s->RemoveRowsAt(1, 2));
    EXPECT_EQ(s->NumberOfCell(3, 4), 6);
    EXPECT_TRUE(s->IsRowHidden(3));
    EXPECT_FALSE(s->IsRowHidden(5));
    EXPECT_EQ(s->FormulaOfCell(4, 0), L"SUM(E1:E4)");
    EXPECT_EQ(t->FormulaOfCell(0, 0), L"Dati!E4");
    ASSERT_TRUE(s->MergeAt(0, r1, r2, c1, c2));
    EXPECT_EQ(r1, 3);
    EXPECT_EQ(r2, 4);

    s->StoreNumber(0, 16383, 1);
    // With XFD used, inserting even one column would push that cell past the last column, so the
    // insert is refused and the cell stays where it is.
    EXPECT_FALSE(s->InsertColumnsAt(0, 0));  // the last column would fall off the sheet
    EXPECT_EQ(s->NumberOfCell(0, 16383), 1);
}

TEST(SpreadsheetModel, UsedRangeStaysExactAcrossEdits)
{
    // Every kind of edit, at random, each followed by the used range walked cell by cell.
    auto book = newXlsx();
    SpreadsheetSheet *s = book->InsertSheetAt(0, L"Dati");
    // A fixed seed replays the same 3000 edits on every run, so a failing step number can be
    // reproduced.
    std::mt19937 rnd(14);
    auto pick = [&](int n) { return static_cast<int>(rnd() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 3000; ++step) {
        int r = pick(40), c = pick(30);
        switch (pick(8)) {
        // Cases 6 and 7 mostly hide a row or store a blank, and only on some steps remove rows or
        // insert columns. Case 5 erases straight on the model, bypassing the sheet calls, and the
        // used range must follow that edit too.
        case 0: case 1: s->StoreNumber(r, c, step); break;
        case 2: s->StoreText(r, c, L"t" + std::to_wstring(pick(5))); break;
        case 3: s->ApplyCellFormat(r, c, book->DefaultFormat()); break;
        case 4: s->ClearCells(r, r + pick(4), c, c + pick(6)); break;
        case 5: s->Model().Erase(static_cast<uint32_t>(r), static_cast<uint32_t>(c)); break;
        case 6: step % 7 ? (void)s->HideRowAt(r) : (void)s->RemoveRowsAt(r, r + pick(3)); break;
        case 7: step % 5 ? (void)s->StoreBlank(r, c, nullptr) : (void)s->InsertColumnsAt(c, c + pick(2)); break;
        }
        // Recounts the used range from the stored rows. Only cells count, so a hidden row without
        // cells widens nothing. An empty sheet leaves both firsts at -1, which the checks map to
        // 0.
        int firstRow = -1, rowLimit = 0, firstCol = -1, colLimit = 0;
        for (const spreadsheet::Row &row : s->Model().rows)
            for (const spreadsheet::Cell &cell : row.cells) {
                const int ri = static_cast<int>(row.index), ci = static_cast<int>(cell.col);
                firstRow = firstRow < 0 ? ri : std::min(firstRow, ri);
                firstCol = firstCol < 0 ? ci : std::min(firstCol, ci);
                rowLimit = std::max(rowLimit, ri + 1);
                colLimit = std::max(colLimit, ci + 1);
            }
        ASSERT_EQ(s->FirstUsedRow(), std::max(firstRow, 0)) << "step " << step;
        ASSERT_EQ(s->FirstUsedColumn(), std::max(firstCol, 0)) << "step " << step;
        ASSERT_EQ(s->RowLimit(), rowLimit) << "step " << step;
        ASSERT_EQ(s->ColumnLimit(), colLimit) << "step " << step;
    }
}

// The sheet's cells and hidden rows as a user reads them, rows counted from 1: "B2=text",
// "C3=12.5", "D4=_" for a blank, "h5" for a hidden row.
std::string Contents(SpreadsheetSheet *s, int rows, int cols)
{
    std::string out;
    for (int r = 0; r < rows; ++r) {
        if (s->IsRowHidden(r))
            out += " h" + std::to_string(r + 1);
        for (int c = 0; c < cols; ++c) {
            std::string value;
            switch (s->KindOfCell(r, c)) {
            case CELLKIND_EMPTY: continue;
            case CELLKIND_NUMBER: value = std::to_string(s->NumberOfCell(r, c)); break;
            case CELLKIND_TEXT: value = rtl::Narrow(s->TextOfCell(r, c)); break;
            case CELLKIND_BLANK: value = "_"; break;
            default: value = "?"; break;
            }
            // std::to_string prints six decimals. Trailing zeros and then a bare dot are dropped,
            // but only when a dot is present: 12.500000 becomes 12.5 and 1.000000 becomes 1, while
            // the text 10 is left untouched.
            while (value.find('.') != std::string::npos && (value.back() == '0' || value.back() == '.'))
                value.pop_back();
            // The column letter is 'A' plus the index, so this only names columns below 26. The
            // callers pass 7.
            out += " " + rtl::Narrow(std::wstring(1, static_cast<wchar_t>(L'A' + c))) + std::to_string(r + 1) + "=" + value;
        }
    }
    // Each item is written with a leading space, and the first item's space is cut off.
    return out.empty() ? out : out.substr(1);
}

TEST(SpreadsheetModel, RemovedRowsLeaveTheUsedRangeOfTheCellsThatStay)
{
    // Row 1 holds nothing, row 4 and row 10 are hidden without cells, E7 is the only cell of the
    // last used column and row 9 the last used row.
    const std::string before = "A2=a B2=1 C3=_ h4 B5=m A7=2 E7=e B9=z h10";
    // Each case applies its removals in order to a freshly built copy of the sheet in before, then
    // checks the contents and the four used-range values.
    const struct {
        std::vector<std::pair<int, int>> removed;  // first and last row, 0-based, one removal after the other
        std::string after;
        // The values expected from FirstUsedRow, FirstUsedColumn, RowLimit and ColumnLimit. For
        // {1,6}, rows 2 to 7 go, B9 becomes B3, and hidden row 10 becomes row 4. That one cell is
        // then the used range, giving 2, 1, 3 and 2; the hidden row adds nothing to the limit.
        int firstRow, firstColumn, rowLimit, columnLimit;
    } cases[] = {
        {{{0, 0}}, "A1=a B1=1 C2=_ h3 B4=m A6=2 E6=e B8=z h9", 0, 0, 8, 5},   // above every cell
        {{{1, 1}}, "C2=_ h3 B4=m A6=2 E6=e B8=z h9", 1, 0, 8, 5},             // the first used row
        {{{0, 2}}, "h1 B2=m A4=2 E4=e B6=z h7", 1, 0, 6, 5},                  // the top, to a hidden row
        {{{4, 4}}, "A2=a B2=1 C3=_ h4 A6=2 E6=e B8=z h9", 1, 0, 8, 5},        // the middle
        {{{6, 6}}, "A2=a B2=1 C3=_ h4 B5=m B8=z h9", 1, 0, 8, 3},             // the last used column's cell
        {{{8, 8}}, "A2=a B2=1 C3=_ h4 B5=m A7=2 E7=e h9", 1, 0, 7, 5},        // the last used row
        {{{7, 9}}, "A2=a B2=1 C3=_ h4 B5=m A7=2 E7=e", 1, 0, 7, 5},           // the end, hidden row too
        {{{5, 12}}, "A2=a B2=1 C3=_ h4 B5=m", 1, 0, 5, 3},                    // from the middle past the end
        {{{1, 6}}, "B3=z h4", 2, 1, 3, 2},                                    // all but the last used row
        {{{0, 9}}, "", 0, 0, 0, 0},                                           // every row
        {{{10, 20}}, before, 1, 0, 9, 5},                                     // below every row
        // One removal after another, as a walk down the sheet makes them, and one above the last.
        {{{0, 0}, {0, 0}}, "C1=_ h2 B3=m A5=2 E5=e B7=z h8", 0, 0, 7, 5},
        {{{4, 4}, {7, 7}}, "A2=a B2=1 C3=_ h4 A6=2 E6=e h8", 1, 0, 6, 5},
        {{{2, 2}, {4, 4}, {5, 6}}, "A2=a B2=1 h3 B4=m A5=2 E5=e h6", 1, 0, 5, 5},
        {{{0, 0}, {2, 2}}, "A1=a B1=1 C2=_ B3=m A5=2 E5=e B7=z h8", 0, 0, 7, 5},
        {{{6, 6}, {1, 1}}, "C2=_ h3 B4=m B7=z h8", 1, 1, 7, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "removals " << testing::PrintToString(c.removed));
        auto book = newXlsx();
        SpreadsheetSheet *s = book->InsertSheetAt(0, L"Dati");
        s->StoreText(1, 0, L"a");
        s->StoreNumber(1, 1, 1);
        // A format makes C3 a blank cell, which counts toward the used range just as a value does.
        s->StoreBlank(2, 2, book->NewFormat());
        s->HideRowAt(3);
        s->StoreText(4, 1, L"m");
        s->StoreNumber(6, 0, 2);
        s->StoreText(6, 4, L"e");
        s->StoreText(8, 1, L"z");
        s->HideRowAt(9);
        // Checks the setup itself, so every case starts from the state written in before.
        ASSERT_EQ(Contents(s, 12, 7), before);
        for (const auto &[first, last] : c.removed) {
            s->KindOfCell(first, 0);  // as a walk does, which reads a row before it removes it
            ASSERT_TRUE(s->RemoveRowsAt(first, last));
        }
        EXPECT_EQ(Contents(s, 12, 7), c.after);
        EXPECT_EQ(s->FirstUsedRow(), c.firstRow);
        EXPECT_EQ(s->FirstUsedColumn(), c.firstColumn);
        EXPECT_EQ(s->RowLimit(), c.rowLimit);
        EXPECT_EQ(s->ColumnLimit(), c.columnLimit);
    }
}

// Texts by row and column, and the hidden rows.
struct SheetText {
    // Maps row to column to text. The ordered containers make == compare whole states, however
    // they were built.
    std::map<int, std::map<int, std::wstring>> cells;
    std::set<int> hidden;
    bool operator==(const SheetText &) const = default;
};

// Every row as a saver walks them: once, in order, each with its own index.
SheetText Walked(SpreadsheetSheet *s, const spreadsheet::Sheet &sheet)
{
    SheetText out;
    int previous = -1;
    for (const spreadsheet::Row &row : sheet.rows) {
        // Indexes must rise strictly, so a row listed twice or out of order fails here.
        EXPECT_LT(previous, static_cast<int>(row.index));
        previous = static_cast<int>(row.index);
        // A hidden row is recorded even when it holds no cells. A row with neither leaves no
        // entry, just as the expected map drops rows that were emptied.
        if (row.hidden)
            out.hidden.insert(previous);
        for (const spreadsheet::Cell &c : row.cells)
            out.cells[previous][static_cast<int>(c.col)] = s->TextOf(c);
    }
    return out;
}

TEST(SpreadsheetModel, AWalkDownTheSheetThatRemovesRowsAsItGoesSeesEveryRowWhereItIs)
{
    // A walk as the report makes one: each row read, then removed or written, hidden, partly
    // cleared; now and then a row above or far below read, rows removed behind the walk or
    // written where none was. Every read, and after every step the whole sheet (walked in a
    // copy, so that the walk's own sheet is left as it is), is held against a plain map of the
    // same edits.
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 rnd(seed);
        auto pick = [&](int n) { return static_cast<int>(rnd() % static_cast<unsigned>(n)); };
        auto book = newXlsx();
        SpreadsheetSheet *s = book->InsertSheetAt(0, L"Dati");
        SheetText expected;
        auto &cells = expected.cells;
        auto &hidden = expected.hidden;
        // Builds 300 rows. About one in five gets no cells, and half of those are hidden. The rest
        // get text in columns starting at 0–2 and running up to 7, with random gaps.
        for (int r = 0; r < 300; ++r) {
            if (pick(5) == 0) {
                if (pick(2) == 0) {
                    s->HideRowAt(r);
                    hidden.insert(r);
                }
                continue;
            }
            for (int c = pick(3); c < 8; c += 1 + pick(4)) {
                const std::wstring text = L"r" + std::to_wstring(r) + L"c" + std::to_wstring(c);
                s->StoreText(r, c, text);
                cells[r][c] = text;
            }
        }
        auto removeRows = [&](int first, int last) {
            ASSERT_TRUE(s->RemoveRowsAt(first, last));
            // Mirrors the removal in the map: rows inside the range go, and rows after it move up
            // by n. Removing 5..7 gives n = 3, so row 10 becomes row 7.
            const int n = last - first + 1;
            SheetText moved;
            for (auto &[r, row] : cells)
                if (r < first || r > last)
                    moved.cells[r > last ? r - n : r] = std::move(row);
            for (int r : hidden)
                if (r < first || r > last)
                    moved.hidden.insert(r > last ? r - n : r);
            expected = std::move(moved);
        };
        auto expectRow = [&](int r) {
            // Column 8 is included because case 6 writes there.
            for (int c = 0; c < 9; ++c) {
                auto row = cells.find(r);
                const bool there = row != cells.end() && row->second.contains(c);
                ASSERT_EQ(s->KindOfCell(r, c), there ? CELLKIND_TEXT : CELLKIND_EMPTY) << "row " << r << " col " << c;
                if (there) {
                    ASSERT_EQ(s->TextOfCell(r, c), row->second.at(c)) << "row " << r << " col " << c;
                }
            }
            ASSERT_EQ(s->IsRowHidden(r), hidden.contains(r)) << "row " << r;
        };
        auto expectUsedRange = [&] {
            int firstRow = -1, rowLimit = 0, firstCol = -1, colLimit = 0;
            for (const auto &[r, row] : cells)
                for (const auto &[c, text] : row) {
                    firstRow = firstRow < 0 ? r : std::min(firstRow, r);
                    firstCol = firstCol < 0 ? c : std::min(firstCol, c);
                    rowLimit = std::max(rowLimit, r + 1);
                    colLimit = std::max(colLimit, c + 1);
                }
            ASSERT_EQ(s->FirstUsedRow(), std::max(firstRow, 0));
            ASSERT_EQ(s->FirstUsedColumn(), std::max(firstCol, 0));
            ASSERT_EQ(s->RowLimit(), rowLimit);
            ASSERT_EQ(s->ColumnLimit(), colLimit);
        };
        auto clearCells = [&](int firstRow, int lastRow, int firstCol, int columns) {
            // The last column cleared is firstCol + columns, inclusive, so columns = 0 clears one
            // column. The mirror uses lower_bound and upper_bound for the same inclusive span and
            // drops any row left empty.
            s->ClearCells(firstRow, lastRow, firstCol, firstCol + columns);
            for (int r = firstRow; r <= lastRow; ++r) {
                if (!cells.contains(r))
                    continue;
                auto &row = cells[r];
                row.erase(row.lower_bound(firstCol), row.upper_bound(firstCol + columns));
                if (row.empty())
                    cells.erase(r);
            }
        };
        // Half of the walks empty each row they leave, so that the first used row is always
        // where the walk is.
        int r = 0;
        // leave advances the walk. On even seeds it first clears columns 0 through 8 of the row it
        // leaves.
        auto leave = [&] {
            if (seed % 2 == 0)
                clearCells(r, r, 0, 8);
            ++r;
        };
        // r advances only through leave, so the removing cases keep the walk on the same index,
        // which now holds what was below. The loop runs to 320, past the 300 rows that were built.
        for (int step = 0; r < 320; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", row " << r);
            ASSERT_NO_FATAL_FAILURE(expectRow(r));
            switch (pick(13)) {
            case 0: case 1: case 2:
                ASSERT_NO_FATAL_FAILURE(removeRows(r, r + pick(3)));  // the walk stays on row r
                break;
            case 3:
                if (r > 3) {
                    // With pick 0 this removes r-3 and r-2; with pick 1, only r-3. The walk keeps
                    // its index, so the row it stands on is one that was further down.
                    ASSERT_NO_FATAL_FAILURE(removeRows(r - 3, r - 2 - pick(2)));  // behind the walk
                }
                break;
            case 4:
                clearCells(r, r + pick(3), pick(8), pick(3));
                leave();
                break;
            case 7: {
                const int row = r + pick(3), c = pick(8);
                s->Model().Erase(static_cast<uint32_t>(row), static_cast<uint32_t>(c));
                // contains is checked first, so operator[] never creates an empty row in the map.
                // The row entry goes once its last cell is erased.
                if (cells.contains(row) && cells[row].erase(c) && cells[row].empty())
                    cells.erase(row);
                leave();
                break;
            }
            case 5:
                ASSERT_NO_FATAL_FAILURE(expectRow(pick(r + 1)));     // above
                ASSERT_NO_FATAL_FAILURE(expectRow(r + pick(150)));   // below, maybe far
                leave();
                break;
            case 6: {
                // Column 8 lies outside the columns 0–7 that the setup fills.
                const int below = r + 1 + pick(6);  // where there may be no row yet
                s->StoreText(below, 8, L"nuovo");
                cells[below][8] = L"nuovo";
                leave();
                break;
            }
            default: {
                const int c = pick(9);
                s->StoreText(r, c, L"scritto");
                cells[r][c] = L"scritto";
                if (pick(3) == 0) {
                    s->HideRowAt(r);
                    hidden.insert(r);
                }
                leave();
                break;
            }
            }
            ASSERT_NO_FATAL_FAILURE(expectUsedRange());
            // Walking a copy keeps Walked away from the live sheet's rows between steps.
            const spreadsheet::Sheet copy = s->Model();
            ASSERT_EQ(Walked(s, copy), expected);
        }
        // The final walk runs on the live model itself.
        EXPECT_EQ(Walked(s, s->Model()), expected);
    }
}

TEST(SpreadsheetModel, FormatsAndFontsBelongToTheBook)
{
    auto book = newXlsx();
    auto other = newXlsx();
    SpreadsheetFont *bold = book->NewFont();
    bold->SetBoldface(true);
    bold->SetPointSize(9);
    bold->SetFaceName(L"Arial");
    SpreadsheetFormat *f = book->NewFormat();
    EXPECT_TRUE(f->AssignFont(bold));
    // A font made by another book is refused.
    EXPECT_FALSE(f->AssignFont(other->NewFont()));
    f->AssignNumberFormat(NUMFORMAT_NUMBER_SEP_D2_NEGRED);
    f->AlignHorizontally(ALIGNH_RIGHT);
    f->AlignVertically(ALIGNV_CENTER);
    f->AssignBorder(BORDERSTYLE_THIN);
    SpreadsheetSheet *s = book->InsertSheetAt(0, L"S");
    s->StoreNumber(0, 0, -5, f);
    SpreadsheetFormat *back = s->FormatOfCell(0, 0);
    // The cell gives back the very format object it was stored with, and that format gives back
    // the very font object.
    EXPECT_EQ(back, f);
    EXPECT_EQ(back->FontOfFormat(), bold);
    EXPECT_EQ(back->FontOfFormat()->FaceName(), L"Arial");
    // The named constant reads back as 40.
    EXPECT_EQ(back->NumberFormat(), 40);
    // A cell that was never used reports the book's default format.
    EXPECT_EQ(s->FormatOfCell(9, 9), book->DefaultFormat());
}

TEST(SpreadsheetModel, FactoryPicksTheKindByPath)
{
    // The extension matches regardless of case, and .xls does not count as xlsx.
    EXPECT_TRUE(PathAsksForXlsx(L"/a/b/Report.XlSx"));
    EXPECT_FALSE(PathAsksForXlsx(L"/a/b/report.xls"));
    SpreadsheetBookPtr a(CreateBookForPath(L"x.xlsx")), b(CreateBookForPath(L"x.xls"));
    EXPECT_EQ(a->BookKind(), SpreadsheetBook::Kind::Xlsx);
    EXPECT_EQ(b->BookKind(), SpreadsheetBook::Kind::Xls);
}

} // namespace
