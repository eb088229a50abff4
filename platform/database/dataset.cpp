/*
 * Holds an SQL text built up with AddSQL and runs it in one of two ways: Open reads every row into
 * rows_ and puts the cursor on row 0, while Execute keeps only the affected-row count. Execute
 * uses the connection's statement cache when values were bound, and a freshly prepared statement
 * otherwise. Prepared is the shared step: it checks the connection, prepares the text and binds
 * named parameters from the master's current row. A Field holds only its owner and column and
 * reads through CurrentValue on each access, so moving the cursor changes what an existing Field
 * reads.
 */
#include "platform/database/dataset.h"

#include "platform/rtl/text.h"

namespace db {

std::string Field::FieldName() const
{
    // A column past the current columns, for instance a Field kept across a Close, reads as an
    // empty name.
    if (!Exists() || static_cast<size_t>(column_) >= owner_->Rows().ColumnCount())
        return {};
    return owner_->Rows().Columns()[static_cast<size_t>(column_)];
}

const Value &Field::Get() const
{
    // Static so that Get can return a reference for a field that does not exist.
    static const Value null;
    return Exists() ? owner_->CurrentValue(column_) : null;
}

std::wstring Field::AsWideString() const { return rtl::Widen(AsString()); }

void DataSet::AddSQL(std::string_view text)
{
    // The newline keeps the last token of one piece from joining the first token of the next.
    if (!sql_.empty())
        sql_ += '\n';
    sql_ += text;
}

void DataSet::Close()
{
    rows_.Clear();
    row_ = 0;
    active_ = false;
}

void DataSet::Next()
{
    // row_ may reach RowCount, the Eof position, but never goes past it: with 2 rows it moves 0,
    // 1, 2 (Eof) and then stays at 2.
    if (row_ < rows_.RowCount())
        ++row_;
}

void DataSet::Prior()
{
    if (row_ > 0)
        --row_;
}

// With no rows this leaves row_ at 0, which is then also Eof.
void DataSet::Last() { row_ = rows_.RowCount() == 0 ? 0 : rows_.RowCount() - 1; }

bool DataSet::Prepared(Statement &stmt)
{
    error_.clear();
    if (conn_ == nullptr || !conn_->IsOpen()) {
        error_ = "Database non collegato";
        return false;
    }
    if (!conn_->Prepare(sql_, stmt)) {
        error_ = conn_->LastError();
        return false;
    }
    if (master_ != nullptr) {
        // Each 1-based parameter takes the master's column of the same name; a name with no such
        // column binds NULL, because FindField then gives a Field whose Get is NULL.
        for (int i = 1; i <= stmt.ParameterCount(); ++i) {
            Field f = master_->FindField(stmt.ParameterName(i));
            if (!conn_->Bind(stmt, i, f.Get())) {
                error_ = conn_->LastError();
                return false;
            }
        }
    }
    return true;
}

bool DataSet::Open()
{
    // Close comes first so that a failed Open leaves an inactive, empty data set rather than the
    // rows of the previous run.
    Close();
    affected_ = 0;
    Statement stmt;
    if (!Prepared(stmt))
        return false;
    // Checked before running, so a statement that writes is refused here without being executed.
    if (stmt.ColumnCount() == 0) {
        error_ = "L'istruzione non restituisce righe\nIstruzione SQL: " + sql_;
        return false;
    }
    if (!conn_->Run(stmt, &rows_, nullptr)) {
        error_ = conn_->LastError();
        return false;
    }
    active_ = true;
    return true;
}

bool DataSet::Execute()
{
    Close();
    affected_ = 0;
    // This path skips Prepared, so a master source is not applied to bound statements.
    if (bound_) {
        error_.clear();
        if (conn_ == nullptr || !conn_->IsOpen()) {
            error_ = "Database non collegato";
            return false;
        }
        if (!conn_->ExecuteCached(sql_, values_, &affected_, shownSql_)) {
            error_ = conn_->LastError();
            return false;
        }
        return true;
    }
    Statement stmt;
    if (!Prepared(stmt))
        return false;
    if (!conn_->Run(stmt, nullptr, &affected_)) {
        error_ = conn_->LastError();
        return false;
    }
    return true;
}

Field DataSet::FindField(std::string_view name) const { return Field(this, rows_.FindColumn(name)); }

Field DataSet::FieldByName(std::string_view name) const
{
    int column = rows_.FindColumn(name);
    if (column < 0)
        throw db::Error("Campo '" + std::string(name) + "' non trovato");
    return Field(this, column);
}

Field DataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw db::Error("Campo numero " + std::to_string(index) + " fuori dall'intervallo");
    return Field(this, index);
}

const Value &DataSet::CurrentValue(int column) const
{
    // At gives NULL outside the rows, so at Eof every field reads NULL.
    return rows_.At(row_, static_cast<size_t>(column));
}

} // namespace db
