#include "platform/spreadsheet/xls/workbook_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/spreadsheet/xls/biff_record_reader.h"
#include "platform/spreadsheet/xls/biff_record_writer.h"
#include "platform/spreadsheet/xls/biff_records.h"
#include "platform/spreadsheet/xls/biff_text.h"
#include "platform/spreadsheet/xls/code_page.h"
#include "platform/spreadsheet/xls/formula_codec.h"
#include "platform/spreadsheet/xls/rk.h"
#include "platform/spreadsheet/xls/sst.h"
#include "platform/spreadsheet/xls/xls_native.h"

namespace spreadsheet::xls {
namespace {

constexpr std::uint16_t kTABID = 0x013D;
constexpr std::uint16_t kEXTERNNAME = 0x0023;
constexpr std::uint16_t kXCT = 0x0059;
constexpr std::uint16_t kCRN = 0x005A;
constexpr std::uint16_t kXFCRC = 0x087C;
constexpr std::uint16_t kXFEXT = 0x087D;
constexpr std::uint16_t kSTYLEEXT = 0x0892;
constexpr std::size_t kMaxXfs = 65536;    // beyond what a 16-bit cell XF index can reach
constexpr std::size_t kMaxFonts = 65536;

bool IsLinkRecord(std::uint16_t id) {
    return id == rec::SUPBOOK || id == rec::EXTERNSHEET || id == rec::NAME || id == kEXTERNNAME || id == kXCT ||
           id == kCRN;
}

bool IsCellRecord(std::uint16_t id) {
    switch (id) {
        case rec::NUMBER: case rec::RK: case rec::MULRK: case rec::LABELSST: case rec::LABEL: case rec::RSTRING:
        case rec::BOOLERR: case rec::BLANK: case rec::MULBLANK: case rec::FORMULA: case rec::FORMULA3:
        case rec::FORMULA4: case rec::STRING: case rec::SHRFMLA: case rec::ARRAY: case rec::TABLEOP: case rec::ROW:
        case rec::DBCELL:
            return true;
        default:
            return false;
    }
}

[[noreturn]] void Fail(const std::string& text) { throw XlsError(text); }

// The text of a STRING record (a formula's text result). Earlier versions of
// this program cut a long one at the record limit like any other body, so its
// CONTINUE records lack the option byte each must start with and may split a
// character: a record whose bytes after the header are the characters and
// nothing else is read that way when it does not read as BIFF8 lays it out.
std::string ReadSTRING(const BiffRecord& r) {
    PieceReader in(r.Pieces(), r.opcode, r.offset);
    const std::size_t cch = in.U16();
    const bool high = in.U8() & 0x01;
    std::optional<std::string> text;
    std::string error;
    try {
        text = in.Utf8Chars(cch, high);
        if (in.Remaining() == 0 || r.continues.empty()) return *text;
    } catch (const XlsError& e) {
        error = e.what();
    }
    const std::vector<std::byte> joined = r.Joined();
    if (!r.continues.empty() && joined.size() - 3 == cch * (high ? 2 : 1)) {
        PieceReader whole({joined}, r.opcode, r.offset);
        whole.Skip(3);
        return whole.Utf8Chars(cch, high);
    }
    if (text) return *text;
    throw XlsError(error);
}

// The BOF record's version: BIFF8, or BIFF5 (Excel 5.0/95); older ones are refused.
// Some writers of Excel 5 files fill the version's low byte too (0x0580): its
// high byte tells the version.
std::uint16_t CheckBof(const BiffRecord& r, std::uint16_t expectedType, const char* where) {
    if (r.opcode != rec::BOF) {
        if (r.opcode == 0x0009 || r.opcode == 0x0209 || r.opcode == 0x0409)
            Fail("Formato Excel non supportato: file di Excel 2.x-4.x (BIFF2-BIFF4); salvarlo come Excel 97-2003");
        Fail(fmt::format("File .xls danneggiato: manca il record BOF all'inizio {} (posizione 0x{:X})", where, r.offset));
    }
    auto cur = r.Cursor();
    const std::uint16_t version = cur.U16();
    const std::uint16_t type = cur.U16();
    if (version == 0x0400 || version == 0x0300 || version == 0x0200)
        Fail("Formato Excel non supportato: file di Excel 2.x-4.x (BIFF2-BIFF4); salvarlo come Excel 97-2003");
    const bool biff5 = (version & 0xFF00) == rec::BIFF5_VERSION;
    if (version != rec::BIFF8_VERSION && !biff5)
        Fail(fmt::format("Formato Excel non supportato: versione BIFF 0x{:04X} {}", version, where));
    if (expectedType && type != expectedType)
        Fail(fmt::format("File .xls danneggiato: il record BOF {} ha tipo 0x{:04X}", where, type));
    return biff5 ? rec::BIFF5_VERSION : version;
}

struct SheetEntry {
    std::uint32_t offset;
    std::uint8_t visibility;
    std::uint8_t type;
    std::string name;
};

struct Globals {
    std::uint16_t version = 0;            // of the globals' BOF record
    std::optional<CodePage> codePage;     // Excel 5.0/95: what its 8-bit texts are written in
    std::vector<SheetEntry> sheets;
    std::vector<std::string> sst;       // UTF-8; moved into the pool once the globals are read
    std::size_t sstCount = 0;
    std::vector<int> xfToFormat;          // XF index -> model format, -1 for style XFs
    std::vector<std::string> sheetByXti;  // EXTERNSHEET index -> sheet name, "" when not a local sheet

    bool Biff5() const { return version == rec::BIFF5_VERSION; }
};

// Excel 5.0/95 spells the name as a byte string in its code page.
Font ReadFONT(const BiffRecord& r, const CodePage* codePage) {
    auto cur = r.Cursor();
    Font f;
    f.size = cur.U16() / 20.0;
    const std::uint16_t grbit = cur.U16();
    f.italic = grbit & 0x02;
    f.strike = grbit & 0x08;
    f.colorIndex = cur.U16();
    f.bold = cur.U16() >= 700;
    cur.U16();  // super/subscript
    f.underline = cur.U8();
    cur.Skip(3);  // family, character set, reserved
    if (codePage) {
        f.name = codePage->Read8(cur);
    } else {
        f.name = Utf16ToUtf8(ReadText8(cur));
        f.native.assign(reinterpret_cast<const char*>(r.body.data()), r.body.size());
    }
    return f;
}

// A number format whose text is damaged (longer than its record, or empty)
// costs only itself, never the workbook: a custom one reads as General and a
// built-in one keeps its built-in meaning. Cells keep their format id.
void ReadFORMAT(const BiffRecord& r, const CodePage* codePage, Book& book) {
    if (r.body.size() < 2) return;  // not even the format's id
    auto cur = r.Cursor();
    const std::uint16_t id = cur.U16();
    std::string code;
    try {
        code = codePage ? codePage->Read8(cur) : Utf16ToUtf8(ReadText16(cur));
    } catch (const XlsError&) {
        // a text running past the record reads as no text
    }
    if (!code.empty()) book.numberFormats[id] = std::move(code);
    else if (id >= 164) book.numberFormats[id] = "General";
}

// The two layouts share their first seven bytes; the borders differ.
Format FormatFromXF(RecordCursor& cur, std::size_t fontCount, bool biff5) {
    Format f;
    std::uint32_t ifnt = cur.U16();
    // Font index 4 does not exist; indices above it are one past the table position.
    if (ifnt == 4 || (ifnt > 4 ? ifnt - 1 : ifnt) >= fontCount) ifnt = 0;
    else if (ifnt > 4) ifnt -= 1;
    f.font = ifnt;
    f.numberFormat = cur.U16();
    cur.U16();  // protection, style flag, parent
    const std::uint8_t align = cur.U8();
    f.horizontal = align & 0x07;
    f.wrap = align & 0x08;
    f.vertical = (align >> 4) & 0x07;
    if (biff5) {
        cur.U8();  // orientation, used attributes
        const std::uint32_t area = cur.U32();  // background, bottom line
        const std::uint32_t lines = cur.U32();
        f.borderBottom = (area >> 22) & 0x07;
        f.borderTop = lines & 0x07;
        f.borderLeft = (lines >> 3) & 0x07;
        f.borderRight = (lines >> 6) & 0x07;
        return f;
    }
    cur.Skip(3);  // rotation, indent, used attributes
    const std::uint32_t borders = cur.U32();
    f.borderLeft = borders & 0x0F;
    f.borderRight = (borders >> 4) & 0x0F;
    f.borderTop = (borders >> 8) & 0x0F;
    f.borderBottom = (borders >> 12) & 0x0F;
    return f;
}

// Sheet names by EXTERNSHEET index, for formulas that name other sheets.
void ReadLinks(const std::vector<BiffRecord>& links, Globals& g) {
    std::vector<bool> selfBook;  // per SUPBOOK: does it describe this workbook?
    for (const auto& r : links) {
        if (r.opcode == rec::SUPBOOK) {
            auto cur = r.Cursor();
            bool self = false;
            if (cur.Remaining() == 4) {
                cur.U16();
                self = cur.U16() == 0x0401;
            }
            selfBook.push_back(self);
        } else if (r.opcode == rec::EXTERNSHEET) {
            auto cur = r.Cursor();
            const std::size_t count = cur.U16();
            cur.Require(count <= cur.Remaining() / 6, "più fogli esterni di quanti il record ne contenga");
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint16_t book = cur.U16();
                const std::uint16_t first = cur.U16();
                const std::uint16_t last = cur.U16();
                std::string name;
                if (book < selfBook.size() && selfBook[book] && first == last && first < g.sheets.size())
                    name = g.sheets[first].name;
                g.sheetByXti.push_back(name);
            }
        }
    }
}

void ReadGlobals(std::span<const std::byte> stream, Book& book, Globals& g) {
    BiffRecordReader reader(stream);
    BiffRecord r;
    if (!reader.Next(r)) Fail("File .xls vuoto: il flusso Workbook non contiene record");
    g.version = CheckBof(r, rec::BOF_GLOBALS, "del flusso Workbook");
    const bool biff5 = g.Biff5();
    if (biff5) g.codePage.emplace(1252);  // unless a CODEPAGE record says otherwise

    book.fonts.clear();
    book.formats.clear();
    std::string head, mid, tail, links, styleXfs, styles;
    std::vector<BiffRecord> linkRecords;
    std::size_t xfCount = 0;
    bool seenFont = false, seenSheet = false, ended = false;
    while (reader.Next(r)) {
        auto cur = r.Cursor();
        switch (r.opcode) {
            case rec::EOF_: ended = true; break;
            case rec::FILEPASS:
                Fail("La cartella di lavoro è protetta da password (cifrata): aprirla in Excel, togliere la password e salvarla di nuovo");
            case rec::BOF:
                Fail(fmt::format("File .xls danneggiato: record BOF inatteso alla posizione 0x{:X}", r.offset));
            case rec::CODEPAGE:
                // BIFF8 texts are UTF-16 or compressed Latin-1 whatever it says.
                if (biff5) g.codePage.emplace(cur.U16());
                break;
            case rec::DATEMODE: book.date1904 = cur.U16() == 1; break;
            case rec::WINDOW1:
                if (!biff5) native::AppendRecord(native::Slot(book.native, native::kWindow1), r);
                break;
            case rec::FONT:
                seenFont = true;
                if (book.fonts.size() >= kMaxFonts) cur.Fail("troppi caratteri (FONT)");
                book.fonts.push_back(ReadFONT(r, biff5 ? &*g.codePage : nullptr));
                book.fonts.back().nativeIndex = static_cast<int32_t>(book.fonts.size() - 1);
                break;
            case rec::FORMAT: ReadFORMAT(r, biff5 ? &*g.codePage : nullptr, book); break;
            case rec::XF: {
                seenFont = true;
                if (xfCount >= kMaxXfs) cur.Fail("troppi formati di cella (XF)");
                cur.Require(r.body.size() >= (biff5 ? 16 : 20), "record XF troppo corto");
                auto peek = r.Cursor();
                peek.Skip(4);
                const bool style = peek.U16() & 0x0004;
                if (style) {
                    if (!biff5) {
                        const auto idx = static_cast<std::uint16_t>(xfCount);
                        styleXfs.push_back(static_cast<char>(idx & 0xFF));
                        styleXfs.push_back(static_cast<char>(idx >> 8));
                        styleXfs.append(reinterpret_cast<const char*>(r.body.data()), 20);
                    }
                    g.xfToFormat.push_back(-1);
                } else {
                    Format f = FormatFromXF(cur, book.fonts.size(), biff5);
                    if (!biff5) f.native.assign(reinterpret_cast<const char*>(r.body.data()), 20);
                    f.nativeIndex = static_cast<int32_t>(xfCount);
                    g.xfToFormat.push_back(static_cast<int>(book.formats.size()));
                    book.formats.push_back(std::move(f));
                }
                ++xfCount;
                break;
            }
            case rec::STYLE: native::AppendRecord(styles, r); break;
            case kXFCRC: case kXFEXT: case kSTYLEEXT: break;  // tied to XF positions; Excel rebuilds them
            case rec::BOUNDSHEET: {
                seenSheet = true;
                SheetEntry e;
                e.offset = cur.U32();
                e.visibility = cur.U8() & 0x03;
                e.type = cur.U8();
                e.name = biff5 ? g.codePage->Read8(cur) : Utf16ToUtf8(ReadText8(cur));
                g.sheets.push_back(std::move(e));
                break;
            }
            case kTABID: break;  // one id per sheet: rebuilt by whoever needs it
            case rec::SST: {
                // Rich-text runs matter only to a save.
                std::vector<std::pair<std::uint32_t, SstFormatting>> formatting;
                g.sst = ReadSST(r, book.forReading ? nullptr : &formatting);
                std::string& blob = native::Slot(book.native, native::kSstFormatting);
                for (const auto& [index, f] : formatting) {
                    blob += native::U32Blob(index);
                    blob += native::U32Blob(static_cast<std::uint32_t>(f.runs.size()));
                    blob += f.runs;
                    blob += native::U32Blob(static_cast<std::uint32_t>(f.phonetic.size()));
                    blob += f.phonetic;
                }
                break;
            }
            case rec::EXTSST: break;
            default:
                if (IsLinkRecord(r.opcode)) {
                    native::AppendRecord(links, r);
                    linkRecords.push_back(r);
                } else {
                    native::AppendRecord(seenSheet ? tail : seenFont ? mid : head, r);
                }
        }
        if (ended) break;
    }
    if (!ended) Fail("File .xls troncato: manca il record EOF della parte globale");
    if (book.fonts.empty()) book.fonts.push_back(Font{});
    if (book.formats.empty()) {
        // No cell format at all: cells then use the default format.
        book.formats.push_back(Format{});
    }
    for (auto& f : book.formats)
        if (f.font >= book.fonts.size()) f.font = 0;
    // Excel 5's own records have no place in the Excel 97 file a save writes,
    // and its link tables are laid out otherwise: none of them is kept.
    if (biff5) return;
    ReadLinks(linkRecords, g);
    native::Slot(book.native, native::kGlobalsHead) = std::move(head);
    native::Slot(book.native, native::kGlobalsMid) = std::move(mid);
    native::Slot(book.native, native::kGlobalsTail) = std::move(tail);
    native::Slot(book.native, native::kLinks) = std::move(links);
    native::Slot(book.native, native::kStyleXfs) = std::move(styleXfs);
    native::Slot(book.native, native::kStyles) = std::move(styles);
    native::Slot(book.native, native::kXfCount) = native::U32Blob(static_cast<std::uint32_t>(xfCount));
    native::Slot(book.native, native::kSheetCount) = native::U32Blob(static_cast<std::uint32_t>(g.sheets.size()));
}

// One worksheet substream.
class SheetReader {
public:
    SheetReader(Book& book, Sheet& sheet, const Globals& g) : book_(book), sheet_(sheet), g_(g) {}
    void Read(BiffRecordReader& reader);

private:
    std::uint32_t FormatOf(std::uint16_t xf) const {
        if (xf < g_.xfToFormat.size() && g_.xfToFormat[xf] >= 0) return static_cast<std::uint32_t>(g_.xfToFormat[xf]);
        return 0;  // a style XF or none at all: the default format
    }
    Cell& Put(RecordCursor& cur, std::uint32_t row, std::uint32_t col, std::uint16_t xf) {
        cur.Require(col < kMaxColumns, "colonna oltre i limiti del foglio");
        pendingString_ = nullptr;
        Cell& c = Place(row, col);
        c = Cell{};
        c.col = col;
        c.format = FormatOf(xf);
        return c;
    }
    // Cells come row by row: those of the row being read gather here and go into
    // the sheet in one piece, so each row's cells take one allocation of their size.
    Cell& Place(std::uint32_t row, std::uint32_t col) {
        if (!rowCells_.empty() && row == rowIndex_ && rowCells_.back().col < col) return rowCells_.emplace_back();
        FlushRow();
        // A row that already has cells (records out of order) takes the cell in place.
        if (std::int64_t{row} <= lastRowWithCells_) {
            if (const Row* existing = sheet_.FindRow(row); existing && !existing->cells.empty())
                return sheet_.Put(row, col);
        }
        rowIndex_ = row;
        return rowCells_.emplace_back();
    }
    void FlushRow() {
        if (rowCells_.empty()) return;
        // The row's ROW record, when there is one, came with its block of 32 just before.
        auto& rows = sheet_.rows;
        Row* target = nullptr;
        for (std::size_t i = rows.size(); !target && i > 0 && i + 32 > rows.size() && rows[i - 1].index >= rowIndex_; --i)
            if (rows[i - 1].index == rowIndex_) target = &rows[i - 1];
        if (!target) target = &sheet_.TouchRow(rowIndex_);
        target->cells.assign(rowCells_.begin(), rowCells_.end());
        lastRowWithCells_ = std::max<std::int64_t>(lastRowWithCells_, rowIndex_);
        rowCells_.clear();
    }
    void ReadFORMULA(const BiffRecord& r);
    void ReadCOLINFO(RecordCursor& cur);
    void ReadROW(const BiffRecord& r);
    void ResolveShared();
    struct PendingShared;
    bool ResolveArray(const PendingShared& p, const Cell& c, Formula& f);
    void KeepTemplate(std::uint32_t number, std::span<const std::byte> rgce, const std::string& text);

    Book& book_;
    Sheet& sheet_;
    const Globals& g_;
    Cell* pendingString_ = nullptr;
    std::vector<Cell> rowCells_;
    std::uint32_t rowIndex_ = 0;
    std::int64_t lastRowWithCells_ = -1;  // in the sheet, gathered rows flushed
    struct PendingShared { std::uint32_t row, col, master_row, master_col; };
    std::vector<PendingShared> shared_;
    struct ArrayFormula {
        Range range;
        std::vector<std::byte> rgce;
        std::string record;  // the ARRAY record body
    };
    std::map<std::pair<std::uint32_t, std::uint32_t>, ArrayFormula> arrays_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::byte>> sharedTokens_;
    std::string templates_;
};

void SheetReader::ReadCOLINFO(RecordCursor& cur) {
    const std::uint16_t first = cur.U16();
    std::uint16_t last = cur.U16();
    const std::uint16_t width = cur.U16();
    const std::uint16_t xf = cur.U16();
    const std::uint16_t flags = cur.U16();
    cur.Require(first <= last, "ultima colonna prima della prima (COLINFO)");
    // Excel writes 256 for "to the end of the grid".
    last = std::min<std::uint16_t>(last, 255);
    Column c;
    c.width = width / 256.0;
    c.format = (xf < g_.xfToFormat.size() && g_.xfToFormat[xf] >= 0) ? g_.xfToFormat[xf] : -1;
    c.hidden = flags & 0x0001;
    // Outline level and collapsed flag ride along unchanged.
    c.native = native::U32Blob(flags);
    for (std::uint32_t col = first; col <= last; ++col) sheet_.columns[col] = c;
}

void SheetReader::ReadROW(const BiffRecord& r) {
    auto cur = r.Cursor();
    const std::uint16_t index = cur.U16();
    cur.Skip(4);  // column range
    const std::uint16_t height = cur.U16();
    cur.Skip(4);
    const std::uint16_t flags = cur.U16();
    const std::uint16_t xf = cur.U16();
    Row& row = sheet_.TouchRow(index);
    row.hidden = flags & 0x0020;
    if (flags & 0x0040) row.height = (height & 0x7FFF) / 20.0;  // a height of its own
    if (flags & 0x0080) row.format = static_cast<int32_t>(FormatOf(xf & 0x0FFF));
    if (!book_.forReading) row.native.assign(reinterpret_cast<const char*>(r.body.data()), r.body.size());
}

void SheetReader::ReadFORMULA(const BiffRecord& r) {
    auto cur = r.Cursor();
    const std::uint16_t row = cur.U16(), col = cur.U16(), xf = cur.U16();
    auto result = cur.Bytes(8);
    cur.U16();  // flags
    cur.U32();
    const std::size_t cce = cur.U16();
    cur.Require(cce <= cur.Remaining(), "formula più lunga del record");
    auto rgce = cur.Bytes(cce);
    Cell& c = Put(cur, row, col, xf);
    const auto b = [&](int i) { return static_cast<std::uint8_t>(result[static_cast<std::size_t>(i)]); };
    if (b(6) == 0xFF && b(7) == 0xFF) {
        switch (b(0)) {
            case 0: c.kind = CellKind::Text; c.text = book_.AddString(""); pendingString_ = &c; break;
            case 1: c.kind = CellKind::Boolean; c.number = b(2) ? 1 : 0; break;
            case 2: c.kind = CellKind::Error; c.text = book_.AddString(ErrorTextOf(b(2))); break;
            case 3: c.kind = CellKind::Text; c.text = book_.AddString(""); break;
            default: cur.Fail("tipo di risultato della formula sconosciuto");
        }
    } else {
        RecordCursor value(result, r.opcode, r.offset);
        c.kind = CellKind::Number;
        c.number = value.F64();
    }
    Formula f;
    if (g_.Biff5()) {
        // Only a formula whose every token has a BIFF8 twin keeps its text; the
        // save compiles it anew. The others keep their cached value only.
        const auto tokens = TokensFromBiff5(rgce, *g_.codePage);
        FormulaContext where{row, col, nullptr};
        bool exact = false;
        if (tokens && RenderFormula(*tokens, where, f.text, exact) && exact) c.formula = sheet_.AddFormula(std::move(f));
        return;
    }
    if (cce == 5 && static_cast<std::uint8_t>(rgce[0]) == 0x01) {
        // Part of a shared or array formula whose tokens come with its first cell.
        RecordCursor ptr(rgce.subspan(1), r.opcode, r.offset);
        const std::uint16_t mr = ptr.U16(), mc = ptr.U16();
        c.formula = sheet_.AddFormula(std::move(f));
        shared_.push_back({row, col, mr, mc});
        return;
    }
    if (!WalkableFormula(rgce)) return;  // keep the cached value only
    FormulaContext where{row, col, &g_.sheetByXti};
    bool exact = false;
    // Tokens this renderer cannot spell (a function of unknown argument count)
    // are kept without a text: written back while no cell moved.
    if (!RenderFormula(rgce, where, f.text, exact)) f.text.clear();
    f.native.assign(reinterpret_cast<const char*>(rgce.data()), rgce.size());
    const std::string text = f.text;
    c.formula = sheet_.AddFormula(std::move(f));
    KeepTemplate(c.formula, rgce, text);
}

void SheetReader::KeepTemplate(std::uint32_t number, std::span<const std::byte> rgce, const std::string& text) {
    templates_ += native::U32Blob(number);
    templates_ += native::U32Blob(static_cast<std::uint32_t>(rgce.size()));
    templates_.append(reinterpret_cast<const char*>(rgce.data()), rgce.size());
    templates_ += native::U32Blob(static_cast<std::uint32_t>(text.size()));
    templates_ += text;
}

// A cell of an array formula: the tExp token pointing at the formula's first
// cell, and in that first cell also the ARRAY record, kept for the save.
bool SheetReader::ResolveArray(const PendingShared& p, const Cell& c, Formula& f) {
    auto it = arrays_.find({p.master_row, p.master_col});
    if (it == arrays_.end()) return false;
    const ArrayFormula& a = it->second;
    if (p.row < a.range.firstRow || p.row > a.range.lastRow || p.col < a.range.firstCol || p.col > a.range.lastCol)
        return false;
    f = Formula{};
    f.type = Formula::Type::Array;
    RecordBody ptr;
    ptr.U8(0x01).U16(static_cast<std::uint16_t>(p.master_row)).U16(static_cast<std::uint16_t>(p.master_col));
    f.native.assign(reinterpret_cast<const char*>(ptr.Data().data()), ptr.Size());
    if (p.row == p.master_row && p.col == p.master_col) {
        f.ref = RangeName(a.range);
        FormulaContext where{p.row, p.col, &g_.sheetByXti};
        bool exact = false;
        if (!RenderFormula(a.rgce, where, f.text, exact)) f.text.clear();
        f.native += a.record;
    }
    (void)c;
    return true;
}

void SheetReader::ResolveShared() {
    for (const auto& p : shared_) {
        Cell* c = sheet_.Find(p.row, p.col);
        if (!c || !c->formula) continue;
        Formula& f = sheet_.formulas[c->formula - 1];
        auto it = sharedTokens_.find({p.master_row, p.master_col});
        bool ok = false;
        if (it != sharedTokens_.end()) {
            auto rgce = MaterializeShared(it->second, p.row, p.col);
            FormulaContext where{p.row, p.col, &g_.sheetByXti};
            bool exact = false;
            if (!RenderFormula(rgce, where, f.text, exact)) f.text.clear();
            if (WalkableFormula(rgce)) {
                f.native.assign(reinterpret_cast<const char*>(rgce.data()), rgce.size());
                if (!f.text.empty()) KeepTemplate(c->formula, rgce, f.text);
                ok = true;
            }
        }
        if (!ok) ok = ResolveArray(p, *c, f);
        // Data tables keep their cached values only.
        if (!ok) {
            f = Formula{};
            c->formula = 0;
        }
    }
}

void SheetReader::Read(BiffRecordReader& reader) {
    std::string head, tail, window, end;
    enum class Part { Head, Cells, Tail, Window, End } part = Part::Head;
    BiffRecord r;
    bool ended = false;
    while (!ended && reader.Next(r)) {
        auto cur = r.Cursor();
        if (r.opcode != rec::STRING && r.opcode != rec::SHRFMLA && r.opcode != rec::ARRAY && r.opcode != rec::TABLEOP)
            pendingString_ = nullptr;
        if (IsCellRecord(r.opcode) || r.opcode == rec::DIMENSIONS) {
            if (part == Part::Head) part = Part::Cells;
        }
        switch (r.opcode) {
            case rec::EOF_: ended = true; break;
            case rec::BOF: {
                // An embedded chart: its whole substream rides along verbatim.
                std::string& into = part == Part::Head ? head : part == Part::Window ? window : part == Part::End ? end : tail;
                if (part == Part::Cells) part = Part::Tail;
                native::AppendRecord(into, r);
                int depth = 1;
                while (depth > 0) {
                    if (!reader.Next(r)) Fail("File .xls troncato: grafico incorporato senza record EOF");
                    if (r.opcode == rec::BOF) ++depth;
                    if (r.opcode == rec::EOF_) --depth;
                    native::AppendRecord(into, r);
                }
                break;
            }
            case rec::FILEPASS:
                Fail("La cartella di lavoro è protetta da password (cifrata)");
            case rec::DIMENSIONS:
                // Room for the rows it announces, within the format's 65 536
                // (Excel 5.0/95 counts them in 16 bits).
                if (sheet_.rows.empty() && r.body.size() >= (g_.Biff5() ? 4 : 8)) {
                    std::uint32_t limit = 0;
                    if (g_.Biff5()) {
                        cur.U16();
                        limit = cur.U16();
                    } else {
                        cur.U32();
                        limit = cur.U32();
                    }
                    sheet_.rows.reserve(std::min<std::uint32_t>(limit, 65536));
                }
                break;  // rebuilt on save
            case rec::INDEX: case rec::DBCELL: break;  // rebuilt on save
            case rec::COLINFO: ReadCOLINFO(cur); break;
            case rec::ROW:
                FlushRow();  // rows stay in order in the sheet
                ReadROW(r);
                break;
            case rec::NUMBER: {
                const std::uint16_t row = cur.U16(), col = cur.U16(), xf = cur.U16();
                const double v = cur.F64();
                Cell& c = Put(cur, row, col, xf);
                c.kind = CellKind::Number;
                c.number = v;
                break;
            }
            case rec::RK: {
                const std::uint16_t row = cur.U16(), col = cur.U16(), xf = cur.U16();
                const std::uint32_t rk = cur.U32();
                Cell& c = Put(cur, row, col, xf);
                c.kind = CellKind::Number;
                c.number = DecodeRK(rk);
                break;
            }
            case rec::MULRK: {
                cur.Require(r.body.size() >= 6, "record MULRK troppo corto");
                const std::uint16_t row = cur.U16(), first = cur.U16();
                RecordCursor tailCur(r.body.last(2), r.opcode, r.offset);
                const std::uint16_t last = tailCur.U16();
                cur.Require(last >= first, "ultima colonna prima della prima (MULRK)");
                const std::size_t n = last - first + 1u;
                cur.Require(n <= (r.body.size() - 6) / 6, "più celle di quante il record MULRK ne contenga");
                for (std::size_t i = 0; i < n; ++i) {
                    const std::uint16_t xf = cur.U16();
                    const std::uint32_t rk = cur.U32();
                    Cell& c = Put(cur, row, static_cast<std::uint32_t>(first + i), xf);
                    c.kind = CellKind::Number;
                    c.number = DecodeRK(rk);
                }
                break;
            }
            case rec::LABELSST: {
                const std::uint16_t row = cur.U16(), col = cur.U16(), xf = cur.U16();
                const std::uint32_t index = cur.U32();
                cur.Require(index < g_.sstCount, "indice di stringa condivisa oltre la tabella SST");
                Cell& c = Put(cur, row, col, xf);
                c.kind = CellKind::Text;
                c.text = index;  // the pool starts with the SST, in its order
                break;
            }
            case rec::LABEL: case rec::RSTRING: {
                const std::uint16_t row = cur.U16(), col = cur.U16(), xf = cur.U16();
                const std::string text = g_.Biff5() ? g_.codePage->Read16(cur) : Utf16ToUtf8(ReadText16(cur));
                Cell& c = Put(cur, row, col, xf);
                c.kind = CellKind::Text;
                c.text = book_.AddString(text);
                break;
            }
            case rec::BOOLERR: {
                const std::uint16_t row = cur.U16(), col = cur.U16(), xf = cur.U16();
                const std::uint8_t value = cur.U8(), isError = cur.U8();
                Cell& c = Put(cur, row, col, xf);
                if (isError) {
                    c.kind = CellKind::Error;
                    c.text = book_.AddString(ErrorTextOf(value));
                } else {
                    c.kind = CellKind::Boolean;
                    c.number = value ? 1 : 0;
                }
                break;
            }
            case rec::BLANK: {
                const std::uint16_t row = cur.U16(), col = cur.U16(), xf = cur.U16();
                Put(cur, row, col, xf);
                break;
            }
            case rec::MULBLANK: {
                cur.Require(r.body.size() >= 6, "record MULBLANK troppo corto");
                const std::uint16_t row = cur.U16(), first = cur.U16();
                RecordCursor tailCur(r.body.last(2), r.opcode, r.offset);
                const std::uint16_t last = tailCur.U16();
                cur.Require(last >= first, "ultima colonna prima della prima (MULBLANK)");
                const std::size_t n = last - first + 1u;
                cur.Require(n <= (r.body.size() - 6) / 2, "più celle di quante il record MULBLANK ne contenga");
                for (std::size_t i = 0; i < n; ++i) Put(cur, row, static_cast<std::uint32_t>(first + i), cur.U16());
                break;
            }
            case rec::FORMULA: case rec::FORMULA3: case rec::FORMULA4: ReadFORMULA(r); break;
            case rec::STRING:
                if (!pendingString_) break;
                pendingString_->text = book_.AddString(g_.Biff5() ? g_.codePage->Read16(cur) : ReadSTRING(r));
                pendingString_ = nullptr;
                break;
            case rec::SHRFMLA: {
                const std::uint16_t firstRow = cur.U16();
                cur.U16();
                const std::uint8_t firstCol = cur.U8();
                cur.Skip(3);
                const std::size_t cce = cur.U16();
                cur.Require(cce <= cur.Remaining(), "formula condivisa più lunga del record");
                auto rgce = cur.Bytes(cce);
                sharedTokens_[{firstRow, firstCol}] = std::vector<std::byte>(rgce.begin(), rgce.end());
                break;
            }
            case rec::ARRAY: {
                ArrayFormula a;
                a.range.firstRow = cur.U16();
                a.range.lastRow = cur.U16();
                a.range.firstCol = cur.U8();
                a.range.lastCol = cur.U8();
                cur.Skip(6);  // options, reserved
                const std::size_t cce = cur.U16();
                cur.Require(cce <= cur.Remaining(), "formula di matrice più lunga del record");
                auto rgce = cur.Bytes(cce);
                a.rgce.assign(rgce.begin(), rgce.end());
                // Array constants keep extra data after the tokens; it rides in the record.
                if (r.continues.empty() && a.range.firstRow <= a.range.lastRow && a.range.firstCol <= a.range.lastCol) {
                    a.record.assign(reinterpret_cast<const char*>(r.body.data()), r.body.size());
                    arrays_[{a.range.firstRow, a.range.firstCol}] = std::move(a);
                }
                break;
            }
            case rec::TABLEOP: break;
            case rec::MERGEDCELLS: {
                const std::size_t n = cur.U16();
                cur.Require(n <= cur.Remaining() / 8, "più aree unite di quante il record ne contenga");
                for (std::size_t i = 0; i < n; ++i) {
                    Range m;
                    m.firstRow = cur.U16();
                    m.lastRow = cur.U16();
                    m.firstCol = cur.U16();
                    m.lastCol = cur.U16();
                    if (m.firstRow <= m.lastRow && m.firstCol <= m.lastCol) sheet_.merges.push_back(m);
                }
                if (part == Part::Window) part = Part::End;
                break;
            }
            case rec::WINDOW2:
                part = Part::Window;
                native::AppendRecord(window, r);
                break;
            default:
                if (part == Part::Cells) part = Part::Tail;
                native::AppendRecord(part == Part::Head ? head : part == Part::Tail ? tail
                                     : part == Part::Window ? window : end, r);
        }
    }
    if (!ended) Fail(fmt::format("File .xls troncato: manca il record EOF del foglio \"{}\"", sheet_.name));
    FlushRow();
    sheet_.RowsReplaced();  // rows were filled in place
    ResolveShared();
    if (g_.Biff5()) return;  // as in the globals, none of Excel 5's own records is kept
    native::Slot(sheet_.native, native::kSheetHead) = std::move(head);
    native::Slot(sheet_.native, native::kSheetTail) = std::move(tail);
    native::Slot(sheet_.native, native::kWindow2) = std::move(window);
    native::Slot(sheet_.native, native::kSheetEnd) = std::move(end);
    native::Slot(sheet_.native, native::kFormulaTemplates) = std::move(templates_);
    Formula probe;
    probe.text = native::kGridProbeText;
    native::Slot(sheet_.native, native::kGridProbe) = native::U32Blob(sheet_.AddFormula(std::move(probe)));
}

// A chart, macro or module sheet: kept whole, from its BOF to its EOF.
std::string CopySubstream(BiffRecordReader& reader, const std::string& name) {
    std::string out;
    BiffRecord r;
    int depth = 0;
    do {
        if (!reader.Next(r)) Fail(fmt::format("File .xls troncato: manca il record EOF del foglio \"{}\"", name));
        if (r.opcode == rec::BOF) ++depth;
        if (r.opcode == rec::EOF_) --depth;
        native::AppendRecord(out, r);
    } while (depth > 0);
    return out;
}

}  // namespace

void LoadWorkbook(CompoundContent content, Book& book) {
    std::span<const std::byte> stream = content.workbook;
    Globals g;
    book.origin = "xls";
    ReadGlobals(stream, book, g);
    // The pool starts with the shared strings, index for index.
    g.sstCount = g.sst.size();
    for (auto& s : g.sst) book.AppendString(std::move(s));
    g.sst = {};

    std::vector<std::uint32_t> seen;
    for (std::size_t i = 0; i < g.sheets.size(); ++i) {
        const SheetEntry& e = g.sheets[i];
        const std::string& name = e.name;
        if (e.offset >= stream.size())
            Fail(fmt::format("File .xls danneggiato: il foglio \"{}\" inizia oltre la fine del flusso (0x{:X})", name, e.offset));
        BiffRecordReader reader(stream, e.offset);
        std::uint16_t bofType = 0;
        if (e.type == 0x00) {
            BiffRecord bof;
            if (!reader.Next(bof)) Fail(fmt::format("File .xls troncato: foglio \"{}\"", name));
            // Some writers give the sheets of an Excel 5 workbook Excel 97's
            // version: the globals' version is the one that counts.
            CheckBof(bof, 0, fmt::format("del foglio \"{}\"", name).c_str());
            auto cur = bof.Cursor();
            cur.U16();
            bofType = cur.U16();
        }
        // Excel 5's charts, macro sheets and modules have no form here that an
        // Excel 97 file could carry: only its worksheets are read.
        if (g.Biff5() && bofType != rec::BOF_WORKSHEET) continue;
        // Other programs accept names our own checks refuse (a duplicate,
        // a forbidden character): the file's name is kept as it is.
        book.sheets.push_back(std::make_unique<Sheet>());
        Sheet* sheet = book.sheets.back().get();
        sheet->name = name;
        sheet->visibility = static_cast<Visibility>(std::min<std::uint8_t>(e.visibility, 2));
        native::Slot(sheet->native, native::kSheetIndex) = native::U32Blob(static_cast<std::uint32_t>(i));
        if (bofType == rec::BOF_WORKSHEET) {
            sheet->kind = SheetKind::Worksheet;
            SheetReader(book, *sheet, g).Read(reader);
            sheet->changed = false;
            continue;
        }
        reader.Seek(e.offset);
        sheet->kind = e.type == 0x02 ? SheetKind::Chart : e.type == 0x01 ? SheetKind::Macro : SheetKind::Dialog;
        native::Slot(sheet->native, native::kSubstream) = CopySubstream(reader, name);
        native::Slot(sheet->native, native::kSheetType) = native::U32Blob(e.type);
        sheet->changed = false;
    }
    for (auto& s : content.others) {
        // Beside an Excel 5 workbook only the document properties read the
        // same in an Excel 97 file (its CompObj stream names the old format).
        if (g.Biff5() && !s.name.starts_with('\005')) continue;
        native::Slot(book.native, std::string(native::kStreamPrefix) + s.name)
            .assign(reinterpret_cast<const char*>(s.data.data()), s.data.size());
    }
    book.stringsChanged = false;
}

}  // namespace spreadsheet::xls
