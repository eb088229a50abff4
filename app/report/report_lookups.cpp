// The four questions the row pass asks the database about a row's subject. Every value reaches
// the SQL text through the quoting function; a failed statement fails the run (Lookup::Failed, or
// false with the run marked failed), so no half-distributed report is ever saved.
#include <cstdlib>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "app/report/report.h"
#include "app/run/client_code.h"
#include "framework/apex.h"
#include "framework/dbutils.h"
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

std::wstring ReportRun::StoredKey(const std::wstring &key) const
{
    // The working-times and fees imports store their keys cut to the name-length setting, the
    // master data stores them whole: cut the same way before comparing.
    return Cut(key, s_.anaMaxLen);
}

std::wstring ReportRun::RowCodeCondition() const
{
    return L" AND " + run::ClientCodeCondition(L"Codice", sRowCode);
}

ReportRun::Lookup ReportRun::FindSubject(const std::wstring &name, Subject &subject)
{
    const std::wstring row = std::to_wstring(nRow + 1);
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
         Cut(name, s_.anaMaxLen)},
        {L"SELECT Alias_Resp, Alias_Coll, Mandato, Sinonimo, SinonimoDue, LastUpdate, Codice  FROM {} WHERE "
         L"CognomeNome='{}' COLLATE NOCASE AND AdempimentoID = {}",
         name},
    };
    auto failed = [&] {
        Fail(L"Query di ricerca Codice Cliente errata", L"Riga " + row + L": Query di ricerca Codice Cliente errata");
        return Lookup::Failed;
    };
    auto foundRow = [&] {
        db::DataSet *ds = db_.ActiveDataSet();
        subject.aliasResp = ds->Fields(0).AsWideString();
        subject.aliasColl = ds->Fields(1).AsWideString();
        subject.mandate = Mandate(ds->Fields(2).Get());
        subject.key1 = ds->Fields(3).AsWideString();
        subject.key2 = ds->Fields(4).IsNull() ? std::wstring() : ds->Fields(4).AsWideString();
        subject.code = ds->Fields(6).AsWideString();
        return Lookup::Found;
    };
    for (const NameLookup &lookup : lookups) {
        const std::wstring sql = fmt::format(fmt::runtime(std::wstring_view(lookup.statement)), L"Anagrafiche",
                                             QuoteSqlText(lookup.name), s_.adempimentoId);
        if (!RunSql(sql, 1))
            return failed();
        if (db_.RowCount() == 1)
            return foundRow();
        if (db_.RowCount() == 0)
            continue;
        // Still undecided: the row stays as it is on the report sheet. No box: a report of
        // thousands of rows would stop at each one; the pass counts them for the memo.
        if (sRowCode.empty()) {
            host_.Log(run::kError, fmt::format(L"Riga {}: Soggetto anagrafico con più ricorrenze per questo "
                                               L"adempimento e la riga non ha un codice cliente: riga non distribuita",
                                               row));
            return Lookup::SkipRow;
        }
        // Two clients may share a name (under one obligation, too): the row's client code tells
        // them apart, however many leading zeros each workbook writes.
        if (!RunSql(sql + RowCodeCondition(), 1))
            return failed();
        if (db_.RowCount() == 1)
            return foundRow();
        host_.Log(run::kError,
                  fmt::format(L"Riga {}: Soggetto anagrafico con più ricorrenze per questo adempimento e {} con il "
                              L"codice {}: riga non distribuita",
                              row, db_.RowCount() == 0 ? L"nessuna" : L"più d'una", sRowCode));
        return Lookup::SkipRow;
    }
    return Lookup::NotFound;
}

// One key lookup: the first key, then the second when the first finds nothing.
struct ReportRun::KeyLookup {
    const wchar_t *statement;     // with {} for the table and the key
    const wchar_t *table;
    const wchar_t *notFoundNoSecond;
    const wchar_t *notFoundSecond;
    const wchar_t *several;
    const wchar_t *failed;
};

const ReportRun::SharedKeys *ReportRun::SharedNameKeys()
{
    if (sharedKeys_)
        return &*sharedKeys_;
    SharedKeys shared;
    // Without master data no client shares anything (and no subject is found either).
    if (db_.TableExists("Anagrafiche")) {
        if (!RunSql(L"SELECT Codice, Sinonimo, SinonimoDue FROM Anagrafiche", 1))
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

bool ReportRun::OwnClientCostsCondition(std::wstring &condition)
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

// Found: the row is the active data set. Failed: the run is marked failed.
ReportRun::Lookup ReportRun::RunKeyLookup(const KeyLookup &k, const Subject &subject)
{
    auto failed = [&] {
        lookupFailed_ = true;
        return Lookup::Failed;
    };
    const SharedKeys *shared = SharedNameKeys();
    if (!shared)
        return failed();
    auto message = [&](const wchar_t *text, const std::wstring &key) {
        std::wstring line = fmt::format(fmt::runtime(std::wstring_view(text)), nRow + 1, key);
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
        if (!RunSql(sql, 1)) {
            ui::ShowError(k.failed);
            host_.Log(run::kError, k.failed);
            return failed();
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

ReportRun::Lookup ReportRun::CercaTempo(const Subject &subject, WorkingTime &time)
{
    static const KeyLookup k{
        L"SELECT Sinonimo, Tempo_HH, Tempo_MM, TotMinuti FROM {} WHERE Sinonimo='{}' COLLATE NOCASE ",
        L"Tempistica",
        L"Riga {}: Soggetto anagrafico ({}) non trovato nella tabella tempistica",
        L"Riga {}: Soggetto anagrafico ({}) non trovato nella tabella tempistica",
        L"Riga {}: Soggetto anagrafico ({}) con più ricorrenze nella tabella tempistica",
        L"CercaTempo: Query di ricerca Codice Cliente errata"};
    const Lookup lookup = RunKeyLookup(k, subject);
    if (lookup == Lookup::Found) {
        db::DataSet *ds = db_.ActiveDataSet();
        time.hours = ds->Fields(1).AsInteger();
        time.minutes = ds->Fields(2).AsInteger();
        time.totalMinutes = ds->Fields(3).AsInteger();
    }
    return lookup;
}

bool ReportRun::CercaImportoPagato(const Subject &subject)
{
    static const KeyLookup k{
        L"SELECT Fatturato, CostoDiretto, CostoAziendale FROM {} WHERE Sinonimo='{}' COLLATE NOCASE ",
        L"Competenze",
        L"Riga {}: Soggetto anagrafico ({}) non trovato nella tabella Competenze",
        L"Riga {}: Soggetto anagrafico ({}) non trovato nella tabella competenze",
        L"Riga {}: Soggetto anagrafico ({}) con più ricorrenze nella tabella competenze",
        L"CercaImportoPagato: Query di ricerca Cliente errata"};
    if (RunKeyLookup(k, subject) != Lookup::Found)
        return false;
    db::DataSet *ds = db_.ActiveDataSet();
    dCompetence = ds->Fields(0).AsFloat();
    dDirectCost = ds->Fields(1).AsFloat();
    dCompanyCost = ds->Fields(2).AsFloat();
    return true;
}

void ReportRun::CercaCosti(const Subject &subject)
{
    static const KeyLookup k{
        L"SELECT CostoDiretto, CostoAziendale FROM {} WHERE Sinonimo='{}' COLLATE NOCASE ",
        L"Tempistica",
        L"Riga {}: Soggetto anagrafico ({}) non trovato nella tabella Tempistica",
        L"Riga {}: Soggetto anagrafico ({}) non trovato nella tabella Tempistica",
        L"Riga {}: Soggetto anagrafico ({}) con più ricorrenze nella tabella Tempistica",
        L"CercaCosti: Query di ricerca Cliente errata"};
    if (RunKeyLookup(k, subject) != Lookup::Found)
        return;
    db::DataSet *ds = db_.ActiveDataSet();
    dDirectCost = ds->Fields(0).AsFloat();
    dCompanyCost = ds->Fields(1).AsFloat();
}
