/*
 * Reads and writes the shared string table. ReadSharedStrings scans the whole part and hands each
 * item directly under the root to ReadStringItem, which joins the item's run texts and leaves out
 * phonetic runs. Each text is charged to the load budget before it is appended to the book.
 * WriteSharedStrings copies the original part up to its closing tag, drops the stale count
 * attributes and appends only the strings from firstNew on; with no original, or no root found, it
 * writes the whole table anew.
 */
#include "platform/spreadsheet/xlsx/shared_strings.h"

#include <cstring>

#include "platform/spreadsheet/xlsx/xml_text.h"

namespace spreadsheet::xlsx {

bool ReadStringItem(XmlScanner &s, std::string &text)
{
    text.clear();
    // The depth at the si start tag: the first end tag that brings the scanner below it closes the
    // item.
    const size_t depth = s.Depth();
    std::string run;
    // A counter rather than a flag, so nested rPh elements end the phonetic section only when the
    // outermost one closes.
    int inPhonetic = 0;
    for (;;) {
        XmlScanner::Event e = s.Next();
        // Reaching End inside an item means the part is truncated; the caller tells this apart
        // from a scan error by the scanner's empty error text.
        if (e == XmlScanner::Event::Error || e == XmlScanner::Event::End)
            return false;
        if (e == XmlScanner::Event::StartElement) {
            std::string_view l = s.LocalName();
            if (XmlScanner::Same(l, "rPh")) {
                ++inPhonetic;
            } else if (XmlScanner::Same(l, "t") && !inPhonetic) {
                // A run's text, read with its end tag.
                if (!s.ElementText(run))
                    return false;
                // The first run is swapped in without a copy, and later runs are appended after
                // it.
                if (text.empty())
                    text.swap(run);
                else
                    text += run;
            }
        } else if (e == XmlScanner::Event::EndElement) {
            if (s.Depth() < depth)
                break;
            if (XmlScanner::Same(s.LocalName(), "rPh"))
                --inPhonetic;
        }
    }
    // Decoding runs only when "_x" appears, so every other text is kept exactly as read.
    if (text.find("_x") != std::string::npos)
        text = DecodeOoxmlEscapes(text);
    return true;
}

bool ReadSharedStrings(XmlScanner &s, Book &book, size_t &count, LoadBudget &budget, std::string &error)
{
    count = 0;
    std::string text;
    for (;;) {
        XmlScanner::Event e = s.Next();
        if (e == XmlScanner::Event::End)
            return true;
        if (e == XmlScanner::Event::Error) {
            error = "tabella delle stringhe condivise: " + s.Error();
            return false;
        }
        // Only si at depth 2, directly under the root, is an item; any other element is passed
        // over, so count equals the strings appended.
        if (e == XmlScanner::Event::StartElement && s.Depth() == 2 && s.LocalName() == "si") {
            if (!ReadStringItem(s, text)) {
                error = "tabella delle stringhe condivise: " + (s.Error().empty() ? "documento troncato" : s.Error());
                return false;
            }
            // Each text is charged before it joins the book, so an oversized table stops at the
            // first item past the budget.
            if (!budget.Take(StringBytes(text))) {
                error = "tabella delle stringhe condivise: " + budget.Refusal();
                return false;
            }
            book.AppendString(std::move(text));
            text = std::string();
            ++count;
        }
    }
}

namespace {
void appendItem(std::string &out, const std::string &prefix, const std::string &text)
{
    out += "<" + prefix + "si><" + prefix + "t";
    if (NeedsSpacePreserve(text))
        out += " xml:space=\"preserve\"";
    out += ">";
    AppendOoxmlText(out, text);
    out += "</" + prefix + "t></" + prefix + "si>";
}
} // namespace

std::string WriteSharedStrings(std::string_view original, const Book &book, size_t firstNew)
{
    std::string out;
    std::string prefix;
    // Stays npos when the root has no separate closing tag.
    size_t closeAt = std::string_view::npos;
    if (!original.empty()) {
        // Find the root's start tag, its prefix, and the closing tag, with the scanner so that
        // comments or CDATA cannot mislead us.
        XmlScanner s(original);
        size_t rootEnd = 0, rootBegin = 0;
        bool emptyRoot = false;
        for (;;) {
            XmlScanner::Event e = s.Next();
            if (e == XmlScanner::Event::StartElement && s.Depth() == 1) {
                prefix = std::string(s.Prefix());
                if (!prefix.empty())
                    prefix += ':';
                rootBegin = s.TagBegin();
                rootEnd = s.TagEnd();
                emptyRoot = s.IsEmptyElement();
            } else if (e == XmlScanner::Event::EndElement && s.Depth() == 0) {
                closeAt = emptyRoot ? std::string_view::npos : s.TagBegin();
                break;
            } else if (e == XmlScanner::Event::Error || e == XmlScanner::Event::End) {
                break;
            }
        }
        // rootEnd stays 0 when no root start tag was found, and the table is then built from
        // string 0.
        if (rootEnd) {
            // The root's start tag without its count attributes (they would be stale).
            std::string tag(original.substr(rootBegin, rootEnd - rootBegin));
            // Each attribute is cut from its leading space through the closing quote of its value.
            // The leading space keeps " count=\"" from matching inside uniqueCount="...".
            for (const char *attr : {" uniqueCount=\"", " count=\""}) {
                size_t a = tag.find(attr);
                if (a != std::string::npos) {
                    size_t q = tag.find('"', a + std::strlen(attr));
                    if (q != std::string::npos)
                        tag.erase(a, q + 1 - a);
                }
            }
            // A self-closed root such as <sst .../> loses its '/', so the appended items and the
            // closing tag can follow it.
            if (emptyRoot) {
                size_t slash = tag.rfind('/');
                tag.erase(slash, 1);
            }
            out.append(original.substr(0, rootBegin));
            out += tag;
            // The existing items are copied unchanged, and only strings from firstNew on are
            // appended, so the book's strings before firstNew must be the ones already in the
            // part.
            if (closeAt != std::string_view::npos)
                out.append(original.substr(rootEnd, closeAt - rootEnd));
            for (size_t i = firstNew; i < book.StringCount(); ++i)
                appendItem(out, prefix, book.String(static_cast<uint32_t>(i)));
            out += "</" + prefix + "sst>";
            return out;
        }
    }
    // Without a usable original, firstNew is ignored and every string of the book is written.
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (size_t i = 0; i < book.StringCount(); ++i)
        appendItem(out, "", book.String(static_cast<uint32_t>(i)));
    out += "</sst>";
    return out;
}

} // namespace spreadsheet::xlsx
