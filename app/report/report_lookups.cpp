// The questions the report asks the database about a row's subject, and the cost update's match
// of each fees row with its own client's working times.
#include "app/report/report_lookups.h"

#include <cstdlib>
#include <unordered_map>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "app/run/client_code.h"
#include "app/run/run_host.h"
#include "framework/apex.h"
#include "framework/dbutils.h"
#include "framework/sqlite_dbutils.h"
#include "platform/database/dataset.h"
#include "platform/ui/ui.h"

namespace {

std::wstring Cut(const std::wstring &text, int maxChars)
{
    if (maxChars < 0 || text.size() <= static_cast<size_t>(maxChars))
        return text;
    return text.substr(0, static_cast<size_t>(maxChars));
}

// The mandate as the master data hold it: a number, or a text with a decimal comma.
std::optional<double> Mandate(const db::Value &mandato)
{
    if (mandato.IsNull())
        return std::nullopt;
    if (mandato.Type() != db::ValueType::Text)
        return mandato.AsReal();
    std::string t = mandato.AsText();
    if (size_t comma = t.find(','); comma != std::string::npos)
        t[comma] = '.';
    return std::strtod(t.c_str(), nullptr);
}

} // namespace

ReportLookups::ReportLookups(OrvSQLite_DBUtils &db, RunHost &host, int anaMaxLen, int adempimentoId)
    : db_(db), host_(host), anaMaxLen_(anaMaxLen), adempimentoId_(adempimentoId)
{
}

bool ReportLookups::RunSql(const std::wstring &sql)
{
    return db_.RunW(sql.c_str(), 1, true, -1, true);
}

void ReportLookups::Fail(const std::wstring &boxText, const std::wstring &logText)
{
    ui::ShowError(boxText);
    host_.Log(run::kError, logText);
}

std::wstring ReportLookups::StoredKey(const std::wstring &key) const
{
    // The working-times and fees imports store their keys cut to the name-length setting, the
    // master data stores them whole: cut the same way before comparing.
    return Cut(key, anaMaxLen_);
}

std::wstring ReportLookups::RowCodeCondition(const RowValues &row)
{
    return L" AND " + run::ClientCodeCondition(L"Codice", row.code);
}

ReportLookups::Lookup ReportLookups::FindSubject(const RowValues &row, Subject &subject)
{
    const std::wstring number = std::to_wstring(row.Number());
    // The subject is looked for by the name as the report writes it, then by the form surname,
    // blank, first name; each lookup runs its statement, and the same one narrowed to the row's
    // client code when the name alone finds several clients.
    struct NameLookup {
        const wchar_t *statement; // with {} for the table, the name and the obligation
        std::wstring name;
    };
    const NameLookup lookups[] = {
        {L"SELECT Alias_Resp, Alias_Coll, Mandato, Sinonimo, SinonimoDue, LastUpdate, Codice FROM {} WHERE "
         L"Denominazione='{}' COLLATE NOCASE AND AdempimentoID = {}",
         Cut(row.name, anaMaxLen_)},
        {L"SELECT Alias_Resp, Alias_Coll, Mandato, Sinonimo, SinonimoDue, LastUpdate, Codice  FROM {} WHERE "
         L"CognomeNome='{}' COLLATE NOCASE AND AdempimentoID = {}",
         row.name},
    };
    auto failed = [&] {
        Fail(L"Query di ricerca Codice Cliente errata",
             L"Riga " + number + L": Query di ricerca Codice Cliente errata");
        return Lookup::Failed;
    };
    auto foundRow = [&] {
        db::DataSet *ds = db_.ActiveDataSet();
        subject.aliasResp = ds->Fields(0).AsWideString();
        subject.aliasColl = ds->Fields(1).AsWideString();
        subject.mandate = Mandate(ds->Fields(2).Get());
        subject.key1 = ds->Fields(3).AsWideString();
        subject.key2 = ds->Fields(4).IsNull() ? std::wstring() : ds->Fields(4).AsWideString();
        // As an older import may have stored it, with blanks that are no part of it.
        subject.code = run::CodeWithoutBlanks(ds->Fields(6).AsWideString());
        return Lookup::Found;
    };
    for (const NameLookup &lookup : lookups) {
        const std::wstring sql = fmt::format(fmt::runtime(std::wstring_view(lookup.statement)), L"Anagrafiche",
                                             QuoteSqlText(lookup.name), adempimentoId_);
        if (!RunSql(sql))
            return failed();
        if (db_.RowCount() == 1)
            return foundRow();
        if (db_.RowCount() == 0)
            continue;
        // Still undecided: the row stays as it is on the report sheet. No box: a report of
        // thousands of rows would stop at each one; the pass counts them for the memo.
        if (row.code.empty()) {
            host_.Log(run::kError, fmt::format(L"Riga {}: Soggetto anagrafico con più ricorrenze per questo "
                                               L"adempimento e la riga non ha un codice cliente: riga non distribuita",
                                               number));
            return Lookup::SkipRow;
        }
        // Two clients may share a name (under one obligation, too): the row's client code tells
        // them apart, however many leading zeros each workbook writes.
        if (!RunSql(sql + RowCodeCondition(row)))
            return failed();
        if (db_.RowCount() == 1)
            return foundRow();
        host_.Log(run::kError,
                  fmt::format(L"Riga {}: Soggetto anagrafico con più ricorrenze per questo adempimento e {} con il "
                              L"codice {}: riga non distribuita",
                              number, db_.RowCount() == 0 ? L"nessuna" : L"più d'una", row.code));
        return Lookup::SkipRow;
    }
    return Lookup::NotFound;
}

bool ReportLookups::OtherAdempimenti(const RowValues &row, std::vector<std::wstring> &obligations)
{
    const std::wstring sql = fmt::format(L"SELECT Adempimento FROM {} WHERE Denominazione='{}' COLLATE NOCASE",
                                         L"Anagrafiche", QuoteSqlText(Cut(row.name, anaMaxLen_)));
    auto read = [&](const std::wstring &statement) {
        if (!RunSql(statement)) {
            Fail(L"Query di ricerca Codice Cliente errata",
                 fmt::format(L"Riga {}: Query di ricerca Codice Cliente errata", row.Number()));
            return false;
        }
        obligations.clear();
        db::DataSet *ds = db_.ActiveDataSet();
        for (ds->First(); !ds->Eof(); ds->Next())
            obligations.push_back(ds->Fields(0).AsWideString());
        return true;
    };
    if (!read(sql))
        return false;
    // Several rows may belong to several clients of this name: the row's client code keeps its
    // own; when no row carries the code, every obligation of the name is listed.
    if (obligations.size() > 1) {
        const std::vector<std::wstring> byName = obligations;
        if (!read(sql + RowCodeCondition(row)))
            return false;
        if (obligations.empty())
            obligations = byName;
    }
    return true;
}

// One key lookup: the first key, then the second when the first finds nothing.
struct ReportLookups::KeyLookup {
    const wchar_t *statement;     // with {} for the table and the key
    const wchar_t *table;
    const wchar_t *notFoundNoSecond;
    const wchar_t *notFoundSecond;
    const wchar_t *several;
    const wchar_t *failed;
};

const ReportLookups::SharedKeys *ReportLookups::SharedNameKeys()
{
    if (sharedKeys_)
        return &*sharedKeys_;
    SharedKeys shared;
    // Without master data no client shares anything (and no subject is found either).
    if (db_.TableExists("Anagrafiche")) {
        if (!RunSql(L"SELECT Codice, Sinonimo, SinonimoDue FROM Anagrafiche"))
            return nullptr;
        // The clients of each key, by their codes; rows without a code count as one client more,
        // which nobody's code singles out.
        std::unordered_map<std::wstring, std::unordered_set<std::wstring>> clients;
        db::DataSet *ds = db_.ActiveDataSet();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const std::wstring code = run::ClientCodeKey(ds->Fields(0).AsWideString());
            for (int f : {1, 2})
                if (const std::wstring key = StoredKey(ds->Fields(f).AsWideString()); !key.empty())
                    clients[run::NoCaseFolded(key)].insert(code);
        }
        for (const auto &[key, codes] : clients)
            if (codes.size() > 1)
                shared.insert(key);
    }
    sharedKeys_ = std::move(shared);
    return &*sharedKeys_;
}

bool ReportLookups::OwnClientCostsCondition(std::wstring &condition)
{
    condition.clear();
    const SharedKeys *shared = SharedNameKeys();
    if (!shared)
        return false;
    if (shared->empty())
        return true;
    std::wstring keys;
    for (const std::wstring &key : *shared)
        keys += (keys.empty() ? L"'" : L", '") + QuoteSqlText(key) + L"'";
    condition = L" AND (Competenze.Sinonimo COLLATE NOCASE NOT IN (" + keys + L") OR " +
                run::SameClientCodeColumns(L"Tempistica.Codice", L"Competenze.Codice") + L")";
    return true;
}

ReportLookups::Lookup ReportLookups::RunKeyLookup(const KeyLookup &k, const RowValues &row, const Subject &subject)
{
    const SharedKeys *shared = SharedNameKeys();
    if (!shared)
        return Lookup::Failed;
    auto message = [&](const wchar_t *text, const std::wstring &key) {
        std::wstring line = fmt::format(fmt::runtime(std::wstring_view(text)), row.Number(), key);
        host_.Log(run::kError, line);
        host_.Memo(line);
    };
    // A key that clients of different codes share finds only the rows of the subject's own code:
    // a namesake's figures are never taken for its own. A key of its own finds its rows however
    // their code is written.
    auto sharedWithOthers = [&](const std::wstring &key) { return shared->contains(run::NoCaseFolded(key)); };
    const std::wstring keys[2] = {StoredKey(subject.key1), StoredKey(subject.key2)};
    std::wstring said; // the key last tried, as the messages show it
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && keys[1].empty()) {
            message(k.notFoundNoSecond, said);
            return Lookup::NotFound;
        }
        std::wstring sql = fmt::format(fmt::runtime(std::wstring_view(k.statement)), k.table, QuoteSqlText(keys[i]));
        said = keys[i];
        if (sharedWithOthers(keys[i])) {
            sql += L"AND " + run::ClientCodeCondition(L"Codice", subject.code);
            said += subject.code.empty() ? L", senza codice" : L", codice " + subject.code;
        }
        if (!RunSql(sql)) {
            Fail(k.failed, k.failed);
            return Lookup::Failed;
        }
        int n = db_.RowCount();
        if (n == 1)
            return Lookup::Found;
        if (n > 1) {
            message(k.several, said);
            return Lookup::NotFound;
        }
    }
    message(k.notFoundSecond, said);
    return Lookup::NotFound;
}

ReportLookups::Lookup ReportLookups::CercaTempo(const RowValues &row, const Subject &subject, WorkingTime &time)
{
    static const KeyLookup k{
        L"SELECT Sinonimo, Tempo_HH, Tempo_MM, TotMinuti FROM {} WHERE Sinonimo='{}' COLLATE NOCASE ",
        L"Tempistica",
        L"Riga {}: Soggetto anagrafico ({}) non trovato nella tabella tempistica",
        L"Riga {}: Soggetto anagrafico ({}) non trovato nella tabella tempistica",
        L"Riga {}: Soggetto anagrafico ({}) con più ricorrenze nella tabella tempistica",
        L"CercaTempo: Query di ricerca Codice Cliente errata"};
    const Lookup lookup = RunKeyLookup(k, row, subject);
    if (lookup == Lookup::Found) {
        db::DataSet *ds = db_.ActiveDataSet();
        time.hours = ds->Fields(1).AsInteger();
        time.minutes = ds->Fields(2).AsInteger();
        time.totalMinutes = ds->Fields(3).AsInteger();
    }
    return lookup;
}

ReportLookups::Lookup ReportLookups::CercaImportoPagato(const RowValues &row, const Subject &subject,
                                                        RowAmounts &amounts)
{
    static const KeyLookup k{
        L"SELECT Fatturato, CostoDiretto, CostoAziendale FROM {} WHERE Sinonimo='{}' COLLATE NOCASE ",
        L"Competenze",
        L"Riga {}: Soggetto anagrafico ({}) non trovato nella tabella Competenze",
        L"Riga {}: Soggetto anagrafico ({}) non trovato nella tabella competenze",
        L"Riga {}: Soggetto anagrafico ({}) con più ricorrenze nella tabella competenze",
        L"CercaImportoPagato: Query di ricerca Cliente errata"};
    const Lookup lookup = RunKeyLookup(k, row, subject);
    if (lookup == Lookup::Found) {
        db::DataSet *ds = db_.ActiveDataSet();
        amounts.dCompetence = ds->Fields(0).AsFloat();
        amounts.dDirectCost = ds->Fields(1).AsFloat();
        amounts.dCompanyCost = ds->Fields(2).AsFloat();
    }
    return lookup;
}

ReportLookups::Lookup ReportLookups::CercaCosti(const RowValues &row, const Subject &subject, RowAmounts &amounts)
{
    static const KeyLookup k{
        L"SELECT CostoDiretto, CostoAziendale FROM {} WHERE Sinonimo='{}' COLLATE NOCASE ",
        L"Tempistica",
        L"Riga {}: Soggetto anagrafico ({}) non trovato nella tabella Tempistica",
        L"Riga {}: Soggetto anagrafico ({}) non trovato nella tabella Tempistica",
        L"Riga {}: Soggetto anagrafico ({}) con più ricorrenze nella tabella Tempistica",
        L"CercaCosti: Query di ricerca Cliente errata"};
    const Lookup lookup = RunKeyLookup(k, row, subject);
    if (lookup == Lookup::Found) {
        db::DataSet *ds = db_.ActiveDataSet();
        amounts.dDirectCost = ds->Fields(0).AsFloat();
        amounts.dCompanyCost = ds->Fields(1).AsFloat();
    }
    return lookup;
}
