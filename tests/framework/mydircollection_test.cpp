#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/mydircollection.h"
#include "testutil.h"

using testutil::TempDir;

namespace {
std::wstring PathOf(const OrvMyDirItem *item) { return item && item->Path() ? item->Path() : L"<none>"; }
} // namespace

TEST(OrvMyDirCollection, LoadsTheAliasFileBesideTheTests)
{
    TempDir dir;
    // The fixed name is found in any letter case.
    std::filesystem::copy_file(testutil::DataFile("folders.pat"), dir.File("Folders.PAT"));
    OrvMyDirCollection list;
    EXPECT_STREQ(list.Name(), "MyDirCollection");
    ASSERT_TRUE(list.Load(nullptr, dir.Path().c_str()));
    EXPECT_EQ(list.Count(), 4); // a bracket after the number is harmless, the key's case is not
    ASSERT_NE(list.Item(0), nullptr);
    EXPECT_STREQ(list.Item(0)->Alias(), L"WORK");
    EXPECT_STREQ(list.Item(0)->Description(), L"Cartella di lavoro");
    EXPECT_STREQ(list.Item(0)->PathA(), "/srv/studio/lavoro");
    EXPECT_EQ(list.Item(4), nullptr);
    EXPECT_EQ(list.Item(-1), nullptr);

    // Lookups ignore case and find the first folder of an alias; a path is kept verbatim,
    // blanks included; "path=" in small letters is not the key.
    EXPECT_EQ(PathOf(list.ItemByAlias(L"Ptrn")), L"/srv/studio/prototipi con spazi ");
    EXPECT_EQ(PathOf(list.ItemByAlias(L"work")), L"/srv/studio/lavoro");
    EXPECT_EQ(PathOf(list.ItemByAlias(L"DAUX")), L"NO_DIR");
    EXPECT_EQ(list.IndexOfAlias(L"daux"), 2);
    EXPECT_EQ(list.Status().Flags(), 0u);
}

TEST(OrvMyDirCollection, UnknownAliasShowsBoxThrowsAndStaysOnRecord)
{
    testutil::RecordingUi ui;
    OrvMyDirCollection list;
    ASSERT_TRUE(list.Load("folders.pat", testutil::DataFile("").c_str()));
    EXPECT_EQ(list.IndexOfAlias(L"WORK "), -1); // a trailing blank is part of an alias
    try {
        list.ItemByAlias(L"TEMP");
        FAIL() << "no exception";
    } catch (const OrvTextException &e) {
        EXPECT_EQ(e.Text(), L"TEMP\r\nNome di oggetto non trovato!");
    }
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, L"Errore!");
    EXPECT_EQ(ui.boxes[0].text, L"TEMP\r\nNome di oggetto non trovato!");
    EXPECT_TRUE(list.Status().Has(OrvMyDirCollection::ErrAliasNotFound));
    EXPECT_STREQ(list.ErrorText(1), "Errore creando 'folders.pat'");
    // The failed lookup keeps the list failed, even across a new load.
    EXPECT_FALSE(list.Load("folders.pat", testutil::DataFile("").c_str()));
}

TEST(OrvMyDirCollection, ByteOrderMarkOnAFileOfOneWholeRecord)
{
    // 1024 bytes beginning with a UTF-8 mark: the count line must still be recognised.
    OrvMyDirCollection list;
    ASSERT_TRUE(list.Load("folders_bom_1024.pat", testutil::DataFile("").c_str()));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(PathOf(list.ItemByAlias(L"WORK")), L"/srv/lavoro");
}

TEST(OrvMyDirCollection, MalformedFiles)
{
    struct Case {
        const char *what;
        std::string text;
        bool ok;
        int count, loaded;
        std::wstring firstAlias, firstPath;
    } cases[] = {
        {"no key: no folders, success", "cartelle\r\n1;A;WORK\r\nPATH=/a\r\n", true, 0, 0, L"", L""},
        {"shorter than declared", "[DIR_COUNT=3\r\n1;A;WORK\r\nPATH=/a\r\n2;B;PTRN\r\nPATH=/b\r\n", false, 3, 2,
         L"WORK", L"/a"},
        {"two leading semicolons leave no alias", "[DIR_COUNT=1\r\n;;Descrizione;WORK\r\nPATH=/a\r\n", false, 1, 0,
         L"", L""},
        {"empty line A", "[DIR_COUNT=1\r\n\r\nPATH=/a\r\n", false, 1, 0, L"", L""},
        {"empty line B", "[DIR_COUNT=1\r\n1;A;WORK\r\n\r\n", false, 1, 0, L"", L""},
        {"end of file in place of line B", "[DIR_COUNT=1\r\n1;A;WORK", true, 1, 1, L"WORK", L"NO_DIR"},
        {"huge declared count", "[DIR_COUNT=2147483647\r\n1;A;WORK\r\nPATH=/a\r\n", false, 2147483647, 1, L"WORK",
         L"/a"},
        {"negative count", "[DIR_COUNT=-5\r\n1;A;WORK\r\nPATH=/a\r\n", true, 0, 0, L"", L""},
        {"accented path read as blanks", "[DIR_COUNT=1\r\n1;A;WORK\r\nPATH=/citt\xC3\xA0\tx\r\n", true, 1, 1, L"WORK",
         L"/citt   x"},
        {"line A cut in the middle of the file", "[DIR_COUNT=2\r\n1;A;WORK\r\nPATH=/a\r\n2;B", false, 2, 1, L"WORK",
         L"/a"},
        {"empty file", "", true, 0, 0, L"", L""},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testutil::WriteBytes(dir.File("folders.pat"), c.text);
        OrvMyDirCollection list;
        EXPECT_EQ(list.Load(nullptr, dir.Path().c_str()), c.ok);
        EXPECT_EQ(list.Count(), c.count);
        EXPECT_EQ(list.LoadedCount(), c.loaded);
        EXPECT_EQ(list.Status().Has(OrvMyDirCollection::ErrUnexpectedEof), !c.ok);
        // No entry beyond the folders read is ever handed out.
        EXPECT_EQ(list.Item(c.loaded), nullptr);
        if (c.loaded > 0) {
            EXPECT_EQ(std::wstring(list.Item(0)->Alias()), c.firstAlias);
            EXPECT_EQ(PathOf(list.Item(0)), c.firstPath);
        }
    }
}

TEST(OrvMyDirCollection, MissingFileAndReload)
{
    TempDir dir;
    OrvMyDirCollection list;
    EXPECT_FALSE(list.Load(nullptr, dir.Path().c_str()));
    EXPECT_TRUE(list.Status().Has(OrvMyDirCollection::ErrFileMissing));
    EXPECT_STREQ(list.ErrorText(0), "Il file 'folders.pat' non esiste");

    // From the process's current folder, as at start-up; a new load replaces the old one.
    testutil::WriteBytes(dir.File("folders.pat"), "[DIR_COUNT=2\r\n1;A;WORK\r\nPATH=/a\r\n");
    testutil::CurrentFolder here(dir.Path());
    EXPECT_FALSE(list.Load());
    EXPECT_EQ(list.LoadedCount(), 1);
    testutil::WriteBytes(dir.File("folders.pat"), "[DIR_COUNT=1\r\n1;B;DAUX\r\nPATH=/b\r\n");
    EXPECT_TRUE(list.Load());
    EXPECT_EQ(list.IndexOfAlias(L"WORK"), -1);
    EXPECT_EQ(PathOf(list.ItemByAlias(L"daux")), L"/b");
}
