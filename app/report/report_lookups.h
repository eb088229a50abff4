#pragma once
// What the report asks the database about a row's subject: who the subject is for the chosen
// obligation and which other obligations it has (Anagrafiche), its working times (Tempistica),
// its paid amount and costs (Competenze, Tempistica), and the condition that keeps each fees
// row to the costs of its own client in the report's cost update.
//
// Every value reaches the SQL text through the quoting function. A failed statement is said at
// once (its box and log line) and ends the lookup as Failed: the run then fails, so no
// half-distributed report is ever saved. The lookups keep no state of a row: the row and what
// was found of it are the caller's values.
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class OrvSQLite_DBUtils;
class RunHost;

// The report row the pass is at, as the lookups and the row's steps need it.
struct RowValues {
    int row = 0;       // on the report sheet, from 0
    std::wstring code; // the client code, without the blanks around it; empty when the row has none
    std::wstring name; // the subject's name as the report writes it
    // The row as the messages number it.
    int Number() const { return row + 1; }
};

// The row's amounts: the competence (the mandate's share or the paid amount) and the costs.
struct RowAmounts {
    double dCompetence = 0, dDirectCost = 0, dCompanyCost = 0;
};

class ReportLookups {
public:
    // anaMaxLen: the name-length setting the imports cut names and keys to; adempimentoId: the
    // chosen obligation.
    ReportLookups(OrvSQLite_DBUtils &db, RunHost &host, int anaMaxLen, int adempimentoId);

    // How a lookup ended. SkipRow: several clients of the name, and the row's code singles out
    // none of them (the row is logged and left as it is). Failed: a statement failed, the run
    // stops.
    enum class Lookup { Found, NotFound, SkipRow, Failed };
    // What the master data say of the row's subject.
    struct Subject {
        std::wstring aliasResp, aliasColl;
        std::optional<double> mandate; // the yearly mandate; none when the master data give none
        std::wstring key1, key2;       // Sinonimo and SinonimoDue (empty when there is none)
        std::wstring code;             // the client's code in the master data
    };
    struct WorkingTime {
        int hours = 0, minutes = 0, totalMinutes = 0;
    };

    // The row's subject for the chosen obligation: Found, NotFound, SkipRow or Failed.
    Lookup FindSubject(const RowValues &row, Subject &subject);
    // The obligations of the row's subject, for a subject not found for the chosen one: of the
    // row's own client when the name is shared, of every client of the name when the code singles
    // out none. False after a failed statement.
    bool OtherAdempimenti(const RowValues &row, std::vector<std::wstring> &obligations);
    // The subject's working times: Found, NotFound or Failed.
    Lookup CercaTempo(const RowValues &row, const Subject &subject, WorkingTime &time);
    // The paid amount and the costs (all three amounts), or the costs alone; the amounts are
    // set only when Found.
    Lookup CercaImportoPagato(const RowValues &row, const Subject &subject, RowAmounts &amounts);
    Lookup CercaCosti(const RowValues &row, const Subject &subject, RowAmounts &amounts);

    // What the cost update adds to its match of Competenze and Tempistica by name key: a fees row
    // whose key clients of different codes share takes the costs of its own client's row only.
    // Empty when no key is shared; false when the master data could not be read.
    bool OwnClientCostsCondition(std::wstring &condition);

    // A key as the imports store it in Tempistica and Competenze: cut to the name-length setting.
    std::wstring StoredKey(const std::wstring &key) const;
    // The name keys (as StoredKey cuts them, letters folded as COLLATE NOCASE compares them) that
    // clients of different codes share in the master data. Read once, when first asked; null
    // after a failed statement.
    using SharedKeys = std::unordered_set<std::wstring>;
    const SharedKeys *SharedNameKeys();

private:
    // One key lookup in Tempistica or Competenze: its statement and messages.
    struct KeyLookup;
    // Found: the row is the database's active data set.
    Lookup RunKeyLookup(const KeyLookup &lookup, const RowValues &row, const Subject &subject);
    // The condition that narrows a statement on Anagrafiche to the row's client code: for a name
    // that several clients share.
    static std::wstring RowCodeCondition(const RowValues &row);
    bool RunSql(const std::wstring &sql);
    void Fail(const std::wstring &boxText, const std::wstring &logText);

    OrvSQLite_DBUtils &db_;
    RunHost &host_;
    int anaMaxLen_;
    int adempimentoId_;
    std::optional<SharedKeys> sharedKeys_;
};
