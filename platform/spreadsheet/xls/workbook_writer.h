#pragma once
// Saving the shared model as a BIFF8 workbook stream.
#include <cstddef>
#include <vector>

#include "platform/spreadsheet/model.h"

namespace spreadsheet::xls {

// The whole Workbook stream for book; fails with an XlsError when the book
// does not fit the .xls limits (65 536 rows, 256 columns, 32 767-character texts).
std::vector<std::byte> BuildWorkbookStream(const Book& book);

}  // namespace spreadsheet::xls
