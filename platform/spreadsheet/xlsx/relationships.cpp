/*
 * Reads and writes the package's relationship parts and translates between part names and the
 * targets written in them. Parse fills items from the root's Relationship children, and Write
 * emits the same list, so a round trip keeps only each item's id, type, target and external flag.
 * ById, ByKind and NewId search that list in order. RelsPartOf, ResolveTarget and RelativeTarget
 * map between a part and its rels part, and between target text and part names.
 */
#include "platform/spreadsheet/xlsx/relationships.h"

#include <pugixml.hpp>

#include "platform/spreadsheet/xlsx/xml_part.h"
#include "platform/spreadsheet/xlsx/xml_text.h"

namespace spreadsheet::xlsx {

bool Relationships::Parse(std::string_view xml, const std::string &partName, std::string &error)
{
    pugi::xml_document doc;
    if (!LoadXml(doc, xml, partName, error))
        return false;
    // Children are matched by local name, so prefixed elements count too; any other child is
    // dropped and will not be written back.
    for (pugi::xml_node n : doc.document_element().children()) {
        if (LocalName(n) != "Relationship")
            continue;
        Relationship r;
        // A missing attribute reads as an empty string, so an item without Id is kept with id "".
        r.id = n.attribute("Id").value();
        r.type = n.attribute("Type").value();
        r.target = n.attribute("Target").value();
        r.external = std::string_view(n.attribute("TargetMode").value()) == "External";
        items.push_back(std::move(r));
    }
    return true;
}

std::string Relationships::Write() const
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const Relationship &r : items) {
        out += "<Relationship Id=\"";
        AppendXmlEscaped(out, r.id, true);
        out += "\" Type=\"";
        AppendXmlEscaped(out, r.type, true);
        out += "\" Target=\"";
        AppendXmlEscaped(out, r.target, true);
        // TargetMode is written only for external targets, the one value Parse tells apart.
        out += r.external ? "\" TargetMode=\"External\"/>" : "\"/>";
    }
    out += "</Relationships>";
    return out;
}

const Relationship *Relationships::ById(std::string_view id) const
{
    for (const Relationship &r : items)
        if (r.id == id)
            return &r;
    return nullptr;
}

bool TypeIs(std::string_view type, std::string_view kind)
{
    // With kind "worksheet", a type ending ".../relationships/worksheet" matches, but kind "sheet"
    // does not, because the character before it is 'k'. The size test guarantees that the index
    // before kind is in range.
    return type.size() > kind.size() && type.ends_with(kind) && type[type.size() - kind.size() - 1] == '/';
}

const Relationship *Relationships::ByKind(std::string_view kind) const
{
    // External targets are not package parts, so they never answer a kind lookup.
    for (const Relationship &r : items)
        if (!r.external && TypeIs(r.type, kind))
            return &r;
    return nullptr;
}

std::string Relationships::NewId() const
{
    // Counting starts at items.size() + 1, so with rId1 to rId3 present this returns rId4 at once.
    // At most items.size() ids can be taken, so the loop ends within items.size() + 1 tries.
    for (size_t n = items.size() + 1;; ++n) {
        std::string id = "rId" + std::to_string(n);
        if (!ById(id))
            return id;
    }
}

std::string RelsPartOf(std::string_view partName)
{
    size_t slash = partName.rfind('/');
    // A source at the package root has no folder: "workbook.xml" gives "_rels/workbook.xml.rels".
    std::string folder = slash == std::string_view::npos ? "" : std::string(partName.substr(0, slash + 1));
    std::string name(slash == std::string_view::npos ? partName : partName.substr(slash + 1));
    return folder + "_rels/" + name + ".rels";
}

std::string ResolveTarget(std::string_view sourcePart, std::string_view target)
{
    std::vector<std::string> segs;
    std::string_view rest = target;
    // A relative target starts from the source part's folder segments, and an absolute one starts
    // from none.
    if (!target.starts_with('/')) {
        std::string_view folder = sourcePart.substr(0, sourcePart.rfind('/') == std::string_view::npos
                                                           ? 0
                                                           : sourcePart.rfind('/'));
        size_t i = 0;
        while (i < folder.size()) {
            size_t j = folder.find('/', i);
            if (j == std::string_view::npos)
                j = folder.size();
            if (j > i)
                segs.emplace_back(folder.substr(i, j - i));
            i = j + 1;
        }
    }
    size_t i = 0;
    // The <= takes the last segment even without a trailing slash. Empty segments and "." are
    // skipped. From "xl/workbook.xml", "../docProps/app.xml" pops "xl" and gives
    // "docProps/app.xml", while "../../x" climbs past the root and gives "".
    while (i <= rest.size()) {
        size_t j = rest.find('/', i);
        if (j == std::string_view::npos)
            j = rest.size();
        std::string_view s = rest.substr(i, j - i);
        if (s == "..") {
            if (segs.empty())
                return {};
            segs.pop_back();
        } else if (!s.empty() && s != ".") {
            segs.emplace_back(s);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto &s : segs)
        out += (out.empty() ? "" : "/") + s;
    return out;
}

std::string RelativeTarget(std::string_view sourcePart, std::string_view partName)
{
    size_t slash = sourcePart.rfind('/');
    std::string_view folder = slash == std::string_view::npos ? std::string_view() : sourcePart.substr(0, slash + 1);
    // From "xl/workbook.xml", "xl/worksheets/sheet2.xml" becomes "worksheets/sheet2.xml". A part
    // outside that folder, or any part when the source sits at the root, gets an absolute "/..."
    // target.
    if (!folder.empty() && partName.starts_with(folder))
        return std::string(partName.substr(folder.size()));
    return '/' + std::string(partName);
}

} // namespace spreadsheet::xlsx
