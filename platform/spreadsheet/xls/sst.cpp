/*
 * ReadSST walks the SST body and its CONTINUE pieces through one PieceReader. For each string it
 * reads the count, flags, optional run count and phonetic size, the characters, then the runs and
 * phonetic bytes. BuildSST writes the same layout into a ContinuedBody, which splits it into
 * pieces. It also records every perBucket-th string's position for EXTSST.
 */
#include "platform/spreadsheet/xls/sst.h"

#include "platform/spreadsheet/xls/biff_records.h"
#include "platform/spreadsheet/xls/biff_record_writer.h"
#include "platform/spreadsheet/xls/biff_text.h"

namespace spreadsheet::xls {

std::vector<std::string> ReadSST(const BiffRecord& record,
                                 std::vector<std::pair<std::uint32_t, SstFormatting>>* formatting) {
    PieceReader in(record.Pieces(), record.opcode, record.offset);
    in.U32();  // total references: informational only
    const std::uint32_t unique = in.U32();
    std::vector<std::string> out;
    // Every string takes at least three bytes, so the count is bounded by the data.
    out.reserve(std::min<std::size_t>(unique, in.Remaining() / 3));
    while (out.size() < unique && in.Remaining() >= 3) {
        const std::size_t cch = in.U16();
        const std::uint8_t flags = in.U8();
        std::size_t runs = 0, ext = 0;
        // The run count comes before the phonetic size, as the header lays them out.
        if (flags & 0x08) runs = in.U16();
        if (flags & 0x04) ext = in.U32();
        out.push_back(in.Utf8Chars(cch, flags & 0x01));
        // The test divides instead of multiplying, so a large run count cannot overflow. The next
        // test subtracts runs * 4, which this test keeps within Remaining().
        if (runs > in.Remaining() / 4) in.Fail("formattazione di una stringa condivisa oltre la fine dei dati");
        if (ext > in.Remaining() - runs * 4) in.Fail("dati fonetici di una stringa condivisa oltre la fine dei dati");
        if (formatting && (runs || ext)) {
            SstFormatting f;
            f.runs = in.Raw(runs * 4);
            f.phonetic = in.Raw(ext);
            // The index is that of the string just pushed.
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
    ContinuedBody body;
    body.U32(totalRefs).U32(static_cast<std::uint32_t>(strings.size()));

    // For example, 2000 strings give 2000 / 128 + 1 = 16 per bucket. 500 strings give 4, which is
    // raised to the minimum of 8.
    const std::size_t perBucket = std::max<std::size_t>(8, strings.size() / 128 + 1);
    RecordBody ext;
    ext.U16(static_cast<std::uint16_t>(perBucket));

    for (std::size_t i = 0; i < strings.size(); ++i) {
        const std::u16string& s = strings[i];
        const bool compressed = FitsLatin1(s);
        const SstFormatting* f = formatting && i < formatting->size() ? (*formatting)[i] : nullptr;
        // The run count field is 16 bits wide. Run bytes beyond 0xFFFF runs, or a trailing partial
        // run, are cut off by the substr below.
        const std::size_t runs = f ? std::min<std::size_t>(f->runs.size() / 4, 0xFFFF) : 0;
        const std::size_t phonetic = f ? f->phonetic.size() : 0;
        // The string's header and its first character stay together.
        body.KeepTogether(3 + (runs ? 2 : 0) + (phonetic ? 4 : 0) + (compressed ? 1 : 2));
        if (i % perBucket == 0)
            ext.U32(static_cast<std::uint32_t>(streamOffset + body.StreamPosition()))
                .U16(static_cast<std::uint16_t>(body.RecordPosition()))
                .U16(0);
        body.U16(static_cast<std::uint16_t>(s.size()));
        body.U8(static_cast<std::uint8_t>((compressed ? 0 : 1) | (runs ? 0x08 : 0) | (phonetic ? 0x04 : 0)));
        if (runs) body.U16(static_cast<std::uint16_t>(runs));
        if (phonetic) body.U32(static_cast<std::uint32_t>(phonetic));
        body.Chars(s, compressed);
        if (runs) body.Bytes(std::string_view(f->runs).substr(0, runs * 4));
        if (phonetic) body.Bytes(f->phonetic);
    }
    return {body.TakePieces(), ext.Data()};
}

}  // namespace spreadsheet::xls
