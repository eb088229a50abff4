#pragma once
// The in-memory workbook shared by the .xlsx and the .xls back ends.
//
// A back end's loader fills a fresh `Book` and hands it over only when the whole file was read;
// its saver writes a `Book` back. The interface classes (spreadsheet.h) work on this model only.
//
// How a back end fills the model:
// - Texts are UTF-8 everywhere. Text cells and error cells point into the book's string pool
//   (`Book::AddString` dedupes among the texts it added; `Book::AppendString` does not, so an
//   .xlsx shared string table or an .xls SST loads 1:1 with the indices its cells use, and a loader
//   may append inline cell texts without paying for a dedupe index).
// - Error cells hold their text ("#DIV/0!", "#N/A", ...) in the pool; `ErrorCodeOf`/`ErrorTextOf`
//   translate to and from the BIFF error codes.
// - Formats (`Format`, the cell XF) and fonts (`Font`) live in `Book::formats` / `Book::fonts`,
//   cells and columns hold indices into them. Format 0 is the default ("Normal") format and font 0
//   the default font: a loader must leave at least one of each (the constructor puts them there).
//   `Format::numberFormat` is the number-format id: built-in ids (0-163) are not listed; custom ids
//   (164 and above in both file kinds) map to their format code in `Book::numberFormats`.
//   Alignment and border codes are the BIFF codes, which OOXML names in the same order
//   (horizontal 0 general 1 left 2 centre 3 right 4 fill 5 justify 6 centre-across 7 distributed;
//   vertical 0 top 1 centre 2 bottom 3 justify 4 distributed; line style 0 none 1 thin 2 medium
//   3 dashed 4 dotted 5 thick 6 double 7 hair 8..13 the dashed/dotted medium variants).
//   `nativeIndex` is the record's index in the file it came from (xf / font index), -1 for one
//   made since; `changed` says a loaded one was modified, so the saver must write it anew.
//   `native` is copied by NewFormat/NewFont from the record they start from (the .xlsx back end
//   keeps there the index of the record to copy, so a new format inherits fills and protection).
// - A formula cell holds its cached value as its kind and value (`hasCachedValue` false: the file
//   had none; such a cell reads as the number 0). `Sheet::formulas[cell.formula - 1]` holds the
//   formula: `text` in A1 notation without the leading '=' (the OOXML <f> text); `native` carries
//   whatever the loading back end needs to write it back unchanged (e.g. the BIFF token bytes) and is
//   dropped by structural edits, which rewrite `text`; a formula whose `text` is empty and whose
//   `native` is dropped has become unwritable and the saver keeps only its cached value.
// - Anything not modelled is carried verbatim: `Book::native` / `Sheet::native` hold named blobs
//   meaningful only to the back end named in `Book::origin` (the other back end ignores them).
// - Rows are kept sorted by index, cells within a row sorted by column; use the helpers below
//   (`Sheet::Put`, `Sheet::AppendCell` for a loader reading in order) to keep it so. Cells are
//   added and removed only through them (a loader that fills `rows` itself calls
//   `Sheet::RowsReplaced` afterwards), so that the used range stays known without a walk.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace spreadsheet {

constexpr uint32_t kMaxRows = 1048576;   // .xlsx grid; the .xls saver checks its own limits
constexpr uint32_t kMaxColumns = 16384;
constexpr size_t kMaxSheetNameLength = 31;

enum class CellKind : uint8_t { Empty = 0, Number = 1, Text = 2, Boolean = 3, Blank = 4, Error = 5 };

struct Cell {
    uint32_t col = 0;
    CellKind kind = CellKind::Blank;
    bool hasCachedValue = true;  // false only for a formula cell whose file held no value
    bool isoDate = false;        // Number converted from an OOXML ISO 8601 date text (t="d");
                                 // `text` keeps that text in the pool so it can be written back
    uint32_t format = 0;         // index into Book::formats
    uint32_t formula = 0;        // 0: no formula, else 1 + index into Sheet::formulas
    double number = 0;           // Number value; Boolean 0 or 1
    uint32_t text = 0;           // Text and Error: index into the book's string pool
};

struct Formula {
    enum class Type : uint8_t { Normal, Shared, Array, DataTable };
    std::string text;   // A1 notation, no leading '='; empty for a shared formula's dependants
    Type type = Type::Normal;
    std::string ref;    // Shared master / Array / DataTable: the range it covers ("A1:A10")
    int32_t sharedIndex = -1;  // Shared: the group id (OOXML si)
    std::string native; // loading back end's own bytes; cleared when `text` is rewritten
};

struct Row {
    uint32_t index = 0;
    std::vector<Cell> cells;     // sorted by column
    bool hidden = false;
    double height = -1;          // points; < 0: default height
    int32_t format = -1;         // row format (index into Book::formats), -1 none
    std::string native;          // loading back end's extra row attributes
};

struct Column {
    double width = -1;           // characters of the default font; < 0: default width
    int32_t format = -1;         // index into Book::formats, -1 none
    bool hidden = false;
    std::string native;          // loading back end's extra column attributes
    bool operator==(const Column &) const = default;
};

struct Range {
    uint32_t firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
    bool operator==(const Range &) const = default;
};

struct NativeBlob {
    std::string name;
    std::string bytes;
};

enum class SheetKind : uint8_t { Worksheet, Chart, Macro, Dialog };
enum class Visibility : uint8_t { Visible, Hidden, VeryHidden };

class Sheet {
public:
    std::string name;            // UTF-8
    SheetKind kind = SheetKind::Worksheet;
    Visibility visibility = Visibility::Visible;
    std::vector<Row> rows;       // sorted by index
    std::map<uint32_t, Column> columns;
    std::vector<Range> merges;
    std::vector<Formula> formulas;
    std::vector<NativeBlob> native;
    bool changed = false;        // cells or structure changed since the book was loaded

    const Cell *Find(uint32_t row, uint32_t col) const;
    Cell *Find(uint32_t row, uint32_t col);
    const Row *FindRow(uint32_t row) const;
    Row &TouchRow(uint32_t row);                  // finds or inserts the row
    Cell &Put(uint32_t row, uint32_t col);        // finds or inserts a blank cell (format 0)
    // Loader fast path: cells in row-major order. Falls back to Put when out of order.
    Cell &AppendCell(uint32_t row, uint32_t col);
    void Erase(uint32_t row, uint32_t col);
    // Removes the cells of rows r1..r2, columns c1..c2.
    void EraseCells(uint32_t r1, uint32_t r2, uint32_t c1, uint32_t c2);
    // Removes rows first..last, settings included; the rows below move up.
    void RemoveRows(uint32_t first, uint32_t last);
    // After `rows` was filled or rearranged other than through the methods above.
    void RowsReplaced();
    uint32_t AddFormula(Formula f);               // returns the value for Cell::formula

    // One past the last row / column holding a cell (blanks included); 0 when none.
    uint32_t RowLimit() const { return cells_ ? rowLimit_ : 0; }
    uint32_t ColumnLimit() const { return static_cast<uint32_t>(perColumn_.size()); }
    // The first row / column holding a cell; 0 when none.
    uint32_t FirstUsedRow() const { return cells_ ? firstRow_ : 0; }
    uint32_t FirstUsedColumn() const { return cells_ ? firstColumn_ : 0; }
    size_t CellCount() const { return cells_; }

private:
    // Where FindRow last found a row: cell-by-cell reading asks for the same row again and again.
    mutable size_t lastRow_ = 0;

    void added(uint32_t row, uint32_t col);
    void removed(uint32_t col);                    // a cell of that column is gone
    void emptied(std::vector<Row>::iterator row);  // the row holds no cell any more

    // The used range, kept as cells come and go: cells per column (up to the last used one),
    // the first used column, the first used row and one past the last.
    std::vector<uint32_t> perColumn_;
    size_t cells_ = 0;
    uint32_t firstColumn_ = 0;
    uint32_t firstRow_ = 0;
    uint32_t rowLimit_ = 0;
};

struct Font {
    std::string name = "Calibri";
    double size = 11;            // points
    bool bold = false;
    bool italic = false;
    bool strike = false;
    uint8_t underline = 0;       // 0 none 1 single 2 double 0x21 single-accounting 0x22 double-accounting
    uint16_t colorIndex = 0x7FFF;  // palette index (.xls); 0x7FFF automatic
    std::string rgb;             // "FFRRGGBB" when known, else empty
    int32_t nativeIndex = -1;
    bool changed = false;
    std::string native;          // loading back end's own description of the font
};

struct Format {
    uint32_t font = 0;           // index into Book::fonts
    uint32_t numberFormat = 0;   // number-format id
    uint8_t horizontal = 0;
    uint8_t vertical = 2;
    bool wrap = false;
    uint8_t borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
    int32_t nativeIndex = -1;
    bool changed = false;
    std::string native;          // loading back end's own description of the format
};

class Book {
public:
    Book();
    Book(const Book &) = delete;
    Book &operator=(const Book &) = delete;

    std::string origin;          // "xlsx" or "xls": the back end that filled the native fields
    bool date1904 = false;
    std::vector<Font> fonts;
    std::vector<Format> formats;
    std::map<uint32_t, std::string> numberFormats;  // custom number formats by id
    std::vector<std::unique_ptr<Sheet>> sheets;     // in the book's order; pointers stay valid
    std::vector<NativeBlob> native;
    // Loaded only to be read: the back end keeps no round-trip state (no original parts or
    // verbatim records), and the book cannot be saved.
    bool forReading = false;

    // The string pool.
    uint32_t AddString(std::string_view utf8);      // dedupes among the texts it added
    uint32_t AppendString(std::string utf8);        // loaders: keeps the file's order and indices
    const std::string &String(uint32_t index) const; // "" when out of range
    size_t StringCount() const { return strings_.size(); }
    bool stringsChanged = false; // strings added since load

    // Sheets. Failures set `error` (Italian) and leave the book unchanged.
    Sheet *InsertSheet(size_t index, std::string_view nameUtf8, std::string &error);
    bool MoveSheet(size_t from, size_t to, std::string &error);
    bool CheckSheetName(std::string_view nameUtf8, const Sheet *except, std::string &error) const;
    int IndexOf(const Sheet *sheet) const;

    // Structural edits: shift cells, row/column settings, merged ranges and the formula
    // references of every sheet that point into `sheet`.
    bool InsertColumns(Sheet &sheet, uint32_t first, uint32_t last, std::string &error);
    bool RemoveRows(Sheet &sheet, uint32_t first, uint32_t last, std::string &error);

    // Day serials in the book's date system (1900 with its 29 February 1900, or 1904).
    double SerialFromDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                          int msec = 0) const;
    bool DateFromSerial(double serial, int &year, int &month, int &day, int *hour = nullptr,
                        int *minute = nullptr, int *second = nullptr, int *msec = nullptr) const;

    uint32_t AddFont(const Font &f);
    uint32_t AddFormat(const Format &f);

private:
    // A deque grows by blocks: a pool of one text per cell never holds twice its size, nor
    // its old and new copies at once while it grows, as a vector would while loading.
    std::deque<std::string> strings_;
    // The texts AddString added, viewing the pool (a deque does not move its elements). A loaded
    // pool is not indexed: hashing every text at the first store after a load would cost more
    // than the odd text stored twice, which the savers write as any other.
    std::unordered_map<std::string_view, uint32_t> stringIndex_;
};

// BIFF error codes <-> texts ("#NULL!" 0x00, "#DIV/0!" 0x07, "#VALUE!" 0x0F, "#REF!" 0x17,
// "#NAME?" 0x1D, "#NUM!" 0x24, "#N/A" 0x2A). Unknown text -> -1; unknown code -> "#N/A".
int ErrorCodeOf(std::string_view text);
const char *ErrorTextOf(int code);

// Column letters for any column (0 -> "A", 26 -> "AA", 16383 -> "XFD") and A1 references.
std::string ColumnName(uint32_t col);
std::string CellName(uint32_t row, uint32_t col);
// Parses "B12" / "$B$12" (0-based results); false when malformed or beyond XFD1048576.
bool ParseCellName(std::string_view ref, uint32_t &row, uint32_t &col);
bool ParseRangeName(std::string_view ref, Range &range);   // "A1:B2" or a single cell
std::string RangeName(const Range &r);

} // namespace spreadsheet
