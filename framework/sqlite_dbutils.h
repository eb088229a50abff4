#pragma once
#include "framework/dbutils.h"
#include "platform/database/database.h"

// The database object over one SQLite file. A new object has status bits 0 and 1
// set (no database named); SetDatabase clears them and Connect(true) opens the file,
// which must exist already.
class OrvSQLite_DBUtils : public OrvDBUtils {
public:
    OrvSQLite_DBUtils(int queries, uint32_t tableMask);
    ~OrvSQLite_DBUtils() override;

    bool GetLoginPrompt() const override { return loginPrompt_; }
    void SetLoginPrompt(bool on) override { loginPrompt_ = on; }
    const char *GetDatabase() override;
    void SetDatabase(const char *name) override;
    const wchar_t *GetDatabaseW() override;
    void SetDatabaseW(const wchar_t *name) override;
    // Throws OrvTextException: "Stato della connessione alterato (%X)" with a status bit
    // set, or the database's own message when the file cannot be opened.
    void Connect(bool on) override;
    bool InTransaction() override;
    void CreateQueries(int n) override;
    void Prepare(std::string &statement, int mode, bool showErrors, int index, bool transaction) override;
    bool Execute(int index) override;
    bool DropTable(const char *table) override;
    bool TableExists(const char *name) override;
    bool TableExistsW(const wchar_t *name) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    void RecreateQuery(int i) override;
    bool OpenMasterDetail(int detail, int master, const char *statement) override;
    // As the base, but the values are bound to the statement rather than written into its
    // text: the row loops run one statement shape per row, parsed once and kept prepared.
    bool RunBuiltStatement(int index) override;
    bool Checkpoint() override { return conn_.Checkpoint(); }
    bool ReadOnly() override { return conn_.ReadOnly(); }

    db::Connection &Connection() { return conn_; }

    // One transaction held across many statements: an import writes its tables in one, from
    // its first write to its end, so that a refusal, a failure or a kill leaves them as they
    // were. BEGIN IMMEDIATE takes the write lock at once, so a database that another program
    // holds (or that cannot be written) is found before anything is written; the cause is in
    // Connection().LastError() and LastErrorCode(). No box is shown here. Its commit syncs the
    // database's log, so what it committed survives a power cut.
    // While the transaction is held, a statement that asks for a transaction of its own runs
    // inside it: SQLite undoes a failed statement alone, and only ReleaseTransaction ends it.
    // When SQLite has ended it itself (an error it could not undo alone), every statement fails
    // until it is released, so nothing is ever committed piecemeal.
    bool HoldTransaction();
    // Commits (commit true) or rolls back the held transaction. False when the commit failed:
    // the transaction is then rolled back, and LastError() says why.
    bool ReleaseTransaction(bool commit);
    bool HoldsTransaction() const { return held_; }

    // Living objects sharing the process-wide connection manager, and its generation
    // (a new manager is made when the first object after the last one is created).
    static int ManagerUseCount();
    static int ManagerGeneration();

private:
    bool TableExistsText(const std::string &statement);
    void RestoreSyncLevel();

    db::Connection conn_;
    std::string database_;
    std::wstring databaseW_;
    bool loginPrompt_ = false;
    bool held_ = false;
    std::string syncLevel_;  // the connection's own synchronous level while a transaction is held
};
