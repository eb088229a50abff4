#pragma once
// xl/workbook.xml: the sheet list (names, ids, relationship ids, visibility) and the date system.
// Saving edits the original document: the sheet list is rebuilt in the model's order, sheet-local
// defined names and the active tab follow their sheets, and full recalculation on load is asked
// for when the book holds formulas without a cached value.
#include <string>
#include <string_view>
#include <vector>

namespace spreadsheet::xlsx {

struct WorkbookSheet {
    std::string name;
    std::string sheetId;
    std::string relId;
    std::string state;   // "", "hidden", "veryHidden"
};

struct WorkbookInfo {
    bool date1904 = false;
    std::vector<WorkbookSheet> sheets;
};

// Why a zip archive is refused that holds no workbook: no content types, no workbook part, or a
// main part of another kind (a word-processing document, say).
inline constexpr const char *kNoWorkbookInArchive = "il file è un archivio zip ma non una cartella di lavoro .xlsx";

// Fails with kNoWorkbookInArchive when the part's root element is no workbook.
bool ReadWorkbook(std::string_view xml, WorkbookInfo &info, std::string &error);

// `order[i]` is the original position of the sheet now at i, or -1 for a new sheet.
bool WriteWorkbook(std::string_view original, const std::vector<WorkbookSheet> &sheets,
                   const std::vector<int> &order, bool date1904, bool recalculate, std::string &out,
                   std::string &error);

} // namespace spreadsheet::xlsx
