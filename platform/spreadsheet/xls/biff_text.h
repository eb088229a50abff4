#pragma once
// BIFF8 texts: reading XLUnicodeString forms (compressed Latin-1 or UTF-16,
// optionally split across CONTINUE records) and converting UTF-16 <-> UTF-8.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/xls/record_cursor.h"

namespace spreadsheet::xls {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// Reads the option flags and characters of a text whose length is known
// (cch already read), inside one record body.
std::u16string ReadTextChars(RecordCursor& cur, std::size_t cch);
// cch as u16 or u8, then ReadTextChars.
std::u16string ReadText16(RecordCursor& cur);
std::u16string ReadText8(RecordCursor& cur);

// A reader over a record and its CONTINUE pieces, for data that crosses
// piece boundaries: raw bytes run on across a boundary, while a character run
// restarts at a boundary with a fresh option byte (the compressed flag may
// change from one piece to the next).
class PieceReader {
public:
    PieceReader(std::vector<std::span<const std::byte>> pieces, std::uint16_t opcode, std::uint64_t offset);
    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    void Skip(std::size_t n);
    std::string Raw(std::size_t n);  // n bytes, across pieces
    // cch characters as UTF-8 (an unpaired surrogate becomes U+FFFD).
    std::string Utf8Chars(std::size_t cch, bool highByte);
    // Bytes left from the current position to the end of the last piece.
    std::size_t Remaining() const;
    [[noreturn]] void Fail(const std::string& what) const;

private:
    bool NextPiece();
    std::vector<std::span<const std::byte>> pieces_;
    std::size_t piece_ = 0;
    std::size_t pos_ = 0;
    std::size_t remaining_ = 0;
    std::uint16_t opcode_;
    std::uint64_t offset_;
};

}  // namespace spreadsheet::xls
