/*
 * Serializes a Book into a BIFF8 workbook stream: a globals substream (BOF, settings, window,
 * fonts, number formats, XF table, styles, sheet list, link tables, shared strings) followed by
 * one substream per sheet. When the book was loaded from .xls, blobs kept in the `native` maps are
 * written back as they are, and only the parts the model can change are rebuilt.
 * BuildWorkbookStream drives the whole save. It maps loaded sheets to their current positions to
 * rewrite the link tables, then builds the shared-string table, using FormulaPlanner to skip text
 * cells whose text goes in a formula's STRING record. It then writes the globals, and finally each
 * sheet through SheetWriter, patching each BOUNDSHEET with its substream's offset. The XfTable and
 * SharedStrings are built once and read by every SheetWriter, so the indices cells write match
 * records already in the stream.
 */
#include "platform/spreadsheet/xls/workbook_writer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/spreadsheet/formula.h"
#include "platform/spreadsheet/xls/biff_record_reader.h"
#include "platform/spreadsheet/xls/biff_record_writer.h"
#include "platform/spreadsheet/xls/biff_records.h"
#include "platform/spreadsheet/xls/biff_text.h"
#include "platform/spreadsheet/xls/formula_codec.h"
#include "platform/spreadsheet/xls/rk.h"
#include "platform/spreadsheet/xls/sst.h"
#include "platform/spreadsheet/xls/xls_error.h"
#include "platform/spreadsheet/xls/xls_native.h"

namespace spreadsheet::xls {
namespace {

// Grid size of the format. Rows, columns and merges at or beyond it are skipped when writing,
// after CheckLimits has already rejected worksheets whose used area exceeds it.
constexpr std::uint32_t kRows = 65536;
constexpr std::uint32_t kColumns = 256;
// Longest cell text accepted, in UTF-16 units. It is checked both for shared strings and for
// formula STRING results.
constexpr std::size_t kMaxText = 32767;
constexpr std::size_t kMaxXfs = 4050;   // what Excel opens
// Opcodes that have no named constant among the rec:: records, written by number.
constexpr std::uint16_t kCOUNTRY = 0x008C;
constexpr std::uint16_t kMMS = 0x00C1;
constexpr std::uint16_t kPROT4REV = 0x01AF;
constexpr std::uint16_t kPROT4REVPASS = 0x01BC;
constexpr std::uint16_t kREFRESHALL = 0x01B7;

// Every limit and internal failure throws through here, so the half-built stream is dropped with
// the local writer and no partial result is returned.
[[noreturn]] void Fail(const std::string& text) { throw XlsError(text); }

// Body holding one little-endian word, for the single-setting records of the globals and sheet
// heads.
RecordBody U16Body(std::uint16_t v) {
    RecordBody b;
    b.U16(v);
    return b;
}

// The blob already holds whole records with their headers, so its bytes are appended unchanged
// with no new framing. A null blob writes nothing.
void WriteBlob(BiffRecordWriter& w, const std::string* blob) {
    if (!blob) return;
    auto& s = w.Stream();
    const auto bytes = native::AsBytes(*blob);
    s.insert(s.end(), bytes.begin(), bytes.end());
}

// Records of a verbatim blob, one by one (CONTINUE records separately).
std::vector<BiffRecord> SplitBlob(const std::string* blob) {
    // A null blob gives an empty list, so callers simply iterate nothing.
    std::vector<BiffRecord> out;
    if (!blob) return out;
    // Each BiffRecord keeps its CONTINUE pieces, which callers that rewrite records pass back
    // through Pieces().
    BiffRecordReader reader(native::AsBytes(*blob));
    BiffRecord r;
    while (reader.Next(r)) out.push_back(r);
    return out;
}

// Maps a model font index to its index in the file: 0 to 3 stay, and 4 and above move up by one
// (model 4 becomes 5, model 7 becomes 8). This matches the FONT loop, which writes fonts in model
// order, so the fifth record is read as index 5.
std::uint16_t FontIndexInFile(std::uint32_t modelIndex) {
    // Index 4 is never used in the file.
    return static_cast<std::uint16_t>(modelIndex < 4 ? modelIndex : modelIndex + 1);
}

RecordBody BuildFONT(const Font& f) {
    // A loaded font the model did not change, with a full body of at least 15 bytes, is copied
    // byte for byte.
    const bool keep = !f.changed && f.nativeIndex >= 0 && f.native.size() >= 15;
    RecordBody b;
    if (keep) {
        b.Bytes(native::AsBytes(f.native));
        return b;
    }
    std::uint16_t grbit = 0, sss = 0;
    std::uint8_t family = 0, charset = 0;
    // Otherwise the bits and fields the model does not hold are kept from the loaded body when it
    // has them: the other option bits, the escapement word, the family and the charset.
    if (f.native.size() >= 14) {
        RecordCursor cur(native::AsBytes(f.native), rec::FONT, 0);
        cur.U16();
        // Clears bits 0, 1 and 3 so that the model's bold, italic and strike flags replace them
        // below, while the other option bits survive.
        grbit = static_cast<std::uint16_t>(cur.U16() & ~0x000Bu);
        cur.U16();
        cur.U16();
        sss = cur.U16();
        cur.U8();
        family = cur.U8();
        charset = cur.U8();
    }
    // Bit 0 repeats the weight for readers that still look at it.
    grbit = static_cast<std::uint16_t>((grbit & ~0x0001u) | (f.bold ? 0x01 : 0) | (f.italic ? 0x02 : 0) | (f.strike ? 0x08 : 0));
    // Points to twentieths of a point: 11 pt gives 220. The result is clamped to 20..8191, so 0.5
    // pt is written as 20 and 500 pt as 8191.
    const double twips = std::clamp(std::round(f.size * 20), 20.0, 8191.0);
    // Only two weights are written, 700 or 400, so any other loaded weight is lost once the font
    // is rebuilt.
    b.U16(static_cast<std::uint16_t>(twips)).U16(grbit).U16(f.colorIndex).U16(f.bold ? 700 : 400).U16(sss);
    b.U8(f.underline).U8(family).U8(charset).U8(0);
    auto name = Utf8ToUtf16(f.name);
    // Text8 stores the length in one byte, so the name is cut to 255 UTF-16 units.
    if (name.size() > 255) name.resize(255);
    b.Text8(name);
    return b;
}

// Fallback cell XF body of 20 bytes, with font 0 and number format 0. It fills unused slots and is
// the base for formats that have no loaded bytes.
std::vector<std::byte> DefaultCellXf() {
    RecordBody b;
    b.U16(0).U16(0).U16(0x0001).U8(0x20).U8(0).U8(0).U8(0);
    b.U32((0x40u << 16) | (0x40u << 23)).U32(0x40u | (0x40u << 7)).U16(0x40 | (0x41 << 7));
    return b.Data();
}

// Style XF body for the default style slots. It differs from the cell version in its type word and
// in the byte after the alignment bytes, which is 0xF4 only when a nonzero font is given.
std::vector<std::byte> DefaultStyleXf(std::uint16_t font) {
    RecordBody b;
    b.U16(font).U16(0).U16(0xFFF5).U8(0x20).U8(0).U8(0).U8(font ? 0xF4 : 0x00);
    b.U32((0x40u << 16) | (0x40u << 23)).U32(0x40u | (0x40u << 7)).U16(0x40 | (0x41 << 7));
    return b.Data();
}

std::vector<std::byte> BuildXF(const Format& f) {
    // An unchanged loaded XF that is exactly 20 bytes is copied as it is.
    if (!f.changed && f.nativeIndex >= 0 && f.native.size() == 20) {
        auto bytes = native::AsBytes(f.native);
        return {bytes.begin(), bytes.end()};
    }
    // Otherwise the build starts from the loaded bytes, or from the default cell XF, so that
    // protection, colours and other fields the model does not hold stay as they were.
    std::vector<std::byte> body = f.native.size() == 20 ? std::vector<std::byte>(native::AsBytes(f.native).begin(),
                                                                                 native::AsBytes(f.native).end())
                                                        : DefaultCellXf();
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        body[at] = std::byte(static_cast<std::uint8_t>(v));
        body[at + 1] = std::byte(static_cast<std::uint8_t>(v >> 8));
    };
    put16(0, FontIndexInFile(f.font));
    // The model's number format index is capped at the largest value a word can hold.
    put16(2, static_cast<std::uint16_t>(std::min<std::uint32_t>(f.numberFormat, 0xFFFF)));
    const auto old = static_cast<std::uint8_t>(body[6]);
    // Bit 7 is kept. Horizontal alignment goes in bits 0-2, wrap in bit 3 and vertical alignment
    // in bits 4-6. For example horizontal 2 with wrap and vertical 1 gives 0x02|0x08|0x10 = 0x1A.
    body[6] = std::byte(static_cast<std::uint8_t>((old & 0x80) | (f.horizontal & 0x07) | (f.wrap ? 0x08 : 0) |
                                                  ((f.vertical & 0x07) << 4)));
    // Number format, font, alignment and borders are this format's own, not the style's.
    body[9] = std::byte(static_cast<std::uint8_t>(static_cast<std::uint8_t>(body[9]) | 0x3C));
    // Each border style takes a nibble, the first side low and the second high: left 1 and right 2
    // give 0x21.
    const std::uint8_t lr = static_cast<std::uint8_t>((f.borderLeft & 0x0F) | ((f.borderRight & 0x0F) << 4));
    const std::uint8_t tb = static_cast<std::uint8_t>((f.borderTop & 0x0F) | ((f.borderBottom & 0x0F) << 4));
    body[10] = std::byte(lr);
    body[11] = std::byte(tb);
    return body;
}

// XF bodies in file order, plus each model format's XF index. loadedStyles says the loaded slot
// numbering was kept, which decides whether the loaded STYLE records may be written.
struct XfTable {
    std::vector<std::vector<std::byte>> records;
    std::vector<std::uint16_t> formatToXf;
    bool loadedStyles = false;
};

XfTable BuildXfTable(const Book& book) {
    // XF slots are numbered as in the loaded file when its XF count and style XFs were saved.
    // Otherwise fifteen default style XFs come first. Formats that cannot return to their loaded
    // slot are appended after all slots.
    XfTable t;
    std::uint32_t loadedCount = 0;
    const std::string* count = book.origin == "xls" ? native::Find(book.native, native::kXfCount) : nullptr;
    const std::string* styleXfs = book.origin == "xls" ? native::Find(book.native, native::kStyleXfs) : nullptr;
    std::vector<std::optional<std::vector<std::byte>>> slots;
    // Each saved style entry is 22 bytes: a 2-byte slot index and a 20-byte body. An empty blob,
    // or one with a partial entry, falls back to the default layout.
    if (count && native::BlobU32(*count, loadedCount) && styleXfs && styleXfs->size() % 22 == 0 && !styleXfs->empty()) {
        t.loadedStyles = true;
        slots.resize(loadedCount);
        for (std::size_t at = 0; at < styleXfs->size(); at += 22) {
            const auto idx = static_cast<std::size_t>(static_cast<unsigned char>((*styleXfs)[at]) |
                                                      (static_cast<unsigned char>((*styleXfs)[at + 1]) << 8));
            // Entries whose index is at or past the saved count are dropped.
            if (idx >= slots.size()) continue;
            auto bytes = native::AsBytes(*styleXfs).subspan(at + 2, 20);
            slots[idx] = std::vector<std::byte>(bytes.begin(), bytes.end());
        }
    } else {
        // The fifteen style formats a new workbook starts with.
        for (int i = 0; i < 15; ++i)
            slots.push_back(DefaultStyleXf(static_cast<std::uint16_t>(i >= 1 && i <= 4 ? (i <= 2 ? 1 : 2) : 0)));
    }
    t.formatToXf.assign(book.formats.size(), 0);
    std::vector<std::size_t> fresh;
    for (std::size_t i = 0; i < book.formats.size(); ++i) {
        const Format& f = book.formats[i];
        const auto idx = static_cast<std::size_t>(f.nativeIndex);
        // A format returns to its loaded slot only when that slot is still empty. A second format
        // with the same nativeIndex, or one whose slot holds a style XF, is appended instead.
        if (t.loadedStyles && f.nativeIndex >= 0 && idx < slots.size() && !slots[idx]) {
            slots[idx] = BuildXF(f);
            t.formatToXf[i] = static_cast<std::uint16_t>(idx);
        } else {
            fresh.push_back(i);
        }
    }
    for (std::size_t i : fresh) {
        Format f = book.formats[i];
        // Clearing nativeIndex turns off BuildXF's copy of unchanged bytes, so the model's fields
        // are written over the base even when the format was not changed.
        f.nativeIndex = -1;
        // The new slot's index is the slot count before the push: with 20 slots the format gets XF
        // 20.
        t.formatToXf[i] = static_cast<std::uint16_t>(std::min<std::size_t>(slots.size(), 0xFFFF));
        slots.push_back(BuildXF(f));
    }
    // The check counts style and cell XFs together: 15 defaults plus 4036 formats gives 4051 and
    // fails.
    if (slots.size() > kMaxXfs)
        Fail(fmt::format("Troppi formati di cella per il formato .xls: {} (al massimo {})", slots.size(), kMaxXfs));
    // Slots that no style or format filled become default cell XFs, so every XF index below the
    // count exists.
    for (auto& s : slots) t.records.push_back(s ? std::move(*s) : DefaultCellXf());
    return t;
}

// Views into the sheet's native blob, valid only while that Sheet lives. rgce holds the loaded
// tokens and text the formula text that goes with them.
struct FormulaTemplate {
    std::span<const std::byte> rgce;
    std::string_view text;
};
using Templates = std::unordered_map<std::uint32_t, FormulaTemplate>;

Templates ReadTemplates(const Sheet& sheet) {
    // The blob is a run of entries: a u32 formula number, then a u32 length and that many token
    // bytes, then a u32 length and that many text bytes. A later entry with the same number
    // replaces an earlier one.
    Templates out;
    const std::string* blob = native::Find(sheet.native, native::kFormulaTemplates);
    if (!blob) return out;
    const auto bytes = native::AsBytes(*blob);
    RecordCursor cur(bytes, 0, 0);
    // Reading stops once fewer than the 12 bytes of three length words remain.
    while (cur.Remaining() >= 12) {
        const std::uint32_t number = cur.U32();
        const auto rgce = cur.Bytes(cur.U32());
        const auto text = cur.Bytes(cur.U32());
        out[number] = {rgce, std::string_view(reinterpret_cast<const char*>(text.data()), text.size())};
    }
    return out;
}

// What a save writes for a cell's formula: the token bytes, or none (the cell
// then keeps its value only). Loaded tokens are written as they were; after a
// structural edit moved their references they are rebuilt from the loaded
// tokens; formulas the program stored are compiled.
std::optional<std::vector<std::byte>> FormulaTokens(const Formula& f, std::uint32_t number, const Templates& templates,
                                                    bool linksKept) {
    if (!f.native.empty()) {
        auto bytes = native::AsBytes(f.native);
        // Loaded tokens are kept as they are unless they need the link tables and those are not
        // written.
        if (linksKept || !UsesLinkTables(bytes)) return std::vector<std::byte>(bytes.begin(), bytes.end());
    }
    // With no text there is nothing to rebuild or compile, so the cell keeps its value.
    if (f.text.empty()) return std::nullopt;
    // RetargetFormula maps the loaded tokens from their loaded text to the current text. If it
    // gives nothing, the formula is compiled from its text instead.
    if (auto t = templates.find(number); t != templates.end() && (linksKept || !UsesLinkTables(t->second.rgce)))
        if (auto rebuilt = RetargetFormula(t->second.rgce, t->second.text, f.text)) return rebuilt;
    std::vector<formula::Token> postfix;
    std::string error;
    // The compile error text is not used: a formula that does not compile keeps only its value.
    if (!formula::Compile(f.text, postfix, error)) return std::nullopt;
    return CompileFormula(postfix);
}

bool CellsMovedSinceLoad(const Sheet& sheet) {
    // kGridProbe holds a 1-based formula number. Any change to that formula's text from
    // kGridProbeText counts as cells having moved. A missing, zero or out-of-range number counts
    // as no movement.
    std::uint32_t number = 0;
    const std::string* probe = native::Find(sheet.native, native::kGridProbe);
    if (!probe || !native::BlobU32(*probe, number) || number == 0 || number > sheet.formulas.size()) return false;
    return sheet.formulas[number - 1].text != native::kGridProbeText;
}

// Decides, per formula cell of one sheet, what the save writes: the tokens of
// its FORMULA record and, for the first cell of an array formula, the ARRAY
// record after it. A cell that gets neither keeps its value only.
class FormulaPlanner {
public:
    // PlanArrays reads moved_, anyMoved_ and linksKept_. It runs in the body, after every member
    // has been initialized in declaration order.
    FormulaPlanner(const Sheet& sheet, bool linksKept, bool anyMoved)
        : sheet_(sheet), linksKept_(linksKept), templates_(ReadTemplates(sheet)), moved_(CellsMovedSinceLoad(sheet)),
          anyMoved_(anyMoved) {
        PlanArrays();
    }
    bool CellsMoved() const { return moved_; }

    std::optional<std::vector<std::byte>> Tokens(std::uint32_t row, const Cell& c) const {
        // Formula numbers are 1-based, and 0 means no formula. A number past the formula list
        // gives nothing.
        if (!c.formula || c.formula > sheet_.formulas.size()) return std::nullopt;
        const Formula& f = sheet_.formulas[c.formula - 1];
        if (f.type == Formula::Type::Array) {
            // An array member gets tokens only when its array was planned whole and the cell lies
            // inside the planned range. It then gets the first five bytes of the formula's native
            // data: the token pointing at the master cell.
            if (!arrays_.count(Master(f)) || !InArray(row, c.col, Master(f))) return std::nullopt;
            auto bytes = native::AsBytes(f.native).first(5);
            return std::vector<std::byte>(bytes.begin(), bytes.end());
        }
        // Types other than Normal and Array are never written back as formulas.
        if (f.type != Formula::Type::Normal) return std::nullopt;
        // Tokens without a text cannot follow moved cells: once cells of this
        // sheet (or, for references to other sheets, of any sheet) moved,
        // the cell keeps its value only.
        if (f.text.empty() && !f.native.empty() &&
            (moved_ || (anyMoved_ && UsesLinkTables(native::AsBytes(f.native)))))
            return std::nullopt;
        return FormulaTokens(f, c.formula, templates_, linksKept_);
    }
    // The ARRAY record body to write after the cell's FORMULA, if any.
    std::span<const std::byte> ArrayRecord(std::uint32_t row, const Cell& c) const {
        // The ARRAY body is everything after the five-byte member token, and only the master cell
        // of a planned array gets it.
        if (!c.formula || c.formula > sheet_.formulas.size()) return {};
        const Formula& f = sheet_.formulas[c.formula - 1];
        if (f.type != Formula::Type::Array || f.native.size() <= 5) return {};
        const auto key = Master(f);
        if (!arrays_.count(key) || key != std::make_pair(row, c.col)) return {};
        return native::AsBytes(f.native).subspan(5);
    }

private:
    using Key = std::pair<std::uint32_t, std::uint32_t>;
    static Key Master(const Formula& f) {
        // A body too short to hold a position gives a key of ~0u, which no cell inside the grid
        // has.
        if (f.native.size() < 5) return {~0u, ~0u};
        const auto b = [&](std::size_t i) { return static_cast<unsigned char>(f.native[i]); };
        // Bytes 1-2 are the master's row and bytes 3-4 its column, little-endian: 01 05 00 02 00
        // gives (5, 2).
        return {b(1) | (b(2) << 8), b(3) | (b(4) << 8)};
    }
    bool InArray(std::uint32_t row, std::uint32_t col, Key master) const {
        const Range& r = arrays_.at(master);
        return row >= r.firstRow && row <= r.lastRow && col >= r.firstCol && col <= r.lastCol;
    }
    // An array formula is written back only whole: unmoved cells, every cell
    // of its range still part of it, and its tokens still meaningful.
    void PlanArrays() {
        // Once cells of the sheet moved, no array is written back, and sheets without array
        // formulas skip both scans.
        if (moved_ || std::none_of(sheet_.formulas.begin(), sheet_.formulas.end(),
                                   [](const Formula& f) { return f.type == Formula::Type::Array; }))
            return;
        std::map<Key, Range> ranges;
        std::map<Key, std::size_t> members;
        for (const Row& r : sheet_.rows)
            for (const Cell& c : r.cells) {
                if (!c.formula || c.formula > sheet_.formulas.size()) continue;
                const Formula& f = sheet_.formulas[c.formula - 1];
                // Only members whose native data starts with a 0x01 byte and holds a full position
                // are counted.
                if (f.type != Formula::Type::Array || f.native.size() < 5 || static_cast<unsigned char>(f.native[0]) != 0x01)
                    continue;
                const Key key = Master(f);
                ++members[key];
                // 14 bytes cover the range (6), six skipped bytes and the token length word. Only
                // the master cell, at its own key position, reads the range.
                if (f.native.size() >= 5 + 14 && key == std::make_pair(r.index, c.col)) {
                    RecordCursor cur(native::AsBytes(f.native).subspan(5), rec::ARRAY, 0);
                    Range range;
                    range.firstRow = cur.U16();
                    range.lastRow = cur.U16();
                    range.firstCol = cur.U8();
                    range.lastCol = cur.U8();
                    cur.Skip(6);
                    const std::size_t cce = cur.U16();
                    // A token length longer than the data left leaves the array unplanned.
                    if (cce > cur.Remaining()) continue;
                    const auto tokens = cur.Bytes(cce);
                    // Tokens that need the link tables are dropped when those tables are not
                    // written, or when cells of any sheet moved.
                    if ((!linksKept_ || anyMoved_) && UsesLinkTables(tokens)) continue;
                    ranges[key] = range;
                }
            }
        for (const auto& [key, range] : ranges) {
            // Rows 2..4 by columns 1..2 gives 3 × 2 = 6 cells, and exactly 6 members must point at
            // that master.
            const std::size_t size = (range.lastRow - range.firstRow + 1u) * (range.lastCol - range.firstCol + 1u);
            if (members[key] == size) arrays_[key] = range;
        }
        // Members outside their master's range make the count right by chance only.
        for (const Row& r : sheet_.rows)
            for (const Cell& c : r.cells) {
                if (!c.formula || c.formula > sheet_.formulas.size()) continue;
                const Formula& f = sheet_.formulas[c.formula - 1];
                if (f.type == Formula::Type::Array && arrays_.count(Master(f)) && !InArray(r.index, c.col, Master(f)))
                    arrays_.erase(Master(f));
            }
    }

    // Held by reference, so the planner must not outlive the sheet. arrays_ maps each array's
    // master position to its range.
    const Sheet& sheet_;
    bool linksKept_;
    Templates templates_;
    bool moved_;
    bool anyMoved_;
    std::map<Key, Range> arrays_;
};

// The link records with their sheet numbers moved to where the sheets are
// now: the internal SUPBOOK's sheet count, EXTERNSHEET's sheet numbers and the
// NAME records' sheet scope. Nothing when a number cannot be followed (a sheet
// gone, a reference spanning several sheets, records split by CONTINUE).
std::optional<std::string> RemapLinks(const std::string& blob, const std::vector<int>& oldToNew, std::size_t newCount) {
    // oldToNew[i] is the current position of loaded sheet i. Any loaded sheet without a place
    // means the links cannot follow it.
    for (int n : oldToNew)
        if (n < 0) return std::nullopt;
    std::string out;
    std::vector<bool> selfBook;
    // Records are rebuilt one by one and appended to out in their loaded order. Each keeps its
    // CONTINUE pieces, with its body replaced by the edited copy.
    for (const BiffRecord& r : SplitBlob(&blob)) {
        std::vector<std::byte> body(r.body.begin(), r.body.end());
        auto get16 = [&](std::size_t at) {
            return static_cast<std::uint16_t>(static_cast<unsigned>(body[at]) | (static_cast<unsigned>(body[at + 1]) << 8));
        };
        auto put16 = [&](std::size_t at, std::uint16_t v) {
            body[at] = std::byte(static_cast<std::uint8_t>(v));
            body[at + 1] = std::byte(static_cast<std::uint8_t>(v >> 8));
        };
        // Only the first piece is edited, so an EXTERNSHEET or NAME split by CONTINUE cannot be
        // rewritten.
        if ((r.opcode == rec::EXTERNSHEET || r.opcode == rec::NAME) && !r.continues.empty()) return std::nullopt;
        if (r.opcode == rec::SUPBOOK) {
            // The book's own SUPBOOK is a 4-byte body whose second word is 0x0401. Its first word,
            // the sheet count, becomes the current count.
            const bool self = body.size() == 4 && get16(2) == 0x0401;
            if (self) put16(0, static_cast<std::uint16_t>(newCount));
            // selfBook is indexed in SUPBOOK order, which is the index EXTERNSHEET entries use.
            selfBook.push_back(self);
        } else if (r.opcode == rec::EXTERNSHEET) {
            // A count word comes first, then 6 bytes per entry, so 3 entries need 2 + 18 = 20
            // bytes.
            if (body.size() < 2 || body.size() < 2 + 6u * get16(0)) return std::nullopt;
            for (std::size_t k = 0, n = get16(0); k < n; ++k) {
                const std::size_t at = 2 + 6 * k;
                const std::uint16_t supbook = get16(at), first = get16(at + 2), last = get16(at + 4);
                // Entries for other books, for SUPBOOKs not yet seen, or with a first-sheet value
                // of 0xFFFE or more are left unchanged.
                if (supbook >= selfBook.size() || !selfBook[supbook] || first >= 0xFFFE) continue;
                if (first != last || first >= oldToNew.size()) return std::nullopt;
                // For example, old sheet 2 now at position 0 writes 0 into both the first and last
                // words.
                put16(at + 2, static_cast<std::uint16_t>(oldToNew[first]));
                put16(at + 4, static_cast<std::uint16_t>(oldToNew[first]));
            }
        } else if (r.opcode == rec::NAME) {
            if (body.size() < 10) return std::nullopt;
            const std::uint16_t scope = get16(8);  // 1-based sheet, 0 for the whole book
            if (scope != 0) {
                if (scope > oldToNew.size()) return std::nullopt;
                // For example scope 3 (old sheet 2), with that sheet now at position 0, becomes 1.
                put16(8, static_cast<std::uint16_t>(oldToNew[scope - 1] + 1));
            }
        }
        BiffRecord copy = r;
        copy.body = body;
        native::AppendRecord(out, copy);
    }
    return out;
}

// poolToSst maps a book string index to its SST index, or -1 when no LABELSST cell uses it.
// strings holds each used text once, in first-use order. formatting runs parallel to strings, with
// pointers into a map the caller must keep alive. refs counts every LABELSST cell.
struct SharedStrings {
    std::vector<std::int64_t> poolToSst;
    std::vector<std::u16string> strings;
    std::vector<const SstFormatting*> formatting;
    std::uint32_t refs = 0;
};

// Rich-text runs of the loaded shared strings by pool index (the pool starts
// with the loaded table, index for index).
std::unordered_map<std::uint32_t, SstFormatting> ReadSstFormatting(const std::string* blob) {
    // The blob is a run of entries: a u32 string index, then a u32 length and the run bytes, then
    // a u32 length and the phonetic bytes. Reading stops once fewer than 12 bytes remain.
    std::unordered_map<std::uint32_t, SstFormatting> out;
    if (!blob) return out;
    RecordCursor cur(native::AsBytes(*blob), rec::SST, 0);
    while (cur.Remaining() >= 12) {
        const std::uint32_t index = cur.U32();
        const auto runs = cur.Bytes(cur.U32());
        const auto phonetic = cur.Bytes(cur.U32());
        out[index] = {std::string(reinterpret_cast<const char*>(runs.data()), runs.size()),
                      std::string(reinterpret_cast<const char*>(phonetic.data()), phonetic.size())};
    }
    return out;
}

class SheetWriter {
public:
    SheetWriter(const Book& book, const Sheet& sheet, const XfTable& xfs, const SharedStrings& sst, bool linksKept,
                bool anyMoved, bool firstSheet)
        : book_(book), sheet_(sheet), xfs_(xfs), sst_(sst), first_(firstSheet),
          plan_(sheet, linksKept, anyMoved) {}
    void Write(BiffRecordWriter& w);

private:
    std::uint16_t Xf(std::int64_t format) const {
        // A negative or unknown format index falls back to model format 0's XF, which relies on
        // the book having at least one format.
        if (format < 0 || static_cast<std::size_t>(format) >= xfs_.formatToXf.size()) return xfs_.formatToXf[0];
        return xfs_.formatToXf[static_cast<std::size_t>(format)];
    }
    void WriteColumns(BiffRecordWriter& w);
    void WriteROW(BiffRecordWriter& w, const Row& row);
    void WriteCell(BiffRecordWriter& w, std::uint32_t row, const Cell& c);
    bool CellsMoved() const;
    void WriteTail(BiffRecordWriter& w, const std::string* blob);
    const Book& book_;
    const Sheet& sheet_;
    const XfTable& xfs_;
    const SharedStrings& sst_;
    bool first_;  // the active sheet
    FormulaPlanner plan_;
};

void SheetWriter::WriteColumns(BiffRecordWriter& w) {
    // Columns come in index order. Runs of consecutive columns with equal settings share one
    // COLINFO: columns 2, 3 and 4 alike give a single record spanning 2..4. Writing stops at the
    // first column outside the grid.
    auto it = sheet_.columns.begin();
    while (it != sheet_.columns.end() && it->first < kColumns) {
        auto run = it;
        std::uint32_t last = it->first;
        ++it;
        while (it != sheet_.columns.end() && it->first == last + 1 && it->first < kColumns && it->second == run->second) {
            last = it->first;
            ++it;
        }
        const Column& c = run->second;
        std::uint32_t flags = 0;
        if (!native::BlobU32(c.native, flags)) flags = 0;
        // Only bits 0x1700 of the loaded flag word are kept, and the hidden bit comes from the
        // model.
        flags = (flags & 0x1700u) | (c.hidden ? 1u : 0u);
        // Width in characters becomes 1/256ths, so 10 gives 2560, capped at 65535. A negative
        // width means no width set and writes 2340.
        const double width = c.width >= 0 ? std::min(c.width * 256.0, 65535.0) : 2340.0;
        RecordBody b;
        b.U16(static_cast<std::uint16_t>(run->first)).U16(static_cast<std::uint16_t>(last));
        b.U16(static_cast<std::uint16_t>(std::lround(width))).U16(Xf(c.format)).U16(static_cast<std::uint16_t>(flags)).U16(0);
        w.Write(rec::COLINFO, b);
    }
}

void SheetWriter::WriteROW(BiffRecordWriter& w, const Row& row) {
    // Defaults for a row with no loaded ROW body: height word 0x00FF, flags 0x0100, and no top
    // bits in the XF word.
    std::uint16_t height = 0x00FF, flags = 0x0100, xfWord = 0;
    if (row.native.size() >= 16) {
        RecordCursor cur(native::AsBytes(row.native), rec::ROW, 0);
        cur.Skip(6);
        height = cur.U16();
        cur.Skip(4);
        // Bits 0x0017 of the loaded flags survive, and 0x0100 is always set.
        flags = static_cast<std::uint16_t>((cur.U16() & 0x0017) | 0x0100);
        xfWord = static_cast<std::uint16_t>(cur.U16() & 0xF000);
    }
    if (row.height >= 0) {
        // Points to twentieths: 15 pt gives 300, clamped to 0..8192. The custom-height flag is
        // then set.
        height = static_cast<std::uint16_t>(std::clamp(std::lround(row.height * 20), 0L, 8192L));
        flags |= 0x0040;
    }
    if (row.hidden) flags |= 0x0020;
    if (row.format >= 0) flags |= 0x0080;
    const std::uint32_t first = row.cells.empty() ? 0 : row.cells.front().col;
    // Cells are taken as sorted by column: the record holds the first column and one past the
    // last. An empty row writes 0 and 0.
    const std::uint32_t limit = row.cells.empty() ? 0 : row.cells.back().col + 1;
    RecordBody b;
    b.U16(static_cast<std::uint16_t>(row.index)).U16(static_cast<std::uint16_t>(first)).U16(static_cast<std::uint16_t>(limit));
    // The XF index takes the low 12 bits of the last word, beside the loaded top four bits.
    b.U16(height).U16(0).U16(0).U16(flags).U16(static_cast<std::uint16_t>(xfWord | (Xf(row.format >= 0 ? row.format : 0) & 0x0FFF)));
    w.Write(rec::ROW, b);
}

void SheetWriter::WriteCell(BiffRecordWriter& w, std::uint32_t row, const Cell& c) {
    RecordBody b;
    // Row, column and XF start every cell record, whether it is a FORMULA or a plain value.
    b.U16(static_cast<std::uint16_t>(row)).U16(static_cast<std::uint16_t>(c.col)).U16(Xf(c.format));
    if (c.formula && c.formula <= sheet_.formulas.size()) {
        if (auto tokens = plan_.Tokens(row, c)) {
            // 22 is the size of the FORMULA record's fixed fields: 6 of position and XF, 8 of
            // result, 2 of flags, 4 reserved and 2 of token length.
            if (tokens->size() > rec::MAX_BODY - 22)
                Fail(fmt::format("Formula troppo lunga per il formato .xls nella cella {} del foglio \"{}\"",
                                 CellName(row, c.col), sheet_.name));
            std::optional<std::u16string> text;
            switch (c.kind) {
                // A number result with no cached value is written as 0.
                case CellKind::Number: b.F64(c.hasCachedValue ? c.number : 0); break;
                case CellKind::Text:
                    text = Utf8ToUtf16(book_.String(c.text));
                    // An empty text result uses the same result bytes as the default case, and
                    // text is reset so that no STRING record follows. A nonempty one is flagged
                    // with a first byte of 0, and its STRING record comes after.
                    if (text->empty()) { b.U8(3).U8(0).U8(0).U8(0).U8(0).U8(0).U16(0xFFFF); text.reset(); }
                    else b.U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U16(0xFFFF);
                    break;
                // A Boolean result has first byte 1 and its value in the third byte.
                case CellKind::Boolean: b.U8(1).U8(0).U8(c.number != 0 ? 1 : 0).U8(0).U8(0).U8(0).U16(0xFFFF); break;
                case CellKind::Error: {
                    const int code = ErrorCodeOf(book_.String(c.text));
                    // Error text with no known code is written as 0x2A.
                    b.U8(2).U8(0).U8(static_cast<std::uint8_t>(code < 0 ? 0x2A : code)).U8(0).U8(0).U8(0).U16(0xFFFF);
                    break;
                }
                default: b.U8(3).U8(0).U8(0).U8(0).U8(0).U8(0).U16(0xFFFF); break;
            }
            // Ask the reader to recalculate on load.
            b.U16(0x0002).U32(0).U16(static_cast<std::uint16_t>(tokens->size())).Bytes(*tokens);
            w.Write(rec::FORMULA, b);
            // The ARRAY record has to follow the FORMULA of its master cell directly, before any
            // STRING record.
            if (auto array = plan_.ArrayRecord(row, c); !array.empty()) w.Write(rec::ARRAY, array);
            if (text) {
                if (text->size() > kMaxText)
                    Fail(fmt::format("Testo di oltre {} caratteri nella cella {} del foglio \"{}\": il formato .xls non lo ammette",
                                     kMaxText, CellName(row, c.col), sheet_.name));
                // Text that fits Latin-1 is stored one byte per character; other text takes two.
                // ContinuedBody splits long text over CONTINUE pieces.
                const bool compressed = FitsLatin1(*text);
                ContinuedBody s;
                s.U16(static_cast<std::uint16_t>(text->size())).U8(compressed ? 0 : 1).Chars(*text, compressed);
                w.WritePieces(rec::STRING, s.TakePieces());
            }
            return;
        }
        // A formula that cannot be written back keeps its value.
    }
    switch (c.kind) {
        case CellKind::Number: {
            // Numbers that EncodeRK can hold take the 4-byte RK form; any other number takes an
            // 8-byte NUMBER record.
            if (auto rk = EncodeRK(c.number)) {
                b.U32(*rk);
                w.Write(rec::RK, b);
            } else {
                b.F64(c.number);
                w.Write(rec::NUMBER, b);
            }
            break;
        }
        case CellKind::Text: {
            // The SST pass registered every text cell that reaches this point. A pool index
            // without a slot means the two passes disagreed.
            const std::int64_t index = c.text < sst_.poolToSst.size() ? sst_.poolToSst[c.text] : -1;
            if (index < 0) Fail("Errore interno: testo senza posto nella tabella delle stringhe");
            b.U32(static_cast<std::uint32_t>(index));
            w.Write(rec::LABELSST, b);
            break;
        }
        // In BOOLERR the second byte tells the kinds apart: 0 for a Boolean and 1 for an error
        // code.
        case CellKind::Boolean: b.U8(c.number != 0 ? 1 : 0).U8(0); w.Write(rec::BOOLERR, b); break;
        case CellKind::Error: {
            const int code = ErrorCodeOf(book_.String(c.text));
            b.U8(static_cast<std::uint8_t>(code < 0 ? 0x2A : code)).U8(1);
            w.Write(rec::BOOLERR, b);
            break;
        }
        default: w.Write(rec::BLANK, b); break;
    }
}

bool SheetWriter::CellsMoved() const { return plan_.CellsMoved(); }

// Records kept from the file; once cells moved, those tied to cell positions
// (conditional formats, data validation, hyperlinks) would point at other
// cells and are left out.
void SheetWriter::WriteTail(BiffRecordWriter& w, const std::string* blob) {
    // Only loaded .xls books have tail blobs worth writing. For other origins nothing is written.
    if (!blob || blob->empty() || book_.origin != "xls") return;
    if (!CellsMoved()) {
        WriteBlob(w, blob);
        return;
    }
    // When cells moved, the blob is split into records and the opcodes below are dropped. Every
    // other record is written again with its CONTINUE pieces.
    for (const BiffRecord& r : SplitBlob(blob)) {
        switch (r.opcode) {
            case 0x01B0: case 0x01B1: case 0x01B2: case 0x01BE: case 0x01B8: case 0x0800: continue;
            default: break;
        }
        std::vector<std::vector<std::byte>> pieces;
        for (auto p : r.Pieces()) pieces.emplace_back(p.begin(), p.end());
        w.WritePieces(r.opcode, pieces);
    }
}

void SheetWriter::Write(BiffRecordWriter& w) {
    // Record order: BOF, head, COLINFO, DIMENSIONS, the row blocks, the first tail, WINDOW2 and
    // the view records, merges, the end blob and EOF.
    const std::string* head = native::Find(sheet_.native, native::kSheetHead);
    RecordBody bof;
    bof.U16(rec::BIFF8_VERSION).U16(rec::BOF_WORKSHEET).U16(0x0DBB).U16(0x07CC).U32(0).U32(0x06);
    w.Write(rec::BOF, bof);
    // The loaded head is replayed only for books loaded from .xls. Otherwise a fixed set of
    // default settings records is written.
    if (head && book_.origin == "xls") {
        WriteBlob(w, head);
    } else {
        w.Write(rec::CALCMODE, U16Body(1));
        w.Write(rec::CALCCOUNT, U16Body(100));
        w.Write(rec::REFMODE, U16Body(1));
        w.Write(rec::ITERATION, U16Body(0));
        RecordBody delta;
        delta.F64(0.001);
        w.Write(rec::DELTA, delta);
        RecordBody rowHeight;
        rowHeight.U16(0).U16(0x00FF);
        w.Write(rec::DEFAULTROWHEIGHT, rowHeight);
        w.Write(rec::WSBOOL, U16Body(0x04C1));
        w.Write(rec::DEFCOLWIDTH, U16Body(8));
    }
    WriteColumns(w);

    RecordBody dim;
    const bool any = sheet_.CellCount() > 0;
    // Rows and columns are written as first used and one past the last used. An empty sheet writes
    // zeros throughout.
    dim.U32(any ? sheet_.FirstUsedRow() : 0).U32(any ? sheet_.RowLimit() : 0);
    dim.U16(static_cast<std::uint16_t>(any ? sheet_.FirstUsedColumn() : 0))
        .U16(static_cast<std::uint16_t>(any ? sheet_.ColumnLimit() : 0)).U16(0);
    w.Write(rec::DIMENSIONS, dim);

    // Rows in blocks of 32: the ROW records of the block, then its cells.
    const auto& rows = sheet_.rows;
    std::size_t i = 0;
    // Rows are taken as sorted by index, and writing stops at the first row outside the grid.
    while (i < rows.size() && rows[i].index < kRows) {
        std::size_t end = i;
        // Block number is index / 32, so rows 5, 31 and 32 form blocks [5, 31] and [32].
        const std::uint32_t block = rows[i].index / 32;
        while (end < rows.size() && rows[end].index < kRows && rows[end].index / 32 == block) ++end;
        for (std::size_t k = i; k < end; ++k) {
            const Row& r = rows[k];
            // A ROW record is written only for rows that carry cells, hiding, height, format or
            // loaded data. The cells are written regardless.
            if (!r.cells.empty() || r.hidden || r.height >= 0 || r.format >= 0 || !r.native.empty()) WriteROW(w, r);
        }
        for (std::size_t k = i; k < end; ++k)
            for (const Cell& c : rows[k].cells) WriteCell(w, rows[k].index, c);
        i = end;
    }

    WriteTail(w, native::Find(sheet_.native, native::kSheetTail));
    // WINDOW2 and the view records after it (zoom, panes, selection), then the merged cells.
    const std::string* window = native::Find(sheet_.native, native::kWindow2);
    // The saved WINDOW2 keeps its 4-byte record header, so the option word sits at bytes 4-5.
    if (window && window->size() >= 4 + 2 && book_.origin == "xls") {
        std::string copy = *window;
        auto flags = static_cast<std::uint16_t>(static_cast<unsigned char>(copy[4]) | (static_cast<unsigned char>(copy[5]) << 8));
        // Exactly one sheet, the active one, keeps these bits; all others lose them.
        flags = static_cast<std::uint16_t>(first_ ? flags | 0x0600 : flags & ~0x0600u);  // selected, shown
        copy[4] = static_cast<char>(flags & 0xFF);
        copy[5] = static_cast<char>(flags >> 8);
        WriteBlob(w, &copy);
    } else {
        RecordBody b;
        // New sheets get the same option word as a loaded one, with the selected bits only on the
        // active sheet.
        b.U16(first_ ? 0x06B6 : 0x00B6).U16(0).U16(0).U32(0x40).U16(0).U16(0).U32(0);
        w.Write(rec::WINDOW2, b);
    }
    std::vector<Range> merges;
    for (Range m : sheet_.merges) {
        if (m.firstRow >= kRows || m.firstCol >= kColumns) continue;  // wholly outside the grid
        // A merge that starts inside the grid is clipped to it: rows 65530..70000 end at 65535.
        m.lastRow = std::min(m.lastRow, kRows - 1);
        m.lastCol = std::min(m.lastCol, kColumns - 1);
        merges.push_back(m);
    }
    // 1026 ranges make a body of 2 + 1026 × 8 = 8210 bytes. For example, 2000 merges give records
    // of 1026 and 974.
    for (std::size_t at = 0; at < merges.size(); at += 1026) {
        const std::size_t n = std::min<std::size_t>(1026, merges.size() - at);
        RecordBody b;
        b.U16(static_cast<std::uint16_t>(n));
        for (std::size_t k = at; k < at + n; ++k)
            b.U16(static_cast<std::uint16_t>(merges[k].firstRow)).U16(static_cast<std::uint16_t>(merges[k].lastRow))
                .U16(static_cast<std::uint16_t>(merges[k].firstCol)).U16(static_cast<std::uint16_t>(merges[k].lastCol));
        w.Write(rec::MERGEDCELLS, b);
    }
    WriteTail(w, native::Find(sheet_.native, native::kSheetEnd));
    w.Write(rec::EOF_, std::span<const std::byte>{});
}

void CheckLimits(const Book& book) {
    // Non-worksheet sheets with a saved substream are skipped, because that substream is written
    // back unchanged.
    for (const auto& s : book.sheets) {
        if (s->kind != SheetKind::Worksheet && native::Find(s->native, native::kSubstream)) continue;
        // RowLimit and ColumnLimit are one past the last used, so a limit of exactly 65536 rows
        // still fits.
        if (s->RowLimit() > kRows || s->ColumnLimit() > kColumns)
            Fail(fmt::format("Il foglio \"{}\" supera i limiti del formato .xls (65.536 righe e 256 colonne): salvarlo come .xlsx",
                             s->name));
    }
}

}  // namespace

std::vector<std::byte> BuildWorkbookStream(const Book& book) {
    // At least one sheet is required; the WINDOW1 and BOUNDSHEET handling below rely on it.
    if (book.sheets.empty()) Fail("Impossibile salvare una cartella di lavoro .xls senza fogli");
    CheckLimits(book);
    const bool loaded = book.origin == "xls";
    auto findBook = [&](std::string_view name) { return loaded ? native::Find(book.native, name) : nullptr; };

    // Link tables (other sheets, names) follow the sheets to their new places;
    // when they cannot, they are left out along with the formulas that need them.
    // Where each sheet of the loaded file stands now.
    std::vector<int> oldToNew;
    // oldToNew is built only when the loaded sheet count is known and no larger than the current
    // count. For example, with three loaded sheets and the first moved to the end, it is [2, 0,
    // 1]. Loaded sheets with no current place stay -1.
    if (std::uint32_t count = 0; findBook(native::kSheetCount) && native::BlobU32(*findBook(native::kSheetCount), count) &&
                                 count <= book.sheets.size()) {
        oldToNew.assign(count, -1);
        for (std::size_t i = 0; i < book.sheets.size(); ++i) {
            std::uint32_t index = 0;
            const std::string* b = native::Find(book.sheets[i]->native, native::kSheetIndex);
            if (b && native::BlobU32(*b, index) && index < count) oldToNew[index] = static_cast<int>(i);
        }
    }
    std::optional<std::string> links;
    // Links are kept only when a loaded link blob exists and sheet positions could be mapped;
    // otherwise links stays empty.
    if (const std::string* loadedLinks = findBook(native::kLinks); loadedLinks && !loadedLinks->empty() && !oldToNew.empty())
        links = RemapLinks(*loadedLinks, oldToNew, book.sheets.size());
    // Without the link tables, every formula or array that uses them is written as its value only.
    const bool linksKept = links.has_value();
    const bool anyMoved = std::any_of(book.sheets.begin(), book.sheets.end(),
                                      [](const auto& s) { return CellsMovedSinceLoad(*s); });

    // Shared strings: the texts of text cells, in pool order.
    SharedStrings sst;
    // The SST pass has to run before any record is written, because BuildSST needs all strings and
    // the reference count.
    sst.poolToSst.assign(book.StringCount(), -1);
    const auto richText = ReadSstFormatting(findBook(native::kSstFormatting));
    for (const auto& s : book.sheets) {
        // This planner matches the one each SheetWriter builds, so a cell skipped here is exactly
        // one whose formula gets written.
        const FormulaPlanner plan(*s, linksKept, anyMoved);
        for (const Row& r : s->rows)
            for (const Cell& c : r.cells) {
                if (c.kind != CellKind::Text || c.text >= book.StringCount()) continue;
                if (c.formula && plan.Tokens(r.index, c)) continue;  // a formula's text result goes in its STRING record
                ++sst.refs;
                // A text is converted and checked only on its first use. Later uses only add to
                // refs, so "A" in three cells gives refs 3 and one string.
                if (sst.poolToSst[c.text] < 0) {
                    auto text = Utf8ToUtf16(book.String(c.text));
                    if (text.size() > kMaxText)
                        Fail(fmt::format("Testo di oltre {} caratteri nella cella {} del foglio \"{}\": il formato .xls non lo ammette",
                                         kMaxText, CellName(r.index, c.col), s->name));
                    sst.poolToSst[c.text] = static_cast<std::int64_t>(sst.strings.size());
                    sst.strings.push_back(std::move(text));
                    auto f = richText.find(c.text);
                    // The pointer refers into richText, which lives until the function returns,
                    // past BuildSST.
                    sst.formatting.push_back(f != richText.end() ? &f->second : nullptr);
                }
            }
    }

    BiffRecordWriter w;
    RecordBody bof;
    // Same as the sheet BOF, except for the type word that marks the globals.
    bof.U16(rec::BIFF8_VERSION).U16(rec::BOF_GLOBALS).U16(0x0DBB).U16(0x07CC).U32(0).U32(0x06);
    w.Write(rec::BOF, bof);
    if (const std::string* head = findBook(native::kGlobalsHead)) {
        WriteBlob(w, head);
    } else {
        w.Write(rec::INTERFACEHDR, U16Body(0x04B0));
        w.Write(kMMS, U16Body(0));
        w.Write(rec::INTERFACEEND, std::span<const std::byte>{});
        RecordBody access;
        access.Text16(u"Studio Velmora");
        while (access.Size() < 112) access.U8(0x20);
        w.Write(rec::WRITEACCESS, access);
    }
    w.Write(rec::CODEPAGE, U16Body(0x04B0));
    // These default settings and protection records are written only when no loaded globals head
    // was written back.
    if (!findBook(native::kGlobalsHead)) {
        w.Write(rec::DSF, U16Body(0));
        w.Write(rec::FNGROUPCOUNT, U16Body(14));
        w.Write(rec::WINDOWPROTECT, U16Body(0));
        w.Write(rec::PROTECT, U16Body(0));
        w.Write(rec::PASSWORD, U16Body(0));
        w.Write(kPROT4REV, U16Body(0));
        w.Write(kPROT4REVPASS, U16Body(0));
    }
    // Index of the sheet whose WINDOW2 is marked selected. It stays 0 unless the loaded active
    // sheet still has a place.
    std::size_t active = 0;
    {
        // The active and first shown sheet must exist.
        RecordBody win;
        // Default 18-byte WINDOW1 body, used when none was loaded.
        win.U16(0).U16(0).U16(0x4000).U16(0x2000).U16(0x0038).U16(0).U16(0).U16(1).U16(0x0258);
        auto body = win.Data();
        const std::string* loadedWin = findBook(native::kWindow1);
        // The loaded WINDOW1 is stored with its 4-byte record header, so the body starts at byte
        // 4.
        if (loadedWin && loadedWin->size() >= 4 + 18) {
            auto bytes = native::AsBytes(*loadedWin).subspan(4, 18);
            body.assign(bytes.begin(), bytes.end());
        }
        auto fix = [&](std::size_t at, std::uint16_t lo, std::uint16_t hi) {
            std::uint16_t v = static_cast<std::uint16_t>(static_cast<unsigned>(body[at]) | (static_cast<unsigned>(body[at + 1]) << 8));
            v = std::clamp(v, lo, hi);
            body[at] = std::byte(static_cast<std::uint8_t>(v));
            body[at + 1] = std::byte(static_cast<std::uint8_t>(v >> 8));
        };
        // The active sheet is the one that was active, wherever it went; one
        // sheet is selected, so no sheets open grouped.
        const std::uint16_t oldActive = static_cast<std::uint16_t>(static_cast<unsigned>(body[10]) | (static_cast<unsigned>(body[11]) << 8));
        if (oldActive < oldToNew.size() && oldToNew[oldActive] >= 0) active = static_cast<std::size_t>(oldToNew[oldActive]);
        body[10] = std::byte(static_cast<std::uint8_t>(active));
        body[11] = std::byte(static_cast<std::uint8_t>(active >> 8));
        // The first visible tab, at bytes 12-13, is clamped to at most the active sheet so the
        // active tab is in view.
        fix(12, 0, static_cast<std::uint16_t>(active));
        // The selected-tab count is set to 1.
        body[14] = std::byte{1};
        body[15] = std::byte{0};
        w.Write(rec::WINDOW1, body);
    }
    if (!findBook(native::kGlobalsHead)) {
        w.Write(rec::BACKUP, U16Body(0));
        w.Write(rec::HIDEOBJ, U16Body(0));
    }
    w.Write(rec::DATEMODE, U16Body(book.date1904 ? 1 : 0));
    if (!findBook(native::kGlobalsHead)) {
        w.Write(rec::PRECISION, U16Body(1));
        w.Write(kREFRESHALL, U16Body(0));
        w.Write(rec::BOOKBOOL, U16Body(0));
    }

    // Fonts: at least four, as readers expect the four default ones.
    for (std::size_t i = 0; i < book.fonts.size(); ++i) w.Write(rec::FONT, BuildFONT(book.fonts[i]));
    // Padding to four fonts copies font 0, marked changed so it is rebuilt, which requires at
    // least one font in the book.
    for (std::size_t i = book.fonts.size(); i < 4; ++i) {
        Font copy = book.fonts[0];
        copy.changed = true;
        w.Write(rec::FONT, BuildFONT(copy));
    }
    for (const auto& [id, code] : book.numberFormats) {
        auto text = Utf8ToUtf16(code);
        // FORMAT text is cut to 255 UTF-16 units.
        if (text.size() > 255) text.resize(255);
        RecordBody b;
        b.U16(static_cast<std::uint16_t>(id)).Text16(text);
        w.Write(rec::FORMAT, b);
    }
    // XFs follow the fonts and formats they refer to. They are written in slot order, so record
    // positions equal the indices in formatToXf.
    const XfTable xfs = BuildXfTable(book);
    for (const auto& x : xfs.records) w.Write(rec::XF, x);
    // Loaded STYLE records point at XF indices, so they are written only when the loaded slot
    // numbering was kept. Otherwise a single STYLE record is written.
    if (const std::string* styles = xfs.loadedStyles ? findBook(native::kStyles) : nullptr; styles && !styles->empty()) {
        WriteBlob(w, styles);
    } else {
        RecordBody normal;
        normal.U16(0x8000).U8(0).U8(0xFF);
        w.Write(rec::STYLE, normal);
    }
    if (const std::string* mid = findBook(native::kGlobalsMid)) WriteBlob(w, mid);
    else w.Write(rec::USESELFS, U16Body(1));

    // Each BOUNDSHEET's first body field is its substream offset, 4 bytes past the record start.
    // It is written as 0 here and patched once the substream is placed.
    std::vector<std::size_t> sheetOffsetAt;
    for (const auto& s : book.sheets) {
        std::uint32_t type = 0;
        // The loaded sheet type is used only for non-worksheets; worksheets write type 0.
        if (const std::string* t = native::Find(s->native, native::kSheetType); t && s->kind != SheetKind::Worksheet)
            native::BlobU32(*t, type);
        RecordBody b;
        b.U32(0).U8(static_cast<std::uint8_t>(s->visibility)).U8(static_cast<std::uint8_t>(type));
        b.Text8(Utf8ToUtf16(s->name));
        sheetOffsetAt.push_back(w.Offset() + 4);
        w.Write(rec::BOUNDSHEET, b);
    }
    // COUNTRY leads the records after the sheet list, then the link tables, then the rest.
    const auto tail = SplitBlob(findBook(native::kGlobalsTail));
    // COUNTRY goes first. A new book gets a default one, while a loaded book that had none gets
    // none.
    bool countryWritten = false;
    for (const auto& r : tail)
        if (r.opcode == kCOUNTRY) {
            w.Write(r.opcode, r.body);
            countryWritten = true;
        }
    if (!countryWritten && !loaded) {
        RecordBody c;
        c.U16(39).U16(39);
        w.Write(kCOUNTRY, c);
    }
    // The rewritten link tables come after COUNTRY and before the other tail records.
    if (links) WriteBlob(w, &*links);
    for (const auto& r : tail) {
        if (r.opcode == kCOUNTRY) continue;
        std::vector<std::vector<std::byte>> pieces;
        for (auto p : r.Pieces()) pieces.emplace_back(p.begin(), p.end());
        w.WritePieces(r.opcode, pieces);
    }
    // BuildSST is given the offset at which the SST starts, for the positions its EXTSST lists.
    const auto table = BuildSST(sst.strings, sst.refs, w.Offset(), &sst.formatting);
    w.WritePieces(rec::SST, table.pieces);
    w.Write(rec::EXTSST, table.extsst);
    w.Write(rec::EOF_, std::span<const std::byte>{});

    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        const Sheet& s = *book.sheets[i];
        // The BOUNDSHEET offset field is 32 bits, so the substream must start below 4 GiB.
        if (w.Offset() > 0xFFFFFFFFu) Fail("Cartella di lavoro troppo grande per il formato .xls");
        w.PatchU32(sheetOffsetAt[i], static_cast<std::uint32_t>(w.Offset()));
        // Non-worksheet sheets with a saved substream are written back unchanged, in place of a
        // rebuilt substream.
        if (const std::string* sub = native::Find(s.native, native::kSubstream); sub && s.kind != SheetKind::Worksheet) {
            WriteBlob(w, sub);
            continue;
        }
        // Only the sheet at index active is written as selected and shown.
        SheetWriter(book, s, xfs, sst, linksKept, anyMoved, i == active).Write(w);
    }
    return std::move(w.Stream());
}

}  // namespace spreadsheet::xls
