/*
 * Writes BIFF records in little-endian order. RecordBody collects one record's bytes, writing text
 * as a length, an option byte (0 for one byte per character, 1 for UTF-16) and the characters.
 * ContinuedBody builds a body already cut into pieces of at most MAX_BODY bytes, repeats the
 * option byte wherever a character run is cut, and tracks where the next byte will land; its
 * pieces go to WritePieces. BiffRecordWriter appends everything to one growing stream, and
 * PatchU32 fills in a value once it is known.
 */
#include "platform/spreadsheet/xls/biff_record_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/spreadsheet/xls/biff_records.h"

namespace spreadsheet::xls {

// A text is compressed only if every unit fits in one byte.
bool FitsLatin1(std::u16string_view text) {
    for (char16_t c : text)
        if (c > 0xFF) return false;
    return true;
}

RecordBody& RecordBody::F64(double v) {
    std::uint64_t bits;
    // memcpy takes the IEEE bit pattern without breaking aliasing rules; the loop then writes it
    // low byte first.
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(bits >> (8 * i)));
    return *this;
}

RecordBody& RecordBody::TextChars(std::u16string_view text) {
    const bool compressed = FitsLatin1(text);
    // One option byte covers the whole text, so a single unit above 0xFF makes every character two
    // bytes wide.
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

// at must name four bytes that were already written.
void RecordBody::PatchU32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = std::byte(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The space left in the current piece, which is always the last piece.
std::size_t ContinuedBody::Room() const { return rec::MAX_BODY - pieces_.back().size(); }

void ContinuedBody::NewPiece() {
    // Adds the finished piece's 4-byte header and body, so StreamPosition stays exact; a full
    // piece adds 8228.
    done_ += 4 + pieces_.back().size();
    pieces_.emplace_back();
}

void ContinuedBody::KeepTogether(std::size_t n) {
    if (Room() < n) NewPiece();
}

ContinuedBody& ContinuedBody::U8(std::uint8_t v) {
    // Plain bytes run on into the next piece with no marker.
    if (Room() == 0) NewPiece();
    pieces_.back().push_back(std::byte{v});
    return *this;
}

ContinuedBody& ContinuedBody::Bytes(std::string_view bytes) {
    for (char c : bytes) U8(static_cast<std::uint8_t>(c));
    return *this;
}

ContinuedBody& ContinuedBody::Chars(std::u16string_view text, bool compressed) {
    const std::size_t width = compressed ? 1 : 2;
    std::size_t done = 0;
    while (done < text.size()) {
        // A new piece repeats the option byte, which takes one byte of its room. In UTF-16, a
        // single byte left in a piece stays unused.
        if (Room() < width) {
            NewPiece();
            pieces_.back().push_back(std::byte{static_cast<std::uint8_t>(compressed ? 0 : 1)});
        }
        // Counts whole characters only: with 5 bytes of room and width 2, it writes 2 characters,
        // and the next pass starts a new piece.
        const std::size_t n = std::min(text.size() - done, Room() / width);
        auto& piece = pieces_.back();
        for (std::size_t k = 0; k < n; ++k) {
            const char16_t c = text[done + k];
            piece.push_back(std::byte(static_cast<std::uint8_t>(c)));
            if (!compressed) piece.push_back(std::byte(static_cast<std::uint8_t>(c >> 8)));
        }
        done += n;
    }
    return *this;
}

// The length is stored in 16 bits, so a piece must not exceed MAX_BODY.
void BiffRecordWriter::Header(std::uint16_t opcode, std::size_t length) {
    stream_.push_back(std::byte(static_cast<std::uint8_t>(opcode)));
    stream_.push_back(std::byte(static_cast<std::uint8_t>(opcode >> 8)));
    stream_.push_back(std::byte(static_cast<std::uint8_t>(length)));
    stream_.push_back(std::byte(static_cast<std::uint8_t>(length >> 8)));
}

// A do-while loop, so an empty body still gets a header with length 0.
void BiffRecordWriter::Write(std::uint16_t opcode, std::span<const std::byte> body) {
    std::size_t done = 0;
    std::uint16_t id = opcode;
    do {
        // A 10000-byte body becomes 8224 bytes under opcode, followed by 1776 bytes under
        // CONTINUE.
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

// at is a stream offset, as returned earlier by Offset().
void BiffRecordWriter::PatchU32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) stream_[at + i] = std::byte(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace spreadsheet::xls
