#include "platform/spreadsheet/xls/biff_record_writer.h"

#include <cstring>

#include "platform/spreadsheet/xls/biff_records.h"

namespace spreadsheet::xls {

bool FitsLatin1(std::u16string_view text) {
    for (char16_t c : text)
        if (c > 0xFF) return false;
    return true;
}

RecordBody& RecordBody::F64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(bits >> (8 * i)));
    return *this;
}

RecordBody& RecordBody::TextChars(std::u16string_view text) {
    const bool compressed = FitsLatin1(text);
    U8(compressed ? 0 : 1);
    for (char16_t c : text) {
        if (compressed) U8(static_cast<std::uint8_t>(c));
        else U16(c);
    }
    return *this;
}

RecordBody& RecordBody::Text16(std::u16string_view text) {
    U16(static_cast<std::uint16_t>(text.size()));
    return TextChars(text);
}

RecordBody& RecordBody::Text8(std::u16string_view text) {
    U8(static_cast<std::uint8_t>(text.size()));
    return TextChars(text);
}

void RecordBody::PatchU32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = std::byte(static_cast<std::uint8_t>(v >> (8 * i)));
}

void BiffRecordWriter::Header(std::uint16_t opcode, std::size_t length) {
    stream_.push_back(std::byte(static_cast<std::uint8_t>(opcode)));
    stream_.push_back(std::byte(static_cast<std::uint8_t>(opcode >> 8)));
    stream_.push_back(std::byte(static_cast<std::uint8_t>(length)));
    stream_.push_back(std::byte(static_cast<std::uint8_t>(length >> 8)));
}

void BiffRecordWriter::Write(std::uint16_t opcode, std::span<const std::byte> body) {
    std::size_t done = 0;
    std::uint16_t id = opcode;
    do {
        const std::size_t n = std::min(rec::MAX_BODY, body.size() - done);
        Header(id, n);
        stream_.insert(stream_.end(), body.begin() + static_cast<std::ptrdiff_t>(done),
                       body.begin() + static_cast<std::ptrdiff_t>(done + n));
        done += n;
        id = rec::CONTINUE;
    } while (done < body.size());
}

void BiffRecordWriter::WritePieces(std::uint16_t opcode, const std::vector<std::vector<std::byte>>& pieces) {
    std::uint16_t id = opcode;
    for (const auto& p : pieces) {
        Header(id, p.size());
        stream_.insert(stream_.end(), p.begin(), p.end());
        id = rec::CONTINUE;
    }
}

void BiffRecordWriter::PatchU32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) stream_[at + i] = std::byte(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace spreadsheet::xls
