/*
 * Reads a worksheet part by streaming it through XmlScanner into the sheet's rows, columns,
 * formulas and merged ranges, charging each addition to the LoadBudget. Writing splices newly
 * generated dimension, cols, sheetData and mergeCells into the original part's other top-level
 * elements, which are copied byte for byte. Reading collects row entries in file order, placing
 * cells by their r attribute or by counting on from the previous one. Only when the file was out
 * of order does it sort, and merge duplicate rows and cells. Overlapping <col> elements are
 * resolved in ColumnSpans before being spread into one model entry per column. When the original
 * cannot be scanned, or is absent, the writer emits a minimal worksheet instead.
 */
#include "platform/spreadsheet/xlsx/worksheet_part.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "platform/spreadsheet/xlsx/shared_strings.h"
#include "platform/spreadsheet/xlsx/xml_scanner.h"
#include "platform/spreadsheet/xlsx/xml_text.h"

namespace spreadsheet::xlsx {

namespace {

using Event = XmlScanner::Event;

// Every read error message is prefixed with the sheet's name.
std::string where(const Sheet &sheet, std::string_view what)
{
    return "foglio \"" + sheet.name + "\": " + std::string(what);
}

// Raw attributes other than the ones we model, as " name=\"raw\"" text written back unchanged.
std::string otherAttributes(const XmlScanner &s, std::initializer_list<std::string_view> modelled)
{
    // Names are compared with XmlScanner::Same. Values are kept raw, so entity references survive
    // the round trip unchanged. Each attribute starts with a space, so the result can be appended
    // straight into a start tag.
    std::string out;
    for (const auto &a : s.Attributes()) {
        bool known = false;
        for (std::string_view m : modelled)
            known |= XmlScanner::Same(a.name, m);
        if (known)
            continue;
        out += ' ';
        out.append(a.name);
        out += "=\"";
        out.append(a.raw);
        out += '"';
    }
    return out;
}

// Reads exactly `n` digits at `i`. For example, "2024-01" with n 4 gives 2024 and moves i to 4. On
// failure, `i` is not moved.
bool readDigits(std::string_view t, size_t &i, size_t n, int &v)
{
    if (i + n > t.size())
        return false;
    v = 0;
    for (size_t k = 0; k < n; ++k) {
        char c = t[i + k];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    i += n;
    return true;
}

// HH:MM, optionally followed by :SS and a decimal fraction of seconds. Hours up to 24 and seconds
// up to 60 pass. For example, "12:30:15.5" gives (43200 + 1800 + 15.5) / 86400, about 0.52101.
bool readTime(std::string_view t, size_t &i, double &fraction)
{
    int h, m, s = 0;
    if (!readDigits(t, i, 2, h) || i >= t.size() || t[i++] != ':' || !readDigits(t, i, 2, m))
        return false;
    double secs = 0;
    if (i < t.size() && t[i] == ':') {
        ++i;
        if (!readDigits(t, i, 2, s))
            return false;
        secs = s;
        if (i < t.size() && t[i] == '.') {
            size_t b = ++i;
            double scale = 0.1;
            while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
                secs += (t[i] - '0') * scale;
                scale /= 10;
                ++i;
            }
            // A dot followed by no digit is rejected.
            if (i == b)
                return false;
        }
    }
    if (h > 24 || m > 59 || s > 60)
        return false;
    fraction = (h * 3600 + m * 60 + secs) / 86400.0;
    // A zone designator is accepted and ignored: serials carry no zone.
    if (i < t.size() && t[i] == 'Z')
        ++i;
    else if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        // The zone's hours and minutes are read only to step over them; the colon between them is
        // optional.
        int zh, zm;
        ++i;
        if (!readDigits(t, i, 2, zh))
            return false;
        if (i < t.size() && t[i] == ':')
            ++i;
        if (!readDigits(t, i, 2, zm))
            return false;
    }
    return true;
}

// What a <c> element holds, reused from cell to cell.
struct CellReading {
    // Set from the c element's t attribute: an empty value or "n" is Number. Any string not
    // listed, "str" included, is Other.
    enum class Type { Number, Shared, Boolean, Error, Date, Inline, Other };
    Type type = Type::Number;
    std::string value;
    bool hasValue = false;
    bool hasInline = false;
    std::string inlineText;
    bool hasFormula = false;
    Formula formula;

    // Only value and the flags are cleared. inlineText and formula are refilled whenever their
    // flag is set, so stale contents are never read.
    void Reset(std::string_view t)
    {
        type = t.empty() || t == "n" ? Type::Number
             : t == "s" ? Type::Shared
             : t == "b" ? Type::Boolean
             : t == "e" ? Type::Error
             : t == "d" ? Type::Date
             : t == "inlineStr" ? Type::Inline : Type::Other;
        value.clear();
        hasValue = hasInline = hasFormula = false;
    }
};

// Column settings as the <col> elements give them: spans of columns that do not overlap, by their
// first column. A later element overrides an earlier one where they overlap, as when each set its
// columns one by one, but costs a few steps however many columns it spans, so that countless
// wide ranges cost no pass over the columns each; the model gets one entry per column at the end.
class ColumnSpans {
public:
    // For example, with a span 1..10 holding A, Set(4, 6, B) cuts A back to 1..3 and adds 7..10
    // sharing A's info, then inserts 4..6 with B.
    void Set(uint32_t first, uint32_t last, Column info)
    {
        auto next = spans_.lower_bound(first);
        if (next != spans_.begin()) {
            auto before = std::prev(next);
            if (before->second.last >= first) {
                // Cut back to the columns before `first`; what lies past `last` stays a span.
                if (before->second.last > last)
                    spans_.emplace_hint(next, last + 1, Span{before->second.last, before->second.info});
                before->second.last = first - 1;
            }
        }
        // Spans that start inside first..last are removed. One that runs past `last` keeps its
        // tail from last + 1, and the loop stops there because spans never overlap.
        while (next != spans_.end() && next->first <= last) {
            if (next->second.last > last) {
                Span rest = std::move(next->second);
                next = spans_.erase(next);
                spans_.emplace_hint(next, last + 1, std::move(rest));
                break;
            }
            next = spans_.erase(next);
        }
        // The key `first` is free at this point, since any span starting inside the range has been
        // removed.
        spans_.emplace(first, Span{last, std::make_shared<const Column>(std::move(info))});
    }

    // What the settings cost in the model once spread over their columns.
    uint64_t SpreadBytes() const
    {
        // A map entry: the node's links and colour beside the key and the value.
        constexpr uint64_t entry = sizeof(std::pair<const uint32_t, Column>) + 4 * sizeof(void *);
        // For example, a span 0..9 whose native text is 5 bytes adds 10 × (entry + 5).
        uint64_t bytes = 0;
        for (const auto &[first, span] : spans_)
            bytes += (uint64_t{span.last} - first + 1) * (entry + span.info->native.size());
        return bytes;
    }

    void SpreadInto(std::map<uint32_t, Column> &columns) const
    {
        // std::map::emplace leaves a column that `columns` already holds unchanged.
        for (const auto &[first, span] : spans_)
            for (uint64_t k = first; k <= span.last; ++k)
                columns.emplace_hint(columns.end(), static_cast<uint32_t>(k), *span.info);
    }

private:
    struct Span {
        uint32_t last;
        std::shared_ptr<const Column> info;   // shared by the pieces a later span cuts it into
    };
    std::map<uint32_t, Span> spans_;
};

// The lexical forms of the non-finite doubles: no cell can hold them, Excel shows #NUM!.
bool isNonFinite(std::string_view v)
{
    // Leading and trailing spaces, tabs and newlines are ignored.
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\n'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\n'))
        v.remove_suffix(1);
    if (v == "NaN" || v == "INF" || v == "-INF" || v == "+INF")
        return true;
    // A number beyond the range of a double.
    double d;
    // For example, "1e400" parses only to result_out_of_range and so counts as non-finite.
    return std::from_chars(v.data(), v.data() + v.size(), d).ec == std::errc::result_out_of_range;
}

} // namespace

// A third character ':' means a time alone: for example, "13:45" gives 49500 / 86400, about
// 0.5729. Otherwise the form is YYYY-MM-DD, optionally followed by 'T' or a space and a time. The
// day passes any value from 1 to 31 whatever the month, and anything else after the date fails.
bool IsoDateToSerial(std::string_view t, const Book &book, double &serial)
{
    size_t i = 0;
    double fraction = 0;
    if (t.size() >= 3 && t[2] == ':') {
        if (!readTime(t, i, fraction) || i != t.size())
            return false;
        serial = fraction;
        return true;
    }
    int y, m, d;
    if (!readDigits(t, i, 4, y) || i >= t.size() || t[i++] != '-' || !readDigits(t, i, 2, m) || i >= t.size() ||
        t[i++] != '-' || !readDigits(t, i, 2, d))
        return false;
    if (m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    if (i < t.size()) {
        if (t[i] != 'T' && t[i] != ' ')
            return false;
        ++i;
        if (!readTime(t, i, fraction) || i != t.size())
            return false;
    }
    serial = book.SerialFromDate(y, m, d) + fraction;
    return true;
}

bool ReadWorksheet(XmlScanner &s, Book &book, Sheet &sheet, size_t sharedStrings, uint64_t xmlBytes,
                   LoadBudget &budget, std::string &error)
{
    std::string_view attr;
    // -1 means no row or cell yet, so a first element without r counts on to index 0.
    int64_t curRow = -1, curCol = -1;
    bool inSheetData = false;
    size_t previousRowCells = 0;
    // Rows as the file lists them; put in order once at the end, so that a file listing rows or
    // cells backwards costs a sort rather than an insertion per cell.
    std::vector<Row> rows;
    // Parallel to `rows`: true for entries made by a <row> element, false for entries made for a
    // cell whose reference names another row. Only the former carry row settings.
    std::vector<bool> fromRowElement;
    // Cleared when a cell's column is below its predecessor's in the same entry. Row order is
    // checked once at the end.
    bool inOrder = true;
    CellReading c;
    ColumnSpans columns;
    auto fail = [&](std::string_view what) {
        error = where(sheet, what);
        return false;
    };
    auto scanError = [&]() { return fail(s.Error().empty() ? "documento troncato" : s.Error()); };

    for (;;) {
        Event e = s.Next();
        if (e == Event::End)
            break;
        if (e == Event::Error)
            return scanError();
        if (e == Event::EndElement) {
            // At an end event, Depth is one less than at the element's start, so sheetData ends at
            // 1 and a row at 2.
            if (s.Depth() == 1 && XmlScanner::Same(s.LocalName(), "sheetData"))
                inSheetData = false;
            if (inSheetData && s.Depth() == 2 && XmlScanner::Same(s.LocalName(), "row") && !rows.empty())
                previousRowCells = rows.back().cells.size();
            continue;
        }
        if (e != Event::StartElement)
            continue;
        std::string_view local = s.LocalName();
        size_t depth = s.Depth();
        if (depth == 2 && XmlScanner::Same(local, "dimension")) {
            // Room for the rows the sheet says it spans, as far as its size allows so many.
            Range r;
            // Only before any row has been read. The reserve is capped by the part's size:
            // A1:C1000000 in a 3200-byte part reserves room for 100 rows.
            if (rows.empty() && s.Find("ref", attr) && ParseRangeName(attr, r))
                rows.reserve(std::min<uint64_t>(r.lastRow - r.firstRow + 1, xmlBytes / 32));
            continue;
        }
        if (depth == 2 && XmlScanner::Same(local, "sheetData")) {
            inSheetData = true;
            continue;
        }
        if (depth == 3 && inSheetData && XmlScanner::Same(local, "row")) {
            if (s.Find("r", attr)) {
                double r;
                // r must be a whole number from 1 to kMaxRows; it is stored 0-based.
                if (!ParseDouble(attr, r) || r < 1 || r > kMaxRows || r != std::floor(r))
                    return fail("numero di riga non valido \"" + std::string(attr) + "\"");
                curRow = static_cast<int64_t>(r) - 1;
            } else {
                ++curRow;
                if (curRow >= static_cast<int64_t>(kMaxRows))
                    return fail("troppe righe");
            }
            curCol = -1;
            bool hidden = false, customFormat = false;
            double height = -1;
            uint64_t style = 0;
            if (s.Find("hidden", attr))
                ParseBoolAttribute(attr, hidden);
            // A height that cannot be parsed, or lies outside 0 to 5000, becomes -1, meaning none.
            if (s.Find("ht", attr) && !(ParseDouble(attr, height) && height >= 0 && height < 5000))
                height = -1;
            if (s.Find("customFormat", attr))
                ParseBoolAttribute(attr, customFormat);
            bool hasStyle = s.Find("s", attr) && ParseUint(attr, style) && style < book.formats.size();
            std::string native = otherAttributes(s, {"r", "spans", "hidden", "ht", "customHeight", "s", "customFormat"});
            rows.emplace_back();
            fromRowElement.push_back(true);
            Row &row = rows.back();
            row.index = static_cast<uint32_t>(curRow);
            row.hidden = hidden;
            row.height = height;
            // A row format is kept only when customFormat is set and s names an existing format.
            row.format = customFormat && hasStyle ? static_cast<int32_t>(style) : -1;
            row.native = std::move(native);
            // Consuming the empty row's end event here means the EndElement branch does not run
            // for it. So previousRowCells keeps the count of the last row that had cells.
            if (s.IsEmptyElement())
                s.Next();  // its end: a row without cells needs no room for any
            else
                row.cells.reserve(previousRowCells);  // rows are usually alike
            if (!budget.Take(sizeof(Row) + row.native.size() + row.cells.capacity() * sizeof(Cell)))
                return fail(budget.Refusal());
            continue;
        }
        if (depth == 4 && inSheetData && XmlScanner::Same(local, "c")) {
            uint32_t row, col;
            if (s.Find("r", attr)) {
                if (!ParseCellName(attr, row, col))
                    return fail("riferimento di cella non valido \"" + std::string(attr) + "\"");
                // A cell's r decides its row too. It may name another row than the enclosing
                // <row>, and curRow is not changed by it.
                curCol = col;
            } else {
                ++curCol;
                // A cell without r before any row goes to row 0.
                if (curRow < 0)
                    curRow = 0;
                if (curCol >= static_cast<int64_t>(kMaxColumns))
                    return fail("troppe colonne nella riga " + std::to_string(curRow + 1));
                row = static_cast<uint32_t>(curRow);
                col = static_cast<uint32_t>(curCol);
            }
            uint64_t style = 0;
            // A style that cannot be parsed, or names no existing format, becomes 0.
            if (s.Find("s", attr) && !(ParseUint(attr, style) && style < book.formats.size()))
                style = 0;
            c.Reset(s.Find("t", attr) ? attr : std::string_view());
            if (!s.IsEmptyElement()) {
                for (;;) {
                    Event ce = s.Next();
                    if (ce == Event::Error || ce == Event::End)
                        return scanError();
                    // The end event with depth below 4 is the end of this <c>.
                    if (ce == Event::EndElement && s.Depth() < 4)
                        break;
                    // Only direct children of <c> (depth 5) are read; deeper elements are passed
                    // over by ElementText, ReadStringItem or SkipElement.
                    if (ce != Event::StartElement || s.Depth() != 5)
                        continue;
                    std::string_view cl = s.LocalName();
                    if (XmlScanner::Same(cl, "v")) {
                        if (!s.ElementText(c.value))
                            return scanError();
                        // An empty <v> counts as no value.
                        c.hasValue = !c.value.empty();
                    } else if (XmlScanner::Same(cl, "f")) {
                        c.hasFormula = true;
                        // A fresh Formula for each <f>, so nothing carries over from the previous
                        // cell's formula.
                        c.formula = Formula();
                        std::string t;
                        if (s.Find("t", t))
                            c.formula.type = t == "shared" ? Formula::Type::Shared
                                           : t == "array" ? Formula::Type::Array
                                           : t == "dataTable" ? Formula::Type::DataTable
                                                              : Formula::Type::Normal;
                        s.Find("ref", c.formula.ref);
                        uint64_t si;
                        if (s.Find("si", t) && ParseUint(t, si) && si < 0x7FFFFFFF)
                            c.formula.sharedIndex = static_cast<int32_t>(si);
                        c.formula.native = otherAttributes(s, {"t", "ref", "si"});
                        if (!s.ElementText(c.formula.text))
                            return scanError();
                    } else if (cl == "is") {
                        c.hasInline = true;
                        if (!ReadStringItem(s, c.inlineText))
                            return scanError();
                    } else if (!s.SkipElement()) {
                        return scanError();
                    }
                }
            } else {
                s.Next();  // its end
            }

            // A cell whose reference names another row than its <row> goes to an entry of its own;
            // the entries are put in order at the end.
            uint64_t cost = 0;   // what the cell adds to the model
            // For example, a <row r="3"> holding a cell "B7" gets an entry for row index 6. Any
            // following cell of row 3 then gets yet another entry for index 2.
            if (rows.empty() || rows.back().index != row) {
                rows.emplace_back();
                rows.back().index = row;
                fromRowElement.push_back(false);
                cost += sizeof(Row);
            }
            std::vector<Cell> &cells = rows.back().cells;
            // Only a duplicate right after its predecessor is caught here; the others are removed
            // in the merge at the end.
            if (!cells.empty() && cells.back().col == col) {
                cells.pop_back();  // the later of two cells at one place wins, as other readers have it
            } else if (!cells.empty() && cells.back().col > col) {
                inOrder = false;
            }
            // The cost counts the capacity growth of the cell vector, not one Cell per call.
            const size_t room = cells.capacity();
            // Compared after the value is stored, to charge the budget for a string only when one
            // was appended.
            const size_t strings = book.StringCount();
            cells.emplace_back();
            cost += (cells.capacity() - room) * sizeof(Cell);
            Cell &cell = cells.back();
            cell.col = col;
            cell.format = static_cast<uint32_t>(style);
            cell.formula = 0;
            cell.hasCachedValue = true;
            cell.isoDate = false;
            cell.number = 0;
            cell.text = 0;
            cell.kind = CellKind::Blank;
            const std::string &v = c.value;
            using Type = CellReading::Type;
            // An inline-string cell without <is> stays Blank.
            if (c.type == Type::Inline) {
                if (c.hasInline) {
                    cell.kind = CellKind::Text;
                    cell.text = book.AppendString(std::move(c.inlineText));
                    // Gives the moved-from string a definite empty state for the next cell.
                    c.inlineText = std::string();
                }
            } else if (c.hasValue) {
                switch (c.type) {
                case Type::Number:
                    if (ParseDouble(v, cell.number)) {
                        cell.kind = CellKind::Number;
                    } else if (isNonFinite(v)) {
                        cell.kind = CellKind::Error;
                        cell.text = book.AppendString(ErrorTextOf(0x24));
                    } else {
                        return fail("valore numerico non valido \"" + v + "\" nella cella " + CellName(row, col));
                    }
                    break;
                // The shared table was loaded into the pool in file order, so the index is itself
                // the pool index. It must be below the `sharedStrings` count.
                case Type::Shared: {
                    uint64_t index;
                    if (!ParseUint(v, index) || index >= sharedStrings)
                        return fail("indice di stringa condivisa non valido nella cella " + CellName(row, col));
                    cell.kind = CellKind::Text;
                    cell.text = static_cast<uint32_t>(index);
                    break;
                }
                case Type::Boolean: {
                    bool b;
                    if (!ParseBoolAttribute(v, b))
                        return fail("valore logico non valido nella cella " + CellName(row, col));
                    cell.kind = CellKind::Boolean;
                    cell.number = b ? 1 : 0;
                    break;
                }
                case Type::Error:
                    cell.kind = CellKind::Error;
                    cell.text = book.AppendString(v);
                    break;
                // The serial is kept as the number and the original text as the string. isoDate
                // lets the writer emit t="d" with that text again.
                case Type::Date:
                    if (!IsoDateToSerial(v, book, cell.number))
                        return fail("data non valida \"" + v + "\" nella cella " + CellName(row, col));
                    cell.kind = CellKind::Number;
                    cell.isoDate = true;
                    cell.text = book.AppendString(v);
                    break;
                default:  // "str" and anything unknown: the text as it stands
                    cell.kind = CellKind::Text;
                    cell.text = book.AppendString(DecodeOoxmlEscapes(v));
                    break;
                }
            }
            if (book.StringCount() != strings)
                cost += StringBytes(book.String(cell.text));
            if (c.hasFormula) {
                // A formula with no value becomes a Number with no cached value; the writer then
                // writes no <v> for it.
                if (cell.kind == CellKind::Blank) {
                    cell.kind = CellKind::Number;
                    cell.hasCachedValue = false;
                }
                cost += sizeof(Formula) + c.formula.text.size() + c.formula.ref.size() + c.formula.native.size();
                // cell.formula 0 means no formula; the writer reads the formula at index
                // cell.formula - 1.
                cell.formula = sheet.AddFormula(std::move(c.formula));
            }
            // A refused charge fails the whole read with the budget's message.
            if (!budget.Take(cost))
                return fail(budget.Refusal());
            continue;
        }
        if (depth == 3 && local == "col") {
            uint64_t min = 0, max = 0;
            // A <col> without valid min and max, with min above max, or with max past kMaxColumns
            // is ignored.
            if (!s.Find("min", attr) || !ParseUint(attr, min) || !s.Find("max", attr) || !ParseUint(attr, max) ||
                min < 1 || max < min || max > kMaxColumns)
                continue;  // a column range outside the grid says nothing about our columns
            Column info;
            double w;
            if (s.Find("width", attr) && ParseDouble(attr, w) && w >= 0 && w <= 65535)
                info.width = w;
            bool hidden = false;
            if (s.Find("hidden", attr) && ParseBoolAttribute(attr, hidden))
                info.hidden = hidden;
            uint64_t style;
            if (s.Find("style", attr) && ParseUint(attr, style) && style < book.formats.size())
                info.format = static_cast<int32_t>(style);
            info.native = otherAttributes(s, {"min", "max", "width", "customWidth", "hidden", "style"});
            // Stored 0-based: <col min="2" max="4"> covers columns 1 to 3.
            columns.Set(static_cast<uint32_t>(min - 1), static_cast<uint32_t>(max - 1), std::move(info));
            continue;
        }
        if (depth == 3 && local == "mergeCell") {
            Range r;
            std::string_view ref;
            // A mergeCell that is missing its ref or has an invalid one fails the whole read.
            if (!s.Find("ref", ref) || !ParseRangeName(ref, r))
                return fail("intervallo unito non valido \"" + std::string(ref) + "\"");
            if (!budget.Take(sizeof(Range)))
                return fail(budget.Refusal());
            sheet.merges.push_back(r);
            continue;
        }
    }
    // Charged before spreading, so a file of a few wide <col> ranges is refused before it can
    // build millions of map entries.
    if (!budget.Take(columns.SpreadBytes()))
        return fail(budget.Refusal());
    columns.SpreadInto(sheet.columns);
    // Row entries must have strictly increasing indices; a repeated row index also sends the read
    // to the merge below.
    for (size_t i = 1; inOrder && i < rows.size(); ++i)
        inOrder = rows[i - 1].index < rows[i].index;
    if (inOrder) {
        // Shrinks only when more than an eighth of the reserved room is unused.
        if (rows.capacity() - rows.size() > rows.size() / 8)
            rows.shrink_to_fit();  // fewer rows than the dimension said
        sheet.rows = std::move(rows);
        sheet.RowsReplaced();
        return true;
    }
    // Order by row, keeping the file's order among entries of one row; a later row element's
    // settings and a later cell at the same place win, as other readers have it.
    std::vector<uint32_t> order(rows.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return rows[a].index < rows[b].index; });
    std::vector<Row> merged;
    for (uint32_t i : order) {
        Row &r = rows[i];
        if (merged.empty() || merged.back().index != r.index) {
            merged.emplace_back();
            merged.back().index = r.index;
        }
        Row &m = merged.back();
        // Only <row> entries set the row's settings. Of several <row> elements for one index, the
        // last in file order wins.
        if (fromRowElement[i]) {
            m.hidden = r.hidden;
            m.height = r.height;
            m.format = r.format;
            m.native = std::move(r.native);
        }
        for (Cell &c : r.cells)
            m.cells.push_back(c);
    }
    for (Row &m : merged) {
        // The stable sort keeps file order among cells of one column, so the copy that overwrites
        // last in the loop below is the last one in the file.
        std::stable_sort(m.cells.begin(), m.cells.end(), [](const Cell &a, const Cell &b) { return a.col < b.col; });
        std::vector<Cell> unique;
        unique.reserve(m.cells.size());
        for (const Cell &c : m.cells) {
            if (!unique.empty() && unique.back().col == c.col)
                unique.back() = c;
            else
                unique.push_back(c);
        }
        m.cells = std::move(unique);
    }
    sheet.rows = std::move(merged);
    sheet.RowsReplaced();
    return true;
}

// ---- Writing -----------------------------------------------------------------------------------

namespace {

// A top-level child of the root: its local name and its whole raw text, start to end tag.
struct Segment {
    std::string_view local;
    std::string_view raw;
};

struct Layout {
    std::string_view rootTag;    // the original root start tag, namespace declarations included
    std::string_view rootName;
    std::string prefix;          // "x:" or ""
    std::vector<Segment> segments;
    bool ok = false;
};

// ok is set only when the root's end tag is reached. A parse error, an empty input or an empty
// root element leaves it false, and the writer then builds a fresh part.
Layout scanLayout(std::string_view xml)
{
    Layout l;
    if (xml.empty())
        return l;
    XmlScanner s(xml);
    for (;;) {
        Event e = s.Next();
        if (e == Event::Error || e == Event::End)
            return l;
        if (e == Event::StartElement && s.Depth() == 1) {
            // The root start tag is copied raw, so its namespace declarations and other attributes
            // survive.
            l.rootTag = xml.substr(s.TagBegin(), s.TagEnd() - s.TagBegin());
            l.rootName = s.Name();
            l.prefix = s.Prefix().empty() ? "" : std::string(s.Prefix()) + ":";
            if (s.IsEmptyElement())
                return l;  // <worksheet/>: nothing worth keeping
            continue;
        }
        if (e == Event::StartElement && s.Depth() == 2) {
            size_t begin = s.TagBegin();
            std::string_view local = s.LocalName();
            if (!s.IsEmptyElement()) {
                // After SkipElement or Next, TagEnd is the end of the element's last tag, so the
                // segment covers the whole element.
                if (!s.SkipElement())
                    return l;
            } else {
                s.Next();
            }
            l.segments.push_back({local, xml.substr(begin, s.TagEnd() - begin)});
            continue;
        }
        if (e == Event::EndElement && s.Depth() == 0) {
            l.ok = true;
            return l;
        }
    }
}

// Elements that follow <mergeCells> in a worksheet.
bool followsMergeCells(std::string_view local)
{
    // Names of the worksheet elements that come after mergeCells in schema order; a generated
    // <mergeCells> must precede the first of them.
    static const char *const names[] = {"phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks",
                                        "printOptions", "pageMargins", "pageSetup", "headerFooter", "rowBreaks",
                                        "colBreaks", "customProperties", "cellWatches", "ignoredErrors",
                                        "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF",
                                        "picture", "oleObjects", "controls", "webPublishItems", "tableParts",
                                        "extLst"};
    for (const char *n : names)
        if (local == n)
            return true;
    return false;
}

void writeCols(std::string &out, const std::string &p, const Sheet &sheet)
{
    if (sheet.columns.empty())
        return;
    out += "<" + p + "cols>";
    auto it = sheet.columns.begin();
    while (it != sheet.columns.end()) {
        uint32_t first = it->first, last = it->first;
        const Column &info = it->second;
        auto next = std::next(it);
        while (next != sheet.columns.end() && next->first == last + 1 && next->second == info) {
            last = next->first;
            ++next;
        }
        out += "<" + p + "col min=\"" + std::to_string(first + 1) + "\" max=\"" + std::to_string(last + 1) + "\"";
        // A negative width means none, so neither width nor customWidth is written.
        if (info.width >= 0)
            out += " width=\"" + NumberText(info.width) + "\" customWidth=\"1\"";
        if (info.format >= 0)
            out += " style=\"" + std::to_string(info.format) + "\"";
        if (info.hidden)
            out += " hidden=\"1\"";
        out += info.native;
        out += "/>";
        it = next;
    }
    out += "</" + p + "cols>";
}

// Appends the pieces one after the other, without the temporaries `a + b + c` would build: the
// writer does this for every cell.
template <typename... Pieces>
void append(std::string &out, const Pieces &...pieces)
{
    (out.append(std::string_view(pieces)), ...);
}

// std::to_chars writes the shortest text that reads back to the same value.
void appendNumber(std::string &out, uint64_t n)
{
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

void appendNumber(std::string &out, double v)
{
    char buf[32];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// "B12" for row 11, column 1.
void appendCellName(std::string &out, uint32_t row, uint32_t col)
{
    // For example, column 27: c = 28 gives 'B', then c = 1 gives 'A', and the letters come out
    // reversed as "AB".
    char letters[4];
    size_t n = 0;
    for (uint64_t c = static_cast<uint64_t>(col) + 1; c; c = (c - 1) / 26)
        letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    while (n)
        out += letters[--n];
    appendNumber(out, static_cast<uint64_t>(row) + 1);
}

void writeCell(std::string &out, const std::string &p, const Book &book, const Sheet &sheet, uint32_t row,
               const Cell &c, const std::set<int32_t> &sharedMasters, std::string &v)
{
    // A formula id of 0, or one past the sheet's formula list, means the cell is written without a
    // formula.
    const Formula *f = c.formula && c.formula <= sheet.formulas.size() ? &sheet.formulas[c.formula - 1] : nullptr;
    // A shared formula whose master cell is gone (its row removed) cannot be written: the cell
    // keeps its cached value only.
    if (f && f->type == Formula::Type::Shared && f->text.empty() && !sharedMasters.count(f->sharedIndex))
        f = nullptr;
    // Nor can a formula the loading back end kept only in its own form.
    if (f && f->text.empty() && f->type != Formula::Type::Shared)
        f = nullptr;
    append(out, "<", p, "c r=\"");
    appendCellName(out, row, c.col);
    out += '"';
    if (c.format) {
        out += " s=\"";
        appendNumber(out, static_cast<uint64_t>(c.format));
        out += '"';
    }
    // A cell with no cached value, such as a formula read without <v>, writes no <v>.
    bool value = c.hasCachedValue && c.kind != CellKind::Blank && c.kind != CellKind::Empty;
    v.clear();
    if (value) {
        switch (c.kind) {
        case CellKind::Number:
            // With a formula present, a date cell is written as its plain serial number.
            if (c.isoDate && !f) {
                out += " t=\"d\"";
                AppendXmlEscaped(v, book.String(c.text), false);
            } else {
                appendNumber(v, c.number);
            }
            break;
        case CellKind::Text:
            // A text result of a formula is written inline with t="str". Other text is written as
            // a shared-string index equal to the pool index.
            if (f) {
                out += " t=\"str\"";
                AppendOoxmlText(v, book.String(c.text));
            } else {
                out += " t=\"s\"";
                appendNumber(v, static_cast<uint64_t>(c.text));
            }
            break;
        case CellKind::Boolean:
            out += " t=\"b\"";
            v = c.number != 0 ? "1" : "0";
            break;
        case CellKind::Error:
            out += " t=\"e\"";
            AppendXmlEscaped(v, book.String(c.text), false);
            break;
        default: break;
        }
    }
    // A cell with neither formula nor value is a self-closing <c> keeping only its position and
    // style.
    if (!f && !value) {
        out += "/>";
        return;
    }
    out += ">";
    if (f) {
        append(out, "<", p, "f");
        if (f->type == Formula::Type::Shared)
            out += " t=\"shared\"";
        else if (f->type == Formula::Type::Array)
            out += " t=\"array\"";
        else if (f->type == Formula::Type::DataTable)
            out += " t=\"dataTable\"";
        if (!f->ref.empty()) {
            out += " ref=\"";
            AppendXmlEscaped(out, f->ref, true);
            out += "\"";
        }
        if (f->sharedIndex >= 0) {
            out += " si=\"";
            appendNumber(out, static_cast<uint64_t>(f->sharedIndex));
            out += '"';
        }
        out += f->native;
        // A formula with no text (a cell sharing its master's formula) is written as a
        // self-closing <f>.
        if (f->text.empty()) {
            out += "/>";
        } else {
            out += ">";
            AppendXmlEscaped(out, f->text, false);
            append(out, "</", p, "f>");
        }
    }
    if (value)
        append(out, "<", p, "v>", v, "</", p, "v>");
    append(out, "</", p, "c>");
}

void writeSheetData(std::string &out, const std::string &p, const Book &book, const Sheet &sheet)
{
    // The si values of shared formulas whose master, the cell holding the text, is still in the
    // sheet. writeCell drops formulas that share an si without one.
    std::set<int32_t> sharedMasters;
    for (const Row &r : sheet.rows)
        for (const Cell &c : r.cells)
            if (c.formula && c.formula <= sheet.formulas.size()) {
                const Formula &f = sheet.formulas[c.formula - 1];
                if (f.type == Formula::Type::Shared && !f.text.empty())
                    sharedMasters.insert(f.sharedIndex);
            }
    std::string value;
    append(out, "<", p, "sheetData>");
    for (const Row &r : sheet.rows) {
        // A row with no cells and no settings is not written.
        if (r.cells.empty() && !r.hidden && r.height < 0 && r.format < 0 && r.native.empty())
            continue;
        append(out, "<", p, "row r=\"");
        appendNumber(out, static_cast<uint64_t>(r.index) + 1);
        out += '"';
        if (r.format >= 0) {
            out += " s=\"";
            appendNumber(out, static_cast<uint64_t>(r.format));
            out += "\" customFormat=\"1\"";
        }
        if (r.height >= 0) {
            out += " ht=\"";
            appendNumber(out, r.height);
            out += "\" customHeight=\"1\"";
        }
        if (r.hidden)
            out += " hidden=\"1\"";
        out += r.native;
        if (r.cells.empty()) {
            out += "/>";
            continue;
        }
        out += ">";
        for (const Cell &c : r.cells)
            writeCell(out, p, book, sheet, r.index, c, sharedMasters, value);
        append(out, "</", p, "row>");
    }
    append(out, "</", p, "sheetData>");
}

void writeMergeCells(std::string &out, const std::string &p, const Sheet &sheet)
{
    if (sheet.merges.empty())
        return;
    out += "<" + p + "mergeCells count=\"" + std::to_string(sheet.merges.size()) + "\">";
    for (const Range &m : sheet.merges)
        out += "<" + p + "mergeCell ref=\"" + RangeName(m) + "\"/>";
    out += "</" + p + "mergeCells>";
}

void writeDimension(std::string &out, const std::string &p, const Sheet &sheet)
{
    Range r;
    if (sheet.CellCount()) {
        r.firstRow = sheet.FirstUsedRow();
        r.firstCol = sheet.FirstUsedColumn();
        // RowLimit and ColumnLimit are taken as one past the last used row and column.
        r.lastRow = sheet.RowLimit() - 1;
        r.lastCol = sheet.ColumnLimit() - 1;
    }
    out += "<" + p + "dimension ref=\"" + RangeName(r) + "\"/>";
}

} // namespace

std::string WriteWorksheet(std::string_view original, const Book &book, const Sheet &sheet)
{
    Layout l = scanLayout(original);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    // A rough guess of 40 bytes a cell plus a quarter of the original part, to avoid repeated
    // growth.
    out.reserve(sheet.CellCount() * 40 + original.size() / 4 + 256);
    // Fresh part: the default namespace with no prefix, the generated elements in schema order,
    // and default page margins.
    if (!l.ok) {
        const std::string p;
        out += "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
        writeDimension(out, p, sheet);
        writeCols(out, p, sheet);
        writeSheetData(out, p, book, sheet);
        writeMergeCells(out, p, sheet);
        out += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>";
        out += "</worksheet>";
        return out;
    }
    const std::string &p = l.prefix;
    out.append(l.rootTag);
    bool dimensionDone = false, dataDone = false, mergeDone = false;
    // Writes dimension if still missing, then cols and sheetData, in that order, as the schema
    // places them.
    auto beforeData = [&]() {
        if (!dimensionDone) {
            writeDimension(out, p, sheet);
            dimensionDone = true;
        }
        writeCols(out, p, sheet);
        writeSheetData(out, p, book, sheet);
        dataDone = true;
    };
    for (const Segment &seg : l.segments) {
        if (seg.local == "dimension") {
            writeDimension(out, p, sheet);
            dimensionDone = true;
            continue;
        }
        // The original <cols> is dropped; the model's columns are written with sheetData.
        if (seg.local == "cols")
            continue;
        // An original without <dimension> gets one just before sheetViews or sheetFormatPr, where
        // the schema puts it.
        if (!dimensionDone && (seg.local == "sheetViews" || seg.local == "sheetFormatPr")) {
            writeDimension(out, p, sheet);
            dimensionDone = true;
        }
        if (seg.local == "sheetData") {
            beforeData();
            continue;
        }
        // The original <mergeCells> is dropped; the model's merges are written before the first
        // element that follows them.
        if (seg.local == "mergeCells")
            continue;
        // Any element other than the three that precede sheetData marks where sheetData belongs,
        // even when the original had none.
        if (!dataDone && (seg.local != "sheetPr" && seg.local != "sheetViews" && seg.local != "sheetFormatPr"))
            beforeData();
        if (dataDone && !mergeDone && followsMergeCells(seg.local)) {
            writeMergeCells(out, p, sheet);
            mergeDone = true;
        }
        out.append(seg.raw);
    }
    // With no later element to mark their place, sheetData and mergeCells go last, before the
    // root's end tag.
    if (!dataDone)
        beforeData();
    if (!mergeDone)
        writeMergeCells(out, p, sheet);
    out += "</";
    out.append(l.rootName);
    out += ">";
    return out;
}

} // namespace spreadsheet::xlsx
