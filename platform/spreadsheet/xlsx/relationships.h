#pragma once
// Relationship parts (_rels/*.rels): which part a part points to, by id and type.
#include <string>
#include <string_view>
#include <vector>

namespace spreadsheet::xlsx {

struct Relationship {
    std::string id;
    std::string type;
    std::string target;   // as written (relative to the source part's folder, or absolute)
    bool external = false;
};

struct Relationships {
    std::vector<Relationship> items;

    bool Parse(std::string_view xml, const std::string &partName, std::string &error);
    std::string Write() const;
    const Relationship *ById(std::string_view id) const;
    // The first relationship whose type ends with "/" + kind (transitional and strict both).
    const Relationship *ByKind(std::string_view kind) const;
    std::string NewId() const;   // "rIdN" not yet used
};

// The rels part name of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string RelsPartOf(std::string_view partName);
// The part a target points to from `sourcePart`, without leading '/'; "" when it climbs out.
std::string ResolveTarget(std::string_view sourcePart, std::string_view target);
// Target text for `partName` relative to the folder of `sourcePart`.
std::string RelativeTarget(std::string_view sourcePart, std::string_view partName);
bool TypeIs(std::string_view type, std::string_view kind);

namespace reltype {
inline constexpr const char *kOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr const char *kWorksheet = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
inline constexpr const char *kSharedStrings =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
inline constexpr const char *kStyles = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
} // namespace reltype

} // namespace spreadsheet::xlsx
