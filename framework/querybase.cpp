/*
 * Implements the query slot's statement builder and the slot's owned data source. Begin, or the
 * first Add call, which begins on the stored table, records the head table; each Add appends a
 * Column holding a name and how its value is written. Sql renders the columns as one INSERT OR
 * IGNORE or UPDATE text with literal values and caches it until the column list changes.
 * BoundStatement rebuilds the same statement each call as UTF-8 with placeholders and a parallel
 * value vector. Reset picks insert or update mode and drops the columns but keeps the table name.
 */
#include "framework/querybase.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "framework/apex.h"
#include "platform/rtl/text.h"

namespace {
// The one quoting object every slot's builder shares; its result lives until its next use.
OrvApex g_apex;

// Maps AddNow's kind to an SQL expression that is written verbatim; any kind other than 1 or 2,
// negatives included, gives Date('now').
const wchar_t *Stamp(int kind)
{
    switch (kind) {
    case 1:
        return L"CURRENT_TIME";
    case 2:
        return L"DateTime('now')";
    default:
        return L"Date('now')";
    }
}
} // namespace

OrvQueryBase::OrvQueryBase() = default;

OrvQueryBase::~OrvQueryBase()
{
    // Only a data source made by DataSource() is deleted, so one never requested leaves nothing to
    // free.
    if (ownsDataSource_)
        delete dataSource_;
}

// Both accessors test IsTable on the same data set, so at most one of them is non-null.
db::DataSet *OrvQueryBase::AsQuery() { return dataSet_ && !dataSet_->IsTable() ? dataSet_ : nullptr; }

db::DataSet *OrvQueryBase::AsTable() { return dataSet_ && dataSet_->IsTable() ? dataSet_ : nullptr; }

OrvDataSource *OrvQueryBase::DataSource()
{
    // Made once over the current data set and reused; the ownership flag lets the destructor free
    // it.
    if (dataSource_ == nullptr) {
        dataSource_ = new OrvDataSource(dataSet_);
        ownsDataSource_ = true;
    }
    return dataSource_;
}

void OrvQueryBase::SetTable(const wchar_t *table) { table_ = table ? table : L""; }

const char *OrvQueryBase::TableNameA()
{
    // Re-narrowed on every call, so a pointer from an earlier call sees its text replaced by the
    // next.
    tableNameA_ = rtl::Narrow(table_);
    return tableNameA_.c_str();
}

void OrvQueryBase::SetConflict(const wchar_t *conflict)
{
    // A null or empty argument restores the default text.
    conflict_ = (conflict && *conflict) ? conflict : L"INSERT OR IGNORE";
}

// table_ and head_ survive, so the next Add begins again on the stored table; update chooses
// UPDATE or INSERT for both builders.
void OrvQueryBase::Reset(bool update)
{
    updateMode_ = update;
    begun_ = false;
    columns_.clear();
    sql_.clear();
    sqlDone_ = false;
}

bool OrvQueryBase::Begin(const wchar_t *table)
{
    if (table != nullptr)
        SetTable(table);
    else if (table_.empty())
        return false;
    // Also catches a non-null empty name, which SetTable stored as empty.
    if (table_.empty())
        return false;
    head_ = table_;
    columns_.clear();
    sql_.clear();
    sqlDone_ = false;
    begun_ = true;
    return true;
}

OrvQueryBase::Column *OrvQueryBase::AddColumn(const wchar_t *column, Column::Kind kind)
{
    if (!begun_ && !Begin(nullptr))
        return nullptr;
    // Drops the text cached by Sql, which no longer matches the column list.
    sqlDone_ = false;
    // The returned pointer points into columns_ and may move at the next append, so callers fill
    // it at once.
    Column &c = columns_.emplace_back();
    c.name = column ? column : L"";
    c.kind = kind;
    return &c;
}

bool OrvQueryBase::AddName(const wchar_t *column) { return AddColumn(column, Column::Kind::NameOnly) != nullptr; }

bool OrvQueryBase::AddText(const wchar_t *column, const wchar_t *text, bool skipEmpty)
{
    const bool empty = text == nullptr || *text == L'\0';
    if (skipEmpty && empty)
        return true;
    // An empty text is NULL in an INSERT and an empty text in an UPDATE.
    Column *c = AddColumn(column, empty && !updateMode_ ? Column::Kind::Null : Column::Kind::Text);
    // In update mode an empty text stays a Text column with no text, which Sql writes as ''.
    if (c && !empty)
        c->text = text;
    return c != nullptr;
}

bool OrvQueryBase::AddInt(const wchar_t *column, int32_t value, bool skipZero)
{
    if (skipZero && value == 0)
        return true;
    Column *c = AddColumn(column, Column::Kind::Integer);
    if (c)
        c->integer = value;
    return c != nullptr;
}

bool OrvQueryBase::AddReal(const wchar_t *column, double value, bool skipZero)
{
    // -0.0 compares equal to 0.0, so it is skipped as well.
    if (skipZero && value == 0.0)
        return true;
    Column *c = AddColumn(column, Column::Kind::Real);
    if (c)
        c->real = value;
    return c != nullptr;
}

bool OrvQueryBase::AddNow(const wchar_t *column, int kind)
{
    Column *c = AddColumn(column, Column::Kind::Sql);
    if (c)
        c->text = Stamp(kind);
    return c != nullptr;
}

namespace {
// Six decimals and a full stop whatever the locale, as SQL wants it.
std::wstring RealLiteral(double value) { return fmt::format(L"{:.6f}", value); }

// Appends wide text as UTF-8; names are plain ASCII, so they skip the general conversion.
void AppendUtf8(std::string &out, std::wstring_view text)
{
    // A single non-ASCII character sends the whole text through the general conversion; otherwise
    // each character is copied as one byte.
    if (!std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0 && c < 0x80; })) {
        out += rtl::Narrow(text);
        return;
    }
    const size_t at = out.size();
    out.resize(at + text.size());
    std::transform(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at),
                   [](wchar_t c) { return static_cast<char>(c); });
}
} // namespace

const wchar_t *OrvQueryBase::Sql()
{
    if (!begun_)
        return L"";
    // The cached text is reused until AddColumn, Begin or Reset clears sqlDone_.
    if (sqlDone_)
        return sql_.c_str();
    std::wstring values;
    // Example: table t with AddInt("a", 5) and AddNow("b", 0) gives INSERT OR IGNORE INTO t (a, b)
    // VALUES(5, Date('now')), or in update mode UPDATE t SET a=5, b=Date('now').
    sql_ = updateMode_ ? L"UPDATE " + head_ + L" SET " : L"INSERT OR IGNORE INTO " + head_ + L" (";
    for (size_t i = 0; i < columns_.size(); ++i) {
        const Column &c = columns_[i];
        if (i > 0)
            sql_ += L", ";
        sql_ += c.name;
        std::wstring value;
        switch (c.kind) {
        // A NameOnly column writes only its name; continue skips its value and the value
        // separator.
        case Column::Kind::NameOnly: continue;
        case Column::Kind::Sql: value = c.text; break;
        case Column::Kind::Null: value = L"NULL"; break;
        case Column::Kind::Text:
            value = L"'";
            // The shared quoting result is copied into value before any later call reuses it.
            value += g_apex.QuoteSql(c.text.c_str());
            value += L'\'';
            break;
        case Column::Kind::Integer: value = std::to_wstring(c.integer); break;
        case Column::Kind::Real: value = RealLiteral(c.real); break;
        }
        if (updateMode_) {
            sql_ += L'=';
            sql_ += value;
        } else {
            if (i > 0)
                values += L", ";
            values += value;
        }
    }
    if (!updateMode_)
        sql_ += L") VALUES(" + values + L")";
    sqlDone_ = true;
    return sql_.c_str();
}

bool OrvQueryBase::BoundStatement(std::string &sql, std::vector<db::Value> &values) const
{
    // Cleared first, so a false result leaves no values behind.
    values.clear();
    if (!begun_)
        return false;
    // Built once a row by every import: sized up front.
    values.reserve(columns_.size());
    std::string list;
    list.reserve(4 * columns_.size());
    sql.clear();
    sql.reserve(64 + 24 * columns_.size());
    sql += updateMode_ ? "UPDATE " : "INSERT OR IGNORE INTO ";
    AppendUtf8(sql, head_);
    sql += updateMode_ ? " SET " : " (";
    for (size_t i = 0; i < columns_.size(); ++i) {
        const Column &c = columns_[i];
        if (i > 0)
            sql += ", ";
        AppendUtf8(sql, c.name);
        const char *mark = "?";
        std::string expression;
        switch (c.kind) {
        case Column::Kind::NameOnly: continue;
        // The expression goes into the text verbatim and binds no value.
        case Column::Kind::Sql: mark = nullptr; AppendUtf8(expression, c.text); break;
        case Column::Kind::Null: values.emplace_back(); break;
        case Column::Kind::Text: values.push_back(db::Value::Text(rtl::Narrow(c.text))); break;
        case Column::Kind::Integer: values.push_back(db::Value::Integer(c.integer)); break;
        case Column::Kind::Real:
            // The value must be the number SQLite reads from the six-decimal literal. A whole
            // number below 2^53 reads back exactly; any other is handed over as that very text
            // and read by SQLite's own conversion; infinities and NaN stay literal text, which
            // SQLite refuses as before.
            if (std::isfinite(c.real) && c.real == std::trunc(c.real) && std::fabs(c.real) < 9007199254740992.0) {
                // Example: 3.0 binds as a real whose text is "3" + ".0" = "3.0".
                values.push_back(db::Value::Real(c.real, std::to_string(static_cast<int64_t>(c.real)) + ".0"));
            } else if (std::isfinite(c.real)) {
                // Example: 2.5 binds the text "2.500000" and 0.1234567 binds "0.123457", so the
                // stored number matches the literal Sql would write.
                mark = "CAST(? AS REAL)";
                values.push_back(db::Value::Text(rtl::Narrow(RealLiteral(c.real))));
            } else {
                mark = nullptr;
                expression = rtl::Narrow(RealLiteral(c.real));
            }
            break;
        }
        // In update mode the mark follows the name after '='; in insert mode it joins list, which
        // is appended once the name list closes.
        std::string &target = updateMode_ ? sql : list;
        if (updateMode_)
            target += '=';
        else if (i > 0)
            target += ", ";
        if (mark)
            target += mark;
        else
            target += expression;
    }
    if (!updateMode_) {
        sql += ") VALUES(";
        sql += list;
        sql += ')';
    }
    return true;
}
