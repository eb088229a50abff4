/*
 * Loads and prints back the small XML parts that are read whole with pugixml. It also gives
 * lookups that match elements and attributes by local name, so a part written with prefixes
 * (x:sheet) reads like one without. LoadXml turns a pugixml failure, or a document with no
 * element, into an Italian message that names the part. SaveXml writes the fixed declaration
 * itself. When nothing matches, the lookup helpers return pugixml's null node or attribute, so
 * callers can test the result as a bool.
 */
#include "platform/spreadsheet/xlsx/xml_part.h"

#include <sstream>

#include "platform/rtl/text.h"
#include "platform/spreadsheet/xlsx/xml_text.h"

namespace spreadsheet::xlsx {

namespace {

// What pugixml found wrong, for the user.
const char *ParseFault(pugi::xml_parse_status status)
{
    // Maps each parse status to the Italian phrase that LoadXml puts into its message; any status
    // not listed here gets the generic phrase at the end.
    switch (status) {
    case pugi::status_out_of_memory: return "memoria insufficiente";
    case pugi::status_unrecognized_tag: return "tag non riconosciuto";
    case pugi::status_bad_pi: return "istruzione di elaborazione non valida";
    case pugi::status_bad_comment: return "commento non valido";
    case pugi::status_bad_cdata: return "sezione CDATA non valida";
    case pugi::status_bad_doctype: return "dichiarazione DOCTYPE non valida";
    case pugi::status_bad_pcdata: return "testo non valido";
    case pugi::status_bad_start_element: return "tag di apertura non valido";
    case pugi::status_bad_attribute: return "attributo non valido";
    case pugi::status_bad_end_element: return "tag di chiusura non valido";
    case pugi::status_end_element_mismatch: return "tag di chiusura che non corrisponde a quello aperto";
    case pugi::status_no_document_element: return "nessun elemento radice";
    default: return "errore di lettura del documento";
    }
}

} // namespace

// Returns false with `error` set on failure; on success `doc` holds the part.
// parse_ws_pcdata_single keeps whitespace-only text when it is an element's only child, so a value
// like <t> </t> is not lost.
bool LoadXml(pugi::xml_document &doc, std::string_view xml, const std::string &partName, std::string &error)
{
    // No DOCTYPE: pugixml would not expand its entities anyway, but such parts are not OOXML.
    pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                                               pugi::encoding_auto);
    if (!r) {
        // r.offset is the byte offset in `xml` where parsing stopped, so the message reads like
        // "... (tag non riconosciuto alla posizione 120)".
        error = "la parte " + partName + " non è XML valido (" + ParseFault(r.status) + " alla posizione " +
                std::to_string(r.offset) + ")";
        return false;
    }
    // Guards against a parse that succeeds without a root element; such a part is reported as
    // empty rather than passed on.
    if (!doc.document_element()) {
        error = "la parte " + partName + " è vuota";
        return false;
    }
    return true;
}

std::string SaveXml(const pugi::xml_document &doc)
{
    std::ostringstream os;
    // format_no_declaration stops pugixml from writing its own declaration, because the one
    // prepended below carries standalone="yes". format_raw writes no indentation or line breaks
    // between nodes.
    doc.save(os, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + os.str();
}

// Returns the name after the first colon: "x:sheet" gives "sheet", and "sheet" is returned whole.
// The view points into the node's own name storage.
std::string_view LocalName(const pugi::xml_node &n)
{
    std::string_view s = n.name();
    size_t c = s.find(':');
    return c == std::string_view::npos ? s : s.substr(c + 1);
}

std::string_view LocalName(const pugi::xml_attribute &a)
{
    std::string_view s = a.name();
    size_t c = s.find(':');
    return c == std::string_view::npos ? s : s.substr(c + 1);
}

// Looks only at direct children and skips text, comments and other non-element nodes; an empty
// pugi::xml_node, which tests false, means no match.
pugi::xml_node Child(const pugi::xml_node &parent, std::string_view local)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && LocalName(c) == local)
            return c;
    return {};
}

// Starts after `n` itself, so calling it again with each result walks every later sibling of that
// local name, for example each <sheet> in <sheets>.
pugi::xml_node NextSibling(const pugi::xml_node &n, std::string_view local)
{
    for (pugi::xml_node c = n.next_sibling(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && LocalName(c) == local)
            return c;
    return {};
}

pugi::xml_attribute Attribute(const pugi::xml_node &n, std::string_view local, bool prefixed)
{
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        std::string_view name = a.name();
        bool hasPrefix = name.find(':') != std::string_view::npos;
        // Namespace declarations are never matched, so a search for "r" does not return xmlns:r.
        if (name.starts_with("xmlns"))
            continue;
        // With `prefixed`, an unprefixed id is passed over, and only a prefixed name such as r:id
        // can match "id".
        if (prefixed && !hasPrefix)
            continue;
        if (LocalName(a) == local)
            return a;
    }
    return {};
}

// An absent attribute stores `fallback` and succeeds, whatever `max` is. A present one has spaces
// trimmed at both ends (" 42 " reads as 42). When the number parses but exceeds `max`, `value` is
// still written, yet false is returned.
bool UintAttribute(const pugi::xml_node &n, std::string_view local, uint64_t max, uint64_t fallback,
                   uint64_t &value)
{
    pugi::xml_attribute a = Attribute(n, local);
    if (!a) {
        value = fallback;
        return true;
    }
    std::string_view t = a.value();
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    return ParseUint(t, value) && value <= max;
}

bool BoolAttribute(const pugi::xml_node &n, std::string_view local, bool fallback)
{
    pugi::xml_attribute a = Attribute(n, local);
    if (!a)
        return fallback;
    // The result is whatever ParseBoolAttribute leaves in v, which starts as `fallback`; that
    // call's return value is ignored.
    bool v = fallback;
    ParseBoolAttribute(a.value(), v);
    return v;
}

// Copies the prefix and colon of `like`: with like "x:row" and local "c" the result is "x:c", and
// with like "row" it is "c".
std::string QualifiedLike(const pugi::xml_node &like, std::string_view local)
{
    std::string_view s = like.name();
    size_t c = s.find(':');
    if (c == std::string_view::npos)
        return std::string(local);
    return std::string(s.substr(0, c + 1)) + std::string(local);
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) { return rtl::EqualsIgnoringAsciiCase(a, b); }

} // namespace spreadsheet::xlsx
