/*
 * Tests OrvFileUtilities: composing paths from drive, folder, name and extension, and splitting
 * them back into parts and sections. It also covers creating folder chains and listing or
 * searching folders through nested searches. Errors meant for the user appear as message boxes,
 * caught here by RecordingUi.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/fileutils.h"
#include "platform/rtl/text.h"
#include "testutil.h"

using testutil::TempDir;

namespace {
// Turns a null result into "<null>" so it can be compared and printed as a string.
std::string Str(const char *s) { return s ? s : "<null>"; }
} // namespace

TEST(OrvFileUtilities, ComposesPaths)
{
    // A drive and a folder share one separator between them ("//srv/dati/" + "/archivio"). An
    // extension gains a dot only when it lacks one, so "LOG" and ".tbl" each end up with a single
    // dot.
    struct Case {
        const char *drive, *folder, *name, *extension;
        std::string path;
    } cases[] = {
        {nullptr, "/srv/Ufficio/Lavoro", "IMP_Competenze", "LOG", "/srv/Ufficio/Lavoro/IMP_Competenze.LOG"},
        {nullptr, "/srv/prototipi/", "Anagrafiche", ".tbl", "/srv/prototipi/Anagrafiche.tbl"},
        {nullptr, "//srv/dati/archivio", "x", "y", "//srv/dati/archivio/x.y"},
        {"//srv/dati/", "/archivio", "x", "y", "//srv/dati/archivio/x.y"},
        {nullptr, "data", "f", "txt", "/data/f.txt"}, // a folder without root starts from the root
        {nullptr, "", "f", nullptr, "/f"},
        {nullptr, "/a/b", nullptr, "xls", "/a/b/"},    // no name: no extension either
        {nullptr, nullptr, "solo", "txt", "solo.txt"},  // no folder part at all
        {"C:", "", "f", nullptr, "C:f"},
        {"C:", "/Dati", "f", "x", "C:/Dati/f.x"},
        {"Z", "/a", "f", nullptr, ""},                  // a drive of any other form fails
        {nullptr, "/a", "//nome", nullptr, "/a/nome"},  // leading separators of a name dropped
    };
    for (const auto &c : cases) {
        std::string out;
        const int rc = OrvFileUtilities::MakePath(out, c.drive, c.folder, c.name, c.extension);
        EXPECT_EQ(out, c.path) << Str(c.folder) << " " << Str(c.name);
        // MakePath returns -1 exactly when it produces an empty path.
        EXPECT_EQ(rc, c.path.empty() ? -1 : 0);
    }

    OrvFileUtilities u;
    u.SetFolder("/srv/Ufficio");
    // Appended folders end in a separator, and leading separators of the appended part are
    // dropped, as //Mese shows.
    u.AppendFolder("Output");
    EXPECT_STREQ(u.Folder(), "/srv/Ufficio/Output/");
    u.AppendFolder("//Mese");
    EXPECT_STREQ(u.GetFolder(), "/srv/Ufficio/Output/Mese/");
    u.SetBaseName("ECONT_1.2");
    u.SetExtension("xlsx");
    EXPECT_STREQ(u.GetPath(), "/srv/Ufficio/Output/Mese/ECONT_1.2.xlsx");
    EXPECT_STREQ(u.GetPathW(), L"/srv/Ufficio/Output/Mese/ECONT_1.2.xlsx");
    u.SetExtension(nullptr); // keeps the extension
    EXPECT_STREQ(u.GetExtensionW(), L"xlsx");
    u.Reset();
    // After Reset the path is null, but the folder getter returns an empty string.
    EXPECT_EQ(u.GetPath(), nullptr);
    EXPECT_STREQ(u.GetFolder(), "");
    u.SetFolder("C:x"); // a drive without a separator changes nothing
    EXPECT_EQ(u.Folder(), nullptr);
}

TEST(OrvFileUtilities, SplitsPathsIntoPartsAndSections)
{
    OrvFileUtilities u;
    // ParsePath returns the number of sections, with the root kept on the first.
    EXPECT_EQ(u.ParsePath("/srv/A/B/report.xlsx"), 4);
    EXPECT_STREQ(u.Drive(), "");
    EXPECT_STREQ(u.Folder(), "/srv/A/B/");
    EXPECT_STREQ(u.BaseName(), "report");
    EXPECT_STREQ(u.Extension(), ".xlsx");
    EXPECT_EQ(u.Sections(), (std::vector<std::string>{"/srv", "A", "B", "report.xlsx"}));
    EXPECT_STREQ(u.GetPath(), "/srv/A/B/report.xlsx");

    // For a UNC path the drive is //server/share and the folder starts after it.
    EXPECT_EQ(u.ParsePath("//server/share/dir/f.txt"), 4);
    EXPECT_STREQ(u.Drive(), "//server/share");
    EXPECT_STREQ(u.Folder(), "/dir/");
    EXPECT_EQ(u.Sections()[0], "//server");
    EXPECT_STREQ(u.GetPath(), "//server/share/dir/f.txt");

    // The last component without a trailing separator is a name, folder or not ...
    TempDir dir;
    std::filesystem::create_directory(dir.File("B"));
    std::string d, f, n, e;
    u.SplitPath(dir.File("B").c_str(), &d, &f, &n, &e);
    EXPECT_EQ(f, dir.Path() + "/");
    EXPECT_EQ(n, "B");
    // ... except directly under the root, where an existing folder stays a folder.
    u.SplitPath("/tmp", &d, &f, &n, &e);
    EXPECT_EQ(f, "/tmp");
    EXPECT_EQ(n, "");
    u.SplitPath("/nonesiste_zt", &d, &f, &n, &e);
    EXPECT_EQ(f, "/");
    EXPECT_EQ(n, "nonesiste_zt");

    // Sections: trailing blanks dropped from all but the first; joins and their errors.
    testutil::RecordingUi ui;
    // "b  " becomes b, so the sections are /a, b and c.
    u.ParsePath("/a/b  /c");
    std::string joined;
    // JoinSections takes one-based first and last sections, cuts a last beyond the count down to
    // it (9 to 3) and joins them with separators.
    EXPECT_TRUE(u.JoinSections(joined, 1, 9));
    EXPECT_EQ(joined, "/a/b/c");
    EXPECT_TRUE(u.JoinSections(joined, 2, 3));
    EXPECT_EQ(joined, "b/c");
    // A first section beyond the count, or after the last, fails with one box each, in this order.
    EXPECT_FALSE(u.JoinSections(joined, 4, 4));
    EXPECT_FALSE(u.JoinSections(joined, 3, 2));
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].caption, L"Errore");
    EXPECT_EQ(ui.boxes[0].text, L"Sez.Iniziale > Tot.Sezioni");
    EXPECT_EQ(ui.boxes[1].text, L"Sez.Iniziale > Sezione finale");
}

TEST(OrvFileUtilities, LongPathsHaveNoLimit)
{
    OrvFileUtilities u;
    std::string folder;
    for (int i = 0; i < 40; ++i)
        folder += "/cartella_numero_" + std::to_string(i);
    const std::string name(300, 'n');
    u.SetFolder(folder.c_str());
    u.SetBaseName(name.c_str());
    u.SetExtension("LOG");
    const std::string path = folder + "/" + name + ".LOG";
    EXPECT_EQ(Str(u.GetPath()), path);
    // 40 folders plus the name make 41 sections.
    EXPECT_EQ(u.ParsePath(path.c_str()), 41);
    EXPECT_EQ(Str(u.BaseName()), name);
}

TEST(OrvFileUtilities, CreatesFolderChainsAndReportsRealFailures)
{
    testutil::RecordingUi ui;
    TempDir dir;
    OrvFileUtilities u;
    const std::string chain = dir.File("A/B/Output/");
    EXPECT_TRUE(u.CreateFolders(chain.c_str()));
    EXPECT_TRUE(u.IsFolder(chain.c_str()));
    EXPECT_TRUE(u.CreateFolders(chain.c_str())); // all there already
    EXPECT_TRUE(ui.boxes.empty());

    // A file where a folder should be: the chain cannot exist, so it is not a success.
    testutil::WriteBytes(dir.File("file"), "x");
    EXPECT_FALSE(u.CreateFolders(dir.File("file/sotto").c_str()));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, L"Errore!");
    // The box names the component that blocks the chain, the file, not the full target.
    EXPECT_EQ(ui.boxes[0].text, L"Impossibile creare:\r\n" + rtl::Widen(dir.File("file")));
    EXPECT_FALSE(u.IsFolder(dir.File("file").c_str()));
    // A path of separators only is not a folder.
    EXPECT_FALSE(u.IsFolder("///"));
    EXPECT_TRUE(u.FileExists(dir.File("file").c_str()));
    EXPECT_TRUE(u.FolderExistsW(rtl::Widen(dir.Path()).c_str()));
}

TEST(OrvFileUtilities, CurrentFolderEndsInASeparator)
{
    TempDir dir;
    testutil::CurrentFolder here(dir.Path());
    OrvFileUtilities u;
    EXPECT_EQ(Str(u.GetCurrentFolder()), std::filesystem::current_path().string() + "/");
}

TEST(OrvFileUtilities, SearchesAndListings)
{
    TempDir dir;
    for (const char *n : {"b.xls", "A.XLS", "c.xlsx", "nota.txt"})
        testutil::WriteBytes(dir.File(n), "x");
    std::filesystem::create_directory(dir.File("sub.xls"));
    std::filesystem::create_directory(dir.File(".nascosta"));

    OrvFileUtilities u;
    std::vector<std::string> list{"gia presente"};
    // ListFiles appends to the list and returns how many it added. xls matches A.XLS and b.xls
    // ignoring case, but not c.xlsx or the folder sub.xls, and true drops the extensions.
    EXPECT_EQ(u.ListFiles(list, dir.Path().c_str(), "*", "xls", true), 2);
    EXPECT_EQ(list, (std::vector<std::string>{"gia presente", "A", "b"})); // the folder is skipped
    list.clear();
    EXPECT_EQ(u.ListFiles(list, dir.Path().c_str(), "*", "*", false), 4);
    EXPECT_EQ(list, (std::vector<std::string>{"A.XLS", "b.xls", "c.xlsx", "nota.txt"}));
    EXPECT_EQ(u.ListFiles(list, dir.Path().c_str(), "*", "pdf", false), 0);

    // Folder searches skip dot-folders; filtered searches take the extension filter.
    std::string name = "*", ext;
    // FindFirstEntry returns the level of the new search, 0 here, and splits the match into name
    // and extension.
    EXPECT_EQ(u.FindFirstEntry(dir.Path().c_str(), name, OrvFileUtilities::FindFolders, ext), 0);
    EXPECT_EQ(name + ext, "sub.xls");
    EXPECT_FALSE(u.FindNextEntry(name, ext));
    u.EndFind(-1);
    // The filter is compared ignoring case, so .XLSX takes c.xlsx.
    u.ExtensionFilter() = {".XLSX", ".txt"};
    name = "*";
    ext = "";
    ASSERT_EQ(u.FindFirstEntry(dir.Path().c_str(), name, OrvFileUtilities::FindFilteredFiles, ext), 0);
    EXPECT_EQ(name + ext, "c.xlsx");
    ASSERT_TRUE(u.FindNextEntry(name, ext));
    EXPECT_EQ(name + ext, "nota.txt");
    u.EndFind(-1);

    // Twenty nested searches at most.
    for (int i = 0; i < OrvFileUtilities::kMaxSearchLevels; ++i) {
        name = "*";
        ext = "";
        ASSERT_EQ(u.FindFirstEntry(dir.Path().c_str(), name, OrvFileUtilities::FindAnyFile, ext), i);
    }
    name = "*";
    // A twenty-first search fails with -1, and so does ListFiles, which needs a level of its own.
    EXPECT_EQ(u.FindFirstEntry(dir.Path().c_str(), name, OrvFileUtilities::FindAnyFile, ext), -1);
    EXPECT_EQ(u.ListFiles(list, dir.Path().c_str(), "*", "*", false), -1);
    u.EndFind(0);
    // EndFind(0) ends only the innermost search, 19, leaving 18; EndFind(-1) ends them all.
    EXPECT_EQ(u.SearchTop(), 18);
    u.EndFind(-1);
    EXPECT_EQ(u.SearchTop(), -1);
    name = "manca";
    // A pattern that matches nothing gives -2.
    EXPECT_EQ(u.FindFirstEntry(dir.Path().c_str(), name, OrvFileUtilities::FindAnyFile, ext), -2);
}
