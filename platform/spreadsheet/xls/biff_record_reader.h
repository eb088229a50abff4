#pragma once
// Walks the BIFF record stream of a workbook: header, length check, body, and
// the CONTINUE records that carry on the body of the record before them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/spreadsheet/xls/record_cursor.h"

namespace spreadsheet::xls {

struct BiffRecord {
    std::uint16_t opcode = 0;
    std::uint64_t offset = 0;                         // of the header in the stream
    std::span<const std::byte> body;                  // the record's own body
    std::vector<std::span<const std::byte>> continues;  // bodies of the CONTINUE records after it

    RecordCursor Cursor() const { return RecordCursor(body, opcode, offset); }
    // Body and CONTINUE bodies, in order.
    std::vector<std::span<const std::byte>> Pieces() const;
    // Body and CONTINUE bodies joined into one buffer.
    std::vector<std::byte> Joined() const;
};

class BiffRecordReader {
public:
    explicit BiffRecordReader(std::span<const std::byte> stream, std::uint64_t start = 0);

    // Reads the next record with its CONTINUE records; false at the end of the
    // stream. A header or body running past the end fails with an XlsError.
    bool Next(BiffRecord& out);
    std::uint64_t Offset() const { return pos_; }
    void Seek(std::uint64_t offset);

private:
    bool ReadOne(std::uint16_t& opcode, std::span<const std::byte>& body, std::uint64_t& at);
    std::span<const std::byte> stream_;
    std::uint64_t pos_;
};

}  // namespace spreadsheet::xls
