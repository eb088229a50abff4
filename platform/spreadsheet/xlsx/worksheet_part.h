#pragma once
// xl/worksheets/sheetN.xml: cells, rows, columns and merged ranges, streamed with the pull
// scanner. Saving a changed sheet rebuilds <dimension>, <cols>, <sheetData> and <mergeCells> and
// copies every other element of the original (views, page setup, drawings, ...) as it was.
#include <string>
#include <string_view>

#include "platform/spreadsheet/model.h"
#include "platform/spreadsheet/xlsx/package.h"
#include "platform/spreadsheet/xlsx/xml_scanner.h"

namespace spreadsheet::xlsx {

// `sharedStrings`: how many entries the shared string table had (t="s" indices must be below);
// `xmlBytes`: the part's size, which bounds the room made ahead for the rows its <dimension> names;
// what the sheet adds to the model (rows, cells, texts, formulas, column settings, merged ranges)
// is taken from `budget`.
bool ReadWorksheet(XmlScanner &scanner, Book &book, Sheet &sheet, size_t sharedStrings, uint64_t xmlBytes,
                   LoadBudget &budget, std::string &error);

// The part for `sheet`, built on `original` (empty for a new sheet).
std::string WriteWorksheet(std::string_view original, const Book &book, const Sheet &sheet);

// ISO 8601 date, date-time or time text (as OOXML t="d" cells hold) to a day serial.
bool IsoDateToSerial(std::string_view text, const Book &book, double &serial);

} // namespace spreadsheet::xlsx
