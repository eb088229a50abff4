#pragma once
// xl/styles.xml: number formats, fonts, borders and cell formats (cellXfs), mapped to the model's
// formats and fonts index for index. Saving edits the original document: changed entries are
// rewritten, new ones appended, everything else (fills, cell styles, dxfs, colours) stays.
#include <string>
#include <string_view>

#include "platform/spreadsheet/model.h"

namespace spreadsheet::xlsx {

bool ReadStyles(std::string_view xml, Book &book, std::string &error);
// True when the model's formats or fonts differ from what was read.
bool StylesChanged(const Book &book);
// The styles part for `book`, built on `original` (empty: a fresh default document).
bool WriteStyles(std::string_view original, Book &book, std::string &out, std::string &error);

} // namespace spreadsheet::xlsx
