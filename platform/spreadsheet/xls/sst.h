#pragma once
// The shared string table (SST) and its index (EXTSST).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/spreadsheet/xls/biff_record_reader.h"

namespace spreadsheet::xls {

// Reads every string of an SST record and its CONTINUE records; rich-text
// runs and phonetic data are skipped. A count larger than the data holds ends
// the table at the last whole string; a string cut off fails with an XlsError.
std::vector<std::u16string> ReadSST(const BiffRecord& record);

struct SstPieces {
    std::vector<std::vector<std::byte>> pieces;  // SST body, then CONTINUE bodies
    std::vector<std::byte> extsst;               // EXTSST body
};

// Lays out the table for a record that will start at streamOffset;
// totalRefs is the number of cells that use the table.
SstPieces BuildSST(const std::vector<std::u16string>& strings, std::uint32_t totalRefs, std::uint64_t streamOffset);

}  // namespace spreadsheet::xls
