#pragma once
// What an .xls load keeps for the save in the model's native fields: blob
// names, and records kept verbatim as they stood in the stream (header and
// body of each record and of its CONTINUE records).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/model.h"
#include "platform/spreadsheet/xls/biff_record_reader.h"

namespace spreadsheet::xls::native {

// Book
inline constexpr std::string_view kGlobalsHead = "xls.globals.head";  // before the fonts
inline constexpr std::string_view kGlobalsMid = "xls.globals.mid";    // among the style records
inline constexpr std::string_view kGlobalsTail = "xls.globals.tail";  // after the sheet list
inline constexpr std::string_view kLinks = "xls.links";               // SUPBOOK/EXTERNSHEET/NAME...
inline constexpr std::string_view kWindow1 = "xls.window1";
inline constexpr std::string_view kStyleXfs = "xls.stylexfs";         // u16 index + 20-byte body, each
inline constexpr std::string_view kXfCount = "xls.xfcount";           // u32: XF records in the file
inline constexpr std::string_view kStyles = "xls.styles";             // STYLE records
inline constexpr std::string_view kSheetCount = "xls.sheetcount";     // u32: sheets in the file
inline constexpr std::string_view kStreamPrefix = "xls.stream:";      // other compound-file streams
// Rich-text runs and phonetic data of loaded shared strings: per string u32
// pool index, u32 size + runs, u32 size + phonetic bytes.
inline constexpr std::string_view kSstFormatting = "xls.sstformatting";
// Sheet
inline constexpr std::string_view kSheetIndex = "xls.index";          // u32: position in the file
inline constexpr std::string_view kSheetHead = "xls.sheet.head";      // before the cell table
inline constexpr std::string_view kSheetTail = "xls.sheet.tail";      // after the cells, before WINDOW2
inline constexpr std::string_view kWindow2 = "xls.window2";           // WINDOW2 and the view records after it
inline constexpr std::string_view kSheetEnd = "xls.sheet.end";        // after the merged cells
inline constexpr std::string_view kSubstream = "xls.substream";       // a chart or macro sheet, whole
inline constexpr std::string_view kSheetType = "xls.sheettype";       // u32: BOUNDSHEET sheet type
// Per loaded formula: u32 formula number (Cell::formula), u32 size + tokens,
// u32 size + the text they were rendered as. Lets a save rebuild the tokens of
// a formula whose references a structural edit moved.
inline constexpr std::string_view kFormulaTemplates = "xls.formula.templates";
// u32 formula number of a formula no cell uses, "A1:IV65536" when loaded:
// structural edits move its references like any other, so a save can tell
// that cells of the sheet moved since the load.
inline constexpr std::string_view kGridProbe = "xls.gridprobe";
inline constexpr std::string_view kGridProbeText = "A1:IV65536";

inline void AppendRecord(std::string& out, const BiffRecord& r) {
    auto put = [&](std::uint16_t id, std::span<const std::byte> body) {
        out.push_back(static_cast<char>(id & 0xFF));
        out.push_back(static_cast<char>(id >> 8));
        out.push_back(static_cast<char>(body.size() & 0xFF));
        out.push_back(static_cast<char>(body.size() >> 8));
        out.append(reinterpret_cast<const char*>(body.data()), body.size());
    };
    put(r.opcode, r.body);
    for (auto c : r.continues) put(0x003C, c);
}

inline std::string U32Blob(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}
inline bool BlobU32(const std::string& s, std::uint32_t& v) {
    if (s.size() != 4) return false;
    v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[i]);
    return true;
}

inline const std::string* Find(const std::vector<NativeBlob>& blobs, std::string_view name) {
    for (const auto& b : blobs)
        if (b.name == name) return &b.bytes;
    return nullptr;
}
inline std::string& Slot(std::vector<NativeBlob>& blobs, std::string_view name) {
    for (auto& b : blobs)
        if (b.name == name) return b.bytes;
    blobs.push_back({std::string(name), {}});
    return blobs.back().bytes;
}

inline std::span<const std::byte> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

}  // namespace spreadsheet::xls::native
