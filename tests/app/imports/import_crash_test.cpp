// A kill (or a power cut) during an import: a child process runs a real master-data import over
// the real database file and is killed with SIGKILL at a row; the database file then holds,
// intact, either the master data of before or the whole new one, never a part of it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/support/import_runs.h"

class ImportCrashTest : public WorkdirBase {
protected:
    fs::path Database() const { return root / "pattern" / "StudioVelmora.db"; }
    fs::path Workbook(const char *name) const { return fs::path(std::getenv("ZT_FIXTURES")) / name; }

    // The master-data import of the workbook on a connection of its own. killAtPump > 0: the
    // process kills itself at that message pump (one per row); the caller is then a child.
    void Import(const fs::path &workbook, int killAtPump)
    {
        OrvSQLite_DBUtils db(3, 0);
        db.SetDatabase(Database().string().c_str());
        db.Connect(true);
        // A small page cache: the run's pages reach the database's log long before its commit.
        db.Connection().Execute("PRAGMA cache_size=16");
        RecordingHost host;
        int pumps = 0;
        host.onPump = [&] {
            if (++pumps == killAtPump)
                raise(SIGKILL);
        };
        ImportSettings s;
        s.path = workbook.wstring();
        s.logFolder = root.wstring();
        s.patternFolder = (root / "pattern").string();
        MasterDataImport run(s, db, host);
        run.ImportAnagrafiche();
    }

    // Runs the import in a child process killed at the pump (-1: just after the run's end).
    void ImportKilledAt(int pump)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Import(Workbook("imp_anagrafiche_grande.xlsx"), pump);
            if (pump < 0)
                raise(SIGKILL);
            _exit(3); // not killed: the test sees it
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "stato " << status;
    }

    Table MasterData() { return QueryFile(Database(), "SELECT * FROM Anagrafiche"); }
};

TEST_F(ImportCrashTest, AKilledImportLeavesTheOldRowsOrAllTheNewOnes)
{
    Import(Workbook("imp_anagrafiche.xlsx"), 0);
    const Table before = MasterData();
    const Table obligationsBefore = QueryFile(Database(), "SELECT * FROM Adempimenti");
    ASSERT_EQ(before.size(), 4u);

    for (int pump : {1, 2, 1500, 3000}) {
        SCOPED_TRACE(pump);
        ImportKilledAt(pump);
        EXPECT_EQ(QueryFile(Database(), "PRAGMA integrity_check"), (Table{{"ok"}}));
        EXPECT_EQ(MasterData(), before);
        EXPECT_EQ(QueryFile(Database(), "SELECT * FROM Adempimenti"), obligationsBefore);
    }

    ImportKilledAt(-1);
    EXPECT_EQ(QueryFile(Database(), "PRAGMA integrity_check"), (Table{{"ok"}}));
    const Table after = QueryFile(Database(), "SELECT Codice FROM Anagrafiche ORDER BY rowid");
    ASSERT_EQ(after.size(), 3000u);
    EXPECT_EQ(after.front()[0], "G00001");
    EXPECT_EQ(after.back()[0], "G03000");
    EXPECT_EQ(QueryFile(Database(), "SELECT count(*) FROM sqlite_master WHERE tbl_name = 'Anagrafiche' AND type = 'index'"),
              (Table{{"3"}}));
}
