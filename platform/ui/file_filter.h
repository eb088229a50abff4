#pragma once
#include <string>
#include <vector>

// File chooser filters written as "description|patterns|description|patterns", patterns
// separated by ';' -- the way the program states them.
namespace ui {

struct FileFilter {
    std::wstring description;
    std::vector<std::wstring> patterns;
};

// A pattern ending in '?' also matches names without that last character, as the program's
// users expect: "*.xls?" lists both .xls and .xlsx files, so it comes back as "*.xls?" and
// "*.xls". A trailing description without patterns is dropped; an empty text gives no filter.
std::vector<FileFilter> ParseFileFilter(const std::wstring &filter);

} // namespace ui
