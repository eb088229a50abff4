#include "framework/dbutils.h"

#include "framework/apex.h"
#include "platform/rtl/text.h"

OrvDBUtils::OrvDBUtils(int queries, uint32_t tableMask) : count_(queries), tableMask_(tableMask)
{
    status_.Set(2);
}

OrvDBUtils::~OrvDBUtils()
{
    FreeQueries();
    indexPrefix_.reset();
    itemList_.reset();
}

const char *OrvDBUtils::ErrorText(uint32_t code) const
{
    switch (code) {
    case 0:
        return "Nessun Nome Database dichiarato";
    case 1:
        return "Nessun Nome Catalogo (Alias) dichiarato";
    case 2:
        return "Stringa di connessione mancante o non dichiarata";
    case 3:
        return "Server non dichiarato o non raggiungibile";
    default:
        return "Errore non definito";
    }
}

const wchar_t *OrvDBUtils::ErrorTextW(uint32_t code) const
{
    switch (code) {
    case 0:
        return L"Nessun Nome Database dichiarato";
    case 1:
        return L"Nessun Nome Catalogo (Alias) dichiarato";
    case 2:
        return L"Stringa di connessione mancante o non dichiarata";
    case 3:
        return L"Server non dichiarato o non raggiungibile";
    default:
        return L"Errore non definito";
    }
}

void OrvDBUtils::SelectListItem(int i)
{
    if (itemList_ && i >= 0 && static_cast<size_t>(i) < itemList_->size())
        listSelection_ = i;
    else
        listSelection_ = -1;
}

OrvQueryBase *OrvDBUtils::Query(int i)
{
    if (i < 0 || i >= count_ || static_cast<size_t>(i) >= slots_.size())
        return nullptr;
    return slots_[static_cast<size_t>(i)].get();
}

OrvDataSource *OrvDBUtils::DataSource(int i)
{
    OrvQueryBase *slot = Query(i);
    if (slot == nullptr)
        throw std::wstring(L"Data set fuori dall'intervallo");
    return slot->DataSource();
}

void OrvDBUtils::SetActiveQuery(int i) { active_ = (i < count_) ? i : -1; }

db::DataSet *OrvDBUtils::ActiveDataSet()
{
    OrvQueryBase *slot = Query(active_);
    return slot ? slot->DataSet() : nullptr;
}

db::DataSet *OrvDBUtils::CurrentDataSet()
{
    OrvQueryBase *slot = Query(current_);
    return slot ? slot->DataSet() : nullptr;
}

int OrvDBUtils::RowCount() const
{
    if (active_ < 0 || static_cast<size_t>(active_) >= slots_.size())
        return -1;
    return slots_[static_cast<size_t>(active_)]->Rows();
}

void OrvDBUtils::FreeQueries() { slots_.clear(); }

void OrvDBUtils::Prepare(std::string &statement, int mode, bool showErrors, int index, bool transaction)
{
    if (index < -1 || index >= count_)
        return;
    if (index == -1) {
        index = current_;
    } else if (OrvQueryBase *slot = Query(index)) {
        static const std::string marker = "%TABLE";
        const std::string table = slot->TableNameA();
        // Left to right, past each replacement: a table name that itself held the
        // marker would otherwise be replaced without end.
        for (size_t pos = statement.find(marker); pos != std::string::npos;
             pos = statement.find(marker, pos + table.size()))
            statement.replace(pos, marker.size(), table);
    }
    SetActiveQuery(index);
    OrvQueryBase *slot = Query(index);
    if (slot == nullptr)
        return;
    if (db::DataSet *ds = slot->DataSet())
        ds->Close();
    slot->SetMode(mode);
    slot->SetTransaction(transaction);
    slot->SetShowErrors(showErrors);
    slot->SetRows(-1);
}

bool OrvDBUtils::Run(std::string &statement, int mode, bool showErrors, int index, bool transaction)
{
    Prepare(statement, mode, showErrors, index, transaction);
    return Execute(index);
}

bool OrvDBUtils::RunW(const wchar_t *statement, int mode, bool showErrors, int index, bool transaction)
{
    // The database takes UTF-8, so every character of the statement survives.
    std::string narrow = rtl::Narrow(statement ? std::wstring_view(statement) : std::wstring_view());
    return Run(narrow, mode, showErrors, index, transaction);
}

bool OrvDBUtils::ExecuteQuery(int index) { return Execute(index); }

bool OrvDBUtils::SelectAll(const char *table, int index)
{
    std::string sql = "SELECT * FROM ";
    sql += table ? table : "";
    return Run(sql, 1, true, index, true);
}

namespace {
// "DROP TABLE name", the name between apostrophes when its second character is ':'.
template <typename S>
S DropTableText(const S &name)
{
    S text;
    for (char c : std::string("DROP TABLE "))
        text.push_back(static_cast<typename S::value_type>(c));
    if (name.size() > 1 && name[1] == ':') {
        text.push_back('\'');
        text += QuoteSqlText(name);
        text.push_back('\'');
    } else {
        text += name;
    }
    return text;
}
} // namespace

bool OrvDBUtils::DropTable(const char *table)
{
    if (table == nullptr)
        return false;
    workA_ = DropTableText(std::string(table));
    return Run(workA_, 0, true, -1, true);
}

bool OrvDBUtils::DropTableW(const wchar_t *table)
{
    if (table == nullptr)
        return false;
    workA_ = rtl::Narrow(DropTableText(std::wstring(table)));
    return Run(workA_, 0, true, -1, true);
}

bool OrvDBUtils::TableExists(const char *) { return false; }

bool OrvDBUtils::TableExistsW(const wchar_t *) { return false; }

int OrvDBUtils::CountRows(const char *table)
{
    std::string sql = "Select Count(*) Counter from ";
    sql += table ? table : "";
    int result = -1;
    if (Run(sql, 1, true, -1, true)) {
        if (db::DataSet *ds = CurrentDataSet())
            result = ds->FieldByName("Counter").AsInteger();
    }
    if (db::DataSet *ds = CurrentDataSet())
        ds->Close();
    return result;
}

int OrvDBUtils::HasRows(const char *table)
{
    if (!TableExists(table))
        return -1;
    return CountRows(table) > 0 ? 1 : 0;
}

bool OrvDBUtils::IndexExists(const char *name)
{
    workA_ = "SELECT * FROM sqlite_master WHERE type='index' and name='";
    workA_ += QuoteSqlText(std::string_view(name ? name : ""));
    workA_ += "' COLLATE NOCASE";
    return Run(workA_, 1, true, -1, true) && RowCount() > 0;
}

const char *OrvDBUtils::SetIndexPrefix(const char *prefix)
{
    if (prefix == nullptr) {
        indexPrefix_.reset();
        return nullptr;
    }
    indexPrefix_ = std::make_unique<std::string>(prefix);
    return indexPrefix_->c_str();
}

bool OrvDBUtils::OpenMasterDetail(int detail, int master, const char *statement)
{
    OrvQueryBase *detailSlot = Query(detail);
    if (detailSlot == nullptr)
        return false;
    if (detailSlot->DataSet())
        detailSlot->DataSet()->Close();
    OrvQueryBase *masterSlot = master == -1 ? nullptr : Query(master);
    if (masterSlot == nullptr)
        return false;
    if (masterSlot->DataSet())
        masterSlot->DataSet()->Close();
    std::string sql = statement ? statement : "";
    Prepare(sql, 1, true, detail, true);
    return true;
}

bool OrvDBUtils::RunBuiltStatement(int index)
{
    OrvQueryBase *slot = Query(index == -1 ? current_ : index);
    workW_ = slot ? slot->Sql() : L"";
    return RunW(workW_.c_str(), 0, true, index, true);
}
