#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

#include "settings_file.h"

namespace fs = std::filesystem;
using namespace settings_file;

namespace {

struct TempDir {
    fs::path path;
    TempDir()
    {
        std::string t = (fs::temp_directory_path() / "zt_settings_XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string Slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::vector<std::string> kKeys = {"DATABAS=", "DST_FLD=", "MAX_LEN="};

} // namespace

// What the program wrote comes back unchanged, accents included; comments, unknown keys
// and empty lines are skipped, a key matches in any case and the later duplicate wins.
TEST(SettingsFile, WrittenValuesReadBackUnchanged)
{
    TempDir dir;
    const std::string path = (dir.path / "QNT_StudioVelmora.PRS").string();
    std::string error;
    ASSERT_TRUE(WriteLinesAtomically(path,
                                     {L"; commento", L"DATABAS=Primo", L"", L"XYZ_KEY=ignota",
                                      L"dst_fld=/srv/Attività/Uscita €", L"DATABAS=Secondo", L"MAX_LEN=  77x"},
                                     error))
        << error;
    EXPECT_EQ(Slurp(path).substr(0, 21), "; commento\r\nDATABAS=P");

    std::vector<std::wstring> lines;
    ASSERT_TRUE(ReadLines(path, lines));
    auto values = ParseKnownKeys(lines, kKeys);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values["DATABAS="], L"Secondo");
    EXPECT_EQ(values["DST_FLD="], L"/srv/Attività/Uscita €");
    EXPECT_EQ(LeadingNumber(values["MAX_LEN="]), 77);
    // No temporary file is left beside the settings.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 1);
}

// Bytes that are not UTF-8 (an old 8-bit file) and control characters read as blanks;
// a byte-order mark is skipped; a line ends at LF with its CR dropped.
TEST(SettingsFile, ForeignBytesFollowTheSevenBitRule)
{
    struct Case {
        std::string raw;
        std::wstring decoded;
    } cases[] = {
        {"DST_FLD=C:\\Attivit\xE0", L"DST_FLD=C:\\Attivit "},      // Latin-1 à
        {"DST_FLD=a\tb\x7F" "c", L"DST_FLD=a b c"},                 // tab and DEL
        {"DST_FLD=\xC3\xA0\xC3", L"DST_FLD=à "},                    // truncated sequence
        {"DST_FLD=\xC0\xAF", L"DST_FLD=  "},                        // overlong form
        {"DST_FLD=\xED\xA0\x80", L"DST_FLD=   "},                   // surrogate
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeLine(c.raw), c.decoded) << c.raw;

    TempDir dir;
    const fs::path p = dir.path / "f.PRS";
    std::ofstream(p, std::ios::binary) << "\xEF\xBB\xBF" "DATABAS=Uno\r\nMAX_LEN=5\nDST_FLD=x";
    std::vector<std::wstring> lines;
    ASSERT_TRUE(ReadLines(p.string(), lines));
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"DATABAS=Uno", L"MAX_LEN=5", L"DST_FLD=x"}));
    EXPECT_FALSE(ReadLines((dir.path / "missing.PRS").string(), lines));
}

// A failed save reports why, leaves the old file as it was and no temporary behind.
TEST(SettingsFile, FailedSaveLeavesTheOldFile)
{
    TempDir dir;
    std::string error;
    EXPECT_FALSE(WriteLinesAtomically((dir.path / "nocartella" / "x.PRS").string(), {L"DATABAS=a"}, error));
    EXPECT_FALSE(error.empty());

    // The target name is taken by a folder: the rename fails after the write.
    fs::create_directory(dir.path / "QNT_StudioVelmora.PRS");
    std::ofstream(dir.path / "QNT_StudioVelmora.PRS" / "keep.txt") << "keep";
    error.clear();
    EXPECT_FALSE(WriteLinesAtomically((dir.path / "QNT_StudioVelmora.PRS").string(), {L"DATABAS=a"}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Slurp(dir.path / "QNT_StudioVelmora.PRS" / "keep.txt"), "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 1);
}

// A save over the settings keeps their permission bits and removes what a save killed
// halfway left beside them.
TEST(SettingsFile, SaveKeepsTheModeAndRemovesLeftovers)
{
    TempDir dir;
    const fs::path path = dir.path / "QNT_StudioVelmora.PRS";
    std::ofstream(path) << "DATABAS=vecchio\r\n";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    const fs::path left = dir.path / (".QNT_StudioVelmora.PRS.tmp" + std::to_string(gone) + ".a1B2c3");
    std::ofstream(left) << "DATABAS=a metà";
    std::string error;
    ASSERT_TRUE(WriteLinesAtomically(path.string(), {L"DATABAS=nuovo"}, error)) << error;
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Slurp(path), "DATABAS=nuovo\r\n");
    EXPECT_FALSE(fs::exists(left));
}

// A value never starts a new line, and a long value is cut without splitting a character.
TEST(SettingsFile, EncodedLinesStayOneLine)
{
    EXPECT_EQ(EncodeLine(L"SRC_FL1=a\r\nDATABAS=b"), "SRC_FL1=a  DATABAS=b");
    const std::string cut = EncodeLine(L"DST_FLD=" + std::wstring(600, L'è'));
    EXPECT_LE(cut.size(), kMaxLineBytes);
    EXPECT_EQ(cut.size(), 8 + 2 * 508u);
}

TEST(SettingsFile, LeadingNumberReadsLikeAtol)
{
    struct {
        const wchar_t *text;
        int value;
    } cases[] = {{L"61", 61}, {L"  -5x", -5}, {L"+7", 7}, {L"abc", 0}, {L"", 0}, {L"99999999999", 2147483647}};
    for (auto &c : cases)
        EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text;
}

TEST(SettingsFile, LocatesTheFileIgnoringCase)
{
    TempDir dir;
    EXPECT_EQ(LocateInFolder(dir.path.string(), "QNT_StudioVelmora.PRS"), (dir.path / "QNT_StudioVelmora.PRS").string());
    std::ofstream(dir.path / "qnt_studiovelmora.prs") << "";
    EXPECT_EQ(LocateInFolder(dir.path.string(), "QNT_StudioVelmora.PRS"), (dir.path / "qnt_studiovelmora.prs").string());
}
