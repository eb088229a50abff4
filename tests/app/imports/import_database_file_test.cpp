// The database file itself, which an office's backup copies alone, holds what an import stored,
// or the user is told: a file made read-only while the program runs is refused before the next
// import as at start-up, and a copy into the file that fails after a commit is said in the memo
// and the log.
#include "app/support/import_runs.h"
#include "readonly_file.h"

using ui::Answer;

namespace {

const std::wstring kRefused = L"Il database non può essere modificato: il file è in sola lettura.\r\n"
                              L"Importazione non eseguita: i dati memorizzati non sono stati modificati.";

class DatabaseFileTest : public ImportRunTest {
protected:
    fs::path Workbook() { return Fixture("imp_anagrafiche.xlsx"); }
    int MasterRows() { return std::stoi(Rows("SELECT count(*) FROM Anagrafiche")[0][0]); }
};

} // namespace

TEST_F(DatabaseFileTest, AFileMadeReadOnlyWhileTheProgramRunsIsRefusedBeforeTheImport)
{
    ASSERT_TRUE(RunAccessory(kAccessoryMasterData, Workbook()));
    const int stored = MasterRows();
    ASSERT_GT(stored, 0);
    ASSERT_FALSE(db->ReadOnly());
    ReadOnlyFile guard(DatabasePath().string());
    if (!guard.Made())
        GTEST_SKIP() << "the database file cannot be made read-only here";
    // The connection opened at start-up stays: the file is found read-only all the same.
    user.ExpectBox(L"Errore!", Answer::Ok, kRefused);
    EXPECT_FALSE(RunAccessory(kAccessoryMasterData, Workbook()));
    EXPECT_TRUE(MemoHas("File delle Anagrafiche NON importato: i dati già memorizzati non sono stati modificati"));
    EXPECT_EQ(MasterRows(), stored);
}

TEST_F(DatabaseFileTest, ACopyIntoTheFileThatFailsAfterTheCommitIsSaid)
{
    // The file becomes impossible to write during the run, after the check at its start: the
    // commit reaches the write-ahead log, the copy into the file fails.
    std::unique_ptr<ReadOnlyFile> guard;
    host.onPump = [&] {
        if (!guard)
            guard = std::make_unique<ReadOnlyFile>(DatabasePath().string());
    };
    EXPECT_TRUE(RunAccessory(kAccessoryMasterData, Workbook()));
    ASSERT_TRUE(guard);
    if (!guard->Immutable())
        GTEST_SKIP() << "a handle opened before still writes the file here";
    const std::string said = "ATTENZIONE: i dati sono stati memorizzati, ma il file del database " +
                             DatabasePath().filename().string() + " non è stato aggiornato: errore di scrittura sul disco";
    EXPECT_TRUE(MemoHas(said)) << ::testing::PrintToString(Memo());
    EXPECT_TRUE(MemoHas("Il file " + DatabasePath().filename().string() + "-wal, che li contiene, deve restare accanto a " +
                        DatabasePath().filename().string()));
    const std::vector<std::string> log = LogLines("IMP_Anagrafiche");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind(said, 0), 0u) << log.back();
    // The rows are stored: the log beside the file holds them.
    EXPECT_GT(MasterRows(), 0);
    EXPECT_TRUE(fs::exists(DatabasePath().string() + "-wal"));
}
