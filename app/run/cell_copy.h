#pragma once
// A cell copied from one sheet to another by the kind of its value, as the runs copy report and
// client rows: the value travels, the look of the copy is the caller's choice.
class SpreadsheetFormat;
class SpreadsheetSheet;

namespace run {

// Copies the value of the source cell into the target cell by the source cell's kind:
// - a number, a text or a boolean (for a formula, its cached value; the formula stays behind) is
//   stored into the target with valueFormat, replacing the target's value (a null valueFormat
//   keeps the target cell's format);
// - any other kind (empty, blank, error) stores no value: the target keeps whatever value it
//   holds and only takes otherFormat (an empty target becomes a blank cell with that format; a
//   null otherFormat is refused by the sheet: no cell changes, the book's error text says so).
// A store or format the target sheet refuses is not reported. Returns the source cell's kind
// (CELLKIND_...).
int CopyCellByKind(const SpreadsheetSheet *source, int sourceRow, int sourceCol, SpreadsheetSheet *target,
                   int targetRow, int targetCol, SpreadsheetFormat *valueFormat, SpreadsheetFormat *otherFormat);

} // namespace run
