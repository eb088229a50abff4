#pragma once
// xl/sharedStrings.xml: the shared string table, read into the book's string pool in file order
// (so the indices cells use stay the pool's indices) and written back with new strings appended,
// the existing <si> entries (rich text, phonetic runs) kept as they were.
#include <string>
#include <string_view>

#include "platform/spreadsheet/model.h"
#include "platform/spreadsheet/xlsx/package.h"
#include "platform/spreadsheet/xlsx/xml_scanner.h"

namespace spreadsheet::xlsx {

// Appends every string of the table to `book`, each taken from `budget`; returns the number
// read, or false on a fault.
bool ReadSharedStrings(XmlScanner &scanner, Book &book, size_t &count, LoadBudget &budget, std::string &error);
// The text of an <si> or <is> element the scanner is positioned on (its StartElement):
// plain <t> and the <t> of each run, phonetic runs left out, _xHHHH_ escapes decoded.
bool ReadStringItem(XmlScanner &scanner, std::string &text);

// The table with the pool's strings from index `firstNew` on appended to `original` (the old
// part's bytes; empty when the package had no table).
std::string WriteSharedStrings(std::string_view original, const Book &book, size_t firstNew);

} // namespace spreadsheet::xlsx
