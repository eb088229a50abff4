#pragma once
// Builds a BIFF record stream: record headers, and bodies longer than a record
// may hold split into CONTINUE records.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace spreadsheet::xls {

// Little-endian body builder for one record.
class RecordBody {
public:
    RecordBody& U8(std::uint8_t v) { bytes_.push_back(std::byte{v}); return *this; }
    RecordBody& U16(std::uint16_t v) { return U8(static_cast<std::uint8_t>(v)).U8(static_cast<std::uint8_t>(v >> 8)); }
    RecordBody& U32(std::uint32_t v) { return U16(static_cast<std::uint16_t>(v)).U16(static_cast<std::uint16_t>(v >> 16)); }
    RecordBody& F64(double v);
    RecordBody& Bytes(std::span<const std::byte> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); return *this; }
    // A text as cch (8 or 16 bits), option flags and UTF-16 characters,
    // compressed to one byte each when every character fits.
    RecordBody& Text16(std::u16string_view text);
    RecordBody& Text8(std::u16string_view text);
    RecordBody& TextChars(std::u16string_view text);  // flags + characters, no length
    void PatchU32(std::size_t at, std::uint32_t v);
    std::size_t Size() const { return bytes_.size(); }
    const std::vector<std::byte>& Data() const { return bytes_; }
    std::vector<std::byte>& Data() { return bytes_; }

private:
    std::vector<std::byte> bytes_;
};

// The body of a record that carries texts, cut into the record's own body and
// the bodies of the CONTINUE records after it. BIFF8 lets a text's characters
// break only between two characters, and the piece that carries on a character
// run starts with the text's option byte again; any other bytes simply run on
// across the limit.
class ContinuedBody {
public:
    ContinuedBody() : pieces_(1) {}
    // Starts a new piece unless n more bytes fit in this one: for fields that
    // must not be cut (a text's length and option byte with its first character).
    void KeepTogether(std::size_t n);
    ContinuedBody& U8(std::uint8_t v);
    ContinuedBody& U16(std::uint16_t v) { return U8(static_cast<std::uint8_t>(v)).U8(static_cast<std::uint8_t>(v >> 8)); }
    ContinuedBody& U32(std::uint32_t v) { return U16(static_cast<std::uint16_t>(v)).U16(static_cast<std::uint16_t>(v >> 16)); }
    ContinuedBody& Bytes(std::string_view bytes);
    // The characters of a text whose option byte was just written: one byte
    // each when compressed, else two.
    ContinuedBody& Chars(std::u16string_view text, bool compressed);
    // Where the next byte goes: in the stream from the first record's header,
    // and in the current record from its header.
    std::uint64_t StreamPosition() const { return done_ + 4 + pieces_.back().size(); }
    std::size_t RecordPosition() const { return 4 + pieces_.back().size(); }
    std::vector<std::vector<std::byte>> TakePieces() { return std::move(pieces_); }

private:
    std::size_t Room() const;
    void NewPiece();
    std::vector<std::vector<std::byte>> pieces_;
    std::uint64_t done_ = 0;  // headers and bodies of the finished pieces
};

class BiffRecordWriter {
public:
    // One record; a body beyond the record limit goes on in CONTINUE records.
    void Write(std::uint16_t opcode, std::span<const std::byte> body);
    void Write(std::uint16_t opcode, const RecordBody& body) { Write(opcode, body.Data()); }
    // A record whose pieces are already cut (SST, verbatim copies): the first
    // piece under opcode, every other piece as a CONTINUE record.
    void WritePieces(std::uint16_t opcode, const std::vector<std::vector<std::byte>>& pieces);
    std::size_t Offset() const { return stream_.size(); }
    void PatchU32(std::size_t at, std::uint32_t v);
    std::vector<std::byte>& Stream() { return stream_; }

private:
    void Header(std::uint16_t opcode, std::size_t length);
    std::vector<std::byte> stream_;
};

bool FitsLatin1(std::u16string_view text);

}  // namespace spreadsheet::xls
