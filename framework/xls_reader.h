#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/orvdate.h"
#include "platform/spreadsheet/spreadsheet.h"

// Reads single cells of one sheet of a workbook (.xls or .xlsx, by its bytes) as the kind the
// caller asks for: text, integer, real or date, whatever the cell holds. The members hold the
// outcome of the last read and are read by the callers directly.
//
// A read that fails returns false and leaves the values of the previous read in place.
class OrvXLS_Reader {
public:
    enum ReadKind { kText = 0, kInteger = 1, kReal = 2, kDate = 3 };

    OrvXLS_Reader();
    ~OrvXLS_Reader();
    OrvXLS_Reader(const OrvXLS_Reader &) = delete;
    OrvXLS_Reader &operator=(const OrvXLS_Reader &) = delete;

    // Replaces the text buffer by one of n characters (plus the terminating zero).
    void SetBufferSize(int n);
    // Creates and loads the workbook, then selects the sheet. A load failure returns false
    // without a message box; LoadError then holds the cause.
    bool Open(const std::wstring &path, int sheetIndex);
    // Reads the sheet of a workbook loaded elsewhere; the reader does not own it, and it must
    // outlive the reads. False when the workbook has no such sheet.
    bool Attach(SpreadsheetBook *loaded, int sheetIndex);
    bool SelectSheet(int index);
    // kind: 0 text, 1 integer, 2 real, 3 date. A negative row reads the current row.
    bool ReadCell(int row, int col, int kind);
    // The first row from `start` (at most `count` rows, not past the row limit) whose cell in
    // `col`, read as `kind`, gives an integer above 0 (or equal to `wanted` when that is 0 or
    // more). Not found: the window's end. No workbook or sheet: -1.
    int FindRow(int col, int kind, int wanted, int count, int start);

    const wchar_t *BufferText() const { return buffer.data(); }

    int lastKind = CELLKIND_EMPTY;
    SpreadsheetBook *book = nullptr;      // owned
    SpreadsheetSheet *sheet = nullptr;    // belongs to book
    int bufferSize = 255;
    int rowLimit = 0;
    int colLimit = 0;
    int currentRow = 0;
    std::vector<wchar_t> buffer;          // bufferSize + 1 characters, zero-terminated
    double realValue = 0;
    int32_t intValue = 0;
    OrvDate dateValue;
    std::wstring text;                    // the path, then the last text read or message built
    std::wstring loadError;
    bool ownsBook = true;

private:
    void releaseBook();
    bool readCell(int row, int col, int kind);
    bool fromBuffer(int kind);
    void setBuffer(const std::wstring &s);
};
