/*
 * Exercises OrvFile, a file object that reads text lines and fixed-length records through a record
 * buffer sized by SetRecordLength. It covers a fresh object's status flags and error texts, line
 * reading with its sanitising and CR LF rules, byte order marks, open modes, record counting and
 * rewriting, text placement in the buffer, and appending over a trailing ^Z. Each test writes raw
 * bytes into a TempDir and sets the record length before opening the file. ReadLines turns a run
 * of ReadLine calls into a vector, so each case lists its expected reads, including reads past the
 * end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/orvfile.h"
#include "testutil.h"

using testutil::TempDir;

namespace {

// Stands for a negative ReadLine result. No case expects "<-1>" as real line text, so a match can
// only mean the end was reached.
constexpr const char *kEnd = "<-1>";

// Reads `calls` lines and returns each as text, or kEnd for -1.
std::vector<std::string> ReadLines(OrvFile &f, size_t calls, bool sanitise = true)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < calls; ++i) {
        const int n = f.ReadLine(0, sanitise);
        // A negative result skips the length check and still adds an entry, so the vector always
        // has `calls` entries and can be compared whole.
        if (n < 0) {
            out.push_back(kEnd);
            continue;
        }
        // The returned count must equal the size of Line(), so a count that included the stripped
        // line end would fail here.
        EXPECT_EQ(static_cast<size_t>(n), f.Line().size());
        out.emplace_back(f.Line());
    }
    return out;
}

} // namespace

TEST(OrvFile, NewObjectNeedsNameAndRecordLength)
{
    OrvFile f(true);
    // A fresh object reports 0x7. Setting a name and a record length brings the flags to 0, and
    // clearing the name alone brings back 0x1.
    EXPECT_EQ(f.Status().Flags(), 0x7u);
    EXPECT_STREQ(f.Name(), "OrvFile");
    // Texts come by index, in narrow or wide form, and each shown text ends in a blank.
    EXPECT_STREQ(f.ErrorText(0), "Nessun file aperto ");
    EXPECT_STREQ(f.ErrorTextW(3), L"File I/O error ");
    EXPECT_STREQ(f.ErrorText(5), "Errore non definito ");
    f.SetFileName("x");
    EXPECT_TRUE(f.SetRecordLength(16));
    EXPECT_EQ(f.Status().Flags(), 0u);
    f.SetFileName("");
    EXPECT_EQ(f.Status().Flags(), 0x1u);
}

TEST(OrvFile, LinesFollowTheSevenBitRuleAndCrLf)
{
    // Each case rewrites the same file and checks a fixed number of reads. A line may hold up to
    // record length + 2 bytes, and longer lines come back in pieces of that size: with length 4,
    // "abcdefghijklmn" gives "abcdef", "ghijkl", "mn". A line of exactly that size is followed by
    // one empty read. With sanitising, TAB, 0x7F, control bytes and each high byte become one
    // blank, so "a\tb" plus two high bytes plus "\x7Fc\x01" gives "a b   c ".
    struct Case {
        const char *what;
        std::string bytes;
        int recordLength;
        bool sanitise;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF, last line without end", "A\r\nB", 16, true, {"A", "B", kEnd, kEnd}},
        {"CR CR LF keeps one CR", "x\r\r\ny", 16, true, {"x\r", "y", kEnd}},
        {"lone CR stays, LF alone ends", "a\rb\nc\n", 16, true, {"a\rb", "c", kEnd}},
        {"empty lines", "\r\n\n", 16, true, {"", "", kEnd}},
        {"TAB and high bytes read as blanks", "a\tb\xC3\xA8\x7F" "c\x01\r\n", 16, true, {"a b   c "}},
        {"without sanitising bytes are kept", "a\tb\xC3\xA8\x7F\r\n", 16, false, {"a\tb\xC3\xA8\x7F"}},
        {"line of record length + 2, then an empty line", "abcdef\r\nz", 4, true, {"abcdef", "", "z", kEnd}},
        {"longer line comes back in pieces", "abcdefghijklmn\r\n", 4, true, {"abcdef", "ghijkl", "mn", kEnd}},
        {"^Z inside a line ends it", "ab\x1A" "cd\r\n", 16, true, {"ab", "cd", kEnd}},
        {"^Z at the start reads as the end, then reading goes on", "\x1A" "cd", 16, true, {kEnd, "cd", kEnd}},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testutil::WriteBytes(dir.File("t.txt"), c.bytes);
        // A new object for each case keeps nothing from the previous file.
        OrvFile f(true);
        ASSERT_TRUE(f.SetRecordLength(c.recordLength));
        ASSERT_TRUE(f.Open(dir.File("t.txt").c_str(), OrvFile::ModeReadOnly));
        EXPECT_EQ(ReadLines(f, c.lines.size(), c.sanitise), c.lines);
    }
}

TEST(OrvFile, ByteOrderMarkKinds)
{
    struct Case {
        // The UTF-32 marks hold zero bytes, so their strings are built with an explicit length of
        // 7; a plain literal would stop at the first zero. The UTF-32 LE mark begins with the
        // UTF-16 LE bytes, yet comes back as EncUtf32LE with length 4, so the longer mark wins.
        // For both UTF-32 kinds every read returns -1.
        std::string bytes;
        int encoding;
        int markLength;
        std::vector<std::string> lines;
    } cases[] = {
        {"\xEF\xBB\xBF" "abc\r\n", OrvFile::EncUtf8, 3, {"abc", kEnd}},
        {"\xFF\xFE" "a\r\n", OrvFile::EncUtf16LE, 2, {"a", kEnd}},
        {"\xFE\xFF" "a\r\n", OrvFile::EncUtf16BE, 2, {"a", kEnd}},
        {std::string("\xFF\xFE\0\0a\r\n", 7), OrvFile::EncUtf32LE, 4, {kEnd, kEnd}},
        {std::string("\0\0\xFE\xFF" "a\r\n", 7), OrvFile::EncUtf32BE, 4, {kEnd, kEnd}},
        {"plain\r\n", OrvFile::EncUtf8, 0, {"plain", kEnd}},
    };
    TempDir dir;
    for (const auto &c : cases) {
        // PrintToString escapes the raw bytes, so a failure trace shows which mark was under test.
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        testutil::WriteBytes(dir.File("b.txt"), c.bytes);
        OrvFile f(true);
        f.SetRecordLength(64);
        ASSERT_TRUE(f.Open(dir.File("b.txt").c_str(), OrvFile::ModeReadOnly));
        EXPECT_EQ(f.Encoding(), c.encoding);
        EXPECT_EQ(f.ByteOrderMarkLength(), c.markLength);
        EXPECT_EQ(ReadLines(f, c.lines.size()), c.lines);
    }
}

TEST(OrvFile, MarkIsSkippedWhateverTheFileSize)
{
    // A UTF-8 alias file of exactly 1024 bytes (a whole record) must still lose its mark,
    // not read it as three blanks in front of its first line.
    TempDir dir;
    std::string text = "\xEF\xBB\xBF[DIR_COUNT=1\r\n";
    // The mark (3) plus "[DIR_COUNT=1\r\n" (14) is 17 bytes, so 1024 - 17 - 2 = 1005 'x' bytes and
    // a final CR LF make exactly 1024.
    text += std::string(1024 - text.size() - 2, 'x') + "\r\n";
    ASSERT_EQ(text.size(), 1024u);
    testutil::WriteBytes(dir.File("folders.pat"), text);

    OrvFile f(true);
    f.SetRecordLength(1024);
    ASSERT_TRUE(f.Open(dir.File("folders.pat").c_str(), OrvFile::ModeReadOnly));
    ASSERT_GE(f.ReadLine(0, true), 0);
    EXPECT_EQ(f.Line(), "[DIR_COUNT=1");

    // The same object reading a file without a mark starts from that file's own state,
    // also when its size is a whole number of records (1026 here).
    std::string plain = "[DIR_COUNT=2\r\n";
    // 14 bytes of header line plus 1012 'y' bytes give 1026.
    plain += std::string(1026 - plain.size(), 'y');
    testutil::WriteBytes(dir.File("other.pat"), plain);
    // The same object is reopened. HasByteOrderMark being false shows the first file's mark was
    // not carried over.
    ASSERT_TRUE(f.Open(dir.File("other.pat").c_str(), OrvFile::ModeReadOnly));
    EXPECT_FALSE(f.HasByteOrderMark());
    ASSERT_GE(f.ReadLine(0, true), 0);
    EXPECT_EQ(f.Line(), "[DIR_COUNT=2");
}

TEST(OrvFile, OpenModes)
{
    TempDir dir;
    const std::string path = dir.File("m.txt");
    OrvFile f(true);
    f.SetRecordLength(8);

    // Modes 0 and 3 never create a missing file.
    EXPECT_FALSE(f.Open(path.c_str(), OrvFile::ModeReadWrite));
    EXPECT_FALSE(f.Open(path.c_str(), OrvFile::ModeReadOnly));
    EXPECT_FALSE(testutil::Exists(path));

    // Mode 1 empties an existing file; closing it without writing deletes it.
    testutil::WriteBytes(path, "old\r\n");
    ASSERT_TRUE(f.Open(path.c_str(), OrvFile::ModeCreate));
    // ModeCreate cuts an existing file to zero bytes on opening.
    EXPECT_EQ(f.FileSize(), 0);
    f.Close();
    EXPECT_FALSE(testutil::Exists(path));

    // An empty file opened read-only survives its closing.
    testutil::WriteBytes(path, "");
    ASSERT_TRUE(f.Open(path.c_str(), OrvFile::ModeReadOnly));
    f.Close();
    EXPECT_TRUE(testutil::Exists(path));

    // Lines written in mode 1 end in CR LF; mode 3 refuses to write.
    ASSERT_TRUE(f.Open(path.c_str(), OrvFile::ModeCreate));
    // Three lines follow: an empty PutString still writes an empty line, and the wide text from
    // PutStringW reaches the file as UTF-8.
    f.PutText("uno", 0, true);
    EXPECT_TRUE(f.WriteLine(false));
    f.PutString("", true);
    EXPECT_TRUE(f.WriteLine(false));
    f.PutStringW(L"tr\u00E8", true);
    EXPECT_TRUE(f.WriteLine(false));
    f.Close();
    EXPECT_EQ(testutil::ReadBytes(path), "uno\r\n\r\ntr\xC3\xA8\r\n");
    ASSERT_TRUE(f.Open(path.c_str(), OrvFile::ModeReadOnly));
    // After a read-only open, WriteLine returns false instead of writing.
    EXPECT_FALSE(f.WriteLine(false));
    // A folder is not a file.
    EXPECT_FALSE(f.Open(dir.Path().c_str(), OrvFile::ModeReadOnly));
}

TEST(OrvFile, SetActiveThrowsTheItalianTexts)
{
    TempDir dir;
    OrvFile f(true);
    f.SetRecordLength(8);
    try {
        f.SetActive(true);
        FAIL() << "no exception";
    } catch (const OrvTextException &e) {
        // With no file name set, SetActive(true) throws before any open is tried.
        EXPECT_EQ(e.Text(), L"Nome del file \r\n non valido");
    }
    const std::string missing = dir.File("manca.txt");
    f.SetFileName(missing);
    f.SetOpenMode(OrvFile::ModeReadOnly);
    try {
        f.SetActive(true);
        FAIL() << "no exception";
    } catch (const OrvTextException &e) {
        // The open failure message embeds the widened path between its fixed parts.
        EXPECT_EQ(e.Text(), L"Apertura di " + rtl::Widen(missing) + L"\r\n non riuscita");
    }
}

TEST(OrvFile, RecordsAreCountedWrittenAndRewritten)
{
    TempDir dir;
    const std::string path = dir.File("r.dat");
    OrvFile f(true);
    ASSERT_TRUE(f.SetRecordLength(20));
    ASSERT_TRUE(f.Open(path.c_str(), OrvFile::ModeCreate));
    for (int i = 0; i < 10; ++i) {
        f.ClearRecord();
        f.PutAt(("rec" + std::to_string(i)).c_str(), 0);
        // With -1 as the record number, each write lands after the last one. Ten records of 20
        // bytes then take 220 bytes, 22 per record on disk.
        ASSERT_TRUE(f.WriteRecord(-1));
    }
    EXPECT_EQ(f.RecordCount(), 10);
    f.Close();
    EXPECT_EQ(testutil::ReadBytes(path).size(), 220u);

    ASSERT_TRUE(f.Open(path.c_str(), OrvFile::ModeReadWrite));
    EXPECT_EQ(f.RecordCount(), 10);
    ASSERT_TRUE(f.ReadRecord(3));
    // ClearRecord fills the buffer with blanks, so "rec3" is followed by 16 of them.
    EXPECT_EQ(std::string(f.Record()), "rec3" + std::string(16, ' '));
    EXPECT_TRUE(f.PutAt("XY", 0));
    // RewriteRecord writes the buffer back to record 3, the one last read. Only the first two
    // bytes change.
    EXPECT_TRUE(f.RewriteRecord());
    EXPECT_EQ(std::string(f.Record(), 4), "XYc3");
    // With -1, ReadRecord takes the record after the last one read, here 4.
    ASSERT_TRUE(f.ReadRecord(-1));
    EXPECT_EQ(std::string(f.Record(), 4), "rec4");
    // Records are numbered 0 to 9, so 10 is past the end; the read fails and the end-of-file state
    // is set.
    EXPECT_FALSE(f.ReadRecord(10));
    EXPECT_TRUE(f.AtEndOfFile());
    // Data beyond the record is refused and flagged.
    EXPECT_FALSE(f.PutAt("abc", 18));
    EXPECT_TRUE(f.Status().Has(OrvFile::ErrDataBeyondRecord));
    f.Close();

    // A trailing ^Z is tolerated, a second extra byte makes the count unknown.
    testutil::WriteBytes(path, testutil::ReadBytes(path) + "\x1A");
    OrvFile g(true);
    g.SetRecordLength(20);
    ASSERT_TRUE(g.Open(path.c_str(), OrvFile::ModeReadOnly));
    EXPECT_EQ(g.RecordCount(), 10);
    EXPECT_TRUE(g.EndsInCtrlZ());
    g.Close();
    testutil::WriteBytes(path, testutil::ReadBytes(path) + "x");
    ASSERT_TRUE(g.Open(path.c_str(), OrvFile::ModeReadOnly));
    EXPECT_EQ(g.RecordCount(), -1);
}

TEST(OrvFile, PutTextCutsToTheRoomLeft)
{
    OrvFile f(true);
    f.SetRecordLength(8);
    f.PutText("abc", 0, true);
    // Only 5 of the 8 bytes fit after "abc". The call still returns true, and the put position
    // stops at the record length.
    EXPECT_TRUE(f.PutText("defghijk"));
    EXPECT_EQ(f.Line(), "abcdefgh");
    EXPECT_EQ(f.PutPosition(), 8);
    // A cut never splits a UTF-8 sequence: "è" does not fit in the last byte.
    f.PutText("abcdefg\xC3\xA8", 0, true);
    EXPECT_EQ(f.Line(), "abcdefg");
    // An explicit length takes only that much.
    f.PutText("abcdef", 2, true);
    EXPECT_EQ(f.Line(), "ab");
    // Without a record buffer nothing is put.
    OrvFile none(true);
    // No record length was set on this object, so there is no buffer to write into.
    EXPECT_FALSE(none.PutText("x"));
}

TEST(OrvFile, AppendOverwritesATrailingCtrlZ)
{
    TempDir dir;
    const std::string path = dir.File("z.txt");
    testutil::WriteBytes(path, "abc\r\n\x1A");
    OrvFile f(true);
    f.SetRecordLength(3); // one record of 3 + CR LF, then the ^Z: countable, so appendable
    ASSERT_TRUE(f.Open(path.c_str(), OrvFile::ModeAppend));
    f.PutText("def", 0, true);
    ASSERT_TRUE(f.WriteLine(false));
    f.Close();
    // The new line starts where the ^Z stood, so the ^Z is gone and the file ends in "def\r\n".
    EXPECT_EQ(testutil::ReadBytes(path), "abc\r\ndef\r\n");
}
