/*
 * Checks the file-name helpers on a real temporary folder. FindFileIgnoringCase prefers the exact
 * name and otherwise takes the first case-insensitive match by name. ListFilesByExtension returns
 * the regular files of one extension, sorted by byte value. WildcardMatch handles * and ?, with
 * optional case folding that reaches beyond ASCII.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/filelookup.h"

namespace fs = std::filesystem;

namespace {
// Makes a unique folder under the system temporary directory. mkdtemp rewrites the XXXXXX in
// place, so it needs the writable buffer of t. The destructor removes the folder with everything
// it holds.
struct Folder {
    Folder()
    {
        std::string t = (fs::temp_directory_path() / "zt-rtl-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~Folder() { fs::remove_all(path); }
    void Touch(const std::string &name) const { std::ofstream(path + "/" + name) << "x"; }
    std::string path;
};
} // namespace

TEST(FileLookup, ExactNameFirstThenIgnoringCase)
{
    Folder f;
    f.Touch("FOLDERS.PAT");
    f.Touch("Prova.tbl");
    f.Touch("prova.TBL");
    EXPECT_EQ(rtl::FindFileIgnoringCase(f.path, "folders.pat"), f.path + "/FOLDERS.PAT");
    EXPECT_EQ(rtl::FindFileIgnoringCase(f.path, "prova.TBL"), f.path + "/prova.TBL"); // exact wins
    // Both Prova.tbl and prova.TBL match, and P (0x50) sorts before p (0x70), so Prova.tbl is
    // chosen.
    EXPECT_EQ(rtl::FindFileIgnoringCase(f.path, "PROVA.tbl"), f.path + "/Prova.tbl"); // first by name
    EXPECT_EQ(rtl::FindFileIgnoringCase(f.path + "/Folders.Pat"), f.path + "/FOLDERS.PAT");
    EXPECT_EQ(rtl::FindFileIgnoringCase(f.path, "manca.pat"), "");
    EXPECT_EQ(rtl::FindFileIgnoringCase(f.path + "/nessuna/cartella/x"), "");
}

TEST(FileLookup, ListsByExtensionWithRealNames)
{
    Folder f;
    for (const char *n : {"a.xls", "B.XLS", "c.xlsx", "d.Xls", "noext", "\xC3\x88tà.xls"})
        f.Touch(n);
    fs::create_directory(f.path + "/sub.xls"); // a folder is never listed
    // Byte order puts B.XLS (0x42) before a.xls (0x61) and the name starting with È (0xC3) last.
    // c.xlsx, noext and the folder sub.xls are left out.
    const std::vector<std::string> want = {"B.XLS", "a.xls", "d.Xls", "\xC3\x88tà.xls"};
    EXPECT_EQ(rtl::ListFilesByExtension(f.path, "xls"), want);
    EXPECT_EQ(rtl::ListFilesByExtension(f.path, ".XLS"), want);
    EXPECT_EQ(rtl::ListFilesByExtension(f.path, ""), std::vector<std::string>{"noext"});
    EXPECT_TRUE(rtl::ListFilesByExtension(f.path + "/missing", "xls").empty());
}

TEST(FileLookup, WildcardsAndCaseFolding)
{
    struct Case { const char *pattern, *name; bool ignoreCase, match; } cases[] = {
        {"*.xls", "Report.XLS", true, true},   {"*.xls", "Report.XLS", false, false},
        {"*.xls", "report.xlsx", true, false}, {"*.*", "noext", true, true},
        {"IMP_?.log", "imp_a.LOG", true, true}, {"IMP_?.log", "imp_ab.log", true, false},
        {"*", "", true, true},                  {"a*b*c", "aXXbYYc", false, true},
        {"\xC3\x88*", "\xC3\xA8t\xC3\xA0", true, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rtl::WildcardMatch(c.pattern, c.name, c.ignoreCase), c.match) << c.pattern << " " << c.name;
}
