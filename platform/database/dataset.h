#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database/database.h"

namespace db {

class DataSet;

// A failure of a data set operation that has no status result (a field that does not exist).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One field of the current row of a data set. Off the rows (an empty or closed
// data set) every field reads as NULL.
class Field {
public:
    Field(const DataSet *owner, int column) : owner_(owner), column_(column) {}
    bool Exists() const { return owner_ != nullptr && column_ >= 0; }
    std::string FieldName() const;
    const Value &Get() const;
    bool IsNull() const { return Get().IsNull(); }
    const std::string &AsString() const { return Get().AsText(); }
    std::wstring AsWideString() const;
    int AsInteger() const { return Get().AsInteger(); }
    int64_t AsLargeInt() const { return Get().AsInt64(); }
    double AsFloat() const { return Get().AsReal(); }

private:
    const DataSet *owner_;
    int column_;
};

// The data set of a query slot: an SQL text, run against a connection either
// opened (its rows read whole, walked with First/Next/Eof) or executed (its
// affected-row count kept). A table data set only carries its connection.
class DataSet {
public:
    explicit DataSet(bool table = false) : table_(table) {}
    DataSet(const DataSet &) = delete;
    DataSet &operator=(const DataSet &) = delete;

    bool IsTable() const { return table_; }
    void SetConnection(Connection *conn) { conn_ = conn; }
    Connection *GetConnection() const { return conn_; }

    void ClearSQL() { sql_.clear(); }
    void AddSQL(std::string_view text);
    const std::string &SQL() const { return sql_; }
    void ClearParams()
    {
        master_ = nullptr;
        bound_ = false;
        values_.clear();
        shownSql_ = nullptr;
    }
    // Named parameters (":Name") of the text take the fields of master's current row.
    void SetMasterSource(const DataSet *master) { master_ = master; }
    // Values for the '?' of the text, in order: Execute then runs it as a cached prepared
    // statement (Connection::ExecuteCached); shownSql gives the text an error shows.
    void SetBoundValues(std::vector<Value> values, std::function<std::string()> shownSql)
    {
        bound_ = true;
        values_ = std::move(values);
        shownSql_ = std::move(shownSql);
    }

    // Runs the text and keeps its rows; the cursor is on the first row.
    // A statement that yields no rows is refused. False with Error().
    bool Open();
    // Runs a statement that yields no rows; RowsAffected() its changed rows.
    bool Execute();
    void Close();
    bool Active() const { return active_; }
    const std::string &Error() const { return error_; }

    int RecordCount() const { return static_cast<int>(rows_.RowCount()); }
    int64_t RowsAffected() const { return affected_; }
    int FieldCount() const { return static_cast<int>(rows_.ColumnCount()); }
    const ResultSet &Rows() const { return rows_; }

    void First() { row_ = 0; }
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return row_ >= rows_.RowCount(); }
    bool Bof() const { return row_ == 0; }
    // 1-based number of the current row; 0 when off the rows.
    int RecNo() const { return Eof() ? 0 : static_cast<int>(row_) + 1; }

    // Lookup ignores letter case. FieldByName throws db::Error for a name that is
    // not a column; FindField gives a field whose Exists() is false.
    Field FieldByName(std::string_view name) const;
    Field FindField(std::string_view name) const;
    Field Fields(int index) const;

    const Value &CurrentValue(int column) const;

private:
    bool Prepared(Statement &stmt);

    bool table_;
    Connection *conn_ = nullptr;
    const DataSet *master_ = nullptr;
    bool bound_ = false;
    std::vector<Value> values_;
    std::function<std::string()> shownSql_;
    std::string sql_;
    std::string error_;
    ResultSet rows_;
    size_t row_ = 0;
    int64_t affected_ = 0;
    bool active_ = false;
};

} // namespace db
