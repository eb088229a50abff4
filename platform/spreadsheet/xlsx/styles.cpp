/*
 * Reads the styles part into the book's number-format table, fonts and cell formats, and writes it
 * back by editing the parsed document rather than rebuilding it. ReadStyles gives each loaded font
 * and format a nativeIndex and native string equal to its position. WriteStyles uses these to tell
 * entries that came from the file from new ones, whose native string names the loaded entry to
 * copy. Borders are not kept as a list in the model: each format carries four side codes, and on
 * writing the lambda borderFor reuses an equal <border> or appends one. New list elements are
 * placed using "before" lists so they follow the schema's element order.
 */
#include "platform/spreadsheet/xlsx/styles.h"

#include <array>
#include <pugixml.hpp>

#include "platform/spreadsheet/xlsx/xml_part.h"
#include "platform/spreadsheet/xlsx/xml_text.h"

namespace spreadsheet::xlsx {

namespace {
// A border side's code is its position here: 0 is "none". Writing turns codes of 14 or more into 1
// ("thin").
constexpr const char *kLineStyles[] = {"none", "thin", "medium", "dashed", "dotted", "thick", "double",
                                       "hair", "mediumDashed", "dashDot", "mediumDashDot", "dashDotDot",
                                       "mediumDashDotDot", "slantDashDot"};
// Horizontal alignment code by position; 0 ("general") is the value used when the attribute is
// absent or unknown.
constexpr const char *kHorizontal[] = {"general", "left", "center", "right", "fill", "justify",
                                       "centerContinuous", "distributed"};
// Vertical alignment code by position; 2 ("bottom") is the value used when the attribute is absent
// or unknown.
constexpr const char *kVertical[] = {"top", "center", "bottom", "justify", "distributed"};

// Linear search for `v` among the names. For example, "dashed" in kLineStyles gives 3, while an
// empty or unknown name gives `fallback`.
template <size_t N>
uint8_t codeOf(const char *const (&names)[N], std::string_view v, uint8_t fallback)
{
    for (size_t i = 0; i < N; ++i)
        if (v == names[i])
            return static_cast<uint8_t>(i);
    return fallback;
}

using Sides = std::array<uint8_t, 4>;  // left, right, top, bottom

// Each side's code comes from its style attribute. A side that is missing, or whose style is
// unknown, stays 0. Left and right fall back to the <start> and <end> elements when the usual
// names are absent.
Sides readBorder(const pugi::xml_node &b)
{
    Sides s{};
    const char *names[] = {"left", "right", "top", "bottom"};
    for (size_t i = 0; i < 4; ++i) {
        pugi::xml_node side = Child(b, names[i]);
        if (!side && i == 0)
            side = Child(b, "start");
        if (!side && i == 1)
            side = Child(b, "end");
        if (side)
            s[i] = codeOf(kLineStyles, Attribute(side, "style").value(), 0);
    }
    return s;
}

// Positions in the result match the borderId values that <xf> elements use.
std::vector<Sides> readBorders(const pugi::xml_node &sheet)
{
    std::vector<Sides> out;
    for (pugi::xml_node b = Child(Child(sheet, "borders"), "border"); b; b = NextSibling(b, "border"))
        out.push_back(readBorder(b));
    return out;
}

// A flag child present without a val attribute counts as on, because BoolAttribute defaults to
// true. Underline maps "double" to 2, the two accounting styles to 0x21 and 0x22, and "none" to 0.
// Any other value, including a missing one, maps to 1 (single). A size that cannot be parsed, or
// lies outside 0 to 410 exclusive, keeps the default 11.
Font readFont(const pugi::xml_node &n)
{
    Font f;
    // Cleared so that a font without <name> reads back with an empty name, whatever the Font
    // default holds.
    f.name.clear();
    f.size = 11;
    if (pugi::xml_node c = Child(n, "name"))
        f.name = Attribute(c, "val").value();
    if (pugi::xml_node c = Child(n, "sz")) {
        double v;
        if (ParseDouble(Attribute(c, "val").value(), v) && v > 0 && v < 410)
            f.size = v;
    }
    if (pugi::xml_node c = Child(n, "b"))
        f.bold = BoolAttribute(c, "val", true);
    if (pugi::xml_node c = Child(n, "i"))
        f.italic = BoolAttribute(c, "val", true);
    if (pugi::xml_node c = Child(n, "strike"))
        f.strike = BoolAttribute(c, "val", true);
    if (pugi::xml_node c = Child(n, "u")) {
        std::string_view u = Attribute(c, "val").value();
        f.underline = u == "double" ? 2 : u == "singleAccounting" ? 0x21 : u == "doubleAccounting" ? 0x22
                    : u == "none" ? 0 : 1;
    }
    if (pugi::xml_node c = Child(n, "color"))
        f.rgb = Attribute(c, "rgb").value();
    return f;
}

// An element present means on. When on and the element exists, its val is dropped so that an
// existing val="0" cannot keep it off. When off, the element is removed.
void setFlagChild(pugi::xml_node font, const char *local, bool on)
{
    pugi::xml_node c = Child(font, local);
    if (on && !c)
        font.append_child(QualifiedLike(font, local).c_str());
    else if (on && c)
        c.remove_attribute("val");
    else if (!on && c)
        font.remove_child(c);
}

// Creates the child and its val attribute when missing, then sets the value.
void setValChild(pugi::xml_node font, const char *local, const std::string &value)
{
    pugi::xml_node c = Child(font, local);
    if (!c)
        c = font.append_child(QualifiedLike(font, local).c_str());
    pugi::xml_attribute a = c.attribute("val");
    if (!a)
        a = c.append_attribute("val");
    a.set_value(value.c_str());
}

// `before` is the font as the node held it when read. The face name is rewritten, and any <scheme>
// dropped, only when there is no such font or the name differs. So a font that kept its name keeps
// its theme scheme. Size is always rewritten.
void writeFont(pugi::xml_node n, const Font &f, const Font *before)
{
    setFlagChild(n, "b", f.bold);
    setFlagChild(n, "i", f.italic);
    setFlagChild(n, "strike", f.strike);
    if (f.underline) {
        const char *u = f.underline == 2 ? "double" : f.underline == 0x21 ? "singleAccounting"
                      : f.underline == 0x22 ? "doubleAccounting" : "single";
        setValChild(n, "u", u);
    } else if (pugi::xml_node c = Child(n, "u")) {
        n.remove_child(c);
    }
    setValChild(n, "sz", NumberText(f.size));
    if (!before || before->name != f.name) {
        setValChild(n, "name", f.name);
        // A theme font scheme would override the face name we set.
        if (pugi::xml_node c = Child(n, "scheme"))
            n.remove_child(c);
    }
}

// `before` is a null-terminated list of sibling names. The new child goes before the first sibling
// in list order that exists; when none exists, it is appended.
pugi::xml_node ensureChild(pugi::xml_node parent, const char *local, const char *before[] = nullptr)
{
    if (pugi::xml_node c = Child(parent, local))
        return c;
    std::string q = QualifiedLike(parent, local);
    if (before) {
        for (const char **b = before; *b; ++b)
            if (pugi::xml_node next = Child(parent, *b))
                return parent.insert_child_before(q.c_str(), next);
    }
    return parent.append_child(q.c_str());
}

// Recomputes the count attribute from the children actually present, so it stays right after
// appends.
void setCount(pugi::xml_node list, const char *child)
{
    size_t n = 0;
    for (pugi::xml_node c = Child(list, child); c; c = NextSibling(c, child))
        ++n;
    pugi::xml_attribute a = list.attribute("count");
    if (!a)
        a = list.append_attribute("count");
    a.set_value(static_cast<unsigned long long>(n));
}

void setAttr(pugi::xml_node n, const char *name, const std::string &value)
{
    pugi::xml_attribute a = n.attribute(name);
    if (!a)
        a = n.append_attribute(name);
    a.set_value(value.c_str());
}

// The document used when the package has no styles part. Its single font, border, cellStyleXf and
// cellXf make index 0 valid for every reference the writer makes.
constexpr const char *kDefaultStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";
} // namespace

bool ReadStyles(std::string_view xml, Book &book, std::string &error)
{
    pugi::xml_document doc;
    if (!LoadXml(doc, xml, "xl/styles.xml", error))
        return false;
    pugi::xml_node root = doc.document_element();
    for (pugi::xml_node n = Child(Child(root, "numFmts"), "numFmt"); n; n = NextSibling(n, "numFmt")) {
        uint64_t id;
        if (UintAttribute(n, "numFmtId", 0xFFFF, 0xFFFFFFFF, id) && id != 0xFFFFFFFF)
            book.numberFormats[static_cast<uint32_t>(id)] = Attribute(n, "formatCode").value();
    }
    std::vector<Font> fonts;
    for (pugi::xml_node n = Child(Child(root, "fonts"), "font"); n; n = NextSibling(n, "font")) {
        fonts.push_back(readFont(n));
        // The position in the file; WriteStyles relies on it to match model fonts to <font> nodes.
        fonts.back().nativeIndex = static_cast<int32_t>(fonts.size() - 1);
        fonts.back().native = std::to_string(fonts.size() - 1);
        // Cap on the number of fonts read; exceeding it fails the read.
        if (fonts.size() > 100000) {
            error = "troppi tipi di carattere negli stili";
            return false;
        }
    }
    // With no <font> elements, the book keeps the fonts it already had, and fontId values below
    // are checked against those.
    if (!fonts.empty())
        book.fonts = std::move(fonts);
    std::vector<Sides> borders = readBorders(root);
    std::vector<Format> formats;
    for (pugi::xml_node n = Child(Child(root, "cellXfs"), "xf"); n; n = NextSibling(n, "xf")) {
        Format f;
        uint64_t v;
        if (UintAttribute(n, "numFmtId", 0xFFFF, 0, v))
            f.numberFormat = static_cast<uint32_t>(v);
        // Checked against book.fonts, which now holds the fonts just read when there were any. An
        // out-of-range fontId leaves the Format's default font.
        if (UintAttribute(n, "fontId", 0xFFFFFFFF, 0, v) && v < book.fonts.size())
            f.font = static_cast<uint32_t>(v);
        // A borderId outside the border list leaves the four sides at the Format's defaults.
        if (UintAttribute(n, "borderId", 0xFFFFFFFF, 0, v) && v < borders.size()) {
            f.borderLeft = borders[v][0];
            f.borderRight = borders[v][1];
            f.borderTop = borders[v][2];
            f.borderBottom = borders[v][3];
        }
        // Without <alignment>, the Format's defaults stay. With it, a missing vertical attribute
        // reads as 2 (bottom).
        if (pugi::xml_node a = Child(n, "alignment")) {
            f.horizontal = codeOf(kHorizontal, Attribute(a, "horizontal").value(), 0);
            f.vertical = codeOf(kVertical, Attribute(a, "vertical").value(), 2);
            f.wrap = BoolAttribute(a, "wrapText", false);
        }
        formats.push_back(f);
        // Position in the file, as for fonts, so the writer can find this entry's <xf> node.
        formats.back().nativeIndex = static_cast<int32_t>(formats.size() - 1);
        formats.back().native = std::to_string(formats.size() - 1);
        // Cap on the number of cell formats read; exceeding it fails the read.
        if (formats.size() > 1000000) {
            error = "troppi formati di cella negli stili";
            return false;
        }
    }
    if (!formats.empty())
        book.formats = std::move(formats);
    return true;
}

// Entries created after reading have a negative nativeIndex; either that or the changed flag means
// the part must be rewritten.
bool StylesChanged(const Book &book)
{
    for (const Font &f : book.fonts)
        if (f.changed || f.nativeIndex < 0)
            return true;
    for (const Format &f : book.formats)
        if (f.changed || f.nativeIndex < 0)
            return true;
    return false;
}

bool WriteStyles(std::string_view original, Book &book, std::string &out, std::string &error)
{
    pugi::xml_document doc;
    if (!LoadXml(doc, original.empty() ? std::string_view(kDefaultStyles) : original, "xl/styles.xml", error))
        return false;
    pugi::xml_node root = doc.document_element();
    static const char *afterNumFmts[] = {"fonts", "fills", "borders", "cellStyleXfs", "cellXfs", nullptr};
    static const char *afterFonts[] = {"fills", "borders", "cellStyleXfs", "cellXfs", nullptr};
    static const char *afterBorders[] = {"cellStyleXfs", "cellXfs", "cellStyles", "dxfs", nullptr};

    // Number formats the model knows but the document lacks.
    for (const Format &f : book.formats) {
        // Only ids from 164 up are written into <numFmts>. Lower ids are referred to by numFmtId
        // alone.
        if (f.numberFormat < 164)
            continue;
        auto it = book.numberFormats.find(f.numberFormat);
        if (it == book.numberFormats.end())
            continue;
        // Called inside the loop, so <numFmts> is created only when some format actually needs an
        // entry.
        pugi::xml_node list = ensureChild(root, "numFmts", afterNumFmts);
        bool present = false;
        for (pugi::xml_node n = Child(list, "numFmt"); n; n = NextSibling(n, "numFmt"))
            present |= std::string_view(Attribute(n, "numFmtId").value()) == std::to_string(f.numberFormat);
        if (!present) {
            pugi::xml_node n = list.append_child(QualifiedLike(list, "numFmt").c_str());
            setAttr(n, "numFmtId", std::to_string(f.numberFormat));
            setAttr(n, "formatCode", it->second);
            setCount(list, "numFmt");
        }
    }

    // Fonts: rewrite the changed ones, append the new ones.
    pugi::xml_node fontList = ensureChild(root, "fonts", afterFonts);
    std::vector<pugi::xml_node> fontNodes;
    for (pugi::xml_node n = Child(fontList, "font"); n; n = NextSibling(n, "font"))
        fontNodes.push_back(n);
    // Snapshot of every font as read, taken before any node is edited. writeFont compares against
    // it to decide whether the name must be written.
    std::vector<Font> before;
    for (pugi::xml_node n : fontNodes)
        before.push_back(readFont(n));
    size_t loadedFonts = fontNodes.size();
    for (size_t i = 0; i < book.fonts.size(); ++i) {
        Font &f = book.fonts[i];
        if (i < loadedFonts) {
            if (f.changed || f.nativeIndex < 0)
                writeFont(fontNodes[i], f, f.nativeIndex < 0 ? nullptr : &before[i]);
            continue;
        }
        // A new font: a copy of the font it was made from, or an empty one.
        uint64_t source = 0;
        // For example, native "3" with five loaded fonts copies <font> node 3 and edits the copy.
        // An empty or non-numeric native, or "7", gives a fresh empty <font>.
        bool copied = !f.native.empty() && ParseUint(f.native, source) && source < loadedFonts;
        pugi::xml_node n = copied ? fontList.append_copy(fontNodes[source])
                                  : fontList.append_child(QualifiedLike(fontList, "font").c_str());
        writeFont(n, f, copied ? &before[source] : nullptr);
    }
    setCount(fontList, "font");

    // Borders: found or appended for each format whose sides changed.
    pugi::xml_node borderList = ensureChild(root, "borders", afterBorders);
    // Read after any earlier edits, so positions match the borderId values now in the document.
    std::vector<Sides> borders = readBorders(root);
    // An empty list gets one all-"none" border, so index 0, the value used when an xf has no
    // borderId, exists.
    if (borders.empty()) {
        pugi::xml_node b = borderList.append_child(QualifiedLike(borderList, "border").c_str());
        for (const char *side : {"left", "right", "top", "bottom", "diagonal"})
            b.append_child(QualifiedLike(b, side).c_str());
        borders.push_back(Sides{});
        setCount(borderList, "border");
    }
    // Prefers the xf's current border when it still matches, then the first equal border anywhere.
    // Only then does it append one. For example, want {1,1,0,0} with no match appends a border
    // with thin left and right and empty top and bottom, and returns the old list size.
    auto borderFor = [&](const Sides &want, uint64_t current) -> size_t {
        if (current < borders.size() && borders[current] == want)
            return current;
        for (size_t i = 0; i < borders.size(); ++i)
            if (borders[i] == want)
                return i;
        pugi::xml_node b = borderList.append_child(QualifiedLike(borderList, "border").c_str());
        const char *names[] = {"left", "right", "top", "bottom"};
        for (size_t i = 0; i < 4; ++i) {
            pugi::xml_node s = b.append_child(QualifiedLike(b, names[i]).c_str());
            if (want[i]) {
                setAttr(s, "style", kLineStyles[want[i] < 14 ? want[i] : 1]);
                setAttr(s.append_child(QualifiedLike(b, "color").c_str()), "indexed", "64");
            }
        }
        // Every appended border gets a diagonal element after the four sides, as the default
        // border has.
        b.append_child(QualifiedLike(b, "diagonal").c_str());
        borders.push_back(want);
        setCount(borderList, "border");
        return borders.size() - 1;
    };

    // Cell formats.
    static const char *beforeXfs[] = {"cellStyles", "dxfs", "tableStyles", "colors", "extLst", nullptr};
    pugi::xml_node xfList = ensureChild(root, "cellXfs", beforeXfs);
    std::vector<pugi::xml_node> xfNodes;
    for (pugi::xml_node n = Child(xfList, "xf"); n; n = NextSibling(n, "xf"))
        xfNodes.push_back(n);
    size_t loadedXfs = xfNodes.size();
    // Cell formats follow the same rule as fonts: an unchanged loaded entry is left as it is, a
    // changed one is edited in place, and a new one is appended.
    for (size_t i = 0; i < book.formats.size(); ++i) {
        Format &f = book.formats[i];
        pugi::xml_node n;
        if (i < loadedXfs) {
            if (!f.changed && f.nativeIndex >= 0)
                continue;
            n = xfNodes[i];
        } else {
            uint64_t source = 0;
            // Same source rule as fonts: a numeric native below the loaded count copies that <xf>.
            // Otherwise a bare <xf> with fill and style-xf 0 is made.
            if (!f.native.empty() && ParseUint(f.native, source) && source < loadedXfs) {
                n = xfList.append_copy(xfNodes[source]);
            } else {
                n = xfList.append_child(QualifiedLike(xfList, "xf").c_str());
                setAttr(n, "fillId", "0");
                setAttr(n, "xfId", "0");
            }
        }
        // A font index beyond the model's fonts is written as 0.
        uint32_t font = f.font < book.fonts.size() ? f.font : 0;
        setAttr(n, "numFmtId", std::to_string(f.numberFormat));
        setAttr(n, "fontId", std::to_string(font));
        uint64_t currentBorder = 0;
        // The xf's current borderId, if any, lets borderFor keep the same border when it still
        // matches.
        UintAttribute(n, "borderId", 0xFFFFFFFF, 0, currentBorder);
        Sides want{f.borderLeft, f.borderRight, f.borderTop, f.borderBottom};
        setAttr(n, "borderId", std::to_string(borderFor(want, currentBorder)));
        if (f.numberFormat != 0)
            setAttr(n, "applyNumberFormat", "1");
        setAttr(n, "applyFont", "1");
        if (want != Sides{})
            setAttr(n, "applyBorder", "1");
        pugi::xml_node al = Child(n, "alignment");
        // Defaults are horizontal 0, vertical 2 and no wrap. <alignment> is created, as the xf's
        // first child, only when one of them differs.
        if (f.horizontal != 0 || f.vertical != 2 || f.wrap) {
            if (!al)
                al = n.prepend_child(QualifiedLike(n, "alignment").c_str());
            if (f.horizontal)
                setAttr(al, "horizontal", kHorizontal[f.horizontal < 8 ? f.horizontal : 0]);
            else
                al.remove_attribute("horizontal");
            if (f.vertical != 2)
                setAttr(al, "vertical", kVertical[f.vertical < 5 ? f.vertical : 2]);
            else
                al.remove_attribute("vertical");
            if (f.wrap)
                setAttr(al, "wrapText", "1");
            else
                al.remove_attribute("wrapText");
            setAttr(n, "applyAlignment", "1");
        } else if (al) {
            al.remove_attribute("horizontal");
            al.remove_attribute("vertical");
            al.remove_attribute("wrapText");
        }
    }
    setCount(xfList, "xf");
    out = SaveXml(doc);
    return true;
}

} // namespace spreadsheet::xlsx
