#include "platform/database/database.h"
#include "platform/database/error_cause.h"

#include <sqlite3.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

namespace db {

namespace {

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The whole text as a real number ("C" rules, as SQLite writes them); false otherwise.
bool ParseWholeReal(std::string_view s, double &out)
{
    s = TrimBlanks(s);
    if (s.empty() || s.find_first_not_of("0123456789+-.eE") != std::string_view::npos)
        return false; // decimal notation only: no hex, "inf" or "nan"
    std::string copy(s);
    char *end = nullptr;
    double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size())
        return false;
    out = v;
    return true;
}

int64_t RoundToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<int64_t>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<int64_t>::max());
    if (v <= lo)
        return std::numeric_limits<int64_t>::min();
    if (v >= hi)
        return std::numeric_limits<int64_t>::max();
    return std::llround(v);
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string ColumnText(sqlite3_stmt *stmt, int col)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
    int n = sqlite3_column_bytes(stmt, col);
    return p ? std::string(p, static_cast<size_t>(n)) : std::string();
}

Value ReadColumn(sqlite3_stmt *stmt, int col)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER:
        return Value::Integer(sqlite3_column_int64(stmt, col));
    case SQLITE_FLOAT: {
        double d = sqlite3_column_double(stmt, col);
        return Value::Real(d, ColumnText(stmt, col));
    }
    case SQLITE_TEXT:
        return Value::Text(ColumnText(stmt, col));
    case SQLITE_BLOB: {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt, col));
        int n = sqlite3_column_bytes(stmt, col);
        return Value::Blob(p ? std::string(p, static_cast<size_t>(n)) : std::string());
    }
    default:
        return Value();
    }
}

} // namespace

// ---- Value ----

Value Value::Integer(int64_t v)
{
    Value out;
    out.type_ = ValueType::Integer;
    out.int_ = v;
    out.real_ = static_cast<double>(v);
    out.text_ = std::to_string(v);
    return out;
}

Value Value::Real(double v, std::string text)
{
    Value out;
    out.type_ = ValueType::Real;
    out.real_ = v;
    out.int_ = RoundToInt64(v);
    if (text.empty()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v);
        text = buf;
    }
    out.text_ = std::move(text);
    return out;
}

Value Value::Text(std::string v)
{
    Value out;
    out.type_ = ValueType::Text;
    out.text_ = std::move(v);
    std::string_view t = TrimBlanks(out.text_);
    int64_t i = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), i);
    if (!t.empty() && ec == std::errc() && ptr == t.data() + t.size()) {
        out.int_ = i;
        out.real_ = static_cast<double>(i);
    } else if (double d = 0; ParseWholeReal(t, d)) {
        out.real_ = d;
        out.int_ = RoundToInt64(d);
    }
    return out;
}

Value Value::Blob(std::string bytes)
{
    Value out;
    out.type_ = ValueType::Blob;
    out.text_ = std::move(bytes);
    return out;
}

int64_t Value::AsInt64() const { return int_; }

int Value::AsInteger() const
{
    if (int_ < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (int_ > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(int_);
}

double Value::AsReal() const { return real_; }

// ---- ResultSet ----

int ResultSet::FindColumn(std::string_view name) const
{
    for (size_t i = 0; i < columns_.size(); ++i)
        if (EqualsIgnoringAsciiCase(columns_[i], name))
            return static_cast<int>(i);
    return -1;
}

const Value &ResultSet::At(size_t row, size_t column) const
{
    static const Value null;
    if (row >= rows_.size() || column >= rows_[row].size())
        return null;
    return rows_[row][column];
}

void ResultSet::Clear()
{
    columns_.clear();
    rows_.clear();
}

// ---- file systems ----

bool IsNetworkFileSystemMagic(unsigned long magic)
{
    switch (magic) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
        return true;
    default:
        return false;
    }
}

bool IsOnNetworkFileSystem(const std::string &path)
{
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(path, ec).parent_path();
    struct statfs info {};
    if (ec || statfs(folder.c_str(), &info) != 0)
        return false;
    return IsNetworkFileSystemMagic(static_cast<unsigned long>(info.f_type));
}

// ---- Statement ----

void StatementDeleter::operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }

int Statement::ColumnCount() const { return stmt_ ? sqlite3_column_count(stmt_.get()) : 0; }

int Statement::ParameterCount() const { return stmt_ ? sqlite3_bind_parameter_count(stmt_.get()) : 0; }

std::string Statement::ParameterName(int index) const
{
    const char *name = stmt_ ? sqlite3_bind_parameter_name(stmt_.get(), index) : nullptr;
    if (name == nullptr || *name == '\0')
        return {};
    return std::string(name + 1);
}

// ---- Connection ----

void Connection::Closer::operator()(sqlite3 *db) const { sqlite3_close_v2(db); }

Connection::~Connection() { Close(); }

void Connection::Close()
{
    cache_.clear(); // statements left unfinalised would keep the file open
    db_.reset();
    path_.clear();
}

bool Connection::FailText(std::string_view message, std::string_view sql)
{
    lastCode_ = 0;
    lastCause_.assign(message);
    lastError_.assign(message);
    if (!sql.empty()) {
        lastError_ += "\nIstruzione SQL: ";
        lastError_ += sql;
    }
    return false;
}

bool Connection::Fail(int rc, std::string_view sql)
{
    // The user reads the cause in Italian; the code stays for whoever reads the log.
    const int code = db_ ? sqlite3_extended_errcode(db_.get()) : rc;
    std::string message = ErrorCause(code, db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(rc));
    message += " (codice SQLite " + std::to_string(code) + ")";
    FailText(message, sql);
    lastCode_ = code & 0xFF;
    return false;
}

bool Connection::Open(const std::string &path, const OpenOptions &options)
{
    Close();
    lastError_.clear();
    lastCause_.clear();
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return FailText("Il file database non esiste: " + path, {});

    sqlite3 *raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    db_.reset(raw); // owned before the result is checked: a failed open still has a handle
    if (rc != SQLITE_OK) {
        const int code = raw ? sqlite3_extended_errcode(raw) : rc;
        std::string message = ErrorCause(code, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
        db_.reset();
        FailText(message + " (codice SQLite " + std::to_string(code) + "): " + path, {});
        lastCode_ = code & 0xFF;
        return false;
    }
    sqlite3_extended_result_codes(db_.get(), 1);
    sqlite3_busy_timeout(db_.get(), options.busyTimeoutMs);

    auto failOpen = [&]() {
        std::string error = lastError_ + "\nFile: " + path;
        db_.reset();
        lastError_ = std::move(error);
        return false;
    };
    // Opening is lazy: read the schema now, so a file that is not a database fails here.
    ResultSet probe;
    if (!Query("SELECT count(*) FROM sqlite_master", probe))
        return failOpen();
    const bool network = options.isNetworkFileSystem ? options.isNetworkFileSystem(path)
                                                     : IsOnNetworkFileSystem(path);
    if (ReadOnly()) {
        // A file that can only be read keeps the journal it has: changing it is a write. It is
        // read as it stands, and every write is refused (the caller asks ReadOnly()).
    } else if (!network) {
        // Every statement commits on its own, so the log grows by a few pages a statement;
        // each checkpoint syncs the log and the file. Checkpointing every 10 000 pages (some
        // 40 MB with 4 kB pages) rather than SQLite's 1 000 keeps the log bounded and the
        // file consistent while syncing ten times less often, which is most of what a
        // statement-per-row import waits for.
        if (!Query("PRAGMA journal_mode=WAL", probe) || !Execute("PRAGMA synchronous=NORMAL") ||
            !Query("PRAGMA wal_autocheckpoint=10000", probe))
            return failOpen();
    } else if (JournalMode() == "wal") {
        // The journal mode is kept in the file: one switched to WAL elsewhere goes
        // back to the rollback journal here.
        if (!Query("PRAGMA journal_mode=DELETE", probe))
            return failOpen();
    }
    path_ = path;
    lastError_.clear();
    lastCause_.clear();
    return true;
}

bool Connection::Prepare(std::string_view sql, Statement &out)
{
    out.stmt_.reset();
    out.sql_.assign(sql);
    if (!db_)
        return FailText("Database non aperto", sql);
    if (sql.find('\0') != std::string_view::npos)
        return FailText("L'istruzione SQL contiene un carattere nullo", sql);
    if (sql.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return FailText("Istruzione SQL troppo lunga", sql.substr(0, 200));

    const char *tail = nullptr;
    sqlite3_stmt *raw = nullptr;
    int rc = sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, &tail);
    out.stmt_.reset(raw);
    if (rc != SQLITE_OK)
        return Fail(rc, sql);
    if (raw == nullptr)
        return FailText("Istruzione SQL vuota", sql);

    // What follows the first statement may only be blanks and comments.
    const char *end = sql.data() + sql.size();
    while (tail != nullptr && tail < end) {
        const char *next = nullptr;
        sqlite3_stmt *extra = nullptr;
        rc = sqlite3_prepare_v2(db_.get(), tail, static_cast<int>(end - tail), &extra, &next);
        bool another = extra != nullptr;
        sqlite3_finalize(extra);
        if (rc != SQLITE_OK || another) {
            out.stmt_.reset();
            return FailText("Il testo contiene piu' di un'istruzione SQL", sql);
        }
        if (next == tail)
            break;
        tail = next;
    }
    return true;
}

bool Connection::Bind(Statement &stmt, int index, const Value &value) { return BindValue(stmt, index, value, true); }

bool Connection::BindValue(Statement &stmt, int index, const Value &value, bool copy)
{
    // SQLite keeps a text or blob it need not copy as long as the statement is bound to it.
    const auto keep = copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
    sqlite3_stmt *s = stmt.Handle();
    if (s == nullptr)
        return FailText("Istruzione non preparata", stmt.Sql());
    int rc = SQLITE_OK;
    switch (value.Type()) {
    case ValueType::Null:
        rc = sqlite3_bind_null(s, index);
        break;
    case ValueType::Integer:
        rc = sqlite3_bind_int64(s, index, value.AsInt64());
        break;
    case ValueType::Real:
        rc = sqlite3_bind_double(s, index, value.AsReal());
        break;
    case ValueType::Text:
        rc = sqlite3_bind_text64(s, index, value.AsText().data(), value.AsText().size(), keep, SQLITE_UTF8);
        break;
    case ValueType::Blob:
        rc = sqlite3_bind_blob64(s, index, value.AsText().data(), value.AsText().size(), keep);
        break;
    }
    return rc == SQLITE_OK ? true : Fail(rc, stmt.Sql());
}

bool Connection::Run(Statement &stmt, ResultSet *rows, int64_t *affected)
{
    if (affected)
        *affected = 0;
    if (rows)
        rows->Clear();
    sqlite3_stmt *s = stmt.Handle();
    if (!db_ || s == nullptr)
        return FailText("Istruzione non preparata", stmt.Sql());

    const int columns = sqlite3_column_count(s);
    if (rows) {
        rows->columns_.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            const char *name = sqlite3_column_name(s, c);
            rows->columns_.emplace_back(name ? name : "");
        }
    }
    const int64_t totalBefore = sqlite3_total_changes64(db_.get());
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        if (rows) {
            std::vector<Value> row;
            row.reserve(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c)
                row.push_back(ReadColumn(s, c));
            rows->rows_.push_back(std::move(row));
        }
    }
    if (rc != SQLITE_DONE) {
        Fail(rc, stmt.Sql());
        sqlite3_reset(s);
        if (rows)
            rows->Clear();
        return false;
    }
    // sqlite3_changes64 keeps the count of the last INSERT/UPDATE/DELETE; a statement
    // that changed nothing (a SELECT, a CREATE, an UPDATE that matched no row) counts 0.
    if (affected && sqlite3_total_changes64(db_.get()) != totalBefore)
        *affected = sqlite3_changes64(db_.get());
    sqlite3_reset(s);
    return true;
}

bool Connection::Execute(std::string_view sql, int64_t *affected)
{
    Statement stmt;
    return Prepare(sql, stmt) && Run(stmt, nullptr, affected);
}

Statement *Connection::CachedStatement(std::string_view sql)
{
    // A handful is enough: a row loop runs its INSERT between BEGIN and COMMIT, and a
    // row's INSERT has a few shapes (which columns it fills).
    constexpr size_t kCached = 16;
    for (size_t i = cache_.size(); i-- > 0;) {
        if (cache_[i].Sql() == sql) {
            std::rotate(cache_.begin() + static_cast<std::ptrdiff_t>(i),
                        cache_.begin() + static_cast<std::ptrdiff_t>(i) + 1, cache_.end());
            return &cache_.back();
        }
    }
    Statement stmt;
    if (!Prepare(sql, stmt))
        return nullptr;
    if (cache_.size() >= kCached)
        cache_.erase(cache_.begin());
    cache_.push_back(std::move(stmt));
    return &cache_.back();
}

bool Connection::ExecuteCached(std::string_view sql, const std::vector<Value> &values, int64_t *affected,
                               const std::function<std::string()> &shownSql)
{
    if (affected)
        *affected = 0;
    Statement *stmt = CachedStatement(sql);
    bool ok = stmt != nullptr;
    // The values outlive the run, and the bindings are cleared before this returns: SQLite
    // reads them where they are.
    for (size_t i = 0; ok && i < values.size(); ++i)
        ok = BindValue(*stmt, static_cast<int>(i + 1), values[i], false);
    ok = ok && Run(*stmt, nullptr, affected);
    if (stmt != nullptr && !values.empty())
        sqlite3_clear_bindings(stmt->Handle()); // no pointer to this row's values lingers
    if (!ok && shownSql) {
        // The message names the statement as the caller shows it.
        const std::string tail = "\nIstruzione SQL: " + std::string(sql);
        if (lastError_.size() >= tail.size() &&
            lastError_.compare(lastError_.size() - tail.size(), tail.size(), tail) == 0)
            lastError_.replace(lastError_.size() - tail.size(), tail.size(), "\nIstruzione SQL: " + shownSql());
    }
    return ok;
}

bool Connection::Query(std::string_view sql, ResultSet &rows)
{
    rows.Clear();
    Statement stmt;
    return Prepare(sql, stmt) && Run(stmt, &rows, nullptr);
}

// Every statement runs in a transaction of its own: these three run once per statement.
bool Connection::Begin() { return ExecuteCached("BEGIN", {}); }
bool Connection::Commit() { return ExecuteCached("COMMIT", {}); }

bool Connection::Rollback() { return ExecuteCached("ROLLBACK", {}); }

bool Connection::Checkpoint()
{
    if (!db_)
        return FailText("Database non aperto", "PRAGMA wal_checkpoint");
    // A reader of another connection may keep the newest frames from being copied: they stay
    // safe in the log and a later checkpoint (at the latest the last connection's closing)
    // copies them. Only a copy that failed leaves the file behind with no end in sight.
    const int rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return rc == SQLITE_OK || Fail(rc, "PRAGMA wal_checkpoint");
}

bool Connection::InTransaction() const { return db_ && sqlite3_get_autocommit(db_.get()) == 0; }

bool Connection::ReadOnly() const
{
    if (!db_)
        return false;
    if (sqlite3_db_readonly(db_.get(), "main") == 1)
        return true;
    // A file made read-only after it was opened (its permissions, the immutable flag, a medium
    // remounted) still takes commits into the write-ahead log through the open handle, but they
    // can no longer reach the file itself, which is what an office's backup copies: from then on
    // it counts as a file that can only be read.
    const char *file = sqlite3_db_filename(db_.get(), "main");
    return file && *file && ::access(file, W_OK) != 0;
}

std::string Connection::JournalMode()
{
    ResultSet rs;
    if (!Query("PRAGMA journal_mode", rs) || rs.RowCount() == 0)
        return {};
    return rs.At(0, 0).AsText();
}

// ---- Transaction ----

Transaction::Transaction(Connection &conn) : conn_(conn) { active_ = conn_.Begin(); }

Transaction::~Transaction()
{
    if (active_ && conn_.InTransaction())
        conn_.Rollback();
}

bool Transaction::Commit()
{
    if (!active_)
        return false;
    active_ = false;
    if (conn_.Commit())
        return true;
    if (conn_.InTransaction())
        conn_.Rollback(); // a successful rollback keeps the commit's error text
    return false;
}

} // namespace db
