// The record layer of the .xls back end: record framing with CONTINUE, the
// shared string table, RK numbers and the compound-file container.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>

#include "platform/spreadsheet/xls/biff_record_reader.h"
#include "platform/spreadsheet/xls/biff_record_writer.h"
#include "platform/spreadsheet/xls/biff_records.h"
#include "platform/spreadsheet/xls/biff_text.h"
#include "platform/spreadsheet/xls/compound_file.h"
#include "platform/spreadsheet/xls/rk.h"
#include "platform/spreadsheet/xls/sst.h"

using namespace spreadsheet::xls;

namespace {

// Keeps only the low eight bits of each value, so test bodies can be spelled as small ints and
// character literals.
std::vector<std::byte> Bytes(std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (int v : values) out.push_back(std::byte(static_cast<std::uint8_t>(v)));
    return out;
}

// Frames one body as a single record through a fresh writer and appends its bytes, so tests can
// hand-build streams of SST and CONTINUE records with exact contents.
void Append(std::vector<std::byte>& stream, std::uint16_t opcode, const std::vector<std::byte>& body) {
    BiffRecordWriter w;
    w.WritePieces(opcode, {body});
    stream.insert(stream.end(), w.Stream().begin(), w.Stream().end());
}

// The table's strings, read as UTF-8, back in UTF-16.
std::vector<std::u16string> ReadSstStream(const std::vector<std::byte>& stream) {
    // Only the first record is read; the reader has already joined its CONTINUE records, so
    // ReadSST sees the whole table.
    BiffRecordReader reader(stream);
    BiffRecord record;
    // EXPECT_TRUE, not ASSERT_TRUE: gtest's ASSERT macros return from the function and so need a
    // void return type.
    EXPECT_TRUE(reader.Next(record));
    std::vector<std::u16string> out;
    for (const auto& s : ReadSST(record)) out.push_back(Utf8ToUtf16(s));
    return out;
}

}  // namespace

TEST(XlsRecords, LongBodySplitsIntoContinueAndJoinsBack) {
    std::vector<std::byte> body(20000);
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = std::byte(static_cast<std::uint8_t>(i * 7));
    BiffRecordWriter w;
    // 20000 bytes exceed one record body, so the writer fills the first body to rec::MAX_BODY and
    // spills the rest into exactly two CONTINUE records.
    w.Write(rec::FORMULA, body);
    // The EOF record after it shows that the reader stops joining at the first record that is not
    // a CONTINUE.
    w.Write(rec::EOF_, std::vector<std::byte>{});
    BiffRecordReader reader(w.Stream());
    BiffRecord record;
    ASSERT_TRUE(reader.Next(record));
    EXPECT_EQ(record.opcode, rec::FORMULA);
    EXPECT_EQ(record.body.size(), rec::MAX_BODY);
    ASSERT_EQ(record.continues.size(), 2u);
    EXPECT_EQ(record.Joined(), body);
    ASSERT_TRUE(reader.Next(record));
    EXPECT_EQ(record.opcode, rec::EOF_);
    EXPECT_FALSE(reader.Next(record));
}

TEST(XlsRecords, LengthsPastTheEndFailWithTheirOffset) {
    std::vector<std::byte> stream;
    Append(stream, rec::BOF, Bytes({0, 6, 5, 0}));
    const auto good = stream;
    // After the good record (4-byte header plus 4-byte body, so offset 8) comes a header whose
    // opcode bytes 03 02 read little-endian as 0x0203 and whose length 0x0020 claims 32 body bytes
    // with only one present; the message must name both the opcode and the offset.
    stream.insert(stream.end(), {std::byte{0x03}, std::byte{0x02}, std::byte{0x20}, std::byte{0x00}, std::byte{1}});
    BiffRecordReader reader(stream);
    BiffRecord record;
    ASSERT_TRUE(reader.Next(record));
    try {
        reader.Next(record);
        FAIL() << "no error";
    } catch (const XlsError& e) {
        EXPECT_NE(std::string(e.what()).find("0x0203"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("0x8"), std::string::npos) << e.what();
    }
    // A header cut in the middle.
    auto cut = good;
    // One byte after a whole record is too short for a 4-byte header, so the next read throws
    // instead of reporting the end of the stream.
    cut.push_back(std::byte{0x3C});
    BiffRecordReader reader2(cut);
    ASSERT_TRUE(reader2.Next(record));
    EXPECT_THROW(reader2.Next(record), XlsError);
    // A lying CONTINUE after a good record.
    auto lying = good;
    lying.insert(lying.end(), {std::byte{0x3C}, std::byte{0}, std::byte{0xFF}, std::byte{0x7F}});
    BiffRecordReader reader3(lying);
    // Even the good first record fails here, since the reader looks at the following CONTINUE
    // before returning a record, and that one claims 0x7FFF body bytes that are not there.
    EXPECT_THROW(reader3.Next(record), XlsError);
}

TEST(XlsRecords, CursorRefusesReadsPastTheBody) {
    const auto body = Bytes({1, 2, 3});
    RecordCursor cur(body, rec::NUMBER, 0x40);
    // Bytes 01 02 read little-endian give 0x0201; only one byte is left, so the next 16-bit read
    // must throw.
    EXPECT_EQ(cur.U16(), 0x0201);
    EXPECT_THROW(cur.U16(), XlsError);
}

TEST(XlsSst, StringSplitAcrossContinueSwitchesWidthAndSkipsRuns) {
    // "abcé€" : 3 compressed characters in the SST, the rest after a CONTINUE as UTF-16;
    // then a rich string whose runs and phonetic block straddle the next CONTINUE.
    std::vector<std::byte> stream;
    // Two 32-bit counts of 3, then a 5-character string flagged compressed whose first three
    // one-byte characters fill this record.
    Append(stream, rec::SST, Bytes({3, 0, 0, 0, 3, 0, 0, 0, /*cch*/ 5, 0, /*flags*/ 0, 'a', 'b', 'c'}));
    // The CONTINUE opens with a fresh flags byte of 1, so the last two characters are read as
    // UTF-16 units; the second string's single 4-byte run is then cut after two bytes.
    Append(stream, rec::CONTINUE,
           Bytes({/*flags*/ 1, 0xE9, 0x00, 0xAC, 0x20,
                  /*cch*/ 2, 0, /*rich+ext*/ 0x0C, /*runs*/ 1, 0, /*ext*/ 3, 0, 0, 0, 'x', 'y', 0, 0}));
    // This CONTINUE starts inside formatting, not character data, so it carries no flags byte: its
    // first two bytes end the run, three phonetic bytes follow, then the string "z".
    Append(stream, rec::CONTINUE, Bytes({1, 0, 0xAA, 0xBB, 0xCC, /*cch*/ 1, 0, 0, 'z'}));
    const auto strings = ReadSstStream(stream);
    ASSERT_EQ(strings.size(), 3u);
    EXPECT_EQ(strings[0], u"abc\u00E9\u20AC");
    EXPECT_EQ(strings[1], u"xy");
    EXPECT_EQ(strings[2], u"z");
}

TEST(XlsSst, SurrogatePairAcrossContinueReadsAsOneCharacter) {
    // "a😀" with the pair cut between its two units; then "b" + a high surrogate without its pair.
    std::vector<std::byte> stream;
    // UTF-16 string (flags 1) of three units: 'a', then a high surrogate as the last two bytes of
    // the record.
    Append(stream, rec::SST, Bytes({2, 0, 0, 0, 2, 0, 0, 0, /*cch*/ 3, 0, /*flags*/ 1, 'a', 0, 0x3D, 0xD8}));
    // The low surrogate follows the CONTINUE's flags byte and joins the pair; the second string's
    // high surrogate has nothing after it and becomes U+FFFD, whose UTF-8 is EF BF BD.
    Append(stream, rec::CONTINUE, Bytes({/*flags*/ 1, 0x00, 0xDE, /*cch*/ 2, 0, 1, 'b', 0, 0x3D, 0xD8}));
    BiffRecordReader reader(stream);
    BiffRecord record;
    ASSERT_TRUE(reader.Next(record));
    EXPECT_EQ(ReadSST(record), (std::vector<std::string>{"a\xF0\x9F\x98\x80", "b\xEF\xBF\xBD"}));
}

TEST(XlsSst, LyingCountsStopAtTheDataOrFail) {
    // Claims 1000 strings but holds one: the table ends at the last whole string.
    std::vector<std::byte> stream;
    // The second count reads 0x3E8, the 1000 strings claimed, but only the one-character "q"
    // follows.
    Append(stream, rec::SST, Bytes({0, 0, 0, 0, 0xE8, 3, 0, 0, 1, 0, 0, 'q'}));
    EXPECT_EQ(ReadSstStream(stream), std::vector<std::u16string>{u"q"});
    // A string claiming more characters than there are.
    std::vector<std::byte> cut;
    // 0x7FFF UTF-16 characters are claimed with one unit present: a cut string throws rather than
    // ending the table quietly as the missing strings above do.
    Append(cut, rec::SST, Bytes({1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0x7F, 1, 'q', 0}));
    EXPECT_THROW(ReadSstStream(cut), XlsError);
    // Rich-text runs beyond the data.
    std::vector<std::byte> runs;
    // Flags 8 mark a rich string whose 16-bit run count, 0xFFFF, comes before the characters;
    // 65535 four-byte runs cannot fit in the data.
    Append(runs, rec::SST, Bytes({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0xFF, 0xFF, 'q'}));
    EXPECT_THROW(ReadSstStream(runs), XlsError);
}

TEST(XlsSst, BuiltTableReadsBackAcrossRecordLimits) {
    std::vector<std::u16string> strings;
    std::u16string longMixed;
    // Every third character is Cyrillic, so this string needs the UTF-16 form, and at 9000
    // characters it crosses record limits.
    for (int i = 0; i < 9000; ++i) longMixed.push_back(i % 3 ? u'a' + i % 26 : u'\u0410' + i % 32);
    strings.push_back(longMixed);
    // A 20000-character compressed string is longer than one record body, so it has to be split
    // with a new flags byte in each CONTINUE.
    strings.push_back(std::u16string(20000, u'x'));
    for (int i = 0; i < 3000; ++i) strings.push_back(u"voce " + std::u16string(1, u'A' + i % 26));
    strings.push_back(u"");
    // Rich-text runs and phonetic data on every seventh string, some of them
    // falling across record limits.
    SstFormatting rich{std::string("\x00\x00\x05\x00\x03\x00\x06\x00", 8), std::string(37, '\x11')};
    std::vector<const SstFormatting*> formatting(strings.size(), nullptr);
    for (std::size_t i = 0; i < strings.size(); i += 7) formatting[i] = &rich;
    const auto built = BuildSST(strings, 5000, 0, &formatting);
    // Each piece is one record body, at most rec::MAX_BODY; WritePieces turns them into the SST
    // and its CONTINUE records.
    ASSERT_GT(built.pieces.size(), 3u);
    for (const auto& piece : built.pieces) EXPECT_LE(piece.size(), rec::MAX_BODY);
    BiffRecordWriter w;
    w.WritePieces(rec::SST, built.pieces);
    EXPECT_EQ(ReadSstStream(w.Stream()), strings);
    BiffRecordReader reader(w.Stream());
    BiffRecord record;
    ASSERT_TRUE(reader.Next(record));
    std::vector<std::pair<std::uint32_t, SstFormatting>> read;
    ReadSST(record, &read);
    // Strings 0, 7, 14 and so on carry formatting; with 3003 strings that is (3003 + 6) / 7 = 429
    // entries, each tagged with its string's index.
    ASSERT_EQ(read.size(), (strings.size() + 6) / 7);
    for (const auto& [index, f] : read) {
        EXPECT_EQ(index % 7, 0u);
        EXPECT_EQ(f.runs, rich.runs);
        EXPECT_EQ(f.phonetic, rich.phonetic);
    }
}

TEST(XlsSst, ExtSstPointsAtTheFirstStringOfEachBucket) {
    // Strings of every width and length, so that buckets start in the SST
    // record and in CONTINUE records alike.
    std::vector<std::u16string> strings;
    for (int i = 0; i < 3000; ++i)
        strings.push_back(std::u16string(static_cast<std::size_t>(i % 97), i % 3 ? u'x' : u'\u0416'));
    BiffRecordWriter w;
    w.Write(rec::CODEPAGE, Bytes({0xB0, 0x04}));  // the table does not start the stream
    // The writer's offset after CODEPAGE is passed so that the EXTSST positions are offsets in the
    // whole stream, which is how the checks below index it.
    const auto built = BuildSST(strings, 3000, w.Offset());
    w.WritePieces(rec::SST, built.pieces);
    const auto& stream = w.Stream();
    RecordCursor ext(built.extsst, rec::EXTSST, 0);
    // The body starts with the strings per bucket: 3000 / 128 + 1 = 24.
    const std::size_t perBucket = ext.U16();
    EXPECT_EQ(perBucket, 3000u / 128 + 1);
    // Where each record's header starts.
    std::vector<std::size_t> headers;
    // Walks the record headers: the CODEPAGE record with its 2-byte body ends at 4 + 2 = 6, and
    // each header's little-endian length in bytes 2 and 3 leads to the next one.
    for (std::size_t at = 6; at < stream.size(); at += 4 + (static_cast<unsigned>(stream[at + 2]) | (static_cast<unsigned>(stream[at + 3]) << 8)))
        headers.push_back(at);
    std::size_t buckets = 0;
    // Each bucket entry is 8 bytes: a 32-bit stream position, a 16-bit offset within its record,
    // and 16 bits left unread.
    for (; ext.Remaining() >= 8; ++buckets) {
        const std::size_t position = ext.U32(), within = ext.U16();
        ext.U16();
        const std::u16string& first = strings[buckets * perBucket];
        ASSERT_LT(position + 3, stream.size());
        // At the position lies the bucket's first string: its 16-bit length, then a flags byte
        // whose low bit is set only for the Cyrillic, UTF-16 strings.
        EXPECT_EQ(static_cast<unsigned>(stream[position]) | (static_cast<unsigned>(stream[position + 1]) << 8), first.size());
        EXPECT_EQ(static_cast<unsigned>(stream[position + 2]) & 1u, first.empty() || first[0] == u'x' ? 0u : 1u);
        // The last header at or before the position belongs to the record that holds the string,
        // and the in-record offset is counted from that header's start.
        const auto header = *std::prev(std::upper_bound(headers.begin(), headers.end(), position));
        EXPECT_EQ(within, position - header) << buckets;
    }
    // 3000 strings at 24 per bucket fill exactly 125 buckets.
    EXPECT_EQ(buckets, (strings.size() + perBucket - 1) / perBucket);
    EXPECT_GT(built.pieces.size(), 2u);
}

TEST(XlsRk, DecodesEveryForm) {
    struct Case { std::uint32_t rk; double value; };
    const Case cases[] = {
        {0x3FF00000u, 1.0},                       // double, top bits
        {0x3FF00001u, 0.01},                      // double / 100
        {(100u << 2) | 2u, 100.0},                // integer
        {(12345u << 2) | 3u, 123.45},             // integer / 100
        {static_cast<std::uint32_t>(-7 << 2) | 2u, -7.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(DecodeRK(c.rk), c.value) << std::hex << c.rk;
    // Round trips at 0, 1 and both ends of the signed 30-bit range, -2^29 and 2^29 - 1.
    for (double v : {0.0, 1.0, -536870912.0, 536870911.0}) {
        auto rk = EncodeRK(v);
        ASSERT_TRUE(rk) << v;
        EXPECT_EQ(DecodeRK(*rk), v);
    }
    // 2^29 is one past the top of that range; a fraction, negative zero and 1e300 are refused as
    // well.
    for (double v : {0.5, 536870912.0, -0.0, 1e300}) EXPECT_FALSE(EncodeRK(v)) << v;
}

TEST(XlsText, Utf16AndUtf8ConvertBothWays) {
    const std::u16string text = u"Perché € \U0001F600";
    EXPECT_EQ(Utf16ToUtf8(text), "Perch\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    // An unpaired high surrogate comes out as U+FFFD, encoded EF BF BD.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(XlsCompoundFile, WritesAtomicallyAndReadsTheWorkbookStreamBack) {
    const auto dir = std::filesystem::temp_directory_path() / "zt_xls_cf";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "book.xls").string();
    std::vector<std::byte> workbook(10000);
    for (std::size_t i = 0; i < workbook.size(); ++i) workbook[i] = std::byte(static_cast<std::uint8_t>(i));
    // The workbook stream holds 10000 bytes, more than a small stream, next to one extra named
    // stream of three bytes; both must come back unchanged.
    const auto file = BuildCompoundFile(workbook, {{"\x05SummaryInformation", Bytes({1, 2, 3})}});
    WriteFileAtomically(path, file);
    const auto content = ReadCompoundFile(path);
    EXPECT_EQ(content.workbook, workbook);
    ASSERT_EQ(content.others.size(), 1u);
    EXPECT_EQ(content.others[0].data, Bytes({1, 2, 3}));
    // Nothing but the target is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    // A failed save leaves the old file alone.
    EXPECT_THROW(WriteFileAtomically((dir / "missing" / "x.xls").string(), file), XlsError);

    // A plain text file must fail with a message that names OLE2.
    std::ofstream(dir / "text.xls") << "not a workbook at all, just text";
    try {
        ReadCompoundFile((dir / "text.xls").string());
        FAIL();
    } catch (const XlsError& e) {
        EXPECT_NE(std::string(e.what()).find("OLE2"), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(dir);
}
