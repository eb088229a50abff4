/*
 * Reads cells of one sheet of a workbook, converted to the kind the caller asks for. Open creates
 * and owns a workbook, while Attach borrows one; both end in SelectSheet, which sets the sheet and
 * the row limit that FindRow uses. ReadCell resolves the row and turns exceptions into a message.
 * readCell finds the cell and converts numbers directly, but passes text through the buffer to
 * fromBuffer. Results land in public members that callers read after a true return.
 */
#include "framework/xls_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

#include "platform/rtl/format.h"
#include "platform/rtl/locale.h"
#include "platform/ui/ui.h"

namespace {

// The general floating-point form: up to 15 significant digits, shortest, the user's decimal
// separator, no thousands separator, an exponent (1E20, 1E-5) only for very large or small values.
std::wstring generalText(double v)
{
    char buf[64];
    // %.15G gives at most 15 significant digits and drops trailing zeros. Its exponent has at
    // least two digits, as in 1E+20 or 1E-05.
    std::snprintf(buf, sizeof buf, "%.15G", v);
    std::string s = buf;
    size_t e = s.find('E');
    std::string mantissa = e == std::string::npos ? s : s.substr(0, e);
    std::string exponent;
    if (e != std::string::npos) {
        std::string x = s.substr(e + 1);
        bool negative = !x.empty() && x[0] == '-';
        size_t i = (!x.empty() && (x[0] == '+' || x[0] == '-')) ? 1 : 0;
        // Leading zeros of the exponent are dropped but one digit is kept, so "-05" becomes "E-5"
        // and "+20" becomes "E20".
        while (i + 1 < x.size() && x[i] == '0')
            ++i;
        exponent = std::string("E") + (negative ? "-" : "") + x.substr(i);
    }
    std::wstring out;
    for (char c : mantissa + exponent)
        out += c == '.' ? rtl::DecimalSeparator() : static_cast<wchar_t>(c);
    return out;
}

// The decimal integer at the start of text: leading blanks skipped, optional sign, digits up to
// the first other character (0 when there are none). False when it does not fit 32 bits.
bool leadingInteger(const wchar_t *t, int32_t &value)
{
    while (*t == L' ' || *t == L'\t')
        ++t;
    bool negative = false;
    if (*t == L'+' || *t == L'-')
        negative = *t++ == L'-';
    int64_t v = 0;
    for (; *t >= L'0' && *t <= L'9'; ++t) {
        v = v * 10 + (*t - L'0');
        // The scan stops as soon as v is past 2^31, so a long run of digits cannot overflow
        // int64_t. The bound is one above the maximum to let -2147483648 through.
        if (v > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

} // namespace

// This holds 256 characters: bufferSize 255 plus the terminator.
OrvXLS_Reader::OrvXLS_Reader() : buffer(256, L'\0') {}

OrvXLS_Reader::~OrvXLS_Reader() { releaseBook(); }

void OrvXLS_Reader::releaseBook()
{
    // Only an owned book is disposed; a book given to Attach is left to whoever loaded it.
    if (book && ownsBook)
        book->Dispose();
    book = nullptr;
    sheet = nullptr;
    // This resets ownership, so the next Open owns its book again.
    ownsBook = true;
}

void OrvXLS_Reader::SetBufferSize(int n)
{
    if (n < 1)
        n = 1;
    // n is clamped to at least 1, and there is one extra slot for the terminating zero.
    buffer.assign(static_cast<size_t>(n) + 1, L'\0');
    bufferSize = n;
}

bool OrvXLS_Reader::Open(const std::wstring &path, int sheetIndex)
{
    text = path;
    loadError.clear();
    releaseBook();
    book = CreateBookForPath(path);
    if (!book) {
        ui::ShowError(L"Apertura file Excel fallita");
        return false;
    }
    // The reader never saves: the book keeps only what is read.
    if (!book->LoadFileForReading(path)) {
        loadError = book->ErrorText();
        return false;
    }
    // The book is released first, so if the sheet index does not exist, sheet stays null and every
    // read fails.
    return SelectSheet(sheetIndex);
}

bool OrvXLS_Reader::Attach(SpreadsheetBook *loaded, int sheetIndex)
{
    releaseBook();
    loadError.clear();
    book = loaded;
    ownsBook = false;
    return SelectSheet(sheetIndex);
}

bool OrvXLS_Reader::SelectSheet(int index)
{
    if (!book)
        return false;
    SpreadsheetSheet *s = book->SheetAt(index);
    if (!s)
        return false;
    // The sheet and limits change only on success; a failed call keeps the sheet selected before.
    sheet = s;
    rowLimit = s->RowLimit();
    colLimit = s->ColumnLimit();
    return true;
}

void OrvXLS_Reader::setBuffer(const std::wstring &s)
{
    // The copy is capped at buffer.size() - 1. readCell checks the length against bufferSize
    // before calling here.
    size_t n = std::min(s.size(), buffer.size() - 1);
    // The buffer ends at its first NUL: one inside the text becomes a blank, so the text is
    // read whole.
    std::replace_copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), buffer.begin(), L'\0', L' ');
    buffer[n] = L'\0';
}

bool OrvXLS_Reader::ReadCell(int row, int col, int kind)
{
    // A negative row reads the row FindRow last set.
    if (row < 0)
        row = currentRow;
    try {
        return readCell(row, col, kind);
    } catch (const std::exception &) {
        // The read fails as a whole: the values of the previous read stay.
        text = rtl::FormatW(L"Riga: %d Errore non gestito!", row + 1);
        ui::ShowError(text);
        return false;
    }
}

bool OrvXLS_Reader::fromBuffer(int kind)
{
    switch (kind) {
    case kText:
        return buffer[0] != L'\0';
    case kInteger: {
        int32_t v = 0;
        // Only the leading integer counts: "12abc" gives 12, and "abc" gives 0 and succeeds.
        if (!leadingInteger(buffer.data(), v)) {
            text = L"Numero intero fuori intervallo: " + std::wstring(buffer.data());
            return false;
        }
        intValue = v;
        return true;
    }
    case kReal: {
        double v = 0;
        if (!rtl::TextToReal(std::wstring_view(buffer.data()), v))
            return false;
        realValue = v;
        return true;
    }
    case kDate: {
        if (buffer[0] == L'\0')
            return false;
        // The date is parsed into a copy, so a failed parse leaves dateValue unchanged.
        OrvDate d = dateValue;
        if (!d.ParseMaskW(buffer.data(), L"GG/MM/AAAA"))
            return false;
        dateValue = d;
        return true;
    }
    default:
        return false;
    }
}

bool OrvXLS_Reader::readCell(int row, int col, int kind)
{
    // The buffer is emptied on every read, so a number read as integer, real or date leaves
    // BufferText empty.
    buffer[0] = L'\0';
    if (!sheet)
        return false;
    // One search of the row's cells gives kind and value together.
    std::span<const spreadsheet::Cell> cells = sheet->CellsInRow(row);
    // The binary search needs the row's cells in ascending column order.
    auto at = std::lower_bound(cells.begin(), cells.end(), col,
                               [](const spreadsheet::Cell &c, int column) { return static_cast<int>(c.col) < column; });
    // A negative column, or one with no cell, reads as empty.
    const spreadsheet::Cell *cell = col >= 0 && at != cells.end() && static_cast<int>(at->col) == col ? &*at : nullptr;
    lastKind = cell ? static_cast<int>(cell->kind) : CELLKIND_EMPTY;
    if (lastKind == CELLKIND_NUMBER) {
        double number = cell->number;
        switch (kind) {
        case kText: {
            std::wstring t = generalText(number);
            // The text must be shorter than bufferSize to fit with its terminator.
            if (t.size() >= static_cast<size_t>(bufferSize)) {
                text = rtl::FormatW(L"Buffer insufficiente [%d] < %d ", bufferSize, static_cast<int>(t.size()));
                return false;
            }
            realValue = number;
            setBuffer(t);
            return true;
        }
        case kInteger: {
            // trunc goes toward zero, so 3.9 gives 3 and -3.9 gives -3. NaN fails both comparisons
            // and is refused.
            double t = std::trunc(number);
            if (!(t >= std::numeric_limits<int32_t>::min() && t <= std::numeric_limits<int32_t>::max())) {
                text = rtl::FormatW(L"Numero intero fuori intervallo: %.15g", number);
                return false;
            }
            intValue = static_cast<int32_t>(t);
            return true;
        }
        case kReal:
            realValue = number;
            return true;
        case kDate: {
            int y = 0, m = 0, d = 0;
            // The serial number is turned into a date by the book, which knows its own date
            // system.
            if (!book->DateFromSerial(number, &y, &m, &d))
                return false;
            OrvDate date = dateValue;
            if (!date.Set(d, m, y))
                return false;
            dateValue = date;
            return true;
        }
        default:
            return false;
        }
    }
    if (lastKind == CELLKIND_TEXT) {
        std::wstring value = sheet->TextOf(*cell);
        if (value.size() >= static_cast<size_t>(bufferSize)) {
            // Too long for the buffer: the read fails, so the row is reported rather than a
            // cut or substituted text being stored as data.
            text = rtl::FormatW(L"Buffer insufficiente [%d] < %d ", bufferSize, static_cast<int>(value.size()));
            return false;
        }
        // text keeps the value untrimmed, but the buffer drops trailing blanks, so "12  " is
        // parsed as "12".
        text = value;
        size_t end = value.size();
        while (end > 0 && value[end - 1] == L' ')
            --end;
        setBuffer(value.substr(0, end));
        return fromBuffer(kind);
    }
    // Empty cells and any other kind fail, though lastKind still records what was found.
    return false;
}

int OrvXLS_Reader::FindRow(int col, int kind, int wanted, int count, int start)
{
    // This is computed in 64 bits, so start + count cannot overflow.
    int64_t end = static_cast<int64_t>(start) + count;
    if (rowLimit < end)
        end = rowLimit;
    if (!book || !sheet)
        return -1;
    currentRow = start;
    for (int r = start; r < end; ++r) {
        currentRow = r;
        // A negative wanted accepts any integer above 0.
        if (ReadCell(r, col, kind) && (wanted >= 0 ? intValue == wanted : intValue > 0))
            return currentRow;
    }
    // When nothing is found, the window's end is returned. With start 5, count 10 and rowLimit 8,
    // that is 8; an empty window returns start.
    currentRow = end > start ? static_cast<int>(end) : start;
    return currentRow;
}
