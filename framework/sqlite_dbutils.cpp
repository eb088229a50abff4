/*
 * Runs SQL for the framework's numbered query slots over one SQLite connection. The constructor
 * makes n+1 slots whose data sets all point at conn_. Connect opens the named file once
 * SetDatabase has cleared the status bits. Prepare loads a slot's text and Execute runs it, inside
 * its own BEGIN/COMMIT unless HoldTransaction has opened one transaction for many statements. A
 * process-wide manager counts the living objects and is made again, with a new generation number,
 * when the count rises from zero. The buffers workA_ and workW_ are shared by several methods, so
 * a pointer they back lasts only until the next such call.
 */
#include "framework/sqlite_dbutils.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "framework/apex.h"
#include "framework/sqlite_query.h"
#include "framework/textexception.h"
#include "platform/rtl/text.h"
#include "platform/ui/ui.h"

namespace {
// Shared by every database object of the process, made by the first and
// dropped with the last.
struct ConnectionManager {
    // Set while Connect opens or has opened a file; cleared on disconnect and when a connected
    // object is destroyed.
    int generation = 0;
    bool active = false;
};
ConnectionManager *g_manager = nullptr;
// g_useCount counts living objects. g_generations numbers each manager made: the first gets 1, and
// one made after every object was destroyed gets 2.
int g_useCount = 0;
int g_generations = 0;
} // namespace

int OrvSQLite_DBUtils::ManagerUseCount() { return g_useCount; }
int OrvSQLite_DBUtils::ManagerGeneration() { return g_manager ? g_manager->generation : 0; }

OrvSQLite_DBUtils::OrvSQLite_DBUtils(int queries, uint32_t tableMask) : OrvDBUtils(queries, tableMask)
{
    // Bit 2 starts clear. Bits 0 and 1 stay set until SetDatabase or SetDatabaseW names a file,
    // and Connect refuses to open while any bit is set.
    status_.Clear(2);
    if (g_manager == nullptr) {
        g_manager = new ConnectionManager;
        g_manager->generation = ++g_generations;
    }
    status_.Set(0);
    status_.Set(1);
    ++g_useCount;
    CreateQueries(queries);
}

OrvSQLite_DBUtils::~OrvSQLite_DBUtils()
{
    if (connected_) {
        conn_.Close();
        if (g_manager)
            g_manager->active = false;
    }
    // The slots' data sets point at the connection: drop them before it goes.
    FreeQueries();
    conn_.Close();
    // The last object to go deletes the manager, so the next object constructed makes a fresh one.
    if (--g_useCount == 0) {
        delete g_manager;
        g_manager = nullptr;
    }
}

const char *OrvSQLite_DBUtils::GetDatabase()
{
    // The name is returned through workA_, so the pointer is overwritten by SetDatabase, DropTable
    // or a table check.
    workA_ = database_;
    return workA_.c_str();
}

const wchar_t *OrvSQLite_DBUtils::GetDatabaseW()
{
    databaseW_ = rtl::Widen(database_);
    return databaseW_.c_str();
}

void OrvSQLite_DBUtils::SetDatabase(const char *name)
{
    // A null or empty name is ignored: the old name and the status bits stay as they were.
    if (name == nullptr || *name == '\0')
        return;
    database_ = name;
    workA_ = database_;
    workW_ = rtl::Widen(database_);
    status_.Clear(0);
    status_.Clear(1);
}

void OrvSQLite_DBUtils::SetDatabaseW(const wchar_t *name)
{
    if (name == nullptr || *name == L'\0')
        return;
    workW_ = name;
    database_ = rtl::Narrow(workW_);
    status_.Clear(0);
    status_.Clear(1);
}

void OrvSQLite_DBUtils::Connect(bool on)
{
    // With a status bit set, turning on throws with the flags in hex (bits 0 and 1 give 3), and
    // turning off does nothing.
    if (status_.Any()) {
        if (on)
            throw OrvTextException(fmt::format(L"Stato della connessione alterato ({:X})", status_.Flags()));
        return;
    }
    // Any open file is closed first, so Connect(true) on a live connection reopens it and
    // Connect(false) only closes.
    connected_ = false;
    conn_.Close();
    if (g_manager)
        g_manager->active = false;
    if (!on)
        return;
    loginPrompt_ = false;
    if (g_manager)
        g_manager->active = true;
    if (!conn_.Open(database_))
        throw OrvTextException(rtl::Widen(conn_.LastError()));
    connected_ = true;
}

bool OrvSQLite_DBUtils::InTransaction() { return conn_.InTransaction(); }

void OrvSQLite_DBUtils::CreateQueries(int n)
{
    FreeQueries();
    if (n < 0)
        n = 0;
    // n queries give n+1 slots, 0 to n. The last one is current_, the slot that index -1 stands
    // for. A negative n gives one slot.
    count_ = n + 1;
    current_ = n;
    for (int i = 0; i <= n; ++i) {
        // Bit i of tableMask_ makes slot i a table data set: mask 5 makes slots 0 and 2 tables.
        // Slot 32 reads bit 0 again.
        const bool table = (tableMask_ & (1u << (i % 32))) != 0;
        auto slot = std::make_unique<OrvSQLite_Query>(table);
        slot->DataSet()->SetConnection(&conn_);
        slots_.push_back(std::move(slot));
    }
}

void OrvSQLite_DBUtils::RecreateQuery(int i)
{
    if (i < 0 || i >= count_ || static_cast<size_t>(i) >= slots_.size())
        return;
    // The old data set is closed before the slot that owns it is replaced and destroyed.
    slots_[static_cast<size_t>(i)]->DataSet()->Close();
    const bool table = (tableMask_ & (1u << (i % 32))) != 0;
    auto slot = std::make_unique<OrvSQLite_Query>(table);
    slot->DataSet()->SetConnection(&conn_);
    slots_[static_cast<size_t>(i)] = std::move(slot);
}

void OrvSQLite_DBUtils::Prepare(std::string &statement, int mode, bool showErrors, int index, bool transaction)
{
    // -1 names the current slot. An index beyond the slots is ignored without a message.
    if (index < -1 || index >= count_)
        return;
    OrvDBUtils::Prepare(statement, mode, showErrors, index, transaction);
    // The base call decides active_. That slot's SQL text is replaced and its parameters cleared.
    OrvQueryBase *slot = Query(active_);
    if (slot == nullptr)
        return;
    if (db::DataSet *query = slot->AsQuery()) {
        query->ClearSQL();
        query->ClearParams();
        query->AddSQL(statement);
    }
}

bool OrvSQLite_DBUtils::Execute(int index)
{
    if (index < -1 || index >= count_) {
        ui::ShowError(L"La query impostata non e' nell'intervallo ammesso");
        return false;
    }
    if (index == -1)
        index = current_;
    OrvQueryBase *slot = Query(index);
    if (slot == nullptr) {
        ui::ShowError(L"La query impostata non e' nell'intervallo ammesso");
        return false;
    }
    db::DataSet *ds = slot->DataSet();

    // Inside a held transaction the statement is a step of it, not a transaction of its own.
    const bool ownTransaction = slot->Transaction() && !held_;
    std::string error;
    // An error set here skips the run below but still takes the failure path, so the message is
    // shown and the row count ends at -1.
    if (held_ && !conn_.InTransaction()) {
        // SQLite ended the held transaction itself after an error it could not undo alone
        // (a full disk, a failed write): a statement now would be committed on its own.
        error = "La transazione in corso è stata annullata dal database: l'istruzione non è stata eseguita";
    } else if (ownTransaction) {
        // A transaction left open outside this call is rolled back so that this statement's BEGIN
        // can succeed.
        if (conn_.InTransaction())
            conn_.Rollback();
        if (!conn_.Begin())
            error = conn_.IsOpen() ? conn_.LastError() : "Database non collegato";
    }
    slot->SetRows(-1);
    SetActiveQuery(index);

    bool ok = false;
    if (error.empty()) {
        // Mode 1 opens a result set and counts its records; any other mode executes and counts the
        // changed rows.
        if (slot->Mode() == 1) {
            ok = ds->Open();
            if (ok)
                slot->SetRows(ds->RecordCount());
        } else {
            ok = ds->Execute();
            if (ok)
                slot->SetRows(static_cast<int>(ds->RowsAffected()));
        }
        if (!ok)
            error = ds->Error();
    }
    if (!ok) {
        if (slot->ShowErrors())
            ui::ShowError(rtl::Widen(error));
        // Only a transaction this call began is rolled back; a held one stays open for
        // ReleaseTransaction to end.
        if (ownTransaction && conn_.InTransaction())
            conn_.Rollback();
        slot->SetRows(-1);
        return false;
    }
    if (ownTransaction && conn_.InTransaction() && !conn_.Commit()) {
        // A commit that fails (a busy file, a full disk) is a failed statement.
        if (slot->ShowErrors())
            ui::ShowError(rtl::Widen(conn_.LastError()));
        if (conn_.InTransaction())
            conn_.Rollback();
        ds->Close();
        slot->SetRows(-1);
        return false;
    }
    return true;
}

bool OrvSQLite_DBUtils::RunBuiltStatement(int index)
{
    OrvQueryBase *slot = Query(index == -1 ? current_ : index);
    std::string sql;
    std::vector<db::Value> values;
    // A slot that is not a query, or has no bound form of its statement, runs the base way.
    if (slot == nullptr || slot->AsQuery() == nullptr || !slot->BoundStatement(sql, values))
        return OrvDBUtils::RunBuiltStatement(index);
    // The values never pass through the "%TABLE" replacement, so a text holding that
    // marker is stored as given.
    Prepare(sql, 0, true, index, true);
    // The values are given after Prepare, because Prepare clears the slot's parameters.
    slot->AsQuery()->SetBoundValues(std::move(values), [slot] { return rtl::Narrow(slot->Sql()); });
    return Execute(index);
}

bool OrvSQLite_DBUtils::DropTable(const char *table)
{
    if (table == nullptr)
        return false;
    // IF EXISTS makes a missing table a success. The statement text goes through workA_ and
    // overwrites it.
    workA_ = "DROP TABLE IF EXISTS ";
    workA_ += table;
    return Run(workA_, 0, true, -1, true);
}

bool OrvSQLite_DBUtils::TableExistsText(const std::string &statement)
{
    // A table exists when the catalogue query succeeds and returns exactly one row.
    bool found = Run(workA_ = statement, 1, true, -1, true) && RowCount() == 1;
    if (db::DataSet *ds = CurrentDataSet())
        ds->Close();
    return found;
}

bool OrvSQLite_DBUtils::TableExists(const char *name)
{
    // COLLATE NOCASE compares ASCII letters without case, so clienti finds CLIENTI.
    return TableExistsText("SELECT name FROM sqlite_master WHERE type='table' AND name='" +
                           QuoteSqlText(std::string_view(name ? name : "")) + "' COLLATE NOCASE");
}

bool OrvSQLite_DBUtils::TableExistsW(const wchar_t *name)
{
    workW_ = L"SELECT name FROM sqlite_master WHERE type='table' AND name='" +
             QuoteSqlText(std::wstring_view(name ? name : L"")) + L"' COLLATE NOCASE";
    return TableExistsText(rtl::Narrow(workW_));
}

bool OrvSQLite_DBUtils::HoldTransaction()
{
    // A second hold while one is held fails and changes nothing.
    if (held_)
        return false;
    if (conn_.InTransaction())
        conn_.Rollback(); // a transaction left pending belongs to nobody
    // The held transaction's commit is durable at once: it syncs the log (the level cannot
    // change inside a transaction, so it is raised before and given back after).
    db::ResultSet level;
    // When the level cannot be read, syncLevel_ stays empty and the level is neither raised nor
    // given back.
    syncLevel_ = conn_.Query("PRAGMA synchronous", level) ? level.At(0, 0).AsText() : std::string();
    if (!syncLevel_.empty())
        (void)conn_.Execute("PRAGMA synchronous=FULL");
    if (!conn_.ExecuteCached("BEGIN IMMEDIATE", {})) {
        // On a refused BEGIN the level is given back at once and held_ stays false; the cause is
        // in the connection's last error.
        RestoreSyncLevel();
        return false;
    }
    held_ = true;
    return true;
}

bool OrvSQLite_DBUtils::ReleaseTransaction(bool commit)
{
    if (!held_)
        return false;
    // The hold ends first, so even a failed commit leaves no transaction held.
    held_ = false;
    bool ok = commit && conn_.Commit();
    if (!ok && conn_.InTransaction())
        conn_.Rollback(); // a successful rollback keeps the commit's error text
    RestoreSyncLevel();
    // A requested rollback returns true; only a failed commit returns false.
    return ok || !commit;
}

void OrvSQLite_DBUtils::RestoreSyncLevel()
{
    // The level is not set while a transaction is still open. The saved level is dropped either
    // way.
    if (!syncLevel_.empty() && !conn_.InTransaction())
        (void)conn_.Execute("PRAGMA synchronous=" + syncLevel_);
    syncLevel_.clear();
}

// These three go straight to the connection, past the held-transaction checks, and drop its
// result.
void OrvSQLite_DBUtils::StartTransaction() { conn_.Begin(); }
void OrvSQLite_DBUtils::Commit() { conn_.Commit(); }
void OrvSQLite_DBUtils::Rollback() { conn_.Rollback(); }

bool OrvSQLite_DBUtils::OpenMasterDetail(int detail, int master, const char *statement)
{
    if (!OrvDBUtils::OpenMasterDetail(detail, master, statement))
        return false;
    OrvQueryBase *detailSlot = Query(detail);
    OrvQueryBase *masterSlot = Query(master);
    // The detail query takes the master's data set as its source, and the master is opened before
    // the detail runs.
    if (db::DataSet *query = detailSlot->AsQuery())
        query->SetMasterSource(masterSlot->DataSource()->DataSet());
    if (db::DataSet *m = masterSlot->DataSet())
        m->Open();
    if (Execute(detail))
        return true;
    // A failed detail can show two boxes, Execute's own error and this one, when the slot shows
    // errors.
    if (detailSlot->ShowErrors())
        ui::ShowError(L"Errore in esecuzione della query di dettaglio");
    return false;
}
