#pragma once
// Helpers for the small parts read whole with pugixml (content types, relationships, workbook,
// styles): loading with an error that names the part, prefix-blind element and attribute lookup,
// strict attribute parsing, and printing back.
#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace spreadsheet::xlsx {

bool LoadXml(pugi::xml_document &doc, std::string_view xml, const std::string &partName, std::string &error);
std::string SaveXml(const pugi::xml_document &doc);

std::string_view LocalName(const pugi::xml_node &n);
std::string_view LocalName(const pugi::xml_attribute &a);
// First child / next sibling with the local name, whatever its prefix.
pugi::xml_node Child(const pugi::xml_node &parent, std::string_view local);
pugi::xml_node NextSibling(const pugi::xml_node &n, std::string_view local);
// Attribute by local name; when `prefixed`, only a prefixed one (r:id).
pugi::xml_attribute Attribute(const pugi::xml_node &n, std::string_view local, bool prefixed = false);
// Strict unsigned attribute: absent gives `fallback`, junk or beyond `max` gives false.
bool UintAttribute(const pugi::xml_node &n, std::string_view local, uint64_t max, uint64_t fallback,
                   uint64_t &value);
bool BoolAttribute(const pugi::xml_node &n, std::string_view local, bool fallback);
// The node's qualified name built with the prefix of `like` (so a prefixed document stays so).
std::string QualifiedLike(const pugi::xml_node &like, std::string_view local);

bool SameNameIgnoringCase(std::string_view a, std::string_view b);

} // namespace spreadsheet::xlsx
