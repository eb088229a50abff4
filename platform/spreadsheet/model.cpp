/*
 * Keeps a workbook in memory: sheets of sorted rows and cells, a shared string pool, fonts and
 * formats, and helpers for dates, error texts and A1 names. Sheet inserts and erases cells only
 * through its own methods. Those methods report every cell that comes or goes to private counters,
 * so the used range and the column limit stay current without a walk. Book owns the sheets and
 * checks their names. Its structural edits move cells, merges and column settings first, then
 * rewrite formula text in every sheet. Date conversion runs through a count of days since
 * 1970-01-01, with the 1900 system's extra 29 February added in by hand.
 */
#include "platform/spreadsheet/model.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/text.h"
#include "platform/spreadsheet/formula.h"

namespace spreadsheet {

// ---- Sheet -------------------------------------------------------------------------------------

namespace {
// Comparators for std::lower_bound over rows sorted by index and cells sorted by column, searching
// by a bare number.
auto rowLess = [](const Row &r, uint32_t row) { return r.index < row; };
auto cellLess = [](const Cell &c, uint32_t col) { return c.col < col; };
} // namespace

const Row *Sheet::FindRow(uint32_t row) const
{
    // Fast path for cell-by-cell reading, which asks for one row many times. The bounds check
    // keeps the cached position usable after rows were erased.
    if (lastRow_ < rows.size() && rows[lastRow_].index == row)
        return &rows[lastRow_];
    auto it = std::lower_bound(rows.begin(), rows.end(), row, rowLess);
    if (it == rows.end() || it->index != row)
        return nullptr;
    lastRow_ = static_cast<size_t>(it - rows.begin());
    return &*it;
}

const Cell *Sheet::Find(uint32_t row, uint32_t col) const
{
    const Row *r = FindRow(row);
    if (!r)
        return nullptr;
    auto it = std::lower_bound(r->cells.begin(), r->cells.end(), col, cellLess);
    return it != r->cells.end() && it->col == col ? &*it : nullptr;
}

Cell *Sheet::Find(uint32_t row, uint32_t col)
{
    // Shares the const lookup; the cast is sound because this object is not const.
    return const_cast<Cell *>(static_cast<const Sheet *>(this)->Find(row, col));
}

Row &Sheet::TouchRow(uint32_t row)
{
    // A loader filling rows top-down always takes this append path and skips the search.
    if (rows.empty() || rows.back().index < row) {
        rows.push_back(Row{});
        rows.back().index = row;
        return rows.back();
    }
    auto it = std::lower_bound(rows.begin(), rows.end(), row, rowLess);
    if (it != rows.end() && it->index == row)
        return *it;
    it = rows.insert(it, Row{});
    it->index = row;
    return *it;
}

Cell &Sheet::Put(uint32_t row, uint32_t col)
{
    Row &r = TouchRow(row);
    // Put calls added only when it creates a cell, so an existing cell is never counted twice.
    if (r.cells.empty() || r.cells.back().col < col) {
        r.cells.push_back(Cell{});
        r.cells.back().col = col;
        added(row, col);
        return r.cells.back();
    }
    auto it = std::lower_bound(r.cells.begin(), r.cells.end(), col, cellLess);
    if (it != r.cells.end() && it->col == col)
        return *it;
    it = r.cells.insert(it, Cell{});
    it->col = col;
    added(row, col);
    return *it;
}

Cell &Sheet::AppendCell(uint32_t row, uint32_t col)
{
    // Appends only when the last row matches and already holds a cell left of col. Any other case,
    // including an empty last row, goes through Put.
    if (!rows.empty() && rows.back().index == row && !rows.back().cells.empty() &&
        rows.back().cells.back().col < col) {
        rows.back().cells.push_back(Cell{});
        rows.back().cells.back().col = col;
        added(row, col);
        return rows.back().cells.back();
    }
    return Put(row, col);
}

void Sheet::Erase(uint32_t row, uint32_t col)
{
    auto rit = std::lower_bound(rows.begin(), rows.end(), row, rowLess);
    if (rit == rows.end() || rit->index != row)
        return;
    auto it = std::lower_bound(rit->cells.begin(), rit->cells.end(), col, cellLess);
    if (it != rit->cells.end() && it->col == col) {
        rit->cells.erase(it);
        // removed runs before emptied, so emptied sees the count of cells that remain.
        removed(col);
        if (rit->cells.empty())
            emptied(rit);
    }
}

void Sheet::EraseCells(uint32_t r1, uint32_t r2, uint32_t c1, uint32_t c2)
{
    // Each row from r1 to r2 is handled in turn. Every cell in columns c1..c2 is reported to
    // removed before the run is erased in one call.
    for (auto rit = std::lower_bound(rows.begin(), rows.end(), r1, rowLess); rit != rows.end() && rit->index <= r2;
         ++rit) {
        auto first = std::lower_bound(rit->cells.begin(), rit->cells.end(), c1, cellLess);
        auto last = first;
        for (; last != rit->cells.end() && last->col <= c2; ++last)
            removed(last->col);
        if (first == last)
            continue;
        rit->cells.erase(first, last);
        if (rit->cells.empty())
            emptied(rit);
    }
}

void Sheet::RemoveRows(uint32_t first, uint32_t last)
{
    // Example: removing rows 3..5 gives n = 3, and row 9 below becomes row 6.
    const uint32_t n = last - first + 1;
    auto from = std::lower_bound(rows.begin(), rows.end(), first, rowLess);
    auto to = std::lower_bound(from, rows.end(), last + 1, rowLess);
    // The counters must drop these cells before the bounds below are recomputed, so cells_ counts
    // only the rows that remain.
    for (auto it = from; it != to; ++it)
        for (const Cell &c : it->cells)
            removed(c.col);
    // The used rows' bounds: kept when above the removed rows, moved up with the rows below
    // them, else the nearest row with cells on their side.
    if (cells_ != 0) {
        if (firstRow_ > last) {
            firstRow_ -= n;
        } else if (firstRow_ >= first) {
            auto it = to;
            // cells_ is non-zero and the first used row was removed, so a row with cells lies
            // below `to`. Its index is shifted by n like every row there. Example: rows 3..5
            // removed with row 9 next used, so firstRow_ becomes 6.
            while (it->cells.empty())
                ++it;
            firstRow_ = it->index - n;
        }
        if (rowLimit_ > last + 1) {
            rowLimit_ -= n;
        } else if (rowLimit_ > first) {
            // Walks up from the first removed row to the nearest row with cells; rows above the
            // removal keep their index.
            auto it = from;
            do
                --it;
            while (it->cells.empty());
            rowLimit_ = it->index + 1;
        }
    }
    // The bounds are worked out before this erase because it invalidates from and to.
    auto moved = rows.erase(from, to);
    for (; moved != rows.end(); ++moved)
        moved->index -= n;
}

void Sheet::RowsReplaced()
{
    // Rebuilds every counter from scratch. Needed whenever cells were placed or renumbered without
    // Put or AppendCell.
    perColumn_.clear();
    cells_ = 0;
    for (const Row &r : rows)
        for (const Cell &c : r.cells)
            added(r.index, c.col);
}

void Sheet::added(uint32_t row, uint32_t col)
{
    // perColumn_ grows to one past the highest used column, so ColumnLimit is its size.
    if (col >= perColumn_.size())
        perColumn_.resize(col + 1, 0);
    ++perColumn_[col];
    // The first cell counted sets all three bounds; later ones can only widen them.
    if (cells_++ == 0) {
        firstColumn_ = col;
        firstRow_ = row;
        rowLimit_ = row + 1;
        return;
    }
    firstColumn_ = std::min(firstColumn_, col);
    firstRow_ = std::min(firstRow_, row);
    rowLimit_ = std::max(rowLimit_, row + 1);
}

void Sheet::removed(uint32_t col)
{
    --cells_;
    if (--perColumn_[col] != 0)
        return;
    // Trims trailing empty columns so perColumn_.size() stays one past the last used column.
    while (!perColumn_.empty() && perColumn_.back() == 0)
        perColumn_.pop_back();
    // Runs only while cells remain, so some column at or after firstColumn_ still counts one.
    while (cells_ && perColumn_[firstColumn_] == 0)
        ++firstColumn_;
}

void Sheet::emptied(std::vector<Row>::iterator row)
{
    // With no cells left, the bounds are ignored by the accessors and need no update.
    if (cells_ == 0)
        return;
    // When the row bounded the used rows, the nearest row with cells does now.
    if (row->index == firstRow_) {
        auto it = row;
        while (it->cells.empty())
            ++it;
        firstRow_ = it->index;
    }
    if (row->index + 1 == rowLimit_) {
        auto it = row;
        while (it->cells.empty())
            --it;
        rowLimit_ = it->index + 1;
    }
}

uint32_t Sheet::AddFormula(Formula f)
{
    formulas.push_back(std::move(f));
    // Returns the new size, which is 1 + the formula's index: the value Cell::formula expects.
    return static_cast<uint32_t>(formulas.size());
}

// ---- Book --------------------------------------------------------------------------------------

Book::Book()
{
    // Index 0 of each must exist, because cells and formats default to font 0 and format 0.
    fonts.push_back(Font{});
    formats.push_back(Format{});
}

uint32_t Book::AppendString(std::string utf8)
{
    // No index entry is made, so a later AddString of the same text adds a second copy.
    strings_.push_back(std::move(utf8));
    return static_cast<uint32_t>(strings_.size() - 1);
}

uint32_t Book::AddString(std::string_view utf8)
{
    auto it = stringIndex_.find(utf8);
    if (it != stringIndex_.end())
        return it->second;
    strings_.emplace_back(utf8);
    auto index = static_cast<uint32_t>(strings_.size() - 1);
    // The key views the deque element itself. A deque does not move elements on push_back, so the
    // view stays valid.
    stringIndex_.emplace(strings_.back(), index);
    stringsChanged = true;
    return index;
}

const std::string &Book::String(uint32_t index) const
{
    // A reference to a static empty string lets out-of-range indices return without allocating.
    static const std::string empty;
    return index < strings_.size() ? strings_[index] : empty;
}

uint32_t Book::AddFont(const Font &f)
{
    fonts.push_back(f);
    // The copy is a new record even when it copies a loaded one, so the saver must not reuse the
    // source's index. `native` is kept.
    fonts.back().nativeIndex = -1;
    fonts.back().changed = false;
    return static_cast<uint32_t>(fonts.size() - 1);
}

uint32_t Book::AddFormat(const Format &f)
{
    formats.push_back(f);
    formats.back().nativeIndex = -1;
    formats.back().changed = false;
    return static_cast<uint32_t>(formats.size() - 1);
}

namespace {
// Case folding for sheet-name comparison: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic.
wchar_t foldCase(wchar_t c)
{
    // Maps lower case to upper case, so two names differing only in case compare equal.
    if (c >= L'a' && c <= L'z')
        return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 32;
    if (c >= 0x100 && c <= 0x17F) {
        // In these ranges the capital is the even code point and the small letter the odd one,
        // e.g. 0x101 -> 0x100. The next line handles ranges where the capital is odd, e.g. 0x13A
        // -> 0x139.
        bool oddLower = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        if (oddLower)
            return (c & 1) ? c - 1 : c;
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c & 1) ? c : c - 1;
        return c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return c - 32;
    if (c >= 0x430 && c <= 0x44F)
        return c - 32;
    // Moves this Cyrillic block down 80 onto its capitals at 0x400..0x40F.
    if (c >= 0x450 && c <= 0x45F)
        return c - 80;
    return c;
}

std::wstring folded(std::string_view utf8)
{
    std::wstring w = rtl::Widen(utf8);
    for (wchar_t &c : w)
        c = foldCase(c);
    return w;
}
} // namespace

bool Book::CheckSheetName(std::string_view nameUtf8, const Sheet *except, std::string &error) const
{
    std::wstring w = rtl::Widen(nameUtf8);
    if (w.empty()) {
        error = "Il nome del foglio non può essere vuoto";
        return false;
    }
    // The limit counts wide characters, not UTF-8 bytes, so a 31-letter accented name passes.
    if (w.size() > kMaxSheetNameLength) {
        error = "Il nome del foglio \"" + std::string(nameUtf8) + "\" supera i 31 caratteri";
        return false;
    }
    for (wchar_t c : w) {
        if (c == L'[' || c == L']' || c == L':' || c == L'*' || c == L'?' || c == L'/' || c == L'\\' ||
            c < 0x20) {
            error = "Il nome del foglio \"" + std::string(nameUtf8) +
                    "\" contiene un carattere non ammesso ([ ] : * ? / \\)";
            return false;
        }
    }
    // The apostrophe is checked only at the ends; inside a name it is allowed.
    if (w.front() == L'\'' || w.back() == L'\'') {
        error = "Il nome del foglio \"" + std::string(nameUtf8) + "\" non può iniziare o finire con l'apostrofo";
        return false;
    }
    std::wstring f = folded(nameUtf8);
    for (const auto &s : sheets) {
        // `except` lets a sheet being renamed keep its own name, or a case variant of it.
        if (s.get() != except && folded(s->name) == f) {
            error = "Esiste già un foglio di nome \"" + s->name + "\"";
            return false;
        }
    }
    return true;
}

int Book::IndexOf(const Sheet *sheet) const
{
    for (size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].get() == sheet)
            return static_cast<int>(i);
    return -1;
}

Sheet *Book::InsertSheet(size_t index, std::string_view nameUtf8, std::string &error)
{
    // index equal to the size appends at the end.
    if (index > sheets.size()) {
        error = "Posizione del foglio non valida";
        return nullptr;
    }
    if (!CheckSheetName(nameUtf8, nullptr, error))
        return nullptr;
    auto sheet = std::make_unique<Sheet>();
    sheet->name = std::string(nameUtf8);
    sheet->changed = true;
    // The unique_ptr moves into the vector, but the Sheet itself stays put, so this pointer stays
    // valid.
    Sheet *raw = sheet.get();
    sheets.insert(sheets.begin() + static_cast<std::ptrdiff_t>(index), std::move(sheet));
    return raw;
}

bool Book::MoveSheet(size_t from, size_t to, std::string &error)
{
    if (from >= sheets.size() || to >= sheets.size()) {
        error = "Posizione del foglio non valida";
        return false;
    }
    auto sheet = std::move(sheets[from]);
    sheets.erase(sheets.begin() + static_cast<std::ptrdiff_t>(from));
    // `to` is the final position, counted after the erase. Example: [A,B,C] with from 0 and to 2
    // gives [B,C,A].
    sheets.insert(sheets.begin() + static_cast<std::ptrdiff_t>(to), std::move(sheet));
    return true;
}

namespace {
// Rewrites the references of every formula in the book after an edit of `edited`.
void shiftFormulas(Book &book, Sheet &edited, const formula::Shift &shift)
{
    for (auto &s : book.sheets) {
        // Tells ShiftReferences whether the formula sits on the edited sheet, along with that
        // sheet's name.
        bool same = s.get() == &edited;
        for (Formula &f : s->formulas) {
            if (!f.text.empty() && formula::ShiftReferences(f.text, shift, same, edited.name)) {
                // The rewritten text no longer matches the loaded bytes, so they are dropped.
                f.native.clear();
                s->changed = true;
            }
            if (same && !f.ref.empty()) {
                // Works on a copy so `ref` is replaced only when the shift reports a change.
                std::string r = f.ref;
                if (formula::ShiftReferences(r, shift, true, edited.name)) {
                    f.ref = r;
                    f.native.clear();
                }
            }
        }
    }
}
} // namespace

bool Book::InsertColumns(Sheet &sheet, uint32_t first, uint32_t last, std::string &error)
{
    if (first > last || last >= kMaxColumns) {
        error = "Colonne da inserire non valide";
        return false;
    }
    uint32_t n = last - first + 1;
    // Refuses when cells at or right of `first` would leave the grid. Example: limit 16380 plus 5
    // new columns gives 16385 > 16384.
    if (sheet.ColumnLimit() > first && sheet.ColumnLimit() + n > kMaxColumns) {
        error = "Impossibile inserire colonne: le ultime colonne del foglio non sono vuote";
        return false;
    }
    for (Row &r : sheet.rows)
        for (Cell &c : r.cells)
            if (c.col >= first)
                c.col += n;
    std::map<uint32_t, Column> cols;
    // Column settings are rebuilt into a new map. Settings pushed past the last grid column are
    // dropped.
    for (auto &[col, info] : sheet.columns) {
        if (col < first)
            cols.emplace(col, info);
        else if (col + n < kMaxColumns)
            cols.emplace(col + n, info);
    }
    sheet.columns = std::move(cols);
    for (Range &m : sheet.merges) {
        if (m.firstCol >= first)
            m.firstCol += n;
        if (m.lastCol >= first)
            m.lastCol += n;
    }
    // Cell columns changed in place, so the per-column counters are rebuilt.
    sheet.RowsReplaced();
    formula::Shift shift;
    shift.axis = formula::Shift::Axis::Columns;
    shift.at = first;
    shift.count = n;
    shiftFormulas(*this, sheet, shift);
    sheet.changed = true;
    return true;
}

bool Book::RemoveRows(Sheet &sheet, uint32_t first, uint32_t last, std::string &error)
{
    if (first > last || last >= kMaxRows) {
        error = "Righe da eliminare non valide";
        return false;
    }
    uint32_t n = last - first + 1;
    sheet.RemoveRows(first, last);
    std::vector<Range> merges;
    for (Range m : sheet.merges) {
        // Merges lying wholly inside the removed rows disappear.
        if (m.firstRow >= first && m.lastRow <= last)
            continue;
        auto move = [&](uint32_t row, bool isLast) {
            if (row < first)
                return row;
            if (row > last)
                return row - n;
            // A merge edge inside the removed rows is clamped. A start goes to `first`, the row
            // that now follows; an end goes to first - 1. That end case needs the merge to begin
            // above `first`, so first is at least 1. Example: merge 5..12 with 4..8 removed gives
            // 4..7.
            return isLast ? first - 1 : first;
        };
        m.firstRow = move(m.firstRow, false);
        m.lastRow = move(m.lastRow, true);
        // A merge reduced to one cell is no merge, so it is dropped.
        if (m.firstRow == m.lastRow && m.firstCol == m.lastCol)
            continue;
        merges.push_back(m);
    }
    sheet.merges = std::move(merges);
    formula::Shift shift;
    shift.axis = formula::Shift::Axis::Rows;
    shift.at = first;
    shift.count = n;
    shift.removal = true;
    shiftFormulas(*this, sheet, shift);
    sheet.changed = true;
    return true;
}

// ---- Dates -------------------------------------------------------------------------------------

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date, and back (Howard Hinnant's algorithms).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int &y, int &m, int &d)
{
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t yy = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

constexpr double kLastSerial = 2958466;  // 10000-01-01 in the 1900 system
} // namespace

double Book::SerialFromDate(int year, int month, int day, int hour, int minute, int second, int msec) const
{
    // Time of day as a fraction of 86400 seconds, e.g. 12:00 -> 0.5.
    double time = (hour * 3600.0 + minute * 60.0 + second + msec / 1000.0) / 86400.0;
    if (date1904)
        return static_cast<double>(daysFromCivil(year, month, day) - daysFromCivil(1904, 1, 1)) + time;
    // 29 February 1900 has no proleptic date, so it gets serial 60 directly.
    if (year == 1900 && month == 2 && day == 29)
        return 60 + time;
    // Example: 1 March 1900 is 61 days after 1899-12-30 and keeps serial 61. 28 February 1900 is
    // 60 days after and becomes 59.
    int64_t days = daysFromCivil(year, month, day) - daysFromCivil(1899, 12, 30);
    if (days < 61)  // before 1 March 1900: the 1900 system counts the missing 29 February
        --days;
    return static_cast<double>(days) + time;
}

bool Book::DateFromSerial(double serial, int &year, int &month, int &day, int *hour, int *minute,
                          int *second, int *msec) const
{
    if (!std::isfinite(serial) || serial < 0 || serial >= kLastSerial)
        return false;
    double whole = std::floor(serial);
    // Rounds the day fraction to whole milliseconds. A fraction rounding to a full day carries
    // into the next day.
    auto ms = static_cast<int64_t>(std::llround((serial - whole) * 86400000.0));
    auto days = static_cast<int64_t>(whole);
    if (ms >= 86400000) {
        ms -= 86400000;
        ++days;
    }
    if (date1904) {
        civilFromDays(days + daysFromCivil(1904, 1, 1), year, month, day);
    } else if (days == 60) {
        year = 1900, month = 2, day = 29;
    } else if (days < 60) {
        civilFromDays(days + daysFromCivil(1899, 12, 31), year, month, day);
    } else {
        civilFromDays(days + daysFromCivil(1899, 12, 30), year, month, day);
    }
    if (hour)
        *hour = static_cast<int>(ms / 3600000);
    if (minute)
        *minute = static_cast<int>(ms / 60000 % 60);
    if (second)
        *second = static_cast<int>(ms / 1000 % 60);
    if (msec)
        *msec = static_cast<int>(ms % 1000);
    return true;
}

// ---- Errors and references ---------------------------------------------------------------------

namespace {
struct ErrorName {
    int code;
    const char *text;
};
// Each entry pairs a BIFF error code with its text. Both lookups scan it in order.
constexpr ErrorName kErrors[] = {{0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"}, {0x17, "#REF!"},
                                 {0x1D, "#NAME?"},  {0x24, "#NUM!"},   {0x2A, "#N/A"},    {0x2B, "#GETTING_DATA"}};
} // namespace

int ErrorCodeOf(std::string_view text)
{
    for (const auto &e : kErrors)
        if (text == e.text)
            return e.code;
    return -1;
}

const char *ErrorTextOf(int code)
{
    for (const auto &e : kErrors)
        if (code == e.code)
            return e.text;
    // Any unknown code reads as "#N/A".
    return "#N/A";
}

std::string ColumnName(uint32_t col)
{
    std::string s;
    // Bijective base 26 with digits A..Z. Example: col 27 gives n = 28, then 'B' with n = 1, then
    // 'A': "AB".
    uint64_t n = static_cast<uint64_t>(col) + 1;
    while (n) {
        uint64_t rem = (n - 1) % 26;
        s.insert(s.begin(), static_cast<char>('A' + rem));
        n = (n - 1) / 26;
    }
    return s;
}

std::string CellName(uint32_t row, uint32_t col)
{
    // Widened to 64 bits so the largest row index does not wrap when 1 is added.
    return ColumnName(col) + std::to_string(static_cast<uint64_t>(row) + 1);
}

bool ParseCellName(std::string_view ref, uint32_t &row, uint32_t &col)
{
    size_t i = 0;
    if (i < ref.size() && ref[i] == '$')
        ++i;
    uint64_t c = 0;
    size_t letters = 0;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        // Clearing bit 0x20 turns an ASCII lower-case letter into upper case.
        char ch = static_cast<char>(ref[i] & ~0x20);
        c = c * 26 + static_cast<uint64_t>(ch - 'A' + 1);
        // At most three letters and seven digits keep c and r far from overflow before the range
        // checks below. Example: "XFD" gives c = 16384, column 16383.
        if (++letters > 3)
            return false;
        ++i;
    }
    if (letters == 0)
        return false;
    if (i < ref.size() && ref[i] == '$')
        ++i;
    uint64_t r = 0;
    size_t digits = 0;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') {
        r = r * 10 + static_cast<uint64_t>(ref[i] - '0');
        if (++digits > 7)
            return false;
        ++i;
    }
    // Row 0 and any trailing character after the digits are rejected.
    if (digits == 0 || i != ref.size() || r == 0 || r > kMaxRows || c > kMaxColumns)
        return false;
    row = static_cast<uint32_t>(r - 1);
    col = static_cast<uint32_t>(c - 1);
    return true;
}

bool ParseRangeName(std::string_view ref, Range &range)
{
    size_t colon = ref.find(':');
    if (colon == std::string_view::npos) {
        if (!ParseCellName(ref, range.firstRow, range.firstCol))
            return false;
        range.lastRow = range.firstRow;
        range.lastCol = range.firstCol;
        return true;
    }
    if (!ParseCellName(ref.substr(0, colon), range.firstRow, range.firstCol) ||
        !ParseCellName(ref.substr(colon + 1), range.lastRow, range.lastCol))
        return false;
    // Corners are sorted, so "B5:A1" parses the same as "A1:B5".
    if (range.firstRow > range.lastRow)
        std::swap(range.firstRow, range.lastRow);
    if (range.firstCol > range.lastCol)
        std::swap(range.firstCol, range.lastCol);
    return true;
}

std::string RangeName(const Range &r)
{
    // A one-cell range is written as a single cell, like "C3".
    if (r.firstRow == r.lastRow && r.firstCol == r.lastCol)
        return CellName(r.firstRow, r.firstCol);
    return CellName(r.firstRow, r.firstCol) + ":" + CellName(r.lastRow, r.lastCol);
}

} // namespace spreadsheet
