// What every run gets from its host: the logs' names, and one log object serving run after run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/run/run_host.h"
#include "platform/rtl/text.h"

namespace fs = std::filesystem;

namespace {

class PlainHost : public RunHost {
public:
    void Memo(const std::wstring &) override {}
    void Progress(int, int) override {}
};

std::string Slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class RunLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string t = (fs::temp_directory_path() / "zt_runlog_XXXXXX").string();
        dir = mkdtemp(t.data());
    }
    void TearDown() override { fs::remove_all(dir); }
    std::wstring Path(const char *name) const { return rtl::Widen((dir / name).string()); }
    fs::path dir;
};

} // namespace

TEST(RunLogNames, TheLogLiesInTheFolderAsTheFieldShowsIt)
{
    const struct {
        const wchar_t *folder, *name, *path;
    } cases[] = {
        {L"/uscita/", L"ECONT_IVA 1_2", L"/uscita/ECONT_IVA 1_2.LOG"},
        {L"/uscita", L"EDICH_IVA 1_2", L"/uscita/EDICH_IVA 1_2.LOG"},
        {L"/lavoro/Attività/", L"IMP_Anagrafiche", L"/lavoro/Attività/IMP_Anagrafiche.LOG"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run::LogPath(c.folder, c.name), c.path) << rtl::Narrow(c.path);
}

// A clean log goes with its closing; one with a warning stays. The next opening closes the log
// a run left open, and the counts are the new log's.
TEST_F(RunLogTest, OneLogServesRunAfterRun)
{
    PlainHost host;
    ASSERT_TRUE(host.OpenLog(Path("a.LOG"), L"PRIMA"));
    host.Log(run::kInfo, L"solo informazioni");
    host.CloseLog();
    EXPECT_FALSE(fs::exists(dir / "a.LOG"));

    ASSERT_TRUE(host.OpenLog(Path("b.LOG"), L"SECONDA"));
    host.Log(run::kWarning, L"(W) Riga 2: avviso");
    host.Log(run::kError, L"(E) Riga 3: errore");
    EXPECT_EQ(host.LogWarnings(), 1);
    EXPECT_EQ(host.LogErrors(), 1);
    ASSERT_TRUE(host.OpenLog(Path("c.LOG"), L"TERZA")); // b.LOG left open: closed, and kept
    EXPECT_EQ(Slurp(dir / "b.LOG"),
              "FILE DELLE ANNOTAZIONI SECONDA\r\n(W) Riga 2: avviso\r\n(E) Riga 3: errore\r\n");
    EXPECT_EQ(host.LogErrors() + host.LogWarnings(), 0);
    host.CloseLog();
    host.Log(run::kError, L"dopo la chiusura"); // no log open: nothing written, nothing counted
    EXPECT_EQ(host.LogErrors(), 0);
    EXPECT_FALSE(fs::exists(dir / "c.LOG"));
}

// A run stopped by the user leaves its log open: the host that goes keeps it as it is.
TEST_F(RunLogTest, ALogStillOpenWhenTheHostGoesIsKept)
{
    {
        PlainHost host;
        ASSERT_TRUE(host.OpenLog(Path("fermata.LOG"), L"FERMATA"));
    }
    EXPECT_EQ(Slurp(dir / "fermata.LOG"), "FILE DELLE ANNOTAZIONI FERMATA\r\n");
    PlainHost host;
    EXPECT_FALSE(host.OpenLog(Path("manca/x.LOG"), L"X"));
}
