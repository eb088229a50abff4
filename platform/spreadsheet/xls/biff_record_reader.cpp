/*
 * Splits a byte stream into BIFF records. Each record's four-byte header is checked against the
 * stream end before its body is handed out as a view into the stream. Next also takes in every
 * CONTINUE record that directly follows, so a caller gets one logical record split into pieces.
 * Pieces and Joined return those pieces either as spans or as one copied buffer. The reader keeps
 * only spans and a position, so the stream must outlive every BiffRecord it fills.
 */
#include "platform/spreadsheet/xls/biff_record_reader.h"

#include <fmt/format.h>

#include "platform/spreadsheet/xls/biff_records.h"

namespace spreadsheet::xls {

// Names the opcode and header offset, so a cursor error points at the bad record in the file.
void RecordCursor::Fail(const std::string& what) const {
    throw XlsError(fmt::format("File .xls danneggiato: record 0x{:04X} alla posizione 0x{:X}: {}", opcode_,
                               offset_, what));
}

// The spans still point into the reader's stream; no bytes are copied.
std::vector<std::span<const std::byte>> BiffRecord::Pieces() const {
    std::vector<std::span<const std::byte>> out;
    out.reserve(continues.size() + 1);
    out.push_back(body);
    out.insert(out.end(), continues.begin(), continues.end());
    return out;
}

// Copies every piece, so the result stays valid after the stream is gone.
std::vector<std::byte> BiffRecord::Joined() const {
    std::vector<std::byte> out(body.begin(), body.end());
    for (auto c : continues) out.insert(out.end(), c.begin(), c.end());
    return out;
}

BiffRecordReader::BiffRecordReader(std::span<const std::byte> stream, std::uint64_t start)
    : stream_(stream), pos_(start) {}

void BiffRecordReader::Seek(std::uint64_t offset) {
    if (offset > stream_.size())
        throw XlsError(fmt::format("File .xls danneggiato: posizione 0x{:X} oltre la fine del flusso", offset));
    pos_ = offset;
}

bool BiffRecordReader::ReadOne(std::uint16_t& opcode, std::span<const std::byte>& body, std::uint64_t& at) {
    const std::uint64_t size = stream_.size();
    // Ending exactly at the stream end is a normal stop, while one to three leftover bytes count
    // as a truncated header.
    if (pos_ >= size) return false;
    at = pos_;
    if (size - pos_ < 4)
        throw XlsError(fmt::format("File .xls troncato: intestazione di record incompleta alla posizione 0x{:X}", pos_));
    auto b = [&](std::uint64_t i) { return static_cast<unsigned>(stream_[i]); };
    // Both fields are little-endian: the bytes 09 08 10 00 give opcode 0x0809 and length 16.
    opcode = static_cast<std::uint16_t>(b(pos_) | (b(pos_ + 1) << 8));
    const std::size_t length = b(pos_ + 2) | (b(pos_ + 3) << 8);
    // The subtraction cannot wrap, because at least four bytes are known to remain.
    if (length > size - pos_ - 4)
        throw XlsError(fmt::format(
            "File .xls troncato: il record 0x{:04X} alla posizione 0x{:X} dichiara {} byte oltre la fine del flusso",
            opcode, pos_, length));
    body = stream_.subspan(pos_ + 4, length);
    pos_ += 4 + length;
    return true;
}

bool BiffRecordReader::Next(BiffRecord& out) {
    std::span<const std::byte> body;
    std::uint64_t at = 0;
    std::uint16_t opcode = 0;
    if (!ReadOne(opcode, body, at)) return false;
    out.opcode = opcode;
    out.offset = at;
    out.body = body;
    out.continues.clear();
    // Gather the CONTINUE records that follow; each is bounded by the stream,
    // so the chain ends at the stream's end at the latest.
    while (pos_ + 4 <= stream_.size()) {
        // Reads the opcode without moving pos_, so a record that is not CONTINUE is left for the
        // next call.
        const auto id = static_cast<std::uint16_t>(static_cast<unsigned>(stream_[pos_]) |
                                                   (static_cast<unsigned>(stream_[pos_ + 1]) << 8));
        if (id != rec::CONTINUE) break;
        std::span<const std::byte> piece;
        std::uint64_t pieceAt = 0;
        // The loop test guarantees a full header, so this returns true; a CONTINUE body running
        // past the end still throws.
        ReadOne(opcode, piece, pieceAt);
        out.continues.push_back(piece);
    }
    return true;
}

}  // namespace spreadsheet::xls
