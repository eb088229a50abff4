/*
 * Splits a filter text on '|' into pairs of a description and a pattern list, then splits each
 * list on ';'. Spaces around patterns are trimmed, blank patterns are skipped, and a pattern
 * ending in '?' also gets its shortened form.
 */
#include "platform/ui/file_filter.h"

namespace ui {

namespace {
std::vector<std::wstring> Split(const std::wstring &text, wchar_t separator)
{
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        // Always yields at least one part, and an empty part between adjacent separators: "a||b"
        // gives "a", "" and "b".
        parts.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            return parts;
        start = end + 1;
    }
}
} // namespace

std::vector<FileFilter> ParseFileFilter(const std::wstring &filter)
{
    std::vector<FileFilter> result;
    if (filter.empty())
        return result;
    const std::vector<std::wstring> fields = Split(filter, L'|');
    // Takes fields two at a time; with an odd count, the last description has no patterns and is
    // skipped.
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        FileFilter f{fields[i], {}};
        for (std::wstring pattern : Split(fields[i + 1], L';')) {
            const size_t first = pattern.find_first_not_of(L' ');
            if (first == std::wstring::npos)
                continue;
            // Only spaces are trimmed: " *.csv " becomes "*.csv".
            pattern = pattern.substr(first, pattern.find_last_not_of(L' ') - first + 1);
            f.patterns.push_back(pattern);
            // A lone "?" is not shortened, because that would leave an empty pattern.
            if (pattern.size() > 1 && pattern.back() == L'?')
                f.patterns.push_back(pattern.substr(0, pattern.size() - 1));
        }
        if (!f.patterns.empty())
            result.push_back(std::move(f));
    }
    return result;
}

} // namespace ui
