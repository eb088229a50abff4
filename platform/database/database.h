#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// A thin layer over the sqlite3 C API: one connection per database file, prepared
// statements owned by RAII handles, result sets read whole into memory. Every
// failure keeps SQLite's own text together with the statement that failed.
namespace db {

enum class ValueType { Null, Integer, Real, Text, Blob };

// One cell of a result set. Reads never fail: NULL reads as "" or 0, a REAL read
// as an integer is rounded to the nearest, a text read as a number is parsed
// whole (a text that is not a number reads as 0).
class Value {
public:
    Value() = default;
    static Value Integer(int64_t v);
    static Value Real(double v, std::string text = {});
    static Value Text(std::string v);
    static Value Blob(std::string bytes);

    ValueType Type() const { return type_; }
    bool IsNull() const { return type_ == ValueType::Null; }

    // UTF-8 text; numbers as SQLite writes them ("12", "0.5").
    const std::string &AsText() const { return text_; }
    int64_t AsInt64() const;
    // AsInt64 clamped to the range of int.
    int AsInteger() const;
    double AsReal() const;

private:
    ValueType type_ = ValueType::Null;
    int64_t int_ = 0;
    double real_ = 0.0;
    std::string text_;
};

// The rows of one statement, read whole.
class ResultSet {
public:
    const std::vector<std::string> &Columns() const { return columns_; }
    size_t ColumnCount() const { return columns_.size(); }
    size_t RowCount() const { return rows_.size(); }
    // Column index by name ignoring ASCII letter case, -1 when there is none.
    int FindColumn(std::string_view name) const;
    // The cell, or a NULL value outside the rows or columns.
    const Value &At(size_t row, size_t column) const;
    void Clear();

private:
    friend class Connection;
    std::vector<std::string> columns_;
    std::vector<std::vector<Value>> rows_;
};

// True for the statfs magic numbers of NFS and SMB/CIFS file systems, on which
// SQLite's write-ahead log is unsafe.
bool IsNetworkFileSystemMagic(unsigned long magic);
// statfs on the folder of path; false when it cannot be asked.
bool IsOnNetworkFileSystem(const std::string &path);

struct OpenOptions {
    int busyTimeoutMs = 5000;
    // Decides whether the file lies on a network file system; empty asks statfs.
    std::function<bool(const std::string &)> isNetworkFileSystem;
};

struct StatementDeleter {
    void operator()(sqlite3_stmt *stmt) const;
};

// A prepared statement; move-only, finalised when it goes out of scope.
class Statement {
public:
    Statement() = default;
    bool Valid() const { return stmt_ != nullptr; }
    sqlite3_stmt *Handle() const { return stmt_.get(); }
    const std::string &Sql() const { return sql_; }
    // Number of result columns: 0 for a statement that yields no rows.
    int ColumnCount() const;
    int ParameterCount() const;
    // Name of parameter index (1-based) without its ':', '@' or '$', "" for '?'.
    std::string ParameterName(int index) const;

private:
    friend class Connection;
    std::unique_ptr<sqlite3_stmt, StatementDeleter> stmt_;
    std::string sql_;
};

// One connection to an existing database file.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens an existing file for reading and writing (for reading only when it cannot be
    // written: see ReadOnly); a missing file is never created. Sets the busy timeout and,
    // unless the file lies on a network file system or cannot be written, journal_mode=WAL
    // with synchronous=NORMAL. False with LastError().
    bool Open(const std::string &path, const OpenOptions &options = {});
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const std::string &Path() const { return path_; }
    sqlite3 *Handle() const { return db_.get(); }

    // Prepares exactly one statement: a text that holds a second statement
    // after the first is refused, so one text never runs more than one.
    bool Prepare(std::string_view sql, Statement &out);
    bool Bind(Statement &stmt, int index, const Value &value);
    // Runs a prepared statement to its end. rows (optional) receives every row;
    // affected (optional) the rows changed by an INSERT, UPDATE or DELETE, else 0.
    bool Run(Statement &stmt, ResultSet *rows, int64_t *affected);

    // Prepare + Run for a text without parameters.
    bool Execute(std::string_view sql, int64_t *affected = nullptr);
    // Runs a statement that yields no rows with values bound to its parameters in order.
    // The prepared statement is kept in a small cache by its text, so a statement run
    // again and again (one INSERT per row, BEGIN, COMMIT) is parsed once. shownSql, when
    // given, is called on a failure only and gives the statement text the error shows
    // (e.g. the text with the values written in).
    bool ExecuteCached(std::string_view sql, const std::vector<Value> &values, int64_t *affected = nullptr,
                       const std::function<std::string()> &shownSql = {});
    bool Query(std::string_view sql, ResultSet &rows);

    bool Begin();
    bool Commit();
    bool Rollback();
    bool InTransaction() const;

    // Copies what the write-ahead log holds into the database file, so that a copy of the file
    // alone (a backup) holds every commit so far; without WAL there is nothing to do. It never
    // waits: what a reader of another connection keeps from being copied stays safe in the log
    // and is copied later. False when the copy failed (a full disk, a file that can no longer
    // be written): the commits then stand only in the log, and LastError() says why.
    bool Checkpoint();

    // "wal", "delete", ...; empty after a failure.
    std::string JournalMode();
    // The file could only be opened for reading (its permissions, an immutable file, a read-only
    // medium): every statement that writes fails with SQLITE_READONLY. Also true once the file
    // has become so since it was opened.
    bool ReadOnly() const;

    // The text of the last failure: SQLite's message, its code and the statement.
    const std::string &LastError() const { return lastError_; }
    // The cause alone, without the statement or the file: what a message that says itself what
    // failed adds to it.
    const std::string &LastCause() const { return lastCause_; }
    // SQLite's primary result code of the last failure (SQLITE_BUSY, SQLITE_READONLY, ...);
    // 0 when the failure was found by this layer rather than by SQLite.
    int LastErrorCode() const { return lastCode_; }

private:
    struct Closer {
        void operator()(sqlite3 *db) const;
    };
    bool Fail(int rc, std::string_view sql);
    bool FailText(std::string_view message, std::string_view sql);
    // The cached statement of text sql, prepared on its first use; nullptr with LastError().
    Statement *CachedStatement(std::string_view sql);

    std::unique_ptr<sqlite3, Closer> db_;
    std::string path_;
    std::string lastError_;
    std::string lastCause_;
    int lastCode_ = 0;
    // copy false: SQLite reads a text or blob where it is, which must outlive the binding.
    bool BindValue(Statement &stmt, int index, const Value &value, bool copy);

    // Most recently used last; finalised before the connection closes.
    std::vector<Statement> cache_;
};

// Begins a transaction; rolls it back when it goes out of scope uncommitted.
class Transaction {
public:
    explicit Transaction(Connection &conn);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool Begun() const { return active_; }
    bool Commit();

private:
    Connection &conn_;
    bool active_ = false;
};

} // namespace db
