#pragma once
// Loading a BIFF8 workbook stream into the shared model.
#include "platform/spreadsheet/model.h"
#include "platform/spreadsheet/xls/compound_file.h"

namespace spreadsheet::xls {

// Fills a fresh book from the container's streams; fails with an XlsError
// (Italian text naming the cause) on damaged, encrypted or older workbooks.
void LoadWorkbook(CompoundContent content, Book& book);

}  // namespace spreadsheet::xls
