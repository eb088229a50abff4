#pragma once
// Failure of the .xls back end: a damaged, unsupported or over-limit workbook.
// The text is Italian and names the cause (record, offset, condition) so it can
// reach the user unchanged.
#include <stdexcept>
#include <string>

namespace spreadsheet::xls {

class XlsError : public std::runtime_error {
public:
    explicit XlsError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace spreadsheet::xls
