/*
 * Reads the workbook part's date system and sheet entries, and writes it back by editing the
 * parsed document, or a minimal default one. WriteWorkbook replaces the whole <sheets> list from
 * `sheets`. It then uses `order` to move the sheet positions held in definedName localSheetId and
 * in workbookView activeTab and firstSheet. When asked, it sets fullCalcOnLoad on <calcPr>. Each
 * sheet's id attribute uses whatever prefix the root binds to the relationships namespace.
 */
#include "platform/spreadsheet/xlsx/workbook_part.h"

#include <pugixml.hpp>

#include "platform/spreadsheet/xlsx/xml_part.h"
#include "platform/spreadsheet/xlsx/xml_text.h"

namespace spreadsheet::xlsx {

namespace {
// Declared under the prefix "r" when the root binds no prefix to a relationships namespace.
constexpr const char *kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char *kDefaultWorkbook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<workbookPr/><bookViews><workbookView/></bookViews><sheets/></workbook>";

// The prefix bound to the relationships namespace on the root ("r" usually).
std::string relPrefix(const pugi::xml_node &root)
{
    // Any xmlns: declaration whose value ends in "/relationships" counts. A default xmlns without
    // a colon never does, and an empty result means none was found.
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
        std::string_view n = a.name();
        if (n.starts_with("xmlns:") && std::string_view(a.value()).ends_with("/relationships"))
            return std::string(n.substr(6));
    }
    return {};
}
} // namespace

bool ReadWorkbook(std::string_view xml, WorkbookInfo &info, std::string &error)
{
    pugi::xml_document doc;
    if (!LoadXml(doc, xml, "xl/workbook.xml", error))
        return false;
    pugi::xml_node root = doc.document_element();
    // A part that parses but whose root is not <workbook> is refused.
    if (LocalName(root) != "workbook") {
        error = kNoWorkbookInArchive;
        return false;
    }
    // Without <workbookPr>, date1904 keeps whatever the caller put in `info`.
    if (pugi::xml_node pr = Child(root, "workbookPr"))
        info.date1904 = BoolAttribute(pr, "date1904", false);
    for (pugi::xml_node s = Child(Child(root, "sheets"), "sheet"); s; s = NextSibling(s, "sheet")) {
        WorkbookSheet ws;
        ws.name = Attribute(s, "name").value();
        ws.sheetId = Attribute(s, "sheetId").value();
        ws.relId = Attribute(s, "id", true).value();
        ws.state = Attribute(s, "state").value();
        // "visible" is stored as empty, so the writer omits the state attribute for it.
        if (ws.state == "visible")
            ws.state.clear();
        info.sheets.push_back(std::move(ws));
        // Cap on the number of sheets read; exceeding it fails the read.
        if (info.sheets.size() > 65535) {
            error = "troppi fogli nella cartella di lavoro";
            return false;
        }
    }
    return true;
}

bool WriteWorkbook(std::string_view original, const std::vector<WorkbookSheet> &sheets,
                   const std::vector<int> &order, bool date1904, bool recalculate, std::string &out,
                   std::string &error)
{
    pugi::xml_document doc;
    if (!LoadXml(doc, original.empty() ? std::string_view(kDefaultWorkbook) : original, "xl/workbook.xml", error))
        return false;
    pugi::xml_node root = doc.document_element();
    std::string rp = relPrefix(root);
    if (rp.empty()) {
        rp = 'r';
        root.append_attribute("xmlns:r").set_value(kRelNs);
    }

    pugi::xml_node pr = Child(root, "workbookPr");
    // A missing <workbookPr> is made the root's first child.
    if (!pr)
        pr = root.prepend_child(QualifiedLike(root, "workbookPr").c_str());
    if (date1904) {
        if (!pr.attribute("date1904"))
            pr.append_attribute("date1904");
        pr.attribute("date1904").set_value("1");
    } else {
        pr.remove_attribute("date1904");
    }

    pugi::xml_node list = Child(root, "sheets");
    if (!list)
        list = root.append_child(QualifiedLike(root, "sheets").c_str());
    // Every child of <sheets> is removed; the list is rebuilt in the order of `sheets`.
    while (list.first_child())
        list.remove_child(list.first_child());
    for (const WorkbookSheet &s : sheets) {
        pugi::xml_node n = list.append_child(QualifiedLike(list, "sheet").c_str());
        n.append_attribute("name").set_value(s.name.c_str());
        n.append_attribute("sheetId").set_value(s.sheetId.c_str());
        if (!s.state.empty())
            n.append_attribute("state").set_value(s.state.c_str());
        n.append_attribute((rp + ":id").c_str()).set_value(s.relId.c_str());
    }

    // Sheet positions stored elsewhere follow their sheets.
    auto newIndexOf = [&order](long oldIndex) -> long {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] == oldIndex)
                return static_cast<long>(i);
        return -1;
    };
    for (pugi::xml_node dn = Child(Child(root, "definedNames"), "definedName"); dn;
         dn = NextSibling(dn, "definedName")) {
        pugi::xml_attribute a = dn.attribute("localSheetId");
        if (a) {
            // A localSheetId whose sheet is no longer present is left as it was.
            long ni = newIndexOf(a.as_int(-1));
            if (ni >= 0)
                a.set_value(ni);
        }
    }
    for (pugi::xml_node v = Child(Child(root, "bookViews"), "workbookView"); v; v = NextSibling(v, "workbookView")) {
        for (const char *name : {"activeTab", "firstSheet"}) {
            pugi::xml_attribute a = v.attribute(name);
            if (a) {
                long ni = newIndexOf(a.as_int(0));
                // A missing attribute value reads as 0. A position with no sheet now becomes 0.
                a.set_value(ni >= 0 ? ni : 0);
            }
        }
    }

    if (recalculate) {
        pugi::xml_node calc = Child(root, "calcPr");
        if (!calc) {
            // calcPr follows definedNames in the schema's order; before the elements that follow it.
            pugi::xml_node next;
            // The first of these present elements is the insertion point; when none is present,
            // calcPr is appended.
            for (const char *after : {"oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr", "smartTagTypes",
                                      "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"}) {
                if ((next = Child(root, after)))
                    break;
            }
            std::string q = QualifiedLike(root, "calcPr");
            calc = next ? root.insert_child_before(q.c_str(), next) : root.append_child(q.c_str());
        }
        pugi::xml_attribute a = calc.attribute("fullCalcOnLoad");
        if (!a)
            a = calc.append_attribute("fullCalcOnLoad");
        a.set_value("1");
    }
    out = SaveXml(doc);
    return true;
}

} // namespace spreadsheet::xlsx
