/*
 * Checks the db layer over SQLite against files made with the plain sqlite3 API. It covers opening
 * only existing database files, falling back to reading, choosing the journal mode by file system,
 * exact value conversions, affected-row counts, and Italian error texts that keep SQLite's code
 * and the statement. It also checks that a text runs only one statement, and covers transaction
 * guards, DataSet cursors with master-detail parameters, and cached prepared statements. Each test
 * gets a fresh folder holding test.db with three rows in t: one with a NULL name, and one whose
 * name is a number padded with blanks.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "platform/database/database.h"
#include "platform/database/dataset.h"
#include "platform/database/error_cause.h"
#include "readonly_file.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder with a database file made by the plain sqlite3 API, not by our layer.
class DbFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name into tmpl, which must stay a modifiable array.
        char tmpl[] = "/tmp/zt_db_XXXXXX";
        dir_ = mkdtemp(tmpl);
        path_ = (dir_ / "test.db").string();
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
        // Amounts 2.5 and -2.5 let rounding be checked both ways, and 2.4 rounds down; row 3's
        // name is the padded text "  42 ".
        ASSERT_EQ(sqlite3_exec(raw,
                               "CREATE TABLE t(Id INTEGER PRIMARY KEY, Name TEXT, Amount REAL);"
                               "INSERT INTO t VALUES(1, 'Rossi', 2.5);"
                               "INSERT INTO t VALUES(2, NULL, -2.5);"
                               "INSERT INTO t VALUES(3, '  42 ', 2.4);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::string path_;
};

TEST_F(DbFile, OpensExistingFilesOnlyAndNeverCreatesOne)
{
    db::Connection conn;
    std::string missing = (dir_ / "missing.db").string();
    // A missing path fails and is not created, and the error text names the file.
    EXPECT_FALSE(conn.Open(missing));
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_NE(conn.LastError().find("missing.db"), std::string::npos);

    std::string notDb = (dir_ / "notes.db").string();
    // A text file under a .db name: SQLite rejects it with code 26, and the connection stays
    // closed.
    std::ofstream(notDb) << "this is not a database, just some text long enough to be a header......";
    EXPECT_FALSE(conn.Open(notDb));
    EXPECT_NE(conn.LastError().find("il file non è un database (codice SQLite 26)"), std::string::npos)
        << conn.LastError();
    EXPECT_FALSE(conn.IsOpen());

    // A folder fails too, yet the same Connection then opens the real file, so failed attempts
    // leave it usable.
    EXPECT_FALSE(conn.Open(dir_.string())); // a folder
    ASSERT_TRUE(conn.Open(path_)) << conn.LastError();
}

TEST_F(DbFile, AFileThatCannotBeWrittenOpensForReadingAndSaysSo)
{
    // A file this layer never opened keeps SQLite's own rollback journal, which a file that
    // cannot be written cannot leave; one it opened before is in write-ahead-log mode.
    for (bool openedBefore : {false, true}) {
        SCOPED_TRACE(openedBefore);
        // The first pass opens the file writable and closes it at the end of the block, leaving it
        // in WAL mode before it is made read-only.
        if (openedBefore) {
            db::Connection conn;
            ASSERT_TRUE(conn.Open(path_));
            EXPECT_FALSE(conn.ReadOnly());
        }
        ReadOnlyFile guard(path_);
        if (!guard.Made())
            GTEST_SKIP() << "the file cannot be made read-only here";
        db::Connection conn;
        ASSERT_TRUE(conn.Open(path_)) << conn.LastError();
        EXPECT_TRUE(conn.ReadOnly());
        db::ResultSet rows;
        EXPECT_TRUE(conn.Query("SELECT Name FROM t WHERE Id = 1", rows));
        EXPECT_EQ(rows.At(0, 0).AsText(), "Rossi");
        // Reading works, while writing is refused with SQLITE_READONLY.
        EXPECT_FALSE(conn.Execute("DELETE FROM t"));
        EXPECT_EQ(conn.LastErrorCode(), SQLITE_READONLY);
    }
}

TEST_F(DbFile, WriteAheadLogExceptOnNetworkFileSystems)
{
    db::Connection local;
    ASSERT_TRUE(local.Open(path_));
    // A local file is switched to WAL, with autocheckpoint at 10000 pages and synchronous set to
    // NORMAL.
    EXPECT_EQ(local.JournalMode(), "wal");
    db::ResultSet checkpoint;
    ASSERT_TRUE(local.Query("PRAGMA wal_autocheckpoint", checkpoint));
    EXPECT_EQ(checkpoint.At(0, 0).AsInteger(), 10000);
    ASSERT_TRUE(local.Query("PRAGMA synchronous", checkpoint));
    EXPECT_EQ(checkpoint.At(0, 0).AsInteger(), 1); // NORMAL
    local.Close();

    // The file is in WAL mode now; on a network file system it goes back to the rollback journal.
    db::OpenOptions onNetwork;
    // A callback that always says network makes Open switch the WAL file back to the rollback
    // journal, and a second open keeps it there.
    onNetwork.isNetworkFileSystem = [](const std::string &) { return true; };
    db::Connection remote;
    ASSERT_TRUE(remote.Open(path_, onNetwork));
    EXPECT_EQ(remote.JournalMode(), "delete");
    remote.Close();
    ASSERT_TRUE(remote.Open(path_, onNetwork));
    EXPECT_EQ(remote.JournalMode(), "delete");

    // The first four magic numbers count as network file systems; the three labelled local ones do
    // not.
    struct Case { unsigned long magic; bool network; } cases[] = {
        {0x6969, true}, {0x517B, true}, {0xFF534D42, true}, {0xFE534D42, true},
        {0xEF53 /* ext4 */, false}, {0x01021994 /* tmpfs */, false}, {0x58465342 /* xfs */, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db::IsNetworkFileSystemMagic(c.magic), c.network) << std::hex << c.magic;
    EXPECT_FALSE(db::IsOnNetworkFileSystem(path_));
}

TEST_F(DbFile, ResultSetsAreExactAndReadByNameIgnoringCase)
{
    db::Connection conn;
    ASSERT_TRUE(conn.Open(path_));
    db::ResultSet rs;
    ASSERT_TRUE(conn.Query("SELECT Id, Name, Amount FROM t ORDER BY Id", rs));
    ASSERT_EQ(rs.RowCount(), 3u);
    // Column names match ignoring case; an unknown one gives -1.
    EXPECT_EQ(rs.FindColumn("NAME"), 1);
    EXPECT_EQ(rs.FindColumn("amount"), 2);
    EXPECT_EQ(rs.FindColumn("Nome"), -1);

    // AsInteger on a REAL rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3, while 2.4
    // gives 2; AsText gives each amount as written.
    struct Case { size_t row; std::string name; int nameAsInt; int amountAsInt; std::string amountText; } cases[] = {
        {0, "Rossi", 0, 3, "2.5"},   // REAL rounded half away from zero
        {1, "", 0, -3, "-2.5"},      // NULL reads as "" and 0
        {2, "  42 ", 42, 2, "2.4"},  // a number held as text reads as that number
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rs.At(c.row, 1).AsText(), c.name);
        EXPECT_EQ(rs.At(c.row, 1).AsInteger(), c.nameAsInt);
        EXPECT_EQ(rs.At(c.row, 2).AsInteger(), c.amountAsInt);
        EXPECT_EQ(rs.At(c.row, 2).AsText(), c.amountText);
    }
    EXPECT_TRUE(rs.At(1, 1).IsNull());
    struct Text { const char *text; int asInt; } texts[] = {
        {"12", 12}, {" -7 ", -7}, {"2.5", 3}, {"1e3", 1000}, {"0x10", 0}, {"nan", 0}, {"inf", 0}, {"12abc", 0}, {"", 0},
    };
    // Text becomes an integer only when the trimmed text is a decimal or exponent number: "1e3"
    // gives 1000 and "2.5" rounds to 3, while hex, nan, inf, trailing letters and empty text give
    // 0.
    for (const auto &t : texts)
        EXPECT_EQ(db::Value::Text(t.text).AsInteger(), t.asInt) << t.text;
    // A row and column out of range read as NULL rather than failing.
    EXPECT_TRUE(rs.At(9, 9).IsNull());

    // Reusing rs replaces its rows, and an empty result still reports three columns.
    ASSERT_TRUE(conn.Query("SELECT * FROM t WHERE Id > 99", rs));
    EXPECT_EQ(rs.RowCount(), 0u);
    EXPECT_EQ(rs.ColumnCount(), 3u);
}

TEST_F(DbFile, AffectedRowsCountOnlyWhatTheStatementChanged)
{
    db::Connection conn;
    ASSERT_TRUE(conn.Open(path_));
    // Order matters: the INSERT adds a fourth row, so the final DELETE removes 4. CREATE and
    // SELECT report 0 rather than the previous statement's count.
    struct Case { const char *sql; int64_t affected; } cases[] = {
        {"UPDATE t SET Amount = 1 WHERE Id < 3", 2},
        {"UPDATE t SET Amount = 1 WHERE Id = 99", 0},
        {"INSERT INTO t(Name) VALUES('Bianchi')", 1},
        {"CREATE TABLE u(a)", 0},
        {"SELECT * FROM t", 0},
        {"DELETE FROM t", 4},
    };
    for (const auto &c : cases) {
        // Starting at -1 means a call that never writes the count fails the comparison.
        int64_t affected = -1;
        ASSERT_TRUE(conn.Execute(c.sql, &affected)) << conn.LastError();
        EXPECT_EQ(affected, c.affected) << c.sql;
    }
}

TEST_F(DbFile, ErrorTextsKeepTheMessageAndTheStatement)
{
    db::Connection conn;
    ASSERT_TRUE(conn.Open(path_));
    // Messages carry the extended code, 1555 for the unique clash, and the blank statement is
    // refused as empty.
    struct Case { const char *sql; const char *message; } cases[] = {
        {"SELECT * FROM nowhere", "tabella inesistente: nowhere (codice SQLite 1)"},
        {"INSERT INTO t(Id) VALUES(1)", "valore già presente in una colonna a valori unici: t.Id (codice SQLite 1555)"},
        {"SELEC 1", "errore di sintassi vicino a \"SELEC\" (codice SQLite 1)"},
        {"INSERT INTO t(Nope) VALUES(1)", "la tabella t non ha la colonna Nope (codice SQLite 1)"},
        {"CREATE TABLE t(x)", "la tabella t esiste già (codice SQLite 1)"},
        {"   ", "vuota"},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(conn.Execute(c.sql));
        EXPECT_NE(conn.LastError().find(c.message), std::string::npos) << conn.LastError();
        EXPECT_NE(conn.LastError().find(c.sql), std::string::npos) << conn.LastError();
    }
}

// What the disk and the file system refuse is said in Italian, with SQLite's code kept.
TEST_F(DbFile, TheCausesOfFailuresAreItalianWithTheirCode)
{
    db::Connection conn;
    ASSERT_TRUE(conn.Open(path_));
    // A database that may not grow meets a full disk at its limit, as SQLite reports it.
    ASSERT_TRUE(conn.Execute("PRAGMA max_page_count = 2")) << conn.LastError();
    EXPECT_FALSE(conn.Execute("INSERT INTO t(Name) VALUES(zeroblob(100000))"));
    EXPECT_EQ(conn.LastErrorCode(), SQLITE_FULL);
    EXPECT_NE(conn.LastError().find("il disco è pieno (codice SQLite 13)"), std::string::npos) << conn.LastError();

    // Those SQLite gives for a file it cannot read, open or trust, each by its extended code.
    const struct {
        int code;
        const char *cause;
    } cases[] = {
        {SQLITE_IOERR_READ, "errore di lettura sul disco"},
        {SQLITE_IOERR_SHORT_READ, "errore di lettura sul disco"},
        {SQLITE_IOERR_WRITE, "errore di scrittura sul disco"},
        {SQLITE_IOERR_FSYNC, "errore di scrittura sul disco"},
        {SQLITE_IOERR_LOCK, "errore di lettura o scrittura sul disco"},
        {SQLITE_IOERR, "errore di lettura o scrittura sul disco"},
        {SQLITE_FULL, "il disco è pieno"},
        {SQLITE_CANTOPEN, "il file del database non può essere aperto"},
        {SQLITE_CORRUPT, "il file del database è danneggiato"},
        {SQLITE_NOTADB, "il file non è un database"},
        {SQLITE_BUSY, "il database è in uso da un altro programma"},
        {SQLITE_LOCKED, "il database è in uso da un altro programma"},
        {SQLITE_READONLY, "il file del database può essere solo letto"},
        {SQLITE_READONLY_DBMOVED, "il file del database può essere solo letto"},
    };
    // ErrorCause takes the extended code and SQLite's own text. Read and write codes get their own
    // causes and other I/O codes a general one, while BUSY and LOCKED share one.
    for (const auto &c : cases)
        EXPECT_EQ(db::ErrorCause(c.code, sqlite3_errstr(c.code)), c.cause) << c.code;
}

// A file made read-only while the program runs is seen before the next write; commits made
// through the handle opened before stay in the write-ahead log, and the failed copy into the
// file says why.
TEST_F(DbFile, AFileMadeReadOnlyAfterOpeningIsSeenAndItsCopyFails)
{
    db::Connection conn;
    ASSERT_TRUE(conn.Open(path_));
    ASSERT_EQ(conn.JournalMode(), "wal");
    EXPECT_FALSE(conn.ReadOnly());
    ReadOnlyFile guard(path_);
    if (!guard.Made())
        GTEST_SKIP() << "the file cannot be made read-only here";
    // ReadOnly on the connection already open turns true, so the state is checked again rather
    // than fixed at Open.
    EXPECT_TRUE(conn.ReadOnly());
    if (!guard.Immutable())
        return; // permissions alone do not stop a handle opened before
    // The insert succeeds into the write-ahead log; only the checkpoint, which copies into the
    // database file, fails with a write error, and the row stays readable.
    ASSERT_TRUE(conn.Execute("INSERT INTO t(Name) VALUES('Verdi')")) << conn.LastError();
    EXPECT_FALSE(conn.Checkpoint());
    EXPECT_NE(conn.LastError().find("errore di scrittura sul disco (codice SQLite"), std::string::npos)
        << conn.LastError();
    db::ResultSet rows;
    ASSERT_TRUE(conn.Query("SELECT count(*) FROM t WHERE Name = 'Verdi'", rows));
    EXPECT_EQ(rows.At(0, 0).AsInteger(), 1);
}

TEST_F(DbFile, AWriterWaitsForALockThenReportsIt)
{
    db::Connection holder, waiter;
    ASSERT_TRUE(holder.Open(path_));
    db::OpenOptions shortWait;
    // The waiter gives up after 50 ms.
    shortWait.busyTimeoutMs = 50;
    ASSERT_TRUE(waiter.Open(path_, shortWait));
    // BEGIN IMMEDIATE takes the write lock at once, so the waiter's DELETE meets SQLITE_BUSY (5).
    ASSERT_TRUE(holder.Execute("BEGIN IMMEDIATE"));
    EXPECT_FALSE(waiter.Execute("DELETE FROM t"));
    EXPECT_NE(waiter.LastError().find("il database è in uso da un altro programma (codice SQLite 5)"),
              std::string::npos)
        << waiter.LastError();
    // Once the holder rolls back, the same waiter succeeds and deletes all three rows.
    ASSERT_TRUE(holder.Rollback());
    int64_t affected = 0;
    EXPECT_TRUE(waiter.Execute("DELETE FROM t", &affected));
    EXPECT_EQ(affected, 3);
}

TEST_F(DbFile, ATextNeverRunsASecondStatement)
{
    db::Connection conn;
    ASSERT_TRUE(conn.Open(path_));
    const std::string attempts[] = {
        "SELECT * FROM t WHERE Name = ''; DROP TABLE t; --'",
        "UPDATE t SET Name = 'x'; DELETE FROM t",
        std::string("SELECT 1\0; DROP TABLE t", 24),
    };
    for (const auto &sql : attempts)
        EXPECT_FALSE(conn.Execute(sql)) << sql;
    // Table t and row 1 survive all three attempts.
    db::ResultSet rs;
    ASSERT_TRUE(conn.Query("SELECT Name FROM t WHERE Id = 1", rs));
    EXPECT_EQ(rs.At(0, 0).AsText(), "Rossi");
    // Trailing blanks, semicolons and comments are not a second statement.
    EXPECT_TRUE(conn.Execute("UPDATE t SET Amount = 0 WHERE Id = 1; -- done\n  ;")) << conn.LastError();
}

TEST_F(DbFile, TransactionGuardRollsBackUnlessCommitted)
{
    db::Connection conn;
    ASSERT_TRUE(conn.Open(path_));
    {
        // Leaving the block without Commit rolls the guard's transaction back, so all three rows
        // return.
        db::Transaction tx(conn);
        ASSERT_TRUE(tx.Begun());
        EXPECT_TRUE(conn.InTransaction());
        ASSERT_TRUE(conn.Execute("DELETE FROM t"));
    }
    EXPECT_FALSE(conn.InTransaction());
    db::ResultSet rs;
    ASSERT_TRUE(conn.Query("SELECT count(*) FROM t", rs));
    EXPECT_EQ(rs.At(0, 0).AsInteger(), 3);
    {
        db::Transaction tx(conn);
        ASSERT_TRUE(conn.Execute("DELETE FROM t WHERE Id = 3"));
        // Commit makes the delete stick, leaving 2 rows.
        EXPECT_TRUE(tx.Commit());
    }
    ASSERT_TRUE(conn.Query("SELECT count(*) FROM t", rs));
    EXPECT_EQ(rs.At(0, 0).AsInteger(), 2);
}

TEST_F(DbFile, DataSetWalksRowsAndRefusesMissingFields)
{
    db::Connection conn;
    ASSERT_TRUE(conn.Open(path_));
    db::DataSet ds;
    ds.SetConnection(&conn);
    // The AddSQL lines are joined into one statement before Open.
    ds.AddSQL("SELECT Id, Name FROM t");
    ds.AddSQL("ORDER BY Id DESC");
    ASSERT_TRUE(ds.Open()) << ds.Error();
    EXPECT_EQ(ds.RecordCount(), 3);
    std::vector<int> ids;
    // Rows come in query order, and FieldByName matches ignoring case.
    for (ds.First(); !ds.Eof(); ds.Next())
        ids.push_back(ds.FieldByName("ID").AsInteger());
    EXPECT_EQ(ids, (std::vector<int>{3, 2, 1}));
    // At Eof a field reads as NULL. An unknown name throws db::Error from FieldByName, while
    // FindField returns a field that reports it does not exist.
    EXPECT_TRUE(ds.FieldByName("name").IsNull()); // past the last row
    EXPECT_THROW(ds.FieldByName("Missing"), db::Error);
    EXPECT_FALSE(ds.FindField("Missing").Exists());

    ds.ClearSQL();
    ds.AddSQL("UPDATE t SET Name = 'x'");
    // Open takes only row-returning statements; the count confirms the UPDATE never ran, and
    // Execute then runs it, changing 3 rows.
    EXPECT_FALSE(ds.Open()); // yields no rows: refused before it runs
    db::ResultSet rs;
    ASSERT_TRUE(conn.Query("SELECT count(*) FROM t WHERE Name = 'x'", rs));
    EXPECT_EQ(rs.At(0, 0).AsInteger(), 0);
    ASSERT_TRUE(ds.Execute());
    EXPECT_EQ(ds.RowsAffected(), 3);
}

TEST_F(DbFile, DetailTakesItsParametersFromTheMastersCurrentRow)
{
    db::Connection conn;
    ASSERT_TRUE(conn.Open(path_));
    db::DataSet master, detail;
    master.SetConnection(&conn);
    detail.SetConnection(&conn);
    master.AddSQL("SELECT Id AS Ref FROM t WHERE Id = 3");
    ASSERT_TRUE(master.Open());
    detail.AddSQL("SELECT Amount FROM t WHERE Id = :ref");
    // The detail's :ref parameter is filled from the master's Ref column on its current row,
    // matching the name ignoring case; Id 3 gives amount 2.4.
    detail.SetMasterSource(&master);
    ASSERT_TRUE(detail.Open()) << detail.Error();
    ASSERT_EQ(detail.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(detail.FieldByName("Amount").AsFloat(), 2.4);
}

} // namespace

namespace {

// A statement kept prepared runs with each call's values, survives its table being dropped
// and re-created, names the caller's text in its errors, and never blocks the file's
// closing (a new connection of another process sees every row).
TEST_F(DbFile, CachedStatementsFollowTheSchemaAndReleaseTheFile)
{
    db::Connection conn;
    ASSERT_TRUE(conn.Open(path_));
    const std::string insert = "INSERT INTO t(Id, Name, Amount) VALUES(?, ?, ?)";
    // Round 0 inserts ids 10 to 12, then drops t and re-creates it with an extra first column.
    // Round 1 then runs the same cached text against the new layout, each insert in its own
    // transaction.
    for (int round = 0; round < 2; ++round) {
        for (int i = 10; i < 13; ++i) {
            ASSERT_TRUE(conn.Begin());
            int64_t affected = 0;
            // Amounts are i / 4.0, so id 10 gets 2.5.
            ASSERT_TRUE(conn.ExecuteCached(insert, {db::Value::Integer(i), db::Value::Text("n" + std::to_string(i)),
                                                    db::Value::Real(i / 4.0)},
                                           &affected))
                << conn.LastError();
            EXPECT_EQ(affected, 1);
            ASSERT_TRUE(conn.Commit());
        }
        if (round == 0) {
            ASSERT_TRUE(conn.Execute("DROP TABLE t"));
            ASSERT_TRUE(conn.Execute("CREATE TABLE t(Extra TEXT, Id INTEGER PRIMARY KEY, Name TEXT, Amount REAL)"));
        }
    }
    // Id 10 exists again after round 1, so the insert fails; the callback supplies the statement
    // text shown in the error.
    EXPECT_FALSE(conn.ExecuteCached(insert, {db::Value::Integer(10), db::Value(), db::Value()}, nullptr,
                                    [] { return std::string("INSERT ... (10)"); }));
    EXPECT_NE(conn.LastError().find("valore già presente in una colonna a valori unici: t.Id"), std::string::npos) << conn.LastError();
    EXPECT_NE(conn.LastError().find("Istruzione SQL: INSERT ... (10)"), std::string::npos) << conn.LastError();
    // The failed cached insert leaves no transaction open.
    EXPECT_FALSE(conn.InTransaction());
    conn.Close();

    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT group_concat(Name) FROM t", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // Only round 1's rows remain, since round 0's went with the dropped table.
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "n10,n11,n12");
    sqlite3_finalize(st);
    sqlite3_close(raw);
    // Closed for real: no -wal file is left behind by a connection still open.
    EXPECT_FALSE(fs::exists(path_ + "-wal"));
}

} // namespace
