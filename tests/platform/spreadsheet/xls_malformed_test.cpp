// Damaged, encrypted and older workbooks fail the .xls load with an Italian
// text naming the cause, and never crash or read out of bounds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include <fcntl.h>
#include <unistd.h>

#include "platform/spreadsheet/backend.h"
#include "platform/spreadsheet/model.h"
#include "platform/spreadsheet/xls/biff_record_reader.h"
#include "platform/spreadsheet/xls/biff_record_writer.h"
#include "platform/spreadsheet/xls/biff_records.h"
#include "platform/spreadsheet/xls/biff_text.h"
#include "platform/spreadsheet/xls/compound_file.h"
#include "platform/spreadsheet/xls/workbook_reader.h"
#include "platform/spreadsheet/xls/xls_error.h"

namespace fs = std::filesystem;
using namespace spreadsheet;
using namespace spreadsheet::xls;

namespace {

using Stream = std::vector<std::byte>;

// With ZT_FIXTURES unset, fixtures are looked for in the current directory.
std::string FixturePath(const char* name = "xls_values.xls") {
    const char* dir = std::getenv("ZT_FIXTURES");
    return std::string(dir ? dir : ".") + "/" + name;
}

// Stream offset of the n-th record with this id.
std::size_t Find(const Stream& s, std::uint16_t id, int n = 0) {
    // The reader is used only for Offset and Seek; the 4-byte headers are decoded here, so
    // CONTINUE records are stepped over and counted like any other. n counts down, so n = 2
    // returns the third match.
    BiffRecordReader reader(s);
    BiffRecord r;
    std::uint64_t at = 0;
    while (true) {
        at = reader.Offset();
        // Step record by record, CONTINUE records included.
        if (at + 4 > s.size()) break;
        const unsigned rid = static_cast<unsigned>(s[at]) | (static_cast<unsigned>(s[at + 1]) << 8);
        const std::size_t len = static_cast<unsigned>(s[at + 2]) | (static_cast<unsigned>(s[at + 3]) << 8);
        if (rid == id && n-- == 0) return at;
        reader.Seek(at + 4 + len);
    }
    ADD_FAILURE() << "record not found";
    return 0;
}

// Writes little-endian with no bounds check; the caller keeps at + 1 inside the stream.
void Put16(Stream& s, std::size_t at, std::uint16_t v) {
    s[at] = std::byte(static_cast<std::uint8_t>(v));
    s[at + 1] = std::byte(static_cast<std::uint8_t>(v >> 8));
}
// The low 16 bits go first, so the four bytes are little-endian.
void Put32(Stream& s, std::size_t at, std::uint32_t v) {
    Put16(s, at, static_cast<std::uint16_t>(v));
    Put16(s, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// "<loaded>" stands for success, so every result is a string that tests can compare.
std::string LoadError(const std::string& path) {
    Book book;
    std::string error;
    if (MakeXlsBackend()->Load(path, book, error)) return "<loaded>";
    return error;
}

std::string LoadStreamError(const Stream& workbook) {
    // One file per process: tests of other builds may run beside this one.
    const fs::path path = fs::temp_directory_path() / ("zt_xls_malformed_" + std::to_string(getpid()) + ".xls");
    // The damaged stream is wrapped as the only stream of a new compound file, so only the
    // workbook stream is damaged.
    const auto file = BuildCompoundFile(workbook, {});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    const std::string error = LoadError(path.string());
    fs::remove(path);
    return error;
}

}  // namespace

TEST(XlsMalformed, EachDamageFailsNamingItsCause) {
    // Damage done to an Excel 97 and to an Excel 5 workbook stream.
    const char* const biff8 = "xls_values.xls";
    const char* const biff5 = "xls_biff5_values.xls";
    // Both undamaged streams must load through the same path, so each failure below comes from its
    // damage alone.
    for (const char* name : {biff8, biff5}) ASSERT_EQ(LoadStreamError(ReadCompoundFile(FixturePath(name)).workbook), "<loaded>");
    struct Case {
        const char* fixture;
        const char* what;
        std::function<void(Stream&)> damage;
        const char* expected;
    };
    const Case cases[] = {
        {biff8, "truncated stream", [](Stream& s) { s.resize(s.size() / 2); }, "troncato"},
        {biff8, "record length past the end",
         [](Stream& s) { Put16(s, Find(s, rec::SST) + 2, 0xFFFF); s.resize(Find(s, rec::SST) + 200); }, "troncato"},
        {biff8, "CONTINUE running past the end",
         [](Stream& s) { const auto at = Find(s, rec::CONTINUE); Put16(s, at + 2, 0xFFFF); s.resize(at + 100); }, "troncato"},
        // Excel 5 globals over Excel 97 records: its UTF-16 code page names no 8-bit one.
        {biff8, "Excel 5 globals", [](Stream& s) { Put16(s, 4, 0x0500); }, "code page 1200"},
        {biff8, "Excel 4 version", [](Stream& s) { Put16(s, 4, 0x0400); }, "BIFF2-BIFF4"},
        {biff8, "encrypted workbook", [](Stream& s) { Put16(s, Find(s, rec::CODEPAGE), rec::FILEPASS); }, "password"},
        {biff8, "SST string longer than the data",
         [](Stream& s) { Put16(s, Find(s, rec::SST) + 12, 0xFFFF); Put32(s, Find(s, rec::SST) + 8, 1); }, "0x00FC"},
        {biff8, "SST index beyond the table", [](Stream& s) { Put32(s, Find(s, rec::LABELSST) + 10, 0xFFFFFF00u); }, "SST"},
        {biff8, "sheet beyond the stream", [](Stream& s) { Put32(s, Find(s, rec::BOUNDSHEET) + 4, 0x7FFFFFF0u); }, "oltre la fine"},
        {biff8, "no globals BOF", [](Stream& s) { Put16(s, 0, 0x1234); }, "BOF"},
        {biff5, "unknown code page", [](Stream& s) { Put16(s, Find(s, rec::CODEPAGE) + 4, 12345); }, "code page 12345"},
        {biff5, "cut inside a sheet", [](Stream& s) { s.resize(Find(s, rec::LABEL, 2) + 9); }, "troncato"},
        {biff5, "text longer than its record", [](Stream& s) { Put16(s, Find(s, rec::LABEL) + 10, 0x0100); }, "0x0204"},
        {biff5, "font name longer than its record", [](Stream& s) { s[Find(s, rec::FONT) + 18] = std::byte{0xFF}; }, "0x0031"},
        {biff5, "cell format cut short", [](Stream& s) { Put16(s, Find(s, rec::XF, 15) + 2, 12); }, "XF"},
        {biff5, "encrypted workbook", [](Stream& s) { Put16(s, Find(s, rec::CODEPAGE), rec::FILEPASS); }, "password"},
    };
    // Each case damages a fresh copy of the fixture's stream.
    for (const auto& c : cases) {
        Stream s = ReadCompoundFile(FixturePath(c.fixture)).workbook;
        c.damage(s);
        const std::string error = LoadStreamError(s);
        // Only a fragment of the error text is matched; the full text is shown when it is missing.
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.fixture << ", " << c.what << ": " << error;
    }
}

TEST(XlsMalformed, ADamagedNumberFormatReadsAsGeneral) {
    // Other readers open these: the damage costs the one number format (a
    // custom one reads as General), never the workbook, its cells or their
    // format ids. xls_values.xls holds 164 "General", 165 (money), 166 (dates);
    // xls_biff5_values.xls 164 and 165.
    struct Case {
        const char* fixture;
        const char* what;
        std::function<void(Stream&)> damage;
        std::uint32_t id;
        const char* code;  // of the damaged format afterwards, nullptr: none
    };
    const Case cases[] = {
        {"xls_values.xls", "text longer than the record", [](Stream& s) { Put16(s, Find(s, rec::FORMAT, 1) + 6, 0x00FF); }, 165, "General"},
        {"xls_values.xls", "empty text", [](Stream& s) { Put16(s, Find(s, rec::FORMAT, 2) + 6, 0); }, 166, "General"},
        // An empty body; the bytes it held become a record nobody knows.
        {"xls_values.xls", "no body",
         [](Stream& s) {
             // The record keeps its place but gets length 0. The first 4 bytes of its old body
             // become a header with id 0x1234 and a length 4 less, so the stream stays aligned: an
             // old length of 20 gives an empty FORMAT and then a 16-byte unknown record. The old
             // length must be at least 4.
             const std::size_t at = Find(s, rec::FORMAT, 1);
             const std::uint16_t length = static_cast<std::uint16_t>(s[at + 2]) | static_cast<std::uint16_t>(s[at + 3]) << 8;
             Put16(s, at + 2, 0);
             Put16(s, at + 4, 0x1234);
             Put16(s, at + 6, static_cast<std::uint16_t>(length - 4));
         },
         165, nullptr},
        {"xls_biff5_values.xls", "text longer than the record", [](Stream& s) { s[Find(s, rec::FORMAT) + 6] = std::byte{0xFF}; }, 164, "General"},
        {"xls_biff5_values.xls", "empty text", [](Stream& s) { s[Find(s, rec::FORMAT, 1) + 6] = std::byte{0}; }, 165, "General"},
    };
    // Lists (row, column, number format id) for every cell of the first sheet.
    auto cellFormats = [](const Book& book) {
        std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> out;
        for (const Row& r : book.sheets[0]->rows)
            for (const Cell& c : r.cells) out.emplace_back(r.index, c.col, book.formats[c.format].numberFormat);
        return out;
    };
    for (const auto& c : cases) {
        Book intact;
        // The same fixture loaded intact is the reference for sheets, cell formats and number
        // formats.
        LoadWorkbook(ReadCompoundFile(FixturePath(c.fixture)), intact);
        Stream s = ReadCompoundFile(FixturePath(c.fixture)).workbook;
        c.damage(s);
        Book book;
        // An XlsError fails only this case; the loop goes on to the next one.
        try {
            LoadWorkbook(CompoundContent{s, {}}, book);
        } catch (const XlsError& e) {
            ADD_FAILURE() << c.fixture << ", " << c.what << ": " << e.what();
            continue;
        }
        ASSERT_EQ(book.sheets.size(), intact.sheets.size()) << c.fixture << ", " << c.what;
        EXPECT_EQ(cellFormats(book), cellFormats(intact)) << c.fixture << ", " << c.what;
        // The expected table is the intact one with the damaged id set to its expected code, or
        // removed when none is expected.
        auto expected = intact.numberFormats;
        if (c.code) expected[c.id] = c.code;
        else expected.erase(c.id);
        EXPECT_EQ(book.numberFormats, expected) << c.fixture << ", " << c.what;
    }
}

TEST(XlsMalformed, NonCompoundFilesAreRefused) {
    const fs::path dir = fs::temp_directory_path() / "zt_xls_bad";
    fs::create_directories(dir);
    struct Case { const char* name; std::string bytes; const char* expected; };
    const Case cases[] = {
        {"text.xls", "Cliente;Importo\n", "OLE2"},
        {"biff2.xls", std::string("\x09\x00\x04\x00\x02\x00\x10\x00", 8), "BIFF2"},
        {"empty.xls", "", "OLE2"},
    };
    for (const auto& c : cases) {
        // The text file, the short byte sequence and the empty file are each written under an .xls
        // name.
        std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
        const std::string error = LoadError((dir / c.name).string());
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
    // A container cut short.
    std::ifstream in(FixturePath(), std::ios::binary);
    std::string whole((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(dir / "cut.xls", std::ios::binary) << whole.substr(0, whole.size() / 3);
    // A container cut to a third must fail; any error text will do.
    EXPECT_NE(LoadError((dir / "cut.xls").string()), "<loaded>");
    // A missing file's error text must begin with this phrase.
    EXPECT_EQ(LoadError((dir / "missing.xls").string()).find("Impossibile aprire"), 0u);
    fs::remove_all(dir);
}

namespace {
// The error text of loading path, and what the load printed on stderr (fd 2).
std::pair<std::string, std::string> LoadErrorAndStderr(const std::string& path) {
    // The capture path carries the process id.
    const fs::path capture = fs::temp_directory_path() / ("zt_xls_stderr_" + std::to_string(getpid()));
    // Flushing before the redirection keeps earlier buffered output out of the capture; flushing
    // after the load pushes the load's own output into it before fd 2 is restored.
    std::fflush(stderr);
    // Working on fd 2 itself also catches output that libraries write directly to the descriptor.
    const int saved = dup(2);
    const int fd = open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
    const std::string error = LoadError(path);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(capture, std::ios::binary);
    std::string printed((std::istreambuf_iterator<char>(in)), {});
    fs::remove(capture);
    return {error, printed};
}
}  // namespace

TEST(XlsMalformed, ADamagedContainerPrintsNothingBesideOurText) {
    // libgsf logs warnings and criticals about a damaged compound file; the
    // user gets our error text and nothing else on the terminal.
    std::ifstream in(FixturePath(), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), {});
    const Stream good(reinterpret_cast<const std::byte*>(whole.data()), reinterpret_cast<const std::byte*>(whole.data() + whole.size()));
    // The directory entry name is "Workbook" in UTF-16LE with its terminating null, 18 bytes.
    const std::string entryName("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18);
    const std::size_t entry = whole.find(entryName);
    // The name has to start on a 128-byte boundary, so entry is the start of a directory entry and
    // the field offsets below are relative to it.
    ASSERT_TRUE(entry != std::string::npos && entry % 128 == 0);
    struct Case {
        const char* what;
        std::function<void(Stream&)> damage;
        const char* expected;
    };
    const Case cases[] = {
        // The workbook stream then lies in the small-block area, which cannot hold it.
        {"small-block threshold above the workbook stream", [](Stream& s) { Put32(s, 0x38, 0x01000000); },
         "il flusso Workbook non si legge"},
        {"workbook stream larger than the file", [&](Stream& s) { Put32(s, entry + 0x78, 0x7FFFFFF0u); },
         "flusso Workbook"},
    };
    // All cases share one per-process path, which is removed at the end.
    const fs::path path = fs::temp_directory_path() / ("zt_xls_container_" + std::to_string(getpid()) + ".xls");
    for (const auto& c : cases) {
        Stream s = good;
        c.damage(s);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(s.data()), static_cast<std::streamsize>(s.size()));
        const auto [error, printed] = LoadErrorAndStderr(path.string());
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        // Nothing at all may be printed on stderr, beside the error text returned.
        EXPECT_EQ(printed, "") << c.what;
    }
    fs::remove(path);
}

TEST(XlsMalformed, ScatteredDamageNeverCrashes) {
    // Overwrites bytes all over an Excel 97 and an Excel 5 workbook stream and
    // cuts them at many lengths: each load either succeeds or fails with a text.
    for (const char* name : {"xls_values.xls", "xls_biff5_values.xls"}) {
        const Stream good = ReadCompoundFile(FixturePath(name)).workbook;
        for (std::size_t i = 0; i < 400; ++i) {
            Stream s = good;
            // The stride 7919 spreads the 400 damage points over the stream; each overwrites up to
            // 4 bytes with values that vary with i and k.
            const std::size_t at = (i * 7919) % s.size();
            for (std::size_t k = 0; k < 4 && at + k < s.size(); ++k) s[at + k] = std::byte(static_cast<std::uint8_t>(i * 37 + k * 101));
            // Every fifth case is also truncated, possibly to zero: for i = 0 the bytes written
            // are 0, 101, 202 and 47, and then the stream is cut to empty.
            if (i % 5 == 0) s.resize((i * 104729) % s.size());
            Book book;
            try {
                LoadWorkbook(CompoundContent{s, {}}, book);
            } catch (const XlsError& e) {
                // A failure must come as an XlsError with a text longer than 10 characters; any
                // other exception escapes and fails the test.
                EXPECT_GT(std::string(e.what()).size(), 10u);
            }
        }
    }
}

namespace {
// A workbook stream of one worksheet whose records `cells` writes.
Stream OneSheet(const std::function<void(BiffRecordWriter&)>& cells) {
    BiffRecordWriter w;
    RecordBody bof;
    // The globals BOF, followed by one BOUNDSHEET whose offset field starts at 0.
    bof.U16(rec::BIFF8_VERSION).U16(rec::BOF_GLOBALS).U16(0).U16(0).U32(0).U32(0);
    w.Write(rec::BOF, bof);
    RecordBody entry;
    entry.U32(0).U8(0).U8(0).Text8(u"Foglio");
    // The offset field is the first field of the body, 4 bytes past the start of the record.
    const std::size_t offsetAt = w.Offset() + 4;
    w.Write(rec::BOUNDSHEET, entry);
    w.Write(rec::EOF_, std::span<const std::byte>{});
    // After the globals EOF, the current offset is where the sheet's BOF will go, and that offset
    // is patched into the BOUNDSHEET entry.
    w.PatchU32(offsetAt, static_cast<std::uint32_t>(w.Offset()));
    RecordBody sheetBof;
    sheetBof.U16(rec::BIFF8_VERSION).U16(rec::BOF_WORKSHEET).U16(0).U16(0).U32(0).U32(0);
    w.Write(rec::BOF, sheetBof);
    // The caller's records come between the sheet BOF and its EOF.
    cells(w);
    w.Write(rec::EOF_, std::span<const std::byte>{});
    return w.Stream();
}
}  // namespace

TEST(XlsOddOrder, CellsOutOfOrderLandWhereTheirRecordsSay) {
    // Writers put a row's cells in column order and rows in order; nothing
    // forces them to. A later record for the same cell replaces the earlier one.
    const Stream stream = OneSheet([](BiffRecordWriter& w) {
        auto number = [&](std::uint16_t row, std::uint16_t col, double v) {
            RecordBody b;
            b.U16(row).U16(col).U16(0).F64(v);
            w.Write(rec::NUMBER, b);
        };
        number(2, 3, 1);
        number(2, 1, 2);
        number(1, 0, 3);
        RecordBody row;
        // A ROW record for row 4 with no cells makes row 4 appear in the model with no cells.
        row.U16(4).U16(0).U16(0).U16(0x00FF).U16(0).U16(0).U16(0x0100).U16(0x000F);
        w.Write(rec::ROW, row);
        // This second record for (2, 3) replaces the value 1 with 4.
        number(2, 3, 4);
        number(0, 5, 5);
        number(2, 2, 6);
        number(5, 0, 7);
    });
    Book book;
    LoadWorkbook(CompoundContent{stream, {}}, book);
    ASSERT_EQ(book.sheets.size(), 1u);
    std::vector<std::tuple<std::uint32_t, std::uint32_t, double>> cells;
    std::vector<std::uint32_t> rows;
    for (const Row& r : book.sheets[0]->rows) {
        rows.push_back(r.index);
        for (const Cell& c : r.cells) cells.emplace_back(r.index, c.col, c.number);
    }
    // Rows come out sorted, including the empty row 4, whatever order the records came in.
    EXPECT_EQ(rows, (std::vector<std::uint32_t>{0, 1, 2, 4, 5}));
    const Sheet& sheet = *book.sheets[0];
    // The limits are one past the last used row and column: row 5 and column 5 give 6 and 6. Six
    // cells remain after the replacement.
    EXPECT_EQ(std::make_tuple(sheet.FirstUsedRow(), sheet.RowLimit(), sheet.FirstUsedColumn(), sheet.ColumnLimit(),
                              sheet.CellCount()),
              std::make_tuple(0u, 6u, 0u, 6u, std::size_t{6}));
    EXPECT_EQ(cells, (std::vector<std::tuple<std::uint32_t, std::uint32_t, double>>{
                         {0, 5, 5}, {1, 0, 3}, {2, 1, 2}, {2, 2, 6}, {2, 3, 4}, {5, 0, 7}}));
}

TEST(XlsEarlierSaves, LongTextResultsCutAtTheRecordLimitStillRead) {
    // Earlier versions cut a formula's long text result like any other record
    // body: no option byte after the cut, and a 16-bit character may be split.
    const std::u16string texts[] = {std::u16string(4111, u'\u0416') + u"fine", std::u16string(9000, u'e') + u"\u00E8"};
    const Stream stream = OneSheet([&](BiffRecordWriter& w) {
        for (std::uint16_t row = 0; row < 2; ++row) {
            RecordBody formula;
            formula.U16(row).U16(0).U16(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U16(0xFFFF);
            formula.U16(0).U32(0).U16(3).U8(0x1E).U16(7);  // =7
            w.Write(rec::FORMULA, formula);
            RecordBody text;
            // Each FORMULA record is followed by a STRING record holding the text in 16-bit
            // characters.
            text.Text16(texts[row]);
            w.Write(rec::STRING, text);
        }
    });
    Book book;
    LoadWorkbook(CompoundContent{stream, {}}, book);
    for (std::uint32_t row = 0; row < 2; ++row) {
        const Cell* c = book.sheets[0]->Find(row, 0);
        ASSERT_TRUE(c && c->formula);
        EXPECT_EQ(c->kind, spreadsheet::CellKind::Text);
        // The whole text must come back, converted to UTF-8, even though it was cut across
        // records.
        EXPECT_EQ(book.String(c->text), Utf16ToUtf8(texts[row])) << row;
    }
}
