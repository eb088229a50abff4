/*
 * Tests OrvSQLite_DBUtils against a real SQLite file. The fixture builds a temporary folder
 * holding a Clienti table of two rows through the plain sqlite3 API. It then creates the object,
 * points it at the file and connects, while a RecordingUi catches any box the object shows. The
 * tests cover the status word, numbered query slots, %TABLE substitution, per-statement and held
 * transactions, row counts, table helpers, master-detail reads and the manager the objects share.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "framework/apex.h"
#include "framework/sqlite_dbutils.h"
#include "framework/textexception.h"
#include "platform/ui/ui.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {

class DbUtils : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/zt_dbutils_XXXXXX";
        dir_ = mkdtemp(tmpl);
        path_ = (dir_ / "Studio.db").string();
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw,
                               "CREATE TABLE Clienti(Codice TEXT PRIMARY KEY, Nome TEXT, Importo REAL);"
                               "INSERT INTO Clienti VALUES('001', 'Rossi', 10.5), ('002', 'Bianchi', 0);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
        // With 3 as first argument the object has slots 0 to 3 and starts on slot 3, as
        // SlotIndexesOutsideTheSlotsAreRefused checks.
        db_ = std::make_unique<OrvSQLite_DBUtils>(3, 0);
        db_->SetDatabase(path_.c_str());
        db_->Connect(true);
        ASSERT_TRUE(db_->IsConnected());
    }
    void TearDown() override
    {
        // The object is destroyed first, so its connection is closed before the folder and its
        // database are removed.
        db_.reset();
        fs::remove_all(dir_);
    }
    std::wstring LastBox() const { return ui_.boxes.empty() ? L"" : ui_.boxes.back().text; }
    // Runs sql as a select (mode 1) on the current slot and returns the first column of the first
    // row as an integer.
    int Count(const char *sql)
    {
        std::string s = sql;
        EXPECT_TRUE(db_->Run(s, 1, true, -1, true));
        return db_->ActiveDataSet()->Fields(0).AsInteger();
    }

    // Declared before db_, so it is installed before the object exists and restores the previous
    // interface only after the object is gone.
    testutil::RecordingUi ui_;
    fs::path dir_;
    std::string path_;
    std::unique_ptr<OrvSQLite_DBUtils> db_;
};

TEST_F(DbUtils, StatusWordGuardsTheConnection)
{
    OrvSQLite_DBUtils fresh(3, 0);
    // A new object starts with status 3. Connect(true) throws while the status is not 0 and quotes
    // the value in its message.
    EXPECT_EQ(fresh.Status().Flags(), 3u);
    fresh.Connect(false); // a disconnect with a bit set changes nothing
    EXPECT_EQ(fresh.Status().Flags(), 3u);
    try {
        fresh.Connect(true);
        FAIL() << "no exception";
    } catch (const OrvTextException &e) {
        EXPECT_EQ(e.Text(), L"Stato della connessione alterato (3)");
    }
    struct Case { uint32_t code; const wchar_t *text; } cases[] = {
        {0, L"Nessun Nome Database dichiarato"},
        {1, L"Nessun Nome Catalogo (Alias) dichiarato"},
        {2, L"Stringa di connessione mancante o non dichiarata"},
        {3, L"Server non dichiarato o non raggiungibile"},
        {7, L"Errore non definito"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(fresh.ErrorTextW(c.code), c.text);
    EXPECT_STREQ(fresh.ErrorText(0), "Nessun Nome Database dichiarato");

    // An empty name is ignored, while any other name clears the status even if the file does not
    // exist yet.
    fresh.SetDatabase("");
    EXPECT_EQ(fresh.Status().Flags(), 3u);
    std::string missing = (dir_ / "Nuovo.db").string();
    fresh.SetDatabase(missing.c_str());
    EXPECT_EQ(fresh.Status().Flags(), 0u);
    EXPECT_STREQ(fresh.GetDatabase(), missing.c_str());
    // Connecting opens an existing file only: a missing one makes Connect throw, and no file is
    // left behind.
    EXPECT_THROW(fresh.Connect(true), OrvTextException); // the file is never created by opening
    EXPECT_FALSE(fresh.IsConnected());
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(db_->Connection().JournalMode(), "wal");
}

TEST_F(DbUtils, SlotIndexesOutsideTheSlotsAreRefused)
{
    EXPECT_EQ(db_->SlotCount(), 4);
    EXPECT_EQ(db_->CurrentSlot(), 3);
    // Index -1 means the current slot and 0 to 3 name a slot directly; -2 and 4 are refused with
    // one box and no query.
    struct Case { int index; bool ok; } cases[] = {{-2, false}, {4, false}, {-1, true}, {3, true}, {0, true}};
    for (const auto &c : cases) {
        ui_.boxes.clear();
        std::string sql = "SELECT * FROM Clienti";
        EXPECT_EQ(db_->Run(sql, 1, true, c.index, true), c.ok) << c.index;
        if (!c.ok) {
            ASSERT_EQ(ui_.boxes.size(), 1u);
            EXPECT_EQ(ui_.boxes[0].caption, L"Errore!");
            EXPECT_EQ(ui_.boxes[0].text, L"La query impostata non e' nell'intervallo ammesso");
        } else {
            EXPECT_TRUE(ui_.boxes.empty());
            EXPECT_EQ(db_->RowCount(), 2);
        }
    }
    EXPECT_THROW(db_->DataSource(4), OrvTextException);
    EXPECT_NE(db_->DataSource(0), nullptr);
}

TEST_F(DbUtils, TableMarkerIsReplacedOnExplicitSlotsOnly)
{
    db_->Query(1)->SetTable(L"Clienti");
    std::string sql = "SELECT * FROM %TABLE WHERE Codice IN (SELECT Codice FROM %TABLE)";
    // On an explicit slot each %TABLE is replaced by that slot's table name, and sql is rewritten
    // in place.
    ASSERT_TRUE(db_->Run(sql, 1, true, 1, true));
    EXPECT_EQ(sql, "SELECT * FROM Clienti WHERE Codice IN (SELECT Codice FROM Clienti)");
    EXPECT_EQ(db_->RowCount(), 2);

    std::string onCurrent = "SELECT * FROM %TABLE";
    db_->Query(3)->SetTable(L"Clienti");
    // Through -1 nothing is replaced, even though the current slot 3 has a table, so the statement
    // fails with one box and RowCount -1.
    EXPECT_FALSE(db_->Run(onCurrent, 1, true, -1, true));
    EXPECT_EQ(onCurrent, "SELECT * FROM %TABLE");
    EXPECT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(db_->RowCount(), -1);

    db_->Query(0)->SetTable(L"odd%TABLEname"); // must end, not loop
    std::string odd = "SELECT 1 AS x FROM %TABLE";
    // Scanning resumes after each inserted name, so a name that itself contains %TABLE is inserted
    // once and the loop ends.
    db_->Run(odd, 1, false, 0, true);
    EXPECT_EQ(odd, "SELECT 1 AS x FROM odd%TABLEname");
}

TEST_F(DbUtils, EachStatementIsItsOwnTransaction)
{
    // A transaction left pending is rolled back before the next statement begins its own.
    db_->StartTransaction();
    std::string insert = "INSERT INTO Clienti VALUES('003', 'Verdi', 1)";
    // The last argument false leaves the statement's transaction open.
    ASSERT_TRUE(db_->Run(insert, 0, true, -1, false));
    EXPECT_TRUE(db_->InTransaction());
    std::string failing = "INSERT INTO Clienti VALUES('001', 'Doppio', 1)";
    EXPECT_FALSE(db_->Run(failing, 0, true, -1, true));
    EXPECT_NE(LastBox().find(L"valore già presente in una colonna a valori unici"), std::wstring::npos);
    EXPECT_FALSE(db_->InTransaction());
    EXPECT_EQ(db_->RowCount(), -1);
    // Only the two original rows remain: 003 went with the pending transaction.
    EXPECT_EQ(Count("SELECT count(*) FROM Clienti"), 2);

    // Committed: another connection sees it.
    std::string ok = "UPDATE Clienti SET Importo = 7 WHERE Codice = '002'";
    ASSERT_TRUE(db_->Run(ok, 0, true, -1, true));
    EXPECT_EQ(db_->RowCount(), 1);
    EXPECT_FALSE(db_->InTransaction());
    db::Connection other;
    ASSERT_TRUE(other.Open(path_));
    db::ResultSet rs;
    ASSERT_TRUE(other.Query("SELECT Importo FROM Clienti WHERE Codice = '002'", rs));
    EXPECT_EQ(rs.At(0, 0).AsInteger(), 7);
}

// An import's statements run in one transaction it holds: nobody sees them until it commits,
// a rollback takes them all back, and a statement that fails inside it is undone alone.
TEST_F(DbUtils, AHeldTransactionTakesEveryStatementOrNone)
{
    db::Connection other;
    ASSERT_TRUE(other.Open(path_));
    // Reads the codes through a second connection, so it shows only what has been committed.
    auto seen = [&] {
        db::ResultSet rs;
        EXPECT_TRUE(other.Query("SELECT group_concat(Codice) FROM (SELECT Codice FROM Clienti ORDER BY Codice)", rs));
        return rs.At(0, 0).AsText();
    };
    for (bool commit : {false, true}) {
        ASSERT_TRUE(db_->HoldTransaction());
        std::string insert = "INSERT INTO Clienti VALUES('003', 'Verdi', 1)";
        ASSERT_TRUE(db_->Run(insert, 0, true, -1, true));
        std::string twice = "INSERT INTO Clienti VALUES('001', 'Doppio', 1)";
        // The duplicate fails alone: 003 stays in the held transaction, still invisible to the
        // other connection.
        EXPECT_FALSE(db_->Run(twice, 0, true, -1, true)); // undone alone, the transaction goes on
        EXPECT_TRUE(db_->InTransaction());
        EXPECT_EQ(seen(), "001,002");
        EXPECT_TRUE(db_->ReleaseTransaction(commit));
        EXPECT_FALSE(db_->InTransaction());
        EXPECT_EQ(seen(), commit ? "001,002,003" : "001,002");
    }
    // The commit is synced; the connection's own level comes back afterwards.
    db::ResultSet level;
    ASSERT_TRUE(db_->Connection().Query("PRAGMA synchronous", level));
    EXPECT_EQ(level.At(0, 0).AsInteger(), 1);
}

TEST_F(DbUtils, AHeldTransactionIsRefusedWhileAnotherProgramWrites)
{
    db::Connection other;
    ASSERT_TRUE(other.Open(path_));
    // The other connection takes the write lock, and a 20 ms busy timeout keeps the refused
    // attempt short.
    ASSERT_TRUE(other.Execute("BEGIN IMMEDIATE"));
    ASSERT_TRUE(db_->Connection().Execute("PRAGMA busy_timeout=20"));
    EXPECT_FALSE(db_->HoldTransaction());
    EXPECT_EQ(db_->Connection().LastErrorCode(), SQLITE_BUSY);
    EXPECT_FALSE(db_->HoldsTransaction());
    ASSERT_TRUE(other.Rollback());

    // query_only makes the same request fail as read-only instead of busy.
    ASSERT_TRUE(db_->Connection().Execute("PRAGMA query_only=1"));
    EXPECT_FALSE(db_->HoldTransaction());
    EXPECT_EQ(db_->Connection().LastErrorCode(), SQLITE_READONLY);
    ASSERT_TRUE(db_->Connection().Execute("PRAGMA query_only=0"));
    EXPECT_TRUE(ui_.boxes.empty()); // the caller says it, once
}

// When SQLite ends a held transaction itself, what follows must not be committed statement by
// statement.
TEST_F(DbUtils, NothingRunsAloneOnceAHeldTransactionIsGone)
{
    ASSERT_TRUE(db_->HoldTransaction());
    std::string insert = "INSERT INTO Clienti VALUES('003', 'Verdi', 1)";
    ASSERT_TRUE(db_->Run(insert, 0, true, -1, true));
    // The rollback bypasses the object, so its held transaction is gone without
    // ReleaseTransaction.
    ASSERT_TRUE(db_->Connection().Rollback()); // as SQLite does after a full disk
    std::string next = "INSERT INTO Clienti VALUES('004', 'Neri', 1)";
    // Refused with a box mentioning the transaction, rather than committed as a statement of its
    // own.
    EXPECT_FALSE(db_->Run(next, 0, true, -1, true));
    EXPECT_NE(LastBox().find(L"transazione"), std::wstring::npos);
    EXPECT_FALSE(db_->ReleaseTransaction(true));
    // Two rows: neither 003, rolled back, nor 004, refused, is in the table.
    EXPECT_EQ(Count("SELECT count(*) FROM Clienti"), 2);
}

TEST_F(DbUtils, RowCountsAfterEachKindOfStatement)
{
    // RowCount is the rows a select returned or the rows an update matched, even when no value
    // changes, and -1 after a failed statement.
    struct Case { const char *sql; int mode; int rows; } cases[] = {
        {"SELECT * FROM Clienti WHERE Codice = 'none'", 1, 0},
        {"SELECT * FROM Clienti", 1, 2},
        {"UPDATE Clienti SET Nome = 'x' WHERE Codice = 'none'", 0, 0},
        {"UPDATE Clienti SET Nome = Nome", 0, 2},
        {"SELECT * FROM Missing", 1, -1},
    };
    for (const auto &c : cases) {
        std::string sql = c.sql;
        db_->Run(sql, c.mode, true, -1, true);
        EXPECT_EQ(db_->RowCount(), c.rows) << c.sql;
    }
}

TEST_F(DbUtils, TablesAreFoundIgnoringCaseAndCounted)
{
    EXPECT_TRUE(db_->TableExists("clienti"));
    EXPECT_TRUE(db_->TableExistsW(L"CLIENTI"));
    // Names are compared as quoted text, so apostrophes find nothing and show no box.
    EXPECT_FALSE(db_->TableExists("D'Amico")); // quoted, so a plain "not found"
    EXPECT_FALSE(db_->TableExistsW(L"x' OR '1'='1"));
    EXPECT_TRUE(ui_.boxes.empty());

    EXPECT_EQ(db_->CountRows("Clienti"), 2);
    EXPECT_EQ(db_->HasRows("Clienti"), 1);
    // HasRows gives 1, 0 or -1 for a missing table without a box, while CountRows on a missing
    // table gives -1 and shows one.
    EXPECT_EQ(db_->HasRows("Nessuna"), -1);
    EXPECT_TRUE(ui_.boxes.empty());
    EXPECT_EQ(db_->CountRows("Nessuna"), -1);
    EXPECT_EQ(ui_.boxes.size(), 1u);

    std::string empty = "DELETE FROM Clienti";
    ASSERT_TRUE(db_->Run(empty, 0, true, -1, true));
    EXPECT_EQ(db_->HasRows("Clienti"), 0);

    // DropTable and DropTableW differ on a missing table: the first succeeds through IF EXISTS and
    // the second fails. A null name fails.
    EXPECT_TRUE(db_->DropTable("Nessuna")); // IF EXISTS
    EXPECT_FALSE(db_->DropTableW(L"Nessuna"));
    EXPECT_TRUE(db_->DropTableW(L"Clienti"));
    EXPECT_FALSE(db_->TableExists("Clienti"));
    EXPECT_FALSE(db_->DropTable(nullptr));
}

TEST_F(DbUtils, AnOpenSelectKeepsItsRowsWhileOtherSlotsRun)
{
    std::string select = "SELECT Codice, Nome FROM Clienti ORDER BY Codice";
    ASSERT_TRUE(db_->Run(select, 1, true, 0, true));
    // The walk on slot 0 goes on through both rows while each update runs on the current slot, and
    // field names match ignoring case.
    db::DataSet *walk = db_->ActiveDataSet();
    std::vector<std::string> seen;
    for (walk->First(); !walk->Eof(); walk->Next()) {
        seen.push_back(walk->FieldByName("nome").AsString());
        std::string update = "UPDATE Clienti SET Nome = 'Cambiato' WHERE Codice = '" +
                             walk->FieldByName("CODICE").AsString() + "'";
        ASSERT_TRUE(db_->Run(update, 0, true, -1, true));
        EXPECT_EQ(db_->RowCount(), 1);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Rossi", "Bianchi"}));
    EXPECT_EQ(Count("SELECT count(*) FROM Clienti WHERE Nome = 'Cambiato'"), 2);
}

TEST_F(DbUtils, WideStatementsKeepEveryCharacter)
{
    const std::wstring name = L"Società Àèìòù € 中文 D'Amico";
    std::wstring sql = L"INSERT INTO Clienti VALUES('004', '" + QuoteSqlText(std::wstring_view(name)) + L"', 0)";
    ASSERT_TRUE(db_->RunW(sql.c_str(), 0, true, -1, true));
    std::wstring select = L"SELECT Nome FROM Clienti WHERE Codice = '004'";
    ASSERT_TRUE(db_->RunW(select.c_str(), 1, true, -1, true));
    EXPECT_EQ(db_->ActiveDataSet()->FieldByName("Nome").AsWideString(), name);
}

TEST_F(DbUtils, MasterDetailReadsTheMastersCurrentRow)
{
    std::string master = "SELECT Codice FROM Clienti WHERE Codice = '002'";
    // Prepare opens the master on slot 0. OpenMasterDetail runs the detail on slot 1 with :Codice
    // bound from the master's current row, here 002.
    db_->Prepare(master, 1, true, 0, true);
    ASSERT_TRUE(db_->OpenMasterDetail(1, 0, "SELECT Nome FROM Clienti WHERE Codice = :Codice"));
    EXPECT_EQ(db_->RowCount(), 1);
    EXPECT_EQ(db_->ActiveDataSet()->FieldByName("Nome").AsString(), "Bianchi");
    // A negative master slot, or a detail slot beyond the last one, is refused.
    EXPECT_FALSE(db_->OpenMasterDetail(1, -1, "SELECT 1"));
    EXPECT_FALSE(db_->OpenMasterDetail(9, 0, "SELECT 1"));
}

TEST_F(DbUtils, ObjectsShareOneManagerWhileAnyLives)
{
    // While any object lives they share one manager and the generation stays the same. Once the
    // use count drops to 0, the next object starts a new generation.
    int generation = OrvSQLite_DBUtils::ManagerGeneration();
    auto second = std::make_unique<OrvSQLite_DBUtils>(1, 0);
    EXPECT_EQ(OrvSQLite_DBUtils::ManagerUseCount(), 2);
    EXPECT_EQ(OrvSQLite_DBUtils::ManagerGeneration(), generation);
    db_.reset();
    EXPECT_EQ(OrvSQLite_DBUtils::ManagerGeneration(), generation);
    second.reset();
    EXPECT_EQ(OrvSQLite_DBUtils::ManagerUseCount(), 0);
    OrvSQLite_DBUtils third(1, 0);
    EXPECT_GT(OrvSQLite_DBUtils::ManagerGeneration(), generation);
}

} // namespace
