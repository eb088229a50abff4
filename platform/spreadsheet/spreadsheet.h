#pragma once
// The workbook interface the program reads and writes through: a book of sheets, formats and
// fonts, over the shared in-memory model, loaded from and saved to .xlsx or .xls.
//
// Rows and columns count from 0; texts are wide (one code point per wchar_t). A book owns its
// sheets, formats and fonts: handles stay valid until Dispose, also across inserting and moving
// sheets. Failures leave an Italian text in SpreadsheetBook::ErrorText.
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/spreadsheet/backend.h"
#include "platform/spreadsheet/model.h"

class SpreadsheetBook;
class SpreadsheetSheet;

// Cell kinds as KindOfCell reports them. A formula cell reports the kind of its cached value.
enum CellKind : int {
    CELLKIND_EMPTY = 0,   // no cell, or out of range
    CELLKIND_NUMBER = 1,
    CELLKIND_TEXT = 2,
    CELLKIND_BOOLEAN = 3,
    CELLKIND_BLANK = 4,   // formatted, no value
    CELLKIND_ERROR = 5,
};

// Horizontal alignment codes (AlignHorizontally) and vertical ones (AlignVertically).
enum : int { ALIGNH_GENERAL = 0, ALIGNH_LEFT = 1, ALIGNH_CENTER = 2, ALIGNH_RIGHT = 3 };
enum : int { ALIGNV_TOP = 0, ALIGNV_CENTER = 1, ALIGNV_BOTTOM = 2 };
// Border line styles (AssignBorder).
enum : int { BORDERSTYLE_NONE = 0, BORDERSTYLE_THIN = 1, BORDERSTYLE_MEDIUM = 2 };
// Built-in number formats the program uses (AssignNumberFormat).
enum : int {
    NUMFORMAT_GENERAL = 0,
    NUMFORMAT_NUMBER_SEP = 3,          // #,##0
    NUMFORMAT_NUMBER_SEP_D2 = 4,       // #,##0.00
    NUMFORMAT_DATE = 14,               // short date
    NUMFORMAT_NUMBER_SEP_D2_NEGRED = 40,  // #,##0.00;[Red](#,##0.00)
};

class SpreadsheetFont {
public:
    double PointSize() const;
    void SetPointSize(double size);
    bool Boldface() const;
    void SetBoldface(bool bold);
    std::wstring FaceName() const;
    void SetFaceName(const std::wstring &name);
    uint32_t Index() const { return index_; }  // in the book's font table
    const SpreadsheetBook *Owner() const { return &book_; }

private:
    friend class SpreadsheetBook;
    SpreadsheetFont(SpreadsheetBook &book, uint32_t index) : book_(book), index_(index) {}
    spreadsheet::Font &font() const;
    SpreadsheetBook &book_;
    uint32_t index_;
};

class SpreadsheetFormat {
public:
    SpreadsheetFont *FontOfFormat() const;
    bool AssignFont(SpreadsheetFont *font);       // false for a font of another book
    int NumberFormat() const;
    void AssignNumberFormat(int id);
    int HorizontalAlignment() const;
    void AlignHorizontally(int code);
    int VerticalAlignment() const;
    void AlignVertically(int code);
    void AssignBorder(int style);                 // all four sides
    int BorderLeft() const;
    uint32_t Index() const { return index_; }  // in the book's format table
    const SpreadsheetBook *Owner() const { return &book_; }

private:
    friend class SpreadsheetBook;
    SpreadsheetFormat(SpreadsheetBook &book, uint32_t index) : book_(book), index_(index) {}
    spreadsheet::Format &format() const;
    SpreadsheetBook &book_;
    uint32_t index_;
};

class SpreadsheetSheet {
public:
    int KindOfCell(int row, int col) const;
    std::wstring TextOfCell(int row, int col) const;     // text cells; "" otherwise
    double NumberOfCell(int row, int col) const;         // number cells (and formula without value: 0)
    bool FlagOfCell(int row, int col) const;             // boolean cells
    std::wstring ErrorOfCell(int row, int col) const;    // error cells: "#DIV/0!", ...
    bool IsFormula(int row, int col) const;
    std::wstring FormulaOfCell(int row, int col) const;  // without '='; "" when none

    // A row's cells in one pass, sorted by column; empty when the row holds none. The span is
    // valid until the sheet is next changed.
    std::span<const spreadsheet::Cell> CellsInRow(int row) const;
    // The text of a text cell, or the error text of an error cell; "" for other kinds.
    std::wstring TextOf(const spreadsheet::Cell &cell) const;

    // Stores replace the cell's value (and formula); fmt null keeps the cell's format.
    bool StoreText(int row, int col, const std::wstring &text, SpreadsheetFormat *fmt = nullptr);
    bool StoreNumber(int row, int col, double value, SpreadsheetFormat *fmt = nullptr);
    bool StoreFlag(int row, int col, bool value, SpreadsheetFormat *fmt = nullptr);
    // Refuses (false, ErrorText) a formula outside the supported set; the cell is then unchanged.
    bool StoreFormula(int row, int col, const std::wstring &text, SpreadsheetFormat *fmt = nullptr);
    bool StoreBlank(int row, int col, SpreadsheetFormat *fmt);

    SpreadsheetFormat *FormatOfCell(int row, int col) const;  // the default format for no cell
    bool ApplyCellFormat(int row, int col, SpreadsheetFormat *fmt);  // a blank cell when empty

    int FirstUsedRow() const;
    int FirstUsedColumn() const;
    int RowLimit() const;      // one past the last row holding a cell
    int ColumnLimit() const;   // one past the last column holding a cell

    double WidthOfColumn(int col) const;  // characters; the default width when unset
    // Columns c1..c2: width (< 0 keeps it), format (null keeps it), hidden.
    bool ShapeColumns(int c1, int c2, double width, SpreadsheetFormat *fmt = nullptr, bool hidden = false);
    bool HideRowAt(int row, bool hidden = true);
    bool HideColumnAt(int col, bool hidden = true);
    bool IsRowHidden(int row) const;
    bool IsColumnHidden(int col) const;

    bool ClearCells(int r1, int r2, int c1, int c2);   // removes the cells, formats included
    bool InsertColumnsAt(int c1, int c2);              // inserts c2 - c1 + 1 empty columns at c1
    bool RemoveRowsAt(int r1, int r2);                 // removes rows r1..r2, the rest moves up

    bool MergeCells(int r1, int r2, int c1, int c2);
    int MergeTotal() const;
    bool MergeAt(int index, int &r1, int &r2, int &c1, int &c2) const;

    std::wstring SheetTitle() const;
    bool SetSheetTitle(const std::wstring &name);
    bool IsWorksheet() const;   // false for chart and other sheets carried along

    spreadsheet::Sheet &Model() const { return sheet_; }

private:
    friend class SpreadsheetBook;
    SpreadsheetSheet(SpreadsheetBook &book, spreadsheet::Sheet &sheet) : book_(book), sheet_(sheet) {}
    bool cellArgs(int row, int col) const;
    spreadsheet::Cell &prepare(int row, int col, SpreadsheetFormat *fmt);
    SpreadsheetBook &book_;
    spreadsheet::Sheet &sheet_;
};

class SpreadsheetBook {
public:
    enum class Kind { Xls, Xlsx };
    explicit SpreadsheetBook(Kind kind);
    ~SpreadsheetBook();
    SpreadsheetBook(const SpreadsheetBook &) = delete;
    SpreadsheetBook &operator=(const SpreadsheetBook &) = delete;

    Kind BookKind() const { return kind_; }
    // Replaces the book's content with the file's. On failure the book is unchanged.
    bool LoadFile(const std::wstring &path);
    // The same for a book that is only read: values, cell formats and sheet names, without what
    // a save would need (less memory). SaveFile then fails and leaves every file untouched.
    bool LoadFileForReading(const std::wstring &path);
    // Always check the result: a failed save leaves the old file untouched and sets ErrorText.
    [[nodiscard]] bool SaveFile(const std::wstring &path);
    std::wstring ErrorText() const;

    SpreadsheetSheet *SheetAt(int index);
    SpreadsheetSheet *InsertSheetAt(int index, const std::wstring &name);  // null when refused
    bool MoveSheetTo(int from, int to);
    int SheetTotal() const;
    int IndexOfSheet(const SpreadsheetSheet *sheet) const;

    SpreadsheetFormat *NewFormat(SpreadsheetFormat *initFrom = nullptr);
    SpreadsheetFont *NewFont(SpreadsheetFont *initFrom = nullptr);
    SpreadsheetFormat *FormatAt(uint32_t index);
    SpreadsheetFont *FontAt(uint32_t index);
    SpreadsheetFormat *DefaultFormat() { return FormatAt(0); }

    double SerialFromDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                          int msec = 0) const;
    bool DateFromSerial(double serial, int *year, int *month, int *day, int *hour = nullptr,
                        int *minute = nullptr, int *second = nullptr, int *msec = nullptr) const;
    bool Date1904() const { return model_->date1904; }
    void SetDate1904(bool on) { model_->date1904 = on; }

    // Frees the book and everything it made.
    void Dispose();

    spreadsheet::Book &Model() { return *model_; }
    // Every failure's text passes here: the names it quotes (files, sheets, and the streams and
    // parts of a workbook) show their control characters as \xHH, never raw.
    void SetError(const std::string &utf8);

private:
    friend class SpreadsheetSheet;
    friend class SpreadsheetFormat;
    friend class SpreadsheetFont;
    SpreadsheetSheet *handleFor(spreadsheet::Sheet *sheet);
    void resetHandles();
    bool load(const std::wstring &path, bool forReading);

    Kind kind_;
    std::unique_ptr<spreadsheet::Backend> backend_;
    std::unique_ptr<spreadsheet::Book> model_;
    std::vector<std::unique_ptr<SpreadsheetSheet>> sheetHandles_;
    std::vector<std::unique_ptr<SpreadsheetFormat>> formatHandles_;
    std::vector<std::unique_ptr<SpreadsheetFont>> fontHandles_;
    std::string error_;
};

// Empty books of either kind (null only when the back end is missing), and the kind a path asks
// for: its upper-cased text containing "XLSX" gives .xlsx, anything else .xls.
SpreadsheetBook *CreateXlsBook();
SpreadsheetBook *CreateXlsxBook();
bool PathAsksForXlsx(const std::wstring &path);
// The kind an existing file's bytes show, whatever its name: a zip archive is .xlsx; a compound
// file is .xls (also when damaged or holding no workbook: the .xls loader says so), unless all
// it holds is the encrypted package of a password-protected workbook, which is .xlsx; an Excel
// 2.x-4.x file is .xls. None for bytes of neither kind, an empty, unreadable or missing file.
// Loading refuses bytes of neither kind and an encrypted package with one text each, whatever
// the file's name.
std::optional<SpreadsheetBook::Kind> KindOfWorkbookFile(const std::wstring &path);
// The book to load `path` into, or to save a new workbook there: of the kind the file's bytes
// show, else of the kind the path asks for. The book keeps that kind: a save writes it.
SpreadsheetBook *CreateBookForPath(const std::wstring &path);

struct SpreadsheetBookDisposer {
    void operator()(SpreadsheetBook *b) const { if (b) b->Dispose(); }
};
using SpreadsheetBookPtr = std::unique_ptr<SpreadsheetBook, SpreadsheetBookDisposer>;
