#pragma once
// The shared string table (SST) and its index (EXTSST).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/spreadsheet/xls/biff_record_reader.h"

namespace spreadsheet::xls {

// Formatting runs (4 bytes each: first character, font) and phonetic data of
// one shared string, as stored.
struct SstFormatting {
    std::string runs;
    std::string phonetic;
};

// Reads every string of an SST record and its CONTINUE records, as UTF-8. Rich-text
// runs and phonetic data are skipped, or kept in formatting (by string index,
// only for strings that have some) when asked for. A count larger than the
// data holds ends the table at the last whole string; a string cut off fails
// with an XlsError.
std::vector<std::string> ReadSST(const BiffRecord& record,
                                 std::vector<std::pair<std::uint32_t, SstFormatting>>* formatting = nullptr);

struct SstPieces {
    std::vector<std::vector<std::byte>> pieces;  // SST body, then CONTINUE bodies
    std::vector<std::byte> extsst;               // EXTSST body
};

// Lays out the table for a record that will start at streamOffset;
// totalRefs is the number of cells that use the table.
// formatting, when given, holds per string its runs and phonetic data or null.
SstPieces BuildSST(const std::vector<std::u16string>& strings, std::uint32_t totalRefs, std::uint64_t streamOffset,
                   const std::vector<const SstFormatting*>* formatting = nullptr);

}  // namespace spreadsheet::xls
