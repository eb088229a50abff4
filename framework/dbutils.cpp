#include "framework/dbutils.h"

#include "framework/apex.h"
#include "framework/orvfile.h"
#include "framework/textexception.h"
#include "platform/ui/ui.h"
#include "platform/rtl/text.h"

#include <sstream>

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
        throw OrvTextException(L"Data set fuori dall'intervallo");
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

// ---- table prototypes ----

namespace {

std::string AsciiUpper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string AsciiLower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Removes the characters up to and including the blank (control characters and
// blanks) at both ends.
std::string TrimControlsAndBlanks(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

// The prefix an "INDEX PREFIX: xxx" header comment names, or nothing.
bool PrefixFromHeaderComment(const std::string &line, std::string &prefix)
{
    static const std::string marker = "INDEX PREFIX:";
    const std::string text = TrimControlsAndBlanks(AsciiUpper(line));
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return false;
    // Past the colon and the one character after it (normally a blank).
    const size_t from = at + marker.size() + 1;
    if (from >= text.size())
        return false;
    const size_t begin = text.find_first_not_of(' ', from);
    if (begin == std::string::npos)
        return false;
    const size_t end = text.find(' ', begin);
    prefix = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    return true;
}

// Reads the prototype's lines whole, with the 7-bit rule of text files: a line the
// file object hands over in pieces of its maximum length is joined again, so a long
// column or index line is never cut into two.
class PrototypeReader {
public:
    explicit PrototypeReader(OrvFile &file) : file_(file) {}

    bool Next(std::string &line)
    {
        line.clear();
        int n = file_.ReadLine(0, true);
        if (n < 0)
            return false;
        const int maximum = file_.RecordLength() + 2;
        line.assign(file_.Line());
        while (n == maximum) { // no line end seen yet: the rest follows
            n = file_.ReadLine(0, true);
            if (n < 0)
                break;
            if (n == 0 && !line.empty() && line.back() == '\r')
                line.pop_back(); // the CR of a CR LF that fell across the cut
            line.append(file_.Line());
        }
        return true;
    }

private:
    OrvFile &file_;
};

// Where the index name of an index line lies: between the end of the first "index " and the
// first " on " (in any letter case). False when either is missing or they come in the wrong order.
bool IndexNameBounds(const std::string &line, size_t &begin, size_t &end)
{
    const std::string lower = AsciiLower(line);
    const size_t index = lower.find("index ");
    const size_t on = lower.find(" on ");
    if (index == std::string::npos || on == std::string::npos || on < index + 6)
        return false;
    begin = index + 6;
    end = on;
    return true;
}

// A statement that creates an index which constrains no row: "CREATE INDEX" (any letter case,
// any blanks between the words) at its start.
bool IsPlainIndex(const std::string &line)
{
    std::istringstream words(AsciiLower(line));
    std::string create, index;
    return words >> create >> index && create == "create" && index == "index";
}

} // namespace

bool OrvDBUtils::CreateTableFromDescriptor(const char *table, const char *prototype, const char *indexPrefix)
{
    return CreateTableFromDescriptor(table, prototype, indexPrefix, nullptr);
}

bool OrvDBUtils::CreateIndex(const std::string &table, std::string line)
{
    size_t nameAt = 0, nameEnd = 0;
    if (!IndexNameBounds(line, nameAt, nameEnd)) {
        ui::ShowError(L"(E) CREAZIONE INDICE: CORREGGI LA SINTASSI");
        return false;
    }
    const std::string name = line.substr(nameAt, nameEnd - nameAt);
    std::string candidate = name;
    for (int counter = 1; IndexExists(candidate.c_str()); ++counter)
        candidate = name + std::to_string(counter);
    line.replace(nameAt, name.size(), candidate);

    const size_t marker = line.find("%TABLE");
    if (marker == std::string::npos)
        return true; // a line that names no table is not run
    line.replace(marker, 6, table);
    if (!Run(line, 0, true, -1, true)) {
        ui::ShowError(L"(E) QUERY DI CREAZIONE INDICE FALLITA: CORREGGI LA SINTASSI");
        return false;
    }
    return true;
}

bool OrvDBUtils::CreateIndexes(const char *table, const std::vector<std::string> &indexes)
{
    for (const std::string &line : indexes)
        if (!CreateIndex(table ? table : "", line))
            return false;
    return true;
}

bool OrvDBUtils::CreateTableFromDescriptor(const char *table, const char *prototype, const char *indexPrefix,
                                           std::vector<std::string> *deferredIndexes)
{
    const std::string tableName = table ? table : "";
    OrvFile file(true);
    try {
        file.SetFileName(prototype ? prototype : "");
        file.SetOpenMode(OrvFile::ModeReadOnly);
        file.SetRecordLength(512);
        file.SetActive(true);
    } catch (const OrvTextException &e) {
        ui::ShowError(e.Text());
        return false;
    }

    // A table that could not be dropped is not created over: the creation could only fail on the
    // old table and say so falsely. The drop's refusal, shown already, is the one thing to say.
    if (!DropTable(tableName.c_str())) {
        file.Close();
        return false;
    }

    std::string create = "CREATE TABLE " + tableName + " (";
    PrototypeReader reader(file);
    std::string line;
    bool header = true; // no line other than a ";" comment read yet
    bool indexSection = false;
    while (reader.Next(line)) {
        if (!line.empty() && line[0] == '[') {
            indexSection = true;
            break;
        }
        if (!line.empty() && line[0] == ';') {
            if (header) {
                std::string prefix;
                if (indexPrefix != nullptr)
                    SetIndexPrefix(indexPrefix);
                else if (PrefixFromHeaderComment(line, prefix))
                    SetIndexPrefix(prefix.c_str());
            }
            continue;
        }
        header = false;
        const size_t begin = line.find_first_not_of(";/");
        if (begin == std::string::npos)
            continue;
        const size_t end = line.find_first_of(";/", begin);
        create += line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    }
    create += ")";
    if (!Run(create, 0, true, -1, true)) {
        ui::ShowError(L"(E) CREAZIONE TABELLA ABORTITA");
        file.Close();
        return false;
    }
    if (!indexSection) {
        file.Close();
        return true;
    }

    while (reader.Next(line)) {
        if (line.empty() || line[0] == '[' || line[0] == ';' || line[0] == ' ')
            continue;
        if (size_t pfx = line.find("%PFX"); pfx != std::string::npos)
            line.replace(pfx, 4, indexPrefix_ ? *indexPrefix_ : std::string());

        size_t nameAt = 0, nameEnd = 0;
        if (!IndexNameBounds(line, nameAt, nameEnd)) {
            ui::ShowError(L"(E) CREAZIONE INDICE: CORREGGI LA SINTASSI");
            file.Close();
            return false;
        }
        // Only a plain index can wait for the rows: a unique index (or any other statement)
        // constrains the rows, so it must stand before them, where INSERT OR IGNORE leaves out
        // a row that breaks it instead of the whole build failing at the end.
        if (deferredIndexes && IsPlainIndex(line)) {
            deferredIndexes->push_back(line);
            continue;
        }
        if (!CreateIndex(tableName, line)) {
            file.Close();
            return false;
        }
    }
    file.Close();
    return true;
}
