/*
 * Converts text between UTF-16 and UTF-8, and reads BIFF8 texts. ReadText8 and ReadText16 read a
 * length, then ReadTextChars reads an option byte inside one RecordCursor body. In that byte, bit
 * 0 selects two-byte characters, bit 3 adds a 16-bit run count and bit 2 adds a 32-bit phonetic
 * size; both blocks are skipped after the characters. PieceReader walks a record's body and its
 * CONTINUE bodies as one sequence, keeping the piece index, the offset within that piece and a
 * count of the bytes left. Numbers may cross a piece boundary, but Utf8Chars reads a fresh option
 * byte at each new piece. Bad lengths and early ends throw XlsError through Fail.
 */
#include "platform/spreadsheet/xls/biff_text.h"

#include <fmt/format.h>

#include "platform/rtl/text.h"

namespace spreadsheet::xls {

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        rtl::AppendUtf8(out, c);  // a lone surrogate becomes U+FFFD
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // The loop has no increment, so DecodeUtf8 must advance i itself.
        const char32_t c = rtl::DecodeUtf8(text, i);
        // The reverse split: 0x1F600 gives 0xD800 + 0x3D = 0xD83D, then 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::u16string ReadTextChars(RecordCursor& cur, std::size_t cch) {
    const std::uint8_t flags = cur.U8();
    const bool high = flags & 0x01;
    std::size_t runs = 0, ext = 0;
    if (flags & 0x08) runs = cur.U16();
    if (flags & 0x04) ext = cur.U32();
    const std::size_t width = high ? 2 : 1;
    // The check comes before the reserve, so a huge cch cannot force a large allocation; dividing
    // avoids overflow in cch * width.
    cur.Require(cch <= cur.Remaining() / width, "testo più lungo del record");
    std::u16string out;
    out.reserve(cch);
    for (std::size_t i = 0; i < cch; ++i) out.push_back(high ? static_cast<char16_t>(cur.U16()) : cur.U8());
    // Each formatting run takes 4 bytes, and the division again keeps runs * 4 from overflowing.
    cur.Require(runs <= cur.Remaining() / 4, "formattazione del testo oltre il record");
    cur.Skip(runs * 4);
    cur.Require(ext <= cur.Remaining(), "dati fonetici oltre il record");
    cur.Skip(ext);
    return out;
}

std::u16string ReadText16(RecordCursor& cur) {
    const std::size_t cch = cur.U16();
    return ReadTextChars(cur, cch);
}

std::u16string ReadText8(RecordCursor& cur) {
    const std::size_t cch = cur.U8();
    return ReadTextChars(cur, cch);
}

PieceReader::PieceReader(std::vector<std::span<const std::byte>> pieces, std::uint16_t opcode, std::uint64_t offset)
    : pieces_(std::move(pieces)), opcode_(opcode), offset_(offset) {
    // remaining_ starts as the total of all pieces and falls with every read.
    for (auto p : pieces_) remaining_ += p.size();
}

void PieceReader::Fail(const std::string& what) const {
    throw XlsError(fmt::format("File .xls danneggiato: record 0x{:04X} alla posizione 0x{:X}: {}", opcode_, offset_,
                               what));
}

std::size_t PieceReader::Remaining() const { return remaining_; }

bool PieceReader::NextPiece() {
    // Steps past used-up and empty pieces, and returns false only when no bytes are left anywhere.
    while (piece_ < pieces_.size() && pos_ >= pieces_[piece_].size()) {
        ++piece_;
        pos_ = 0;
    }
    return piece_ < pieces_.size();
}

std::uint8_t PieceReader::U8() {
    if (!NextPiece()) Fail("dati terminati prima del previsto (record CONTINUE mancante o corto)");
    --remaining_;
    return static_cast<std::uint8_t>(pieces_[piece_][pos_++]);
}

std::uint16_t PieceReader::U16() {
    const unsigned lo = U8();
    // Two U8 calls let a value straddle a piece boundary; lo is read into its own variable so the
    // low byte is always read first.
    return static_cast<std::uint16_t>(lo | (U8() << 8));
}

std::uint32_t PieceReader::U32() {
    const std::uint32_t lo = U16();
    return lo | (static_cast<std::uint32_t>(U16()) << 16);
}

void PieceReader::Skip(std::size_t n) {
    // Checked once up front, so NextPiece inside the loop always finds a piece with bytes left.
    if (n > remaining_) Fail("dati terminati prima del previsto (record CONTINUE mancante o corto)");
    while (n > 0) {
        NextPiece();
        const std::size_t step = std::min(n, pieces_[piece_].size() - pos_);
        pos_ += step;
        remaining_ -= step;
        n -= step;
    }
}

std::string PieceReader::Raw(std::size_t n) {
    // Same up-front check as Skip, so the copy loop cannot run out of pieces.
    if (n > remaining_) Fail("dati terminati prima del previsto (record CONTINUE mancante o corto)");
    std::string out;
    out.reserve(n);
    while (out.size() < n) {
        NextPiece();
        const std::size_t step = std::min(n - out.size(), pieces_[piece_].size() - pos_);
        out.append(reinterpret_cast<const char*>(pieces_[piece_].data() + pos_), step);
        pos_ += step;
        remaining_ -= step;
    }
    return out;
}

namespace {

// One UTF-16 unit onto UTF-8 text, pairing surrogates as Utf16ToUtf8 does; a
// high surrogate waits in lead for the unit after it.
void AppendUnit(std::string& out, char16_t c, char16_t& lead) {
    // A pending high surrogate that is not followed by a low one becomes U+FFFD, and c is then
    // handled as if nothing were pending.
    if (lead) {
        const char16_t first = lead;
        lead = 0;
        if (c >= 0xDC00 && c <= 0xDFFF) {
            rtl::AppendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (c - 0xDC00));
            return;
        }
        rtl::AppendUtf8(out, 0xFFFD);
    }
    if (c >= 0xD800 && c <= 0xDBFF) lead = c;
    else if (c < 0x80) out.push_back(static_cast<char>(c));
    else rtl::AppendUtf8(out, c);  // a lone low surrogate becomes U+FFFD
}

}  // namespace

std::string PieceReader::Utf8Chars(std::size_t cch, bool high) {
    // At least one byte per character must remain, or the count is a lie.
    if (cch > remaining_) Fail("testo più lungo dei dati rimasti");
    std::string out;
    out.reserve(cch);
    char16_t lead = 0;
    for (std::size_t done = 0; done < cch;) {
        // Being at the end of the current piece, or having no piece at all, means the next
        // characters start a new piece with its own option byte. At the first call, that byte
        // overrides the caller's high.
        if (pos_ >= (piece_ < pieces_.size() ? pieces_[piece_].size() : 0)) {
            // A new piece: its first byte tells the width of the characters that follow.
            if (!NextPiece()) Fail("testo interrotto senza record CONTINUE");
            // U8 also lowers remaining_ by one for the option byte.
            high = U8() & 0x01;
            continue;
        }
        // The characters this piece holds, converted in one go.
        const auto piece = pieces_[piece_];
        const std::size_t width = high ? 2 : 1;
        // With 7 bytes left and width 2, three characters are read; the odd byte then gives n == 0
        // on the next pass.
        const std::size_t n = std::min(cch - done, (piece.size() - pos_) / width);
        // A UTF-16 character never straddles two pieces; if it does, the file lies.
        if (n == 0) Fail("carattere diviso tra due record CONTINUE");
        const auto* p = reinterpret_cast<const unsigned char*>(piece.data() + pos_);
        if (high) {
            for (std::size_t i = 0; i < n; ++i) AppendUnit(out, static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8)), lead);
        } else {
            // One-byte characters can never complete a surrogate pair.
            if (lead) {  // the surrogate before had no pair
                rtl::AppendUtf8(out, 0xFFFD);
                lead = 0;
            }
            // Latin-1: runs of ASCII are copied as they are.
            for (std::size_t i = 0; i < n;) {
                std::size_t ascii = i;
                while (ascii < n && p[ascii] < 0x80) ++ascii;
                out.append(reinterpret_cast<const char*>(p + i), ascii - i);
                if (ascii < n) {
                    // Latin-1 bytes 0x80 to 0xFF take two UTF-8 bytes: 0xE9 becomes C3 A9.
                    out.push_back(static_cast<char>(0xC0 | (p[ascii] >> 6)));
                    out.push_back(static_cast<char>(0x80 | (p[ascii] & 0x3F)));
                    ++ascii;
                }
                i = ascii;
            }
        }
        // remaining_ moves with pos_, because U8, Skip, Raw and the length check above all rely on
        // it.
        pos_ += n * width;
        remaining_ -= n * width;
        done += n;
    }
    // A high surrogate left at the very end of the text has no partner.
    if (lead) rtl::AppendUtf8(out, 0xFFFD);
    return out;
}

}  // namespace spreadsheet::xls
