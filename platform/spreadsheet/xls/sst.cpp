#include "platform/spreadsheet/xls/sst.h"

#include "platform/spreadsheet/xls/biff_records.h"
#include "platform/spreadsheet/xls/biff_record_writer.h"
#include "platform/spreadsheet/xls/biff_text.h"

namespace spreadsheet::xls {

std::vector<std::u16string> ReadSST(const BiffRecord& record,
                                    std::vector<std::pair<std::uint32_t, SstFormatting>>* formatting) {
    PieceReader in(record.Pieces(), record.opcode, record.offset);
    in.U32();  // total references: informational only
    const std::uint32_t unique = in.U32();
    std::vector<std::u16string> out;
    // Every string takes at least three bytes, so the count is bounded by the data.
    out.reserve(std::min<std::size_t>(unique, in.Remaining() / 3));
    while (out.size() < unique && in.Remaining() >= 3) {
        const std::size_t cch = in.U16();
        const std::uint8_t flags = in.U8();
        std::size_t runs = 0, ext = 0;
        if (flags & 0x08) runs = in.U16();
        if (flags & 0x04) ext = in.U32();
        out.push_back(in.Chars(cch, flags & 0x01));
        if (runs > in.Remaining() / 4) in.Fail("formattazione di una stringa condivisa oltre la fine dei dati");
        if (ext > in.Remaining() - runs * 4) in.Fail("dati fonetici di una stringa condivisa oltre la fine dei dati");
        if (formatting && (runs || ext)) {
            SstFormatting f;
            f.runs = in.Raw(runs * 4);
            f.phonetic = in.Raw(ext);
            formatting->emplace_back(static_cast<std::uint32_t>(out.size() - 1), std::move(f));
        } else {
            in.Skip(runs * 4);
            in.Skip(ext);
        }
    }
    return out;
}

SstPieces BuildSST(const std::vector<std::u16string>& strings, std::uint32_t totalRefs, std::uint64_t streamOffset,
                   const std::vector<const SstFormatting*>* formatting) {
    SstPieces out;
    out.pieces.emplace_back();
    RecordBody head;
    head.U32(totalRefs).U32(static_cast<std::uint32_t>(strings.size()));
    out.pieces.back() = head.Data();

    const std::size_t perBucket = std::max<std::size_t>(8, strings.size() / 128 + 1);
    RecordBody ext;
    ext.U16(static_cast<std::uint16_t>(perBucket));

    // Stream offset of the header of the piece being filled.
    std::uint64_t pieceStart = streamOffset;
    auto room = [&] { return rec::MAX_BODY - out.pieces.back().size(); };
    auto newPiece = [&] {
        pieceStart += 4 + out.pieces.back().size();
        out.pieces.emplace_back();
    };
    auto put8 = [&](std::uint8_t v) { out.pieces.back().push_back(std::byte{v}); };

    for (std::size_t i = 0; i < strings.size(); ++i) {
        const std::u16string& s = strings[i];
        const bool compressed = FitsLatin1(s);
        const std::size_t width = compressed ? 1 : 2;
        const SstFormatting* f = formatting && i < formatting->size() ? (*formatting)[i] : nullptr;
        const std::size_t runs = f ? std::min<std::size_t>(f->runs.size() / 4, 0xFFFF) : 0;
        const std::size_t phonetic = f ? f->phonetic.size() : 0;
        const std::size_t header = 3 + (runs ? 2 : 0) + (phonetic ? 4 : 0);
        // The header and at least one character stay together.
        if (room() < header + width) newPiece();
        if (i % perBucket == 0) {
            const std::size_t within = 4 + out.pieces.back().size();
            ext.U32(static_cast<std::uint32_t>(pieceStart + within)).U16(static_cast<std::uint16_t>(within)).U16(0);
        }
        put8(static_cast<std::uint8_t>(s.size()));
        put8(static_cast<std::uint8_t>(s.size() >> 8));
        put8(static_cast<std::uint8_t>((compressed ? 0 : 1) | (runs ? 0x08 : 0) | (phonetic ? 0x04 : 0)));
        if (runs) {
            put8(static_cast<std::uint8_t>(runs));
            put8(static_cast<std::uint8_t>(runs >> 8));
        }
        if (phonetic)
            for (int k = 0; k < 4; ++k) put8(static_cast<std::uint8_t>(phonetic >> (8 * k)));
        std::size_t done = 0;
        while (done < s.size()) {
            if (room() < width) {
                newPiece();
                put8(compressed ? 0 : 1);  // a split run restarts with its option byte
            }
            const std::size_t n = std::min(s.size() - done, room() / width);
            for (std::size_t k = 0; k < n; ++k) {
                const char16_t c = s[done + k];
                put8(static_cast<std::uint8_t>(c));
                if (!compressed) put8(static_cast<std::uint8_t>(c >> 8));
            }
            done += n;
        }
        // Runs and phonetic data go on across record limits as plain bytes.
        auto raw = [&](std::string_view bytes) {
            for (char c : bytes) {
                if (room() == 0) newPiece();
                put8(static_cast<std::uint8_t>(c));
            }
        };
        if (runs) raw(std::string_view(f->runs).substr(0, runs * 4));
        if (phonetic) raw(f->phonetic);
    }
    out.extsst = ext.Data();
    return out;
}

}  // namespace spreadsheet::xls
