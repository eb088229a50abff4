// Saving a workbook over an existing one, of either kind: the file keeps its permission bits,
// and what an earlier save killed halfway left beside it goes away.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "xlsx_helpers.h"

namespace fs = std::filesystem;

namespace {

class SaveOverTest : public ::testing::TestWithParam<const char *> {};

mode_t ModeOf(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST_P(SaveOverTest, KeepsTheModeAndRemovesLeftovers)
{
    const fs::path dir = testutil::ScratchDir(std::string("save_over_") + GetParam());
    const std::string name = std::string("ruoli.") + GetParam();
    const std::string path = (dir / name).string();
    SpreadsheetBookPtr book(CreateBookForPath(rtl::Widen(path)));
    SpreadsheetSheet *sheet = book->InsertSheetAt(0, L"Ruoli");
    sheet->StoreText(0, 0, L"prima");
    ASSERT_TRUE(book->SaveFile(rtl::Widen(path))) << rtl::Narrow(book->ErrorText());
    ::chmod(path.c_str(), 0640);

    // Temporaries of a save whose process is gone: ours, and the one libzip writes through it.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string left = "." + name + ".tmp" + std::to_string(gone) + ".Xy12ab";
    const std::string foreign = "." + name + ".tmp" + std::to_string(gone) + ".bak";
    for (const std::string &n : {left, left + ".q1w2e3", foreign})
        std::ofstream(dir / n) << "avanzo";

    sheet->StoreText(0, 0, L"dopo");
    ASSERT_TRUE(book->SaveFile(rtl::Widen(path))) << rtl::Narrow(book->ErrorText());
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_FALSE(fs::exists(dir / left));
    EXPECT_FALSE(fs::exists(dir / (left + ".q1w2e3")));
    EXPECT_TRUE(fs::exists(dir / foreign));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 2);

    SpreadsheetBookPtr back(CreateBookForPath(rtl::Widen(path)));
    ASSERT_TRUE(back->LoadFile(rtl::Widen(path))) << rtl::Narrow(back->ErrorText());
    EXPECT_EQ(back->SheetAt(0)->TextOfCell(0, 0), L"dopo");
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SaveOverTest, ::testing::Values("xls", "xlsx"));

} // namespace
