/*
 * Wraps the in-memory spreadsheet model in handle objects that the program reads and writes
 * through. A SpreadsheetBook owns a back end picked by kind at construction, the model, and caches
 * of sheet, format and font handles made on first request; each handle holds a reference to the
 * book plus a sheet reference or a table index, and reads or writes model fields directly, setting
 * their changed flags. Loading builds a fresh model and swaps it in only on success, clearing the
 * handle caches first. Failures go through SetError and return false or null. The factory
 * functions pick a kind from the back ends' claims on the file's first bytes, else from the path's
 * text.
 */
#include "platform/spreadsheet/spreadsheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/rtl/errortext.h"
#include "platform/rtl/filereplace.h"
#include "platform/rtl/text.h"
#include "platform/spreadsheet/formula.h"

using spreadsheet::Cell;

// ---- Font --------------------------------------------------------------------------------------

spreadsheet::Font &SpreadsheetFont::font() const { return book_.Model().fonts[index_]; }
// Each accessor goes through font(), which indexes the book's current font table by index_ on
// every call, so no reference into the table outlives a call.
double SpreadsheetFont::PointSize() const { return font().size; }
bool SpreadsheetFont::Boldface() const { return font().bold; }
std::wstring SpreadsheetFont::FaceName() const { return rtl::Widen(font().name); }

void SpreadsheetFont::SetPointSize(double size)
{
    // Sizes outside the open range (0, 410) are ignored without an error text; 0 or 410 leave the
    // font as it was.
    if (size > 0 && size < 410) {
        font().size = size;
        font().changed = true;
    }
}

void SpreadsheetFont::SetBoldface(bool bold)
{
    font().bold = bold;
    font().changed = true;
}

void SpreadsheetFont::SetFaceName(const std::wstring &name)
{
    // An empty name is ignored, so a font never gets an empty face name through this call.
    if (name.empty())
        return;
    font().name = rtl::Narrow(name);
    font().changed = true;
}

// ---- Format ------------------------------------------------------------------------------------

spreadsheet::Format &SpreadsheetFormat::format() const { return book_.Model().formats[index_]; }

SpreadsheetFont *SpreadsheetFormat::FontOfFormat() const { return book_.FontAt(format().font); }

bool SpreadsheetFormat::AssignFont(SpreadsheetFont *font)
{
    // Only a font of this same book is accepted: its index is meaningful only in this book's font
    // table.
    if (!font || font->Owner() != &book_)
        return false;
    format().font = font->Index();
    format().changed = true;
    return true;
}

int SpreadsheetFormat::NumberFormat() const { return static_cast<int>(format().numberFormat); }

void SpreadsheetFormat::AssignNumberFormat(int id)
{
    // Negative ids are dropped; any other id is stored as given, with no check against known
    // number formats.
    if (id < 0)
        return;
    format().numberFormat = static_cast<uint32_t>(id);
    format().changed = true;
}

int SpreadsheetFormat::HorizontalAlignment() const { return format().horizontal; }
void SpreadsheetFormat::AlignHorizontally(int code)
{
    // Codes 0..7 are stored, anything else is dropped silently and the format keeps its alignment.
    if (code < 0 || code > 7)
        return;
    format().horizontal = static_cast<uint8_t>(code);
    format().changed = true;
}

int SpreadsheetFormat::VerticalAlignment() const { return format().vertical; }
void SpreadsheetFormat::AlignVertically(int code)
{
    // Codes 0..4 are stored; others are dropped silently.
    if (code < 0 || code > 4)
        return;
    format().vertical = static_cast<uint8_t>(code);
    format().changed = true;
}

void SpreadsheetFormat::AssignBorder(int style)
{
    // Styles 0..13 are accepted, and the one style is written to all four sides.
    if (style < 0 || style > 13)
        return;
    auto s = static_cast<uint8_t>(style);
    auto &f = format();
    f.borderLeft = f.borderRight = f.borderTop = f.borderBottom = s;
    f.changed = true;
}

// Only the left side is read back; for a format set through AssignBorder all sides hold the same
// style.
int SpreadsheetFormat::BorderLeft() const { return format().borderLeft; }

// ---- Sheet -------------------------------------------------------------------------------------

bool SpreadsheetSheet::cellArgs(int row, int col) const
{
    // The signed checks come first, so a negative row or column is refused before the cast to
    // unsigned could wrap it.
    return row >= 0 && col >= 0 && static_cast<uint32_t>(row) < spreadsheet::kMaxRows &&
           static_cast<uint32_t>(col) < spreadsheet::kMaxColumns;
}

int SpreadsheetSheet::KindOfCell(int row, int col) const
{
    if (!cellArgs(row, col))
        return CELLKIND_EMPTY;
    // Find gives null for a cell that does not exist, which reports as empty.
    const Cell *c = sheet_.Find(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
    return c ? static_cast<int>(c->kind) : CELLKIND_EMPTY;
}

std::wstring SpreadsheetSheet::TextOfCell(int row, int col) const
{
    if (!cellArgs(row, col))
        return {};
    const Cell *c = sheet_.Find(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
    if (!c || c->kind != spreadsheet::CellKind::Text)
        return {};
    // A text cell keeps an index into the book's shared string table, not the text itself.
    return rtl::Widen(book_.Model().String(c->text));
}

double SpreadsheetSheet::NumberOfCell(int row, int col) const
{
    if (!cellArgs(row, col))
        return 0;
    const Cell *c = sheet_.Find(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
    // Booleans read as 1 or 0 here; a formula cell is stored as Number with 0 until a value is
    // cached for it.
    return c && (c->kind == spreadsheet::CellKind::Number || c->kind == spreadsheet::CellKind::Boolean)
               ? c->number
               : 0;
}

bool SpreadsheetSheet::FlagOfCell(int row, int col) const
{
    if (!cellArgs(row, col))
        return false;
    const Cell *c = sheet_.Find(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
    return c && c->kind == spreadsheet::CellKind::Boolean && c->number != 0;
}

std::wstring SpreadsheetSheet::ErrorOfCell(int row, int col) const
{
    if (!cellArgs(row, col))
        return {};
    const Cell *c = sheet_.Find(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
    if (!c || c->kind != spreadsheet::CellKind::Error)
        return {};
    return rtl::Widen(book_.Model().String(c->text));
}

bool SpreadsheetSheet::IsFormula(int row, int col) const
{
    if (!cellArgs(row, col))
        return false;
    const Cell *c = sheet_.Find(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
    // formula 0 means no formula; any other value is a 1-based index into sheet_.formulas.
    return c && c->formula != 0;
}

std::wstring SpreadsheetSheet::FormulaOfCell(int row, int col) const
{
    if (!IsFormula(row, col))
        return {};
    const Cell *c = sheet_.Find(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
    // Because the index is 1-based, a value equal to the size is the last entry: formula 3 with
    // three formulas reads formulas[2]; a larger value gives "".
    if (c->formula > sheet_.formulas.size())
        return {};
    return rtl::Widen(sheet_.formulas[c->formula - 1].text);
}

std::span<const Cell> SpreadsheetSheet::CellsInRow(int row) const
{
    // A negative row gives null here instead of wrapping to a huge unsigned row.
    const spreadsheet::Row *r = row >= 0 ? sheet_.FindRow(static_cast<uint32_t>(row)) : nullptr;
    // The span views the row's own cell vector, so any change to that row can leave it dangling.
    return r ? std::span<const Cell>(r->cells) : std::span<const Cell>();
}

std::wstring SpreadsheetSheet::TextOf(const Cell &cell) const
{
    // Text and error cells both keep their text as a string-table index, so one lookup serves
    // both.
    if (cell.kind != spreadsheet::CellKind::Text && cell.kind != spreadsheet::CellKind::Error)
        return {};
    return rtl::Widen(book_.Model().String(cell.text));
}

Cell &SpreadsheetSheet::prepare(int row, int col, SpreadsheetFormat *fmt)
{
    // Put creates the cell when absent; its format is replaced only by a format of this book, and
    // the value fields are zeroed so nothing from the previous kind survives. Callers set the kind
    // and value right after.
    Cell &c = sheet_.Put(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
    if (fmt && fmt->Owner() == &book_)
        c.format = fmt->Index();
    c.formula = 0;
    c.hasCachedValue = true;
    c.number = 0;
    c.text = 0;
    sheet_.changed = true;
    return c;
}

bool SpreadsheetSheet::StoreText(int row, int col, const std::wstring &text, SpreadsheetFormat *fmt)
{
    if (!cellArgs(row, col)) {
        book_.SetError("Cella fuori dai limiti del foglio");
        return false;
    }
    // The text is added to the string table before the cell is touched, and its index goes into
    // the cell.
    uint32_t index = book_.Model().AddString(rtl::Narrow(text));
    Cell &c = prepare(row, col, fmt);
    c.kind = spreadsheet::CellKind::Text;
    c.text = index;
    return true;
}

bool SpreadsheetSheet::StoreNumber(int row, int col, double value, SpreadsheetFormat *fmt)
{
    // The message follows the failed check: a NaN or infinite value gets the number text even when
    // the cell is also out of range.
    if (!cellArgs(row, col) || !std::isfinite(value)) {
        book_.SetError(std::isfinite(value) ? "Cella fuori dai limiti del foglio" : "Numero non valido");
        return false;
    }
    Cell &c = prepare(row, col, fmt);
    c.kind = spreadsheet::CellKind::Number;
    c.number = value;
    return true;
}

bool SpreadsheetSheet::StoreFlag(int row, int col, bool value, SpreadsheetFormat *fmt)
{
    if (!cellArgs(row, col)) {
        book_.SetError("Cella fuori dai limiti del foglio");
        return false;
    }
    Cell &c = prepare(row, col, fmt);
    c.kind = spreadsheet::CellKind::Boolean;
    // A boolean is kept as 1 or 0 in number; FlagOfCell reads any nonzero value as true.
    c.number = value ? 1 : 0;
    return true;
}

bool SpreadsheetSheet::StoreFormula(int row, int col, const std::wstring &text, SpreadsheetFormat *fmt)
{
    if (!cellArgs(row, col)) {
        book_.SetError("Cella fuori dai limiti del foglio");
        return false;
    }
    std::vector<spreadsheet::formula::Token> tokens;
    std::string error;
    // Compiling happens before anything is stored, so a refused formula returns with the cell and
    // formula list untouched.
    if (!spreadsheet::formula::Compile(rtl::Narrow(text), tokens, error)) {
        book_.SetError(error);
        return false;
    }
    spreadsheet::Formula f;
    // The stored text is rendered back from the tokens, so FormulaOfCell returns that rendering
    // rather than the caller's exact text.
    f.text = spreadsheet::formula::Render(tokens);
    // The returned index goes into c.formula, which FormulaOfCell reads as 1-based.
    uint32_t index = sheet_.AddFormula(std::move(f));
    Cell &c = prepare(row, col, fmt);
    // Without a cached value, the cell reads as a Number of 0 until a value is computed for it.
    c.kind = spreadsheet::CellKind::Number;
    c.hasCachedValue = false;
    c.formula = index;
    return true;
}

bool SpreadsheetSheet::StoreBlank(int row, int col, SpreadsheetFormat *fmt)
{
    if (!cellArgs(row, col)) {
        book_.SetError("Cella fuori dai limiti del foglio");
        return false;
    }
    Cell &c = prepare(row, col, fmt);
    c.kind = spreadsheet::CellKind::Blank;
    return true;
}

SpreadsheetFormat *SpreadsheetSheet::FormatOfCell(int row, int col) const
{
    // Index 0, the default format, stands for a missing or out-of-range cell.
    uint32_t index = 0;
    if (cellArgs(row, col)) {
        if (const Cell *c = sheet_.Find(static_cast<uint32_t>(row), static_cast<uint32_t>(col)))
            index = c->format;
    }
    return book_.FormatAt(index);
}

bool SpreadsheetSheet::ApplyCellFormat(int row, int col, SpreadsheetFormat *fmt)
{
    if (!cellArgs(row, col) || !fmt || fmt->Owner() != &book_) {
        book_.SetError("Cella o formato non validi");
        return false;
    }
    // Only the format changes; a cell that exists keeps its value, and Put makes one when there is
    // none.
    Cell &c = sheet_.Put(static_cast<uint32_t>(row), static_cast<uint32_t>(col));
    c.format = fmt->Index();
    sheet_.changed = true;
    return true;
}

int SpreadsheetSheet::FirstUsedRow() const { return static_cast<int>(sheet_.FirstUsedRow()); }
int SpreadsheetSheet::FirstUsedColumn() const { return static_cast<int>(sheet_.FirstUsedColumn()); }
int SpreadsheetSheet::RowLimit() const { return static_cast<int>(sheet_.RowLimit()); }
int SpreadsheetSheet::ColumnLimit() const { return static_cast<int>(sheet_.ColumnLimit()); }

double SpreadsheetSheet::WidthOfColumn(int col) const
{
    // Width is counted in characters; a negative stored width means unset and falls back to the
    // default.
    constexpr double kDefaultWidth = 8.43;
    if (col < 0)
        return kDefaultWidth;
    auto it = sheet_.columns.find(static_cast<uint32_t>(col));
    return it != sheet_.columns.end() && it->second.width >= 0 ? it->second.width : kDefaultWidth;
}

bool SpreadsheetSheet::ShapeColumns(int c1, int c2, double width, SpreadsheetFormat *fmt, bool hidden)
{
    // Width above 255 is refused; a negative width is allowed and means keep the current one.
    if (c1 < 0 || c2 < c1 || static_cast<uint32_t>(c2) >= spreadsheet::kMaxColumns || width > 255) {
        book_.SetError("Colonne non valide");
        return false;
    }
    for (int c = c1; c <= c2; ++c) {
        // operator[] creates a column entry for every column in c1..c2, even when nothing but
        // hidden is set.
        auto &col = sheet_.columns[static_cast<uint32_t>(c)];
        if (width >= 0)
            col.width = width;
        if (fmt && fmt->Owner() == &book_)
            col.format = static_cast<int32_t>(fmt->Index());
        // hidden is always written, so a call with the default false also unhides the whole range.
        col.hidden = hidden;
    }
    sheet_.changed = true;
    return true;
}

bool SpreadsheetSheet::HideRowAt(int row, bool hidden)
{
    if (row < 0 || static_cast<uint32_t>(row) >= spreadsheet::kMaxRows)
        return false;
    // Unhiding a row the model does not have succeeds without creating an empty row for it.
    if (!hidden && !sheet_.FindRow(static_cast<uint32_t>(row)))
        return true;
    // TouchRow creates the row when needed so a hidden flag has somewhere to live.
    sheet_.TouchRow(static_cast<uint32_t>(row)).hidden = hidden;
    sheet_.changed = true;
    return true;
}

bool SpreadsheetSheet::HideColumnAt(int col, bool hidden)
{
    if (col < 0 || static_cast<uint32_t>(col) >= spreadsheet::kMaxColumns)
        return false;
    // Unlike rows, a column entry is created even when it is only being unhidden.
    sheet_.columns[static_cast<uint32_t>(col)].hidden = hidden;
    sheet_.changed = true;
    return true;
}

bool SpreadsheetSheet::IsRowHidden(int row) const
{
    const spreadsheet::Row *r = row >= 0 ? sheet_.FindRow(static_cast<uint32_t>(row)) : nullptr;
    return r && r->hidden;
}

bool SpreadsheetSheet::IsColumnHidden(int col) const
{
    auto it = col >= 0 ? sheet_.columns.find(static_cast<uint32_t>(col)) : sheet_.columns.end();
    return it != sheet_.columns.end() && it->second.hidden;
}

bool SpreadsheetSheet::ClearCells(int r1, int r2, int c1, int c2)
{
    // Only the order and sign of the bounds are checked here; the range goes to EraseCells as
    // given.
    if (r1 < 0 || c1 < 0 || r2 < r1 || c2 < c1)
        return false;
    sheet_.EraseCells(static_cast<uint32_t>(r1), static_cast<uint32_t>(r2), static_cast<uint32_t>(c1),
                      static_cast<uint32_t>(c2));
    sheet_.changed = true;
    return true;
}

bool SpreadsheetSheet::InsertColumnsAt(int c1, int c2)
{
    std::string error;
    // Only sign and order are checked here; InsertColumns reports any other refusal in its own
    // text.
    if (c1 < 0 || c2 < c1) {
        book_.SetError("Colonne da inserire non valide");
        return false;
    }
    if (!book_.Model().InsertColumns(sheet_, static_cast<uint32_t>(c1), static_cast<uint32_t>(c2), error)) {
        book_.SetError(error);
        return false;
    }
    return true;
}

bool SpreadsheetSheet::RemoveRowsAt(int r1, int r2)
{
    std::string error;
    if (r1 < 0 || r2 < r1) {
        book_.SetError("Righe da eliminare non valide");
        return false;
    }
    if (!book_.Model().RemoveRows(sheet_, static_cast<uint32_t>(r1), static_cast<uint32_t>(r2), error)) {
        book_.SetError(error);
        return false;
    }
    return true;
}

bool SpreadsheetSheet::MergeCells(int r1, int r2, int c1, int c2)
{
    // Ranges past the sheet's limits and single-cell ranges are refused.
    if (r1 < 0 || c1 < 0 || r2 < r1 || c2 < c1 || static_cast<uint32_t>(r2) >= spreadsheet::kMaxRows ||
        static_cast<uint32_t>(c2) >= spreadsheet::kMaxColumns || (r1 == r2 && c1 == c2)) {
        book_.SetError("Intervallo da unire non valido");
        return false;
    }
    spreadsheet::Range r{static_cast<uint32_t>(r1), static_cast<uint32_t>(c1), static_cast<uint32_t>(r2),
                         static_cast<uint32_t>(c2)};
    for (const auto &m : sheet_.merges) {
        // Two ranges overlap when each starts no later than the other ends on both axes: rows 2..4
        // and 4..6 share row 4, so with overlapping columns the new merge is refused.
        if (r.firstRow <= m.lastRow && m.firstRow <= r.lastRow && r.firstCol <= m.lastCol && m.firstCol <= r.lastCol) {
            book_.SetError("L'intervallo da unire si sovrappone a celle già unite");
            return false;
        }
    }
    // Merges are appended in order, which is the order MergeAt indexes them by.
    sheet_.merges.push_back(r);
    sheet_.changed = true;
    return true;
}

int SpreadsheetSheet::MergeTotal() const { return static_cast<int>(sheet_.merges.size()); }

bool SpreadsheetSheet::MergeAt(int index, int &r1, int &r2, int &c1, int &c2) const
{
    // An index out of range returns false and leaves the four outputs untouched.
    if (index < 0 || static_cast<size_t>(index) >= sheet_.merges.size())
        return false;
    const auto &m = sheet_.merges[static_cast<size_t>(index)];
    r1 = static_cast<int>(m.firstRow);
    r2 = static_cast<int>(m.lastRow);
    c1 = static_cast<int>(m.firstCol);
    c2 = static_cast<int>(m.lastCol);
    return true;
}

std::wstring SpreadsheetSheet::SheetTitle() const { return rtl::Widen(sheet_.name); }

bool SpreadsheetSheet::SetSheetTitle(const std::wstring &name)
{
    std::string error, utf8 = rtl::Narrow(name);
    // The model checks the new name with this sheet passed along; the name is assigned only after
    // the check passes.
    if (!book_.Model().CheckSheetName(utf8, &sheet_, error)) {
        book_.SetError(error);
        return false;
    }
    sheet_.name = utf8;
    sheet_.changed = true;
    return true;
}

bool SpreadsheetSheet::IsWorksheet() const { return sheet_.kind == spreadsheet::SheetKind::Worksheet; }

// ---- Book --------------------------------------------------------------------------------------

SpreadsheetBook::SpreadsheetBook(Kind kind)
    : kind_(kind),
      backend_(kind == Kind::Xlsx ? spreadsheet::MakeXlsxBackend() : spreadsheet::MakeXlsBackend()),
      model_(std::make_unique<spreadsheet::Book>())
{
    // backend_ can be null; the empty model is initialised only when a back end exists.
    if (backend_)
        backend_->Initialise(*model_);
}

SpreadsheetBook::~SpreadsheetBook() = default;

// The book deletes itself, so it must have come from new, as the Create functions make it; the
// pointer is unusable afterwards.
void SpreadsheetBook::Dispose() { delete this; }

std::wstring SpreadsheetBook::ErrorText() const { return rtl::Widen(error_); }

void SpreadsheetBook::resetHandles()
{
    // Destroys every cached handle; load calls it before swapping in a new model, since the
    // handles refer into the old one.
    sheetHandles_.clear();
    formatHandles_.clear();
    fontHandles_.clear();
}

namespace {
// What a back end keeps only to write the file back. The .xlsx loader keeps none of it for a
// book loaded for reading; the .xls loader builds it as it reads, so it goes here.
void dropRoundTripState(spreadsheet::Book &book)
{
    // Swapping with an empty container releases the memory, which clear would keep as capacity.
    std::vector<spreadsheet::NativeBlob>().swap(book.native);
    for (auto &sheet : book.sheets) {
        std::vector<spreadsheet::NativeBlob>().swap(sheet->native);
        for (spreadsheet::Row &r : sheet->rows)
            std::string().swap(r.native);
        for (auto &[index, column] : sheet->columns)
            std::string().swap(column.native);
        for (spreadsheet::Formula &f : sheet->formulas)
            std::string().swap(f.native);
    }
}

// What a file's bytes are, as the back ends claim them: a workbook of either kind (good or
// damaged), the encrypted package of a password-protected workbook, or neither kind; Unreadable
// when the file cannot be read at all (missing, a folder, not allowed), which a loader tells in
// the system's terms.
enum class FileBytes { Unreadable, Xls, Xlsx, EncryptedPackage, Neither };

FileBytes WhatFileIs(const std::string &path)
{
    // Zeroed so that a file shorter than 8 bytes leaves the rest at 0; the span below covers only
    // the bytes read.
    unsigned char head[8] = {};
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return FileBytes::Unreadable;
    const size_t got = std::fread(head, 1, sizeof head, f);
    const bool failed = std::ferror(f) != 0;  // a folder, for one
    std::fclose(f);
    if (failed)
        return FileBytes::Unreadable;
    using spreadsheet::FileClaim;
    const std::span<const unsigned char> bytes(head, got);
    // Each claim builds a throwaway back end; the .xlsx claim is asked first, and a Mine from
    // either wins before any encrypted claim is considered.
    const FileClaim xlsx = spreadsheet::MakeXlsxBackend()->ClaimOf(path, bytes);
    if (xlsx == FileClaim::Mine)
        return FileBytes::Xlsx;
    const FileClaim xls = spreadsheet::MakeXlsBackend()->ClaimOf(path, bytes);
    if (xls == FileClaim::Mine)
        return FileBytes::Xls;
    // An encrypted package is reported only when neither back end claims the bytes as its own.
    if (xls == FileClaim::EncryptedPackage || xlsx == FileClaim::EncryptedPackage)
        return FileBytes::EncryptedPackage;
    return FileBytes::Neither;
}

} // namespace

bool SpreadsheetBook::LoadFile(const std::wstring &path) { return load(path, false); }

bool SpreadsheetBook::LoadFileForReading(const std::wstring &path) { return load(path, true); }

// ReadableText turns the message into the stored error text.
void SpreadsheetBook::SetError(const std::string &utf8) { error_ = rtl::ReadableText(utf8); }

bool SpreadsheetBook::load(const std::wstring &path, bool forReading)
{
    std::string p = rtl::Narrow(path);
    if (!backend_) {
        SetError("Formato di file non gestito: " + p);
        return false;
    }
    // Loading goes into a fresh model, so a failure leaves the current model and its handles as
    // they were.
    auto fresh = std::make_unique<spreadsheet::Book>();
    fresh->forReading = forReading;
    std::string error;
    bool ok = false;
    // Bytes that no back end reads are refused by what they are, whatever the file's name; a
    // file of the other kind is left to this book's back end, which says what the file is not.
    const FileBytes bytes = WhatFileIs(p);
    // Unreadable files and files of either workbook kind all go to this book's back end, which
    // gives its own error text.
    if (bytes == FileBytes::EncryptedPackage) {
        error = "il file è un documento protetto da password (cifrato)";
    } else if (bytes == FileBytes::Neither) {
        error = "il file non è una cartella di lavoro .xls o .xlsx";
    } else {
        try {
            ok = backend_->Load(p, *fresh, error);
        } catch (const std::bad_alloc &) {
            error = "Memoria insufficiente per leggere il file";
        } catch (const std::exception &) {
            // The back ends fail with texts of their own; anything else is the library's English.
            error = "errore imprevisto durante la lettura";
        }
    }
    if (!ok) {
        // An empty text from the back end becomes a generic "unknown error".
        SetError("Impossibile leggere il file \"" + p + "\": " + (error.empty() ? "errore sconosciuto" : error));
        return false;
    }
    // Round-trip state is dropped only after a successful load, and only for read-only books.
    if (forReading)
        dropRoundTripState(*fresh);
    // Handles are cleared before the old model is destroyed by the move below.
    resetHandles();
    model_ = std::move(fresh);
    error_.clear();
    return true;
}

bool SpreadsheetBook::SaveFile(const std::wstring &path)
{
    std::string p = rtl::Narrow(path);
    if (!backend_) {
        SetError("Formato di file non gestito: " + p);
        return false;
    }
    // A read-only book is refused before the back end is called, so no file is touched.
    if (model_->forReading) {
        SetError("Impossibile salvare il file \"" + p +
                 "\": la cartella di lavoro è stata aperta in sola lettura e non si può salvare");
        return false;
    }
    std::string error;
    bool ok = false;
    try {
        ok = backend_->Save(*model_, p, error);
    } catch (const std::bad_alloc &) {
        error = "Memoria insufficiente per scrivere il file";
    } catch (const std::exception &) {
        error = "errore imprevisto durante la scrittura";
    }
    if (!ok) {
        SetError("Impossibile salvare il file \"" + p + "\": " + (error.empty() ? "errore sconosciuto" : error));
        return false;
    }
    error_.clear();
    return true;
}

SpreadsheetSheet *SpreadsheetBook::handleFor(spreadsheet::Sheet *sheet)
{
    // A linear search finds the one handle per model sheet; it follows the Sheet object, so moving
    // sheets keeps it.
    for (auto &h : sheetHandles_)
        if (&h->sheet_ == sheet)
            return h.get();
    // The constructor is private, so make_unique cannot reach it and new is used inside this
    // friend.
    sheetHandles_.push_back(std::unique_ptr<SpreadsheetSheet>(new SpreadsheetSheet(*this, *sheet)));
    return sheetHandles_.back().get();
}

SpreadsheetSheet *SpreadsheetBook::SheetAt(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= model_->sheets.size())
        return nullptr;
    return handleFor(model_->sheets[static_cast<size_t>(index)].get());
}

SpreadsheetSheet *SpreadsheetBook::InsertSheetAt(int index, const std::wstring &name)
{
    if (index < 0) {
        // A fixed text is stored directly; the model checks the upper bound of the position.
        error_ = "Posizione del foglio non valida";
        return nullptr;
    }
    std::string error;
    spreadsheet::Sheet *s = model_->InsertSheet(static_cast<size_t>(index), rtl::Narrow(name), error);
    if (!s) {
        SetError(error);
        return nullptr;
    }
    return handleFor(s);
}

bool SpreadsheetBook::MoveSheetTo(int from, int to)
{
    std::string error;
    // When a negative position short-circuits the call, error stays empty and the fixed text is
    // used instead.
    if (from < 0 || to < 0 || !model_->MoveSheet(static_cast<size_t>(from), static_cast<size_t>(to), error)) {
        SetError(error.empty() ? "Posizione del foglio non valida" : error);
        return false;
    }
    return true;
}

int SpreadsheetBook::SheetTotal() const { return static_cast<int>(model_->sheets.size()); }

int SpreadsheetBook::IndexOfSheet(const SpreadsheetSheet *sheet) const
{
    return sheet ? model_->IndexOf(&sheet->sheet_) : -1;
}

SpreadsheetFormat *SpreadsheetBook::FormatAt(uint32_t index)
{
    // An index past the table falls back to 0, the default format.
    if (index >= model_->formats.size())
        index = 0;
    // The cache grows lazily to the table's size: after AddFormat gives index 5 of 6 formats, it
    // is resized to 6 entries.
    if (formatHandles_.size() < model_->formats.size())
        formatHandles_.resize(model_->formats.size());
    auto &h = formatHandles_[index];
    if (!h)
        h.reset(new SpreadsheetFormat(*this, index));
    return h.get();
}

SpreadsheetFont *SpreadsheetBook::FontAt(uint32_t index)
{
    if (index >= model_->fonts.size())
        index = 0;
    if (fontHandles_.size() < model_->fonts.size())
        fontHandles_.resize(model_->fonts.size());
    auto &h = fontHandles_[index];
    if (!h)
        h.reset(new SpreadsheetFont(*this, index));
    return h.get();
}

SpreadsheetFormat *SpreadsheetBook::NewFormat(SpreadsheetFormat *initFrom)
{
    spreadsheet::Format f;
    // Copies only a format of this book; otherwise a default-constructed Format is added.
    if (initFrom && &initFrom->book_ == this)
        f = initFrom->format();
    return FormatAt(model_->AddFormat(f));
}

SpreadsheetFont *SpreadsheetBook::NewFont(SpreadsheetFont *initFrom)
{
    // A new font starts as a copy of font 0, not a default-constructed Font as NewFormat does.
    spreadsheet::Font f = model_->fonts[0];
    if (initFrom && &initFrom->book_ == this)
        f = initFrom->font();
    return FontAt(model_->AddFont(f));
}

double SpreadsheetBook::SerialFromDate(int year, int month, int day, int hour, int minute, int second,
                                       int msec) const
{
    return model_->SerialFromDate(year, month, day, hour, minute, second, msec);
}

bool SpreadsheetBook::DateFromSerial(double serial, int *year, int *month, int *day, int *hour, int *minute,
                                     int *second, int *msec) const
{
    int y = 0, m = 0, d = 0;
    // Year, month and day go through locals so the caller may pass null for any of them; the time
    // parts are passed straight on.
    if (!model_->DateFromSerial(serial, y, m, d, hour, minute, second, msec))
        return false;
    if (year)
        *year = y;
    if (month)
        *month = m;
    if (day)
        *day = d;
    return true;
}

// ---- Factory -----------------------------------------------------------------------------------

bool PathAsksForXlsx(const std::wstring &path)
{
    // Upper-cases ASCII letters only, by subtracting 32; "c:/data/book.xlsx" becomes
    // "C:/DATA/BOOK.XLSX", which contains XLSX anywhere in the path, not only as an extension.
    std::wstring upper = path;
    for (wchar_t &c : upper)
        if (c >= L'a' && c <= L'z')
            c -= 32;
    return upper.find(L"XLSX") != std::wstring::npos;
}

SpreadsheetBook *CreateXlsBook() { return new SpreadsheetBook(SpreadsheetBook::Kind::Xls); }
SpreadsheetBook *CreateXlsxBook() { return new SpreadsheetBook(SpreadsheetBook::Kind::Xlsx); }

std::optional<SpreadsheetBook::Kind> KindOfWorkbookFile(const std::wstring &path)
{
    // The kind comes from the first bytes only, through the back ends' claims.
    switch (WhatFileIs(rtl::Narrow(path))) {
    case FileBytes::Xls:
        return SpreadsheetBook::Kind::Xls;
    case FileBytes::Xlsx:
    case FileBytes::EncryptedPackage:  // a password-protected .xlsx workbook, as a rule
        return SpreadsheetBook::Kind::Xlsx;
    case FileBytes::Neither:
    case FileBytes::Unreadable:
        break;
    }
    return std::nullopt;
}

SpreadsheetBook *CreateBookForPath(const std::wstring &path)
{
    const auto kind = KindOfWorkbookFile(path);
    // The bytes decide when they give a kind; only a missing, unreadable or unrecognised file
    // falls back to the path's text.
    const bool xlsx = kind ? *kind == SpreadsheetBook::Kind::Xlsx : PathAsksForXlsx(path);
    return xlsx ? CreateXlsxBook() : CreateXlsBook();
}

// ---- Saving helpers ----------------------------------------------------------------------------

namespace spreadsheet {

std::string TemporaryPathBeside(const std::string &path, std::string &error)
{
    // Forward to the runtime helpers so the back ends can write to a temporary file beside the
    // target and then replace it.
    return rtl::CreateTemporaryBeside(path, error);
}

bool ReplaceWithTemporary(const std::string &temporary, const std::string &path, std::string &error)
{
    return rtl::ReplaceWithTemporary(temporary, path, error);
}

} // namespace spreadsheet
