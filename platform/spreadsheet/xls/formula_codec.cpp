/*
 * Converts BIFF formula token streams (rgce) to and from other forms: BIFF5 tokens re-laid in
 * BIFF8 form, shared formulas made concrete for one cell, infix formula text, and the model's
 * postfix tokens compiled into BIFF8 bytes. TokenSize measures one token at a time and drives
 * every walker here; a token it cannot size stops the walk, and each walker then answers false or
 * nullopt, or throws. RetargetFormula pairs RenderFormula-style text with ScanReferences: it
 * compares an old and a new text and writes the new references into the old tokens in order. The
 * functions share no state.
 */
#include "platform/spreadsheet/xls/formula_codec.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/spreadsheet/formula.h"
#include "platform/spreadsheet/model.h"
#include "platform/spreadsheet/xls/biff_text.h"
#include "platform/spreadsheet/xls/code_page.h"
#include "platform/spreadsheet/xls/record_cursor.h"
#include "platform/spreadsheet/xls/xls_error.h"

namespace spreadsheet::xls {
namespace {

// Token ids with the class bits (0x20 reference, 0x40 value, 0x60 array) removed.
enum Ptg : std::uint8_t {
    // Ids below 0x20 are matched on the raw byte, classed ones on id & 0x1F, so equal values such
    // as ptgAttr and ptgNameX (0x19), or ptgErr and ptgRefErr3d (0x1C), never meet in one
    // comparison.
    ptgExp = 0x01, ptgTbl = 0x02, ptgAdd = 0x03, ptgSub = 0x04, ptgMul = 0x05, ptgDiv = 0x06, ptgPower = 0x07,
    ptgConcat = 0x08, ptgLT = 0x09, ptgLE = 0x0A, ptgEQ = 0x0B, ptgGE = 0x0C, ptgGT = 0x0D, ptgNE = 0x0E,
    ptgIsect = 0x0F, ptgUnion = 0x10, ptgRange = 0x11, ptgUplus = 0x12, ptgUminus = 0x13, ptgPercent = 0x14,
    ptgParen = 0x15, ptgMissArg = 0x16, ptgStr = 0x17, ptgExtend = 0x18, ptgAttr = 0x19, ptgErr = 0x1C,
    ptgBool = 0x1D, ptgInt = 0x1E, ptgNum = 0x1F,
    // base ids of classed tokens
    ptgArray = 0x00, ptgFunc = 0x01, ptgFuncVar = 0x02, ptgName = 0x03, ptgRef = 0x04, ptgArea = 0x05,
    ptgMemArea = 0x06, ptgMemErr = 0x07, ptgMemNoMem = 0x08, ptgMemFunc = 0x09, ptgRefErr = 0x0A,
    ptgAreaErr = 0x0B, ptgRefN = 0x0C, ptgAreaN = 0x0D, ptgNameX = 0x19, ptgRef3d = 0x1A, ptgArea3d = 0x1B,
    ptgRefErr3d = 0x1C, ptgAreaErr3d = 0x1D,
};

// Built-in functions by their index: name and fixed argument count (-1 variable).
struct FunctionInfo {
    // The function number as stored in ptgFunc or ptgFuncVar after the top bit is masked off with
    // 0x7FFF.
    std::uint16_t index;
    const char* name;
    // RenderFormula needs this only for ptgFunc, which stores no argument count; -1 there makes
    // the render fail.
    int argc;
};
// The table is sparse: an index missing here renders as _F<index> when it comes in a ptgFuncVar,
// and fails the render in a ptgFunc.
constexpr FunctionInfo kFunctions[] = {
    {0, "COUNT", -1},   {1, "IF", -1},        {2, "ISNA", 1},       {3, "ISERROR", 1},    {4, "SUM", -1},
    {5, "AVERAGE", -1}, {6, "MIN", -1},       {7, "MAX", -1},       {8, "ROW", -1},       {9, "COLUMN", -1},
    {10, "NA", 0},      {11, "NPV", -1},      {12, "STDEV", -1},    {13, "DOLLAR", -1},   {14, "FIXED", -1},
    {15, "SIN", 1},     {16, "COS", 1},       {17, "TAN", 1},       {18, "ATAN", 1},      {19, "PI", 0},
    {20, "SQRT", 1},    {21, "EXP", 1},       {22, "LN", 1},        {23, "LOG10", 1},     {24, "ABS", 1},
    {25, "INT", 1},     {26, "SIGN", 1},      {27, "ROUND", 2},     {28, "LOOKUP", -1},   {29, "INDEX", -1},
    {30, "REPT", 2},    {31, "MID", 3},       {32, "LEN", 1},       {33, "VALUE", 1},     {34, "TRUE", 0},
    {35, "FALSE", 0},   {36, "AND", -1},      {37, "OR", -1},       {38, "NOT", 1},       {39, "MOD", 2},
    {48, "TEXT", 2},    {63, "RAND", 0},      {65, "DATE", 3},      {66, "TIME", 3},      {67, "DAY", 1},
    {68, "MONTH", 1},   {69, "YEAR", 1},      {70, "WEEKDAY", -1},  {71, "HOUR", 1},      {72, "MINUTE", 1},
    {73, "SECOND", 1},  {74, "NOW", 0},       {76, "ROWS", 1},      {77, "COLUMNS", 1},   {78, "OFFSET", -1},
    {82, "SEARCH", -1}, {97, "ATAN2", 2},     {100, "CHOOSE", -1},  {101, "HLOOKUP", -1}, {102, "VLOOKUP", -1},
    {109, "LOG", -1},   {111, "CHAR", 1},     {112, "LOWER", 1},    {113, "UPPER", 1},    {114, "PROPER", 1},
    {115, "LEFT", -1},  {116, "RIGHT", -1},   {117, "EXACT", 2},    {118, "TRIM", 1},     {119, "REPLACE", 4},
    {120, "SUBSTITUTE", -1}, {124, "FIND", -1}, {127, "ISTEXT", 1}, {128, "ISNUMBER", 1}, {129, "ISBLANK", 1},
    {169, "COUNTA", -1}, {183, "PRODUCT", -1}, {184, "FACT", 1},    {197, "TRUNC", -1},   {212, "ROUNDUP", 2},
    {213, "ROUNDDOWN", 2}, {220, "DAYS360", -1}, {221, "TODAY", 0}, {227, "MEDIAN", -1}, {228, "SUMPRODUCT", -1},
    {336, "CONCATENATE", -1}, {337, "POWER", 2}, {342, "RADIANS", 1}, {343, "DEGREES", 1}, {344, "SUBTOTAL", -1},
    {345, "SUMIF", -1}, {346, "COUNTIF", 2},  {347, "COUNTBLANK", 1},
};

// Linear scan over the table; nullptr for any index not listed.
const FunctionInfo* FindFunction(std::uint16_t index) {
    for (const auto& f : kFunctions)
        if (f.index == index) return &f;
    return nullptr;
}

// The indices CompileFormula writes for SUM and INT; they match the kFunctions entries 4 and 25.
constexpr std::uint16_t kSum = 4;
constexpr std::uint16_t kInt = 25;

// Size of the token at the cursor (id included), or nullopt when unknown.
// Leaves the cursor where it was.
std::optional<std::size_t> TokenSize(std::span<const std::byte> rgce, std::size_t at) {
    // Precondition: at < rgce.size(). left counts the bytes from the id on, so need(n) turns a
    // token that would run past the end into nullopt.
    const auto id = static_cast<std::uint8_t>(rgce[at]);
    const std::size_t left = rgce.size() - at;
    auto need = [&](std::size_t n) -> std::optional<std::size_t> {
        if (n > left) return std::nullopt;
        return n;
    };
    if (id < 0x20) {
        switch (id) {
            // Five bytes in all, id included.
            case ptgExp: case ptgTbl: return need(5);
            // Layout is id, character count, flag byte whose bit 0 selects two bytes per
            // character; e.g. count 3 with the bit set needs 3 + 6 = 9 bytes.
            case ptgStr: {
                if (left < 3) return std::nullopt;
                const std::size_t cch = static_cast<std::uint8_t>(rgce[at + 1]);
                const bool high = static_cast<std::uint8_t>(rgce[at + 2]) & 1;
                return need(3 + cch * (high ? 2 : 1));
            }
            // Layout is id, flag byte, 16-bit word; with the choose bit the word is a case count
            // and cases + 1 16-bit offsets follow, e.g. 2 cases give 4 + 6 = 10 bytes.
            case ptgAttr: {
                if (left < 4) return std::nullopt;
                const auto grbit = static_cast<std::uint8_t>(rgce[at + 1]);
                if (grbit & 0x04) {  // choose: a jump table follows
                    const std::size_t cases = static_cast<std::uint8_t>(rgce[at + 2]) |
                                              (static_cast<std::size_t>(static_cast<std::uint8_t>(rgce[at + 3])) << 8);
                    return need(4 + 2 * (cases + 1));
                }
                return need(4);
            }
            case ptgErr: case ptgBool: return need(2);
            case ptgInt: return need(3);
            case ptgNum: return need(9);
            // ptgExtend is never sized, so any stream that holds one cannot be walked.
            case ptgExtend: return std::nullopt;
            default:
                // ptgAdd through ptgMissArg (operators, parenthesis, missing argument) are the id
                // byte alone; other unclassed ids, 0x00 included, are unknown.
                if (id >= ptgAdd && id <= ptgMissArg) return need(1);
                return std::nullopt;
        }
    }
    // The class bits (0x20, 0x40, 0x60) do not change the size, so only the base id decides; sizes
    // include the id byte, e.g. ptgRef is id + row word + column word = 5.
    switch (id & 0x1F) {
        case ptgArray: return need(8);
        case ptgFunc: return need(3);
        case ptgFuncVar: return need(4);
        case ptgName: return need(5);
        case ptgRef: case ptgRefN: case ptgRefErr: return need(5);
        case ptgArea: case ptgAreaN: case ptgAreaErr: return need(9);
        case ptgMemArea: case ptgMemErr: case ptgMemNoMem: return need(7);
        case ptgMemFunc: return need(3);
        case ptgNameX: return need(7);
        // The 3-D forms carry a 16-bit sheet index before the same coordinates as their plain
        // forms, hence two bytes more.
        case ptgRef3d: case ptgRefErr3d: return need(7);
        case ptgArea3d: case ptgAreaErr3d: return need(11);
        default: return std::nullopt;
    }
}

// Little-endian; callers read only within a token TokenSize has already checked.
std::uint16_t Get16(std::span<const std::byte> b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned>(b[at]) | (static_cast<unsigned>(b[at + 1]) << 8));
}
// Writes in place, so out must already hold the bytes at at and at + 1.
void Put16(std::vector<std::byte>& out, std::size_t at, std::uint16_t v) {
    out[at] = std::byte(static_cast<std::uint8_t>(v));
    out[at + 1] = std::byte(static_cast<std::uint8_t>(v >> 8));
}

// A "$" marks each absolute part; rows are stored from 0 and shown from 1, so stored row 4 prints
// as 5.
std::string CellText(std::uint32_t row, std::uint32_t col, bool rowRel, bool colRel) {
    return fmt::format("{}{}{}{}", colRel ? "" : "$", ColumnName(col), rowRel ? "" : "$", row + 1);
}

// A reference as stored in ptgRef/ptgArea: 16-bit row, column word with the
// relative flags in its top bits.
std::string RefText(std::uint16_t row, std::uint16_t colWord) {
    // In the column word 0x8000 marks a relative row, 0x4000 a relative column, and the low 14
    // bits hold the column.
    return CellText(row, colWord & 0x3FFF, colWord & 0x8000, colWord & 0x4000);
}

// ptgRefN/ptgAreaN: relative parts are offsets from the cell (row 16-bit
// signed, column 8-bit signed), wrapping around the sheet.
void Resolve(std::uint16_t row, std::uint16_t colWord, std::uint32_t baseRow, std::uint32_t baseCol,
             std::uint32_t& outRow, std::uint32_t& outCol) {
    // A relative row is a signed 16-bit offset added to the base and wrapped modulo 65536 (base
    // 10, stored 0xFFFE gives 8); a relative column is the low byte as a signed offset wrapped
    // modulo 256 (base 1, 0xFF gives 0). An absolute column keeps only the low byte.
    outRow = (colWord & 0x8000) ? static_cast<std::uint32_t>((baseRow + static_cast<std::int16_t>(row)) & 0xFFFF) : row;
    outCol = (colWord & 0x4000)
                 ? static_cast<std::uint32_t>((baseCol + static_cast<std::int8_t>(colWord & 0xFF)) & 0xFF)
                 : static_cast<std::uint32_t>(colWord & 0xFF);
}

// A qualifier a reference scanner can read back: e.g. "Data_1" gives "Data_1!", "1st" (leading
// digit) gives "'1st'!" and "it's" gives "'it''s'!".
std::string SheetPrefix(const std::string& name) {
    // Unquoted only when every character is one a reference scanner takes as part of a name.
    bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'))
            plain = false;
    if (plain) return name + "!";
    std::string quoted = "'";
    for (char c : name) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return quoted + "'!";
}

// Whole finite values below 1e15 print without decimals (3.0 gives "3"); everything else uses
// fmt's default shortest form (0.5 gives "0.5").
std::string NumberText(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return fmt::format("{:.0f}", v);
    return fmt::format("{}", v);
}

}  // namespace

// True when the token sizes tile the stream exactly; an empty stream counts as walkable.
bool WalkableFormula(std::span<const std::byte> rgce) {
    std::size_t at = 0;
    while (at < rgce.size()) {
        const auto size = TokenSize(rgce, at);
        if (!size) return false;
        at += *size;
    }
    return true;
}

// The id is checked before TokenSize, so a truncated name or 3-D token still counts; a stream that
// cannot be walked is also answered true.
bool UsesLinkTables(std::span<const std::byte> rgce) {
    std::size_t at = 0;
    while (at < rgce.size()) {
        const auto id = static_cast<std::uint8_t>(rgce[at]);
        if (id >= 0x20) {
            const auto base = id & 0x1F;
            if (base == ptgName || base == ptgNameX || base == ptgRef3d || base == ptgArea3d || base == ptgRefErr3d ||
                base == ptgAreaErr3d)
                return true;
        }
        const auto size = TokenSize(rgce, at);
        if (!size) return true;
        at += *size;
    }
    return false;
}

// Returns a copy in which each ptgRefN and ptgAreaN becomes a ptgRef or ptgArea at the given cell,
// keeping the class and relative flags; every other token is copied as is. Sizes do not change, so
// offsets into the original rgce stay valid for out. Throws XlsError when the stream cannot be
// walked.
std::vector<std::byte> MaterializeShared(std::span<const std::byte> rgce, std::uint32_t row, std::uint32_t col) {
    std::vector<std::byte> out(rgce.begin(), rgce.end());
    std::size_t at = 0;
    while (at < out.size()) {
        const auto size = TokenSize(rgce, at);
        if (!size) throw XlsError(fmt::format("File .xls danneggiato: formula condivisa illeggibile nella cella {}",
                                              CellName(row, col)));
        const auto id = static_cast<std::uint8_t>(out[at]);
        if (id >= 0x20 && ((id & 0x1F) == ptgRefN || (id & 0x1F) == ptgAreaN)) {
            const bool area = (id & 0x1F) == ptgAreaN;
            const std::uint8_t cls = id & 0x60;
            if (!area) {
                std::uint32_t r, c;
                // ptgRefN layout: id, row word at +1, column word at +3.
                const auto colWord = Get16(rgce, at + 3);
                Resolve(Get16(rgce, at + 1), colWord, row, col, r, c);
                out[at] = std::byte(static_cast<std::uint8_t>(cls | ptgRef));
                Put16(out, at + 1, static_cast<std::uint16_t>(r));
                // Resolve leaves c below 256, so OR-ing it with the kept flag bits cannot clash.
                Put16(out, at + 3, static_cast<std::uint16_t>((colWord & 0xC000) | c));
            } else {
                std::uint32_t r1, c1, r2, c2;
                // ptgAreaN layout: first row at +1, last row at +3, first column word at +5, last
                // column word at +7.
                const auto w1 = Get16(rgce, at + 5), w2 = Get16(rgce, at + 7);
                Resolve(Get16(rgce, at + 1), w1, row, col, r1, c1);
                Resolve(Get16(rgce, at + 3), w2, row, col, r2, c2);
                out[at] = std::byte(static_cast<std::uint8_t>(cls | ptgArea));
                Put16(out, at + 1, static_cast<std::uint16_t>(r1));
                Put16(out, at + 3, static_cast<std::uint16_t>(r2));
                Put16(out, at + 5, static_cast<std::uint16_t>((w1 & 0xC000) | c1));
                Put16(out, at + 7, static_cast<std::uint16_t>((w2 & 0xC000) | c2));
            }
        }
        at += *size;
    }
    return out;
}

// Re-lays a BIFF5 token stream in BIFF8 form, or gives nullopt for any token it does not convert
// (names, 3-D references, arrays, ptgIsect, ptgUnion, ptgRange, among others), so the caller knows
// the formula cannot be carried over. References gain one byte each and strings are rewritten as
// UTF-16.
std::optional<std::vector<std::byte>> TokensFromBiff5(std::span<const std::byte> rgce, const CodePage& codePage) {
    std::vector<std::byte> out;
    out.reserve(rgce.size() + 16);
    // Appenders in little-endian order.
    auto u8 = [&](unsigned v) { out.push_back(std::byte(static_cast<std::uint8_t>(v))); };
    auto u16 = [&](unsigned v) { u8(v & 0xFF); u8((v >> 8) & 0xFF); };
    auto byteAt = [&](std::size_t i) { return static_cast<unsigned>(rgce[i]); };
    std::size_t at = 0;
    while (at < rgce.size()) {
        const auto id = static_cast<std::uint8_t>(rgce[at]);
        const std::size_t left = rgce.size() - at;
        // 0xFF stands for "unclassed" so that no raw id below 0x20 matches a base comparison
        // below.
        const unsigned base = id >= 0x20 ? id & 0x1F : 0xFF;
        if (id == ptgStr) {
            // A byte string in the file's code page; BIFF8 spells it in UTF-16.
            if (left < 2 || left - 2 < byteAt(at + 1)) return std::nullopt;
            const std::size_t bytes = byteAt(at + 1);
            // The limit is measured in UTF-16 units because the BIFF8 count byte holds at most
            // 255; flag 0x01 then writes every unit as two bytes.
            const std::u16string text = Utf8ToUtf16(codePage.ToUtf8(rgce.subspan(at + 2, bytes)));
            if (text.size() > 255) return std::nullopt;
            u8(ptgStr);
            u8(static_cast<unsigned>(text.size()));
            u8(0x01);
            for (char16_t c : text) u16(c);
            at += 2 + bytes;
        } else if (base == ptgRef) {
            // The relative flags sit in the top bits of the row, the column is one byte.
            if (left < 4) return std::nullopt;
            // Example: row word 0xC004 with column byte 2 gives row 4 and column word 0xC002; the
            // class bits of id carry over unchanged.
            const std::uint16_t row = Get16(rgce, at + 1);
            u8(id);
            u16(row & 0x3FFFu);
            u16(byteAt(at + 3) | (row & 0xC000u));
            at += 4;
        } else if (base == ptgArea) {
            // BIFF5 area: two row words, then the two column bytes, 7 bytes in all against BIFF8's
            // 9.
            if (left < 7) return std::nullopt;
            const std::uint16_t first = Get16(rgce, at + 1), last = Get16(rgce, at + 3);
            u8(id);
            u16(first & 0x3FFFu);
            u16(last & 0x3FFFu);
            u16(byteAt(at + 5) | (first & 0xC000u));
            u16(byteAt(at + 6) | (last & 0xC000u));
            at += 7;
        } else {
            // Tokens laid out alike in both formats.
            const bool alike = (id >= ptgAdd && id <= ptgNE) || (id >= ptgUplus && id <= ptgMissArg) || id == ptgAttr ||
                               id == ptgErr || id == ptgBool || id == ptgInt || id == ptgNum || base == ptgFunc ||
                               base == ptgFuncVar;
            // Anything outside the alike set, or a truncated alike token, ends the conversion.
            const auto size = alike ? TokenSize(rgce, at) : std::nullopt;
            if (!size) return std::nullopt;
            out.insert(out.end(), rgce.begin() + static_cast<std::ptrdiff_t>(at),
                       rgce.begin() + static_cast<std::ptrdiff_t>(at + *size));
            at += *size;
        }
    }
    return out;
}

bool RenderFormula(std::span<const std::byte> rgce, const FormulaContext& where, std::string& text, bool& exact) {
    exact = true;
    text.clear();
    std::vector<std::string> stack;
    auto pop = [&](std::string& s) {
        if (stack.empty()) return false;
        s = std::move(stack.back());
        stack.pop_back();
        return true;
    };
    // A reference to a sheet we cannot name keeps a stand-in qualifier, so
    // that its own references are not taken for references into this sheet.
    auto sheetOf = [&](std::uint16_t ixti) {
        // A missing table, an index past its end and an empty name all fall back; e.g. ixti 3 with
        // a two-entry table gives "_SHEET3!".
        if (!where.sheetByXti || ixti >= where.sheetByXti->size() || (*where.sheetByXti)[ixti].empty()) {
            exact = false;
            return fmt::format("_SHEET{}!", ixti);
        }
        return SheetPrefix((*where.sheetByXti)[ixti]);
    };
    std::size_t at = 0;
    while (at < rgce.size()) {
        // TokenSize has checked the whole token, so every read at p below stays in range.
        const auto size = TokenSize(rgce, at);
        if (!size) return false;
        const auto id = static_cast<std::uint8_t>(rgce[at]);
        // at moves past the token before it is handled, so the continue and break paths need no
        // further step.
        const std::size_t p = at + 1;
        at += *size;
        if (id < 0x20) {
            // Indexed by id - ptgAdd, so the order follows ptgAdd through ptgRange: intersection
            // prints as a space, union as a comma, range as a colon.
            static const char* const kBinary[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", ",", ":"};
            std::string a, b;
            switch (id) {
                case ptgUplus: case ptgUminus:
                    if (!pop(a)) return false;
                    stack.push_back((id == ptgUplus ? "+" : "-") + a);
                    break;
                case ptgPercent:
                    if (!pop(a)) return false;
                    stack.push_back(a + "%");
                    break;
                case ptgParen:
                    if (!pop(a)) return false;
                    stack.push_back("(" + a + ")");
                    break;
                // An omitted argument is an empty operand, so it shows as nothing between commas.
                case ptgMissArg: stack.emplace_back(); break;
                case ptgStr: {
                    // With the flag clear each byte is taken as one UTF-16 unit; a double quote
                    // inside is doubled, so a"b prints as "a""b".
                    const std::size_t cch = static_cast<std::uint8_t>(rgce[p]);
                    const bool high = static_cast<std::uint8_t>(rgce[p + 1]) & 1;
                    std::u16string s;
                    for (std::size_t i = 0; i < cch; ++i)
                        s.push_back(high ? static_cast<char16_t>(Get16(rgce, p + 2 + 2 * i))
                                         : static_cast<char16_t>(static_cast<std::uint8_t>(rgce[p + 2 + i])));
                    std::string quoted = "\"";
                    for (char c : Utf16ToUtf8(s)) {
                        quoted += c;
                        if (c == '"') quoted += '"';
                    }
                    stack.push_back(quoted + "\"");
                    break;
                }
                case ptgAttr: {
                    const auto grbit = static_cast<std::uint8_t>(rgce[p]);
                    // Bit 0x10 wraps the top operand in SUM(); the other attribute bits add no
                    // text and consume nothing.
                    if (grbit & 0x10) {  // SUM of one argument
                        if (!pop(a)) return false;
                        stack.push_back("SUM(" + a + ")");
                    }
                    // volatile, if, choose, goto and space attributes change nothing in the text
                    break;
                }
                case ptgErr: stack.emplace_back(ErrorTextOf(static_cast<std::uint8_t>(rgce[p]))); break;
                case ptgBool: stack.emplace_back(static_cast<std::uint8_t>(rgce[p]) ? "TRUE" : "FALSE"); break;
                // Printed as an unsigned 16-bit value.
                case ptgInt: stack.push_back(fmt::format("{}", Get16(rgce, p))); break;
                case ptgNum: {
                    std::uint64_t bits = 0;
                    // The eight bytes are little-endian; they are assembled into an integer and
                    // then copied bit for bit into a double.
                    for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<std::uint8_t>(rgce[p + i]);
                    double v;
                    std::memcpy(&v, &bits, sizeof v);
                    stack.push_back(NumberText(v));
                    break;
                }
                default:
                    if (id >= ptgAdd && id <= ptgRange) {
                        // The right operand is on top, so it is popped first: A1, B1, ptgSub gives
                        // "A1-B1".
                        if (!pop(b) || !pop(a)) return false;
                        stack.push_back(a + kBinary[id - ptgAdd] + b);
                        break;
                    }
                    return false;  // ptgExp, ptgTbl: not a formula of the cell's own
            }
            continue;
        }
        switch (id & 0x1F) {
            case ptgFunc: case ptgFuncVar: {
                const bool var = (id & 0x1F) == ptgFuncVar;
                // ptgFuncVar stores an argument byte before the index, ptgFunc only the index; the
                // index's top bit is dropped.
                const std::uint16_t index = Get16(rgce, var ? p + 1 : p) & 0x7FFF;
                const FunctionInfo* f = FindFunction(index);
                if (!f && !var) return false;  // unknown fixed argument count: the stack cannot be followed
                if (!f) exact = false;
                // A listed function with a variable count (-1) met in a ptgFunc fails the next
                // check.
                const int argc = var ? static_cast<std::uint8_t>(rgce[p]) & 0x7F : f->argc;
                if (argc < 0 || static_cast<std::size_t>(argc) > stack.size()) return false;
                std::string args;
                const std::size_t first = stack.size() - static_cast<std::size_t>(argc);
                // Arguments are joined from the oldest: a stack A1, B1, C1 with argc 2 gives
                // "B1,C1".
                for (std::size_t i = first; i < stack.size(); ++i) args += (i == first ? "" : ",") + stack[i];
                stack.resize(stack.size() - static_cast<std::size_t>(argc));
                stack.push_back((f ? std::string(f->name) : fmt::format("_F{}", index)) + "(" + args + ")");
                break;
            }
            case ptgRef: stack.push_back(RefText(Get16(rgce, p), Get16(rgce, p + 2))); break;
            case ptgArea:
                // ptgArea stores both rows before both column words, hence the pairs (p, p+4) and
                // (p+2, p+6).
                stack.push_back(RefText(Get16(rgce, p), Get16(rgce, p + 4)) + ":" + RefText(Get16(rgce, p + 2), Get16(rgce, p + 6)));
                break;
            case ptgRefN: {
                std::uint32_t r, c;
                const auto w = Get16(rgce, p + 2);
                Resolve(Get16(rgce, p), w, where.row, where.col, r, c);
                // The coordinates are resolved for where.row and where.col, but the relative flags
                // are kept, so the resolved cell prints without "$" where it is relative.
                stack.push_back(CellText(r, c, w & 0x8000, w & 0x4000));
                break;
            }
            case ptgAreaN: {
                std::uint32_t r1, c1, r2, c2;
                const auto w1 = Get16(rgce, p + 4), w2 = Get16(rgce, p + 6);
                Resolve(Get16(rgce, p), w1, where.row, where.col, r1, c1);
                Resolve(Get16(rgce, p + 2), w2, where.row, where.col, r2, c2);
                stack.push_back(CellText(r1, c1, w1 & 0x8000, w1 & 0x4000) + ":" + CellText(r2, c2, w2 & 0x8000, w2 & 0x4000));
                break;
            }
            case ptgRefErr: case ptgAreaErr: stack.emplace_back("#REF!"); break;
            case ptgRef3d:
                // 3-D forms read the sheet index word first; the coordinates follow two bytes
                // later than in the plain forms.
                stack.push_back(sheetOf(Get16(rgce, p)) + RefText(Get16(rgce, p + 2), Get16(rgce, p + 4)));
                break;
            case ptgArea3d:
                stack.push_back(sheetOf(Get16(rgce, p)) + RefText(Get16(rgce, p + 2), Get16(rgce, p + 6)) + ":" +
                                RefText(Get16(rgce, p + 4), Get16(rgce, p + 8)));
                break;
            case ptgRefErr3d: case ptgAreaErr3d: stack.emplace_back("#REF!"); break;
            case ptgName:
                exact = false;
                stack.push_back(fmt::format("_NAME{}", Get16(rgce, p)));
                break;
            case ptgNameX:
                exact = false;
                stack.push_back(fmt::format("_EXTNAME{}_{}", Get16(rgce, p), Get16(rgce, p + 2)));
                break;
            case ptgArray:
                exact = false;
                stack.emplace_back("_ARRAY");
                break;
            // These push nothing; the value on the stack comes from the tokens of their
            // sub-expression.
            case ptgMemArea: case ptgMemErr: case ptgMemNoMem: case ptgMemFunc:
                break;  // the sub-expression that follows gives the value
            default:
                return false;
        }
    }
    if (stack.size() != 1) return false;
    text = std::move(stack.back());
    return true;
}

}  // namespace spreadsheet::xls

namespace spreadsheet::xls {

// Compiles model postfix tokens into BIFF8 bytes in two passes. The first simulates the stack,
// remembering which token produced each value, and marks those consumed by Sum to be written with
// the reference class 0x20; all others get the value class 0x40. The second pass emits each token.
// Throws XlsError for a missing operand, a reference past the format's grid or SUM with more than
// 30 arguments.
std::vector<std::byte> CompileFormula(const std::vector<formula::Token>& postfix) {
    using formula::TokenKind;
    // A reference handed straight to SUM is passed as a reference; everywhere
    // else it is used for its value.
    std::vector<bool> asReference(postfix.size(), false);
    std::vector<std::size_t> producers;
    for (std::size_t i = 0; i < postfix.size(); ++i) {
        const auto& t = postfix[i];
        std::size_t pops = 0;
        switch (t.kind) {
            case TokenKind::Number: case TokenKind::Ref: case TokenKind::Area: break;
            case TokenKind::Add: case TokenKind::Sub: case TokenKind::Mul: case TokenKind::Div: pops = 2; break;
            case TokenKind::Negate: case TokenKind::Plus: case TokenKind::Paren: case TokenKind::Int: pops = 1; break;
            case TokenKind::Sum: pops = t.argc; break;
        }
        // A token that pops more than the stack holds means the postfix is malformed.
        if (pops > producers.size()) throw XlsError("Formula non valida: mancano operandi");
        if (t.kind == TokenKind::Sum)
            for (std::size_t k = producers.size() - pops; k < producers.size(); ++k) asReference[producers[k]] = true;
        producers.resize(producers.size() - pops);
        producers.push_back(i);
    }
    std::vector<std::byte> out;
    auto u8 = [&](unsigned v) { out.push_back(std::byte(static_cast<std::uint8_t>(v))); };
    auto u16 = [&](unsigned v) { u8(v & 0xFF); u8((v >> 8) & 0xFF); };
    auto colWord = [](const formula::CellRef& r) {
        // A relative part sets its flag bit: column 3 relative with an absolute row gives 0x4003.
        return (r.col & 0x3FFF) | (r.colAbsolute ? 0 : 0x4000) | (r.rowAbsolute ? 0 : 0x8000);
    };
    auto checkRef = [](const formula::CellRef& r) {
        // The limits are 65536 rows and 256 columns, the widths the tokens can hold.
        if (r.row >= 65536 || r.col >= 256)
            throw XlsError(fmt::format("Riferimento {} oltre i limiti del formato .xls", CellName(r.row, r.col)));
    };
    for (std::size_t i = 0; i < postfix.size(); ++i) {
        const auto& t = postfix[i];
        const unsigned cls = asReference[i] ? 0x20 : 0x40;
        switch (t.kind) {
            case TokenKind::Number:
                // signbit rules out -0.0, which passes the >= 0 test; e.g. 42 becomes ptgInt 2A
                // 00, while 2.5 or -0.0 becomes ptgNum.
                if (t.number >= 0 && t.number <= 65535 && t.number == std::floor(t.number) && !std::signbit(t.number)) {
                    u8(ptgInt);
                    u16(static_cast<unsigned>(t.number));
                } else {
                    u8(ptgNum);
                    std::uint64_t bits;
                    std::memcpy(&bits, &t.number, sizeof bits);
                    // The double's bits are written little-endian.
                    for (int k = 0; k < 8; ++k) u8(static_cast<unsigned>(bits >> (8 * k)));
                }
                break;
            case TokenKind::Ref:
                checkRef(t.first);
                u8(cls | ptgRef);
                u16(t.first.row);
                u16(colWord(t.first));
                break;
            case TokenKind::Area:
                checkRef(t.first);
                checkRef(t.last);
                u8(cls | ptgArea);
                u16(t.first.row);
                u16(t.last.row);
                u16(colWord(t.first));
                u16(colWord(t.last));
                break;
            case TokenKind::Add: u8(ptgAdd); break;
            case TokenKind::Sub: u8(ptgSub); break;
            case TokenKind::Mul: u8(ptgMul); break;
            case TokenKind::Div: u8(ptgDiv); break;
            case TokenKind::Negate: u8(ptgUminus); break;
            case TokenKind::Plus: u8(ptgUplus); break;
            case TokenKind::Paren: u8(ptgParen); break;
            case TokenKind::Int:
                // INT is written as ptgFunc with value class; its one argument is fixed by the
                // function number.
                u8(0x40 | ptgFunc);
                u16(kInt);
                break;
            case TokenKind::Sum:
                // The argument count is one byte after the id.
                if (t.argc > 30) throw XlsError("Formula non valida: SUM ammette al massimo 30 argomenti nel formato .xls");
                u8(0x40 | ptgFuncVar);
                u8(t.argc);
                u16(kSum);
                break;
        }
    }
    return out;
}

}  // namespace spreadsheet::xls

namespace spreadsheet::xls {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
// '$' counts as a name character so that "$A$1" is scanned as one word.
bool IsNameChar(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '.' || c == '$'; }

// One reference found in a formula text: error marks "#REF!", area marks a second corner in
// row2/col2.
struct TextRef {
    bool error = false;
    bool area = false;
    std::uint32_t row1 = 0, col1 = 0, row2 = 0, col2 = 0;
    bool rowAbs1 = false, colAbs1 = false, rowAbs2 = false, colAbs2 = false;
};

// The flags come from where "$" sits: before the letters for the column and right after them for
// the row, e.g. "$B3" gives colAbs true and rowAbs false. Coordinates come from ParseCellName.
bool ParseOneRef(std::string_view w, std::uint32_t& row, std::uint32_t& col, bool& rowAbs, bool& colAbs) {
    if (w.empty()) return false;
    colAbs = w[0] == '$';
    std::size_t letters = colAbs ? 1 : 0;
    while (letters < w.size() && IsAsciiLetter(w[letters])) ++letters;
    rowAbs = letters < w.size() && w[letters] == '$';
    return ParseCellName(w, row, col);
}

// The references of a formula text in order, found the way the reference
// shifter finds them, and the text with each of them replaced by a marker.
void ScanReferences(std::string_view text, std::vector<TextRef>& refs, std::string& skeleton) {
    // The skeleton receives every character outside a reference unchanged and one '\x01' per
    // reference, so two texts that differ only in their references have equal skeletons.
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto word = [&](std::size_t from) {
        std::size_t j = from;
        while (j < n && IsNameChar(text[j])) ++j;
        return j;
    };
    auto reference = [&] {
        const std::size_t s1 = i;
        i = word(i);
        const std::string_view w1 = text.substr(s1, i - s1);
        TextRef r;
        // A word followed by '(' is a function name, or the word may not parse as a cell: either
        // way it stays in the skeleton.
        if (!ParseOneRef(w1, r.row1, r.col1, r.rowAbs1, r.colAbs1) || (i < n && text[i] == '(')) {
            skeleton += w1;
            return;
        }
        // An area needs ':' followed by a letter or '$'; when the second part fails to parse, the
        // first stands alone and the main loop goes on from ':'.
        if (i + 1 < n && text[i] == ':' && (IsAsciiLetter(text[i + 1]) || text[i + 1] == '$')) {
            const std::size_t e2 = word(i + 1);
            if (ParseOneRef(text.substr(i + 1, e2 - i - 1), r.row2, r.col2, r.rowAbs2, r.colAbs2)) {
                r.area = true;
                i = e2;
            }
        }
        refs.push_back(r);
        skeleton += '\x01';
    };
    while (i < n) {
        const char c = text[i];
        // String literals are copied whole, doubled quotes included; an unterminated one runs to
        // the end of the text.
        if (c == '"') {
            std::size_t j = i + 1;
            while (j < n) {
                if (text[j] == '"') {
                    if (j + 1 < n && text[j + 1] == '"') { j += 2; continue; }
                    break;
                }
                ++j;
            }
            j = std::min(j + 1, n);
            skeleton += text.substr(i, j - i);
            i = j;
        } else if (c == '\'') {
            std::size_t j = i + 1;
            while (j < n) {
                if (text[j] == '\'') {
                    if (j + 1 < n && text[j + 1] == '\'') { j += 2; continue; }
                    break;
                }
                ++j;
            }
            j = std::min(j + 1, n);
            skeleton += text.substr(i, j - i);
            i = j;
            if (i < n && text[i] == '!') {
                skeleton += '!';
                ++i;
                reference();
            }
        } else if (IsAsciiDigit(c) || (c == '.' && i + 1 < n && IsAsciiDigit(text[i + 1]))) {
            std::size_t j = i;
            while (j < n && (IsAsciiDigit(text[j]) || text[j] == '.')) ++j;
            if (j < n && (text[j] == 'e' || text[j] == 'E')) {
                ++j;
                if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
                while (j < n && IsAsciiDigit(text[j])) ++j;
            }
            skeleton += text.substr(i, j - i);
            i = j;
        } else if (IsAsciiLetter(c) || c == '$' || c == '_') {
            const std::size_t j = word(i);
            // A word before '!' is a sheet qualifier and goes to the skeleton; the word after it
            // is the reference.
            if (j < n && text[j] == '!') {
                skeleton += text.substr(i, j - i + 1);
                i = j + 1;
            }
            reference();
        } else if (text.substr(i, 5) == "#REF!") {
            TextRef r;
            r.error = true;
            refs.push_back(r);
            skeleton += '\x01';
            i += 5;
        } else {
            skeleton += c;
            ++i;
        }
    }
}

}  // namespace

// Keeps the token stream of rgce and writes the references of newText into its reference tokens,
// taken in order; this needs templateText to list the references in the order the tokens hold
// them. Gives nullopt when the skeletons or reference counts differ, the stream cannot be walked,
// a relative ptgRefN or ptgAreaN is met, an error token meets a live reference, or a single-cell
// token meets an area.
std::optional<std::vector<std::byte>> RetargetFormula(std::span<const std::byte> rgce, std::string_view templateText,
                                                      std::string_view newText) {
    std::vector<TextRef> before, after;
    std::string skeletonBefore, skeletonAfter;
    ScanReferences(templateText, before, skeletonBefore);
    ScanReferences(newText, after, skeletonAfter);
    if (skeletonBefore != skeletonAfter || before.size() != after.size()) return std::nullopt;

    std::vector<std::byte> out(rgce.begin(), rgce.end());
    std::size_t next = 0, at = 0;
    auto colWord = [](std::uint32_t col, bool rowAbs, bool colAbs) {
        return static_cast<std::uint16_t>(col | (colAbs ? 0 : 0x4000) | (rowAbs ? 0 : 0x8000));
    };
    auto fits = [](std::uint32_t row, std::uint32_t col) { return row < 65536 && col < 256; };
    while (at < out.size()) {
        const auto size = TokenSize(rgce, at);
        if (!size) return std::nullopt;
        const auto id = static_cast<std::uint8_t>(out[at]);
        const std::uint8_t cls = id & 0x60;
        const std::uint8_t base = id >= 0x20 ? id & 0x1F : 0xFF;
        // An error constant with code 0x17 also takes a reference slot, matched only by an error
        // entry in the new text.
        const bool isErrConst = id == ptgErr && static_cast<std::uint8_t>(out[at + 1]) == 0x17;
        const bool takesRef = base == ptgRef || base == ptgArea || base == ptgRef3d || base == ptgArea3d ||
                              base == ptgRefErr || base == ptgAreaErr || base == ptgRefErr3d || base == ptgAreaErr3d ||
                              base == ptgRefN || base == ptgAreaN || isErrConst;
        if (takesRef) {
            if (next >= after.size()) return std::nullopt;
            const TextRef& r = after[next++];
            const bool three = base == ptgRef3d || base == ptgArea3d || base == ptgRefErr3d || base == ptgAreaErr3d;
            // 3-D tokens keep their sheet index word; only the coordinates after it are rewritten.
            const std::size_t p = at + 1 + (three ? 2 : 0);
            const bool areaToken = base == ptgArea || base == ptgArea3d || base == ptgAreaErr || base == ptgAreaErr3d;
            if (base == ptgRefN || base == ptgAreaN) return std::nullopt;
            // An error token cannot become a live reference again: its text must be "#REF!" too.
            if (isErrConst || base == ptgRefErr || base == ptgAreaErr || base == ptgRefErr3d || base == ptgAreaErr3d) {
                if (!r.error) return std::nullopt;
            } else if (r.error || (r.area ? !fits(r.row1, r.col1) || !fits(r.row2, r.col2) : !fits(r.row1, r.col1))) {
                // Moved off the grid or into removed rows: the reference becomes an error.
                out[at] = std::byte(static_cast<std::uint8_t>(cls | (areaToken ? (three ? ptgAreaErr3d : ptgAreaErr)
                                                                                 : (three ? ptgRefErr3d : ptgRefErr))));
                // The coordinate bytes are zeroed; a 3-D token keeps its sheet index.
                for (std::size_t k = p; k < at + *size; ++k) out[k] = std::byte{0};
            } else if (!areaToken) {
                // A single-cell token has no room for a second corner.
                if (r.area) return std::nullopt;
                Put16(out, p, static_cast<std::uint16_t>(r.row1));
                Put16(out, p + 2, colWord(r.col1, r.rowAbs1, r.colAbs1));
            } else {
                // An area token given a single cell gets it as both corners: "A1:B2" retargeted to
                // "C3" becomes C3:C3.
                const TextRef a = r.area ? r : TextRef{false, true, r.row1, r.col1, r.row1, r.col1,
                                                       r.rowAbs1, r.colAbs1, r.rowAbs1, r.colAbs1};
                Put16(out, p, static_cast<std::uint16_t>(a.row1));
                Put16(out, p + 2, static_cast<std::uint16_t>(a.row2));
                Put16(out, p + 4, colWord(a.col1, a.rowAbs1, a.colAbs1));
                Put16(out, p + 6, colWord(a.col2, a.rowAbs2, a.colAbs2));
            }
        }
        at += *size;
    }
    // Every reference of the new text must have found a token.
    if (next != after.size()) return std::nullopt;
    return out;
}

}  // namespace spreadsheet::xls
