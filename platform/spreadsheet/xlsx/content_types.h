#pragma once
// [Content_Types].xml: the media type of every part, by extension (Default) or by name (Override).
#include <string>
#include <string_view>
#include <vector>

namespace spreadsheet::xlsx {

struct ContentTypes {
    struct Entry {
        std::string key;   // extension (Default) or part name with leading '/' (Override)
        std::string type;
    };
    std::vector<Entry> defaults;
    std::vector<Entry> overrides;

    bool Parse(std::string_view xml, std::string &error);
    std::string Write() const;
    std::string TypeOf(std::string_view partName) const;  // "" when unknown
    void SetOverride(std::string_view partName, std::string_view type);
    void RemoveOverride(std::string_view partName);
    void EnsureDefault(std::string_view extension, std::string_view type);
};

namespace mime {
inline constexpr const char *kRelationships = "application/vnd.openxmlformats-package.relationships+xml";
inline constexpr const char *kXml = "application/xml";
inline constexpr const char *kWorkbook = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
inline constexpr const char *kWorksheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline constexpr const char *kSharedStrings =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
inline constexpr const char *kStyles = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
} // namespace mime

} // namespace spreadsheet::xlsx
