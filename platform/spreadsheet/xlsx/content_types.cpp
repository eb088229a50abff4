/*
 * Reads and writes the package's content-type table and says which media type a part has. Parse
 * adds each Default and Override child of the root to the two lists, and Write turns both lists
 * back into XML in the same order. The lookup and edit methods add a leading '/' to part names and
 * compare names without regard to case, so callers may pass a name with or without the slash.
 */
#include "platform/spreadsheet/xlsx/content_types.h"

#include <pugixml.hpp>

#include "platform/spreadsheet/xlsx/xml_part.h"
#include "platform/spreadsheet/xlsx/xml_text.h"

namespace spreadsheet::xlsx {

bool ContentTypes::Parse(std::string_view xml, std::string &error)
{
    pugi::xml_document doc;
    if (!LoadXml(doc, xml, "[Content_Types].xml", error))
        return false;
    // Entries are added after whatever the lists already hold. Children other than Default and
    // Override are skipped, so Write does not keep them.
    for (pugi::xml_node n : doc.document_element().children()) {
        std::string_view local = LocalName(n);
        if (local == "Default")
            defaults.push_back({n.attribute("Extension").value(), n.attribute("ContentType").value()});
        else if (local == "Override")
            overrides.push_back({n.attribute("PartName").value(), n.attribute("ContentType").value()});
    }
    return true;
}

std::string ContentTypes::Write() const
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
    for (const Entry &e : defaults) {
        out += "<Default Extension=\"";
        AppendXmlEscaped(out, e.key, true);
        out += "\" ContentType=\"";
        AppendXmlEscaped(out, e.type, true);
        out += "\"/>";
    }
    for (const Entry &e : overrides) {
        out += "<Override PartName=\"";
        AppendXmlEscaped(out, e.key, true);
        out += "\" ContentType=\"";
        AppendXmlEscaped(out, e.type, true);
        out += "\"/>";
    }
    out += "</Types>";
    return out;
}

std::string ContentTypes::TypeOf(std::string_view partName) const
{
    // An Override beats a Default. For example, "xl/a.bin" becomes "/xl/a.bin" and is looked up
    // among the overrides, and then its extension "bin" is looked up among the defaults. A name
    // with no dot gets only the override check.
    std::string name = partName.starts_with('/') ? std::string(partName) : '/' + std::string(partName);
    for (const Entry &e : overrides)
        if (SameNameIgnoringCase(e.key, name))
            return e.type;
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        for (const Entry &e : defaults)
            if (SameNameIgnoringCase(e.key, name.substr(dot + 1)))
                return e.type;
    return {};
}

// A match found without regard to case keeps its original spelling and only gets the new type;
// otherwise an override with the slashed name is added.
void ContentTypes::SetOverride(std::string_view partName, std::string_view type)
{
    std::string name = partName.starts_with('/') ? std::string(partName) : '/' + std::string(partName);
    for (Entry &e : overrides)
        if (SameNameIgnoringCase(e.key, name)) {
            e.type = type;
            return;
        }
    overrides.push_back({name, std::string(type)});
}

void ContentTypes::RemoveOverride(std::string_view partName)
{
    std::string name = partName.starts_with('/') ? std::string(partName) : '/' + std::string(partName);
    std::erase_if(overrides, [&](const Entry &e) { return SameNameIgnoringCase(e.key, name); });
}

// The first Default for an extension wins, so an existing one keeps its own type even when type
// differs.
void ContentTypes::EnsureDefault(std::string_view extension, std::string_view type)
{
    for (const Entry &e : defaults)
        if (SameNameIgnoringCase(e.key, extension))
            return;
    defaults.push_back({std::string(extension), std::string(type)});
}

} // namespace spreadsheet::xlsx
