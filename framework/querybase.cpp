#include "framework/querybase.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "framework/apex.h"
#include "platform/rtl/text.h"

namespace {
// The one quoting object every slot's builder shares; its result lives until its next use.
OrvApex g_apex;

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
    if (ownsDataSource_)
        delete dataSource_;
}

db::DataSet *OrvQueryBase::AsQuery() { return dataSet_ && !dataSet_->IsTable() ? dataSet_ : nullptr; }

db::DataSet *OrvQueryBase::AsTable() { return dataSet_ && dataSet_->IsTable() ? dataSet_ : nullptr; }

OrvDataSource *OrvQueryBase::DataSource()
{
    if (dataSource_ == nullptr) {
        dataSource_ = new OrvDataSource(dataSet_);
        ownsDataSource_ = true;
    }
    return dataSource_;
}

void OrvQueryBase::SetTable(const wchar_t *table) { table_ = table ? table : L""; }

const char *OrvQueryBase::TableNameA()
{
    tableNameA_ = rtl::Narrow(table_);
    return tableNameA_.c_str();
}

void OrvQueryBase::SetConflict(const wchar_t *conflict)
{
    conflict_ = (conflict && *conflict) ? conflict : L"INSERT OR IGNORE";
}

void OrvQueryBase::Reset(bool update)
{
    updateMode_ = update;
    begun_ = false;
    columns_ = 0;
    sql_.clear();
    values_.clear();
}

bool OrvQueryBase::Begin(const wchar_t *table)
{
    if (table != nullptr)
        SetTable(table);
    else if (table_.empty())
        return false;
    if (table_.empty())
        return false;
    if (updateMode_) {
        sql_ = L"UPDATE " + table_ + L" SET ";
        values_.clear();
    } else {
        sql_ = L"INSERT OR IGNORE INTO " + table_ + L" (";
        values_ = L") VALUES(";
    }
    begun_ = true;
    columns_ = 0;
    return true;
}

bool OrvQueryBase::AddName(const wchar_t *column)
{
    if (!begun_ && !Begin(nullptr))
        return false;
    // Separated by the columns already written, so a head written by an explicit
    // Begin is not followed by a stray comma.
    if (columns_ > 0)
        sql_ += L", ";
    sql_ += column ? column : L"";
    ++columns_;
    return true;
}

bool OrvQueryBase::AddValue(const wchar_t *column, const std::wstring &valueText)
{
    const bool first = !begun_ || columns_ == 0;
    if (!AddName(column))
        return false;
    if (updateMode_) {
        sql_ += L'=';
        sql_ += valueText;
    } else {
        if (!first)
            values_ += L", ";
        values_ += valueText;
    }
    return true;
}

bool OrvQueryBase::AddText(const wchar_t *column, const wchar_t *text, bool skipEmpty)
{
    const bool empty = text == nullptr || *text == L'\0';
    if (skipEmpty && empty)
        return true;
    if (empty && !updateMode_)
        return AddValue(column, L"NULL");
    std::wstring literal = L"'";
    literal += g_apex.QuoteSql(text);
    literal += L'\'';
    return AddValue(column, literal);
}

bool OrvQueryBase::AddInt(const wchar_t *column, int32_t value, bool skipZero)
{
    if (skipZero && value == 0)
        return true;
    return AddValue(column, std::to_wstring(value));
}

bool OrvQueryBase::AddReal(const wchar_t *column, double value, bool skipZero)
{
    if (skipZero && value == 0.0)
        return true;
    // Six decimals and a full stop whatever the locale, as SQL wants it.
    return AddValue(column, fmt::format(L"{:.6f}", value));
}

bool OrvQueryBase::AddNow(const wchar_t *column, int kind) { return AddValue(column, Stamp(kind)); }

const wchar_t *OrvQueryBase::Sql()
{
    if (!values_.empty()) {
        values_ += L')';
        sql_ += values_;
        values_.clear();
    }
    return sql_.c_str();
}
