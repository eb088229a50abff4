// The shipped table prototypes against every statement the runs build and run on the tables.
#include "app/report/report.h"
#include "app/run/table_prototypes.h"
#include "app/support/workdir.h"
#include "framework/querybase.h"
#include "framework/sqlite_dbutils.h"

using ui::Answer;

using TablesTest = WorkdirBase;

namespace {

// The statements the procedures format themselves and run on the tables. The imports' INSERTs
// (built by the query builder), the report's per-responsible table and the list of report types
// are run below by the code that runs them.
const char *const kStatements[] = {
    "INSERT INTO adempimenti (AdempimentoID, Adempimento) VALUES (3, 'Contabilita')",
    "SELECT MIN(DataIn), count(*) FROM Anagrafiche",
    "SELECT MIN(DataIn), count(*) FROM Competenze",
    "SELECT MIN(DataIn), count(*) FROM Tempistica",
    "SELECT MIN(DataIn), count(*) FROM DateAggiornamento",
    "SELECT Alias_Resp, Alias_Coll, Mandato, Sinonimo, SinonimoDue, LastUpdate, Codice FROM Anagrafiche WHERE "
    "Denominazione='x' COLLATE NOCASE AND AdempimentoID = 3",
    "SELECT Alias_Resp, Alias_Coll, Mandato, Sinonimo, SinonimoDue, LastUpdate, Codice  FROM Anagrafiche WHERE "
    "CognomeNome='x' COLLATE NOCASE AND AdempimentoID = 3",
    "SELECT Codice, Sinonimo, SinonimoDue FROM Anagrafiche",
    "SELECT Adempimento FROM Anagrafiche WHERE Denominazione='x' COLLATE NOCASE",
    "SELECT Sinonimo, Tempo_HH, Tempo_MM, TotMinuti FROM Tempistica WHERE Sinonimo='x' COLLATE NOCASE ",
    "SELECT Fatturato, CostoDiretto, CostoAziendale FROM Competenze WHERE Sinonimo='x' COLLATE NOCASE ",
    "SELECT CostoDiretto, CostoAziendale FROM Tempistica WHERE Sinonimo='x' COLLATE NOCASE ",
    "SELECT DataAggio FROM DateAggiornamento WHERE Codice='x' COLLATE NOCASE",
    "Update Competenze SET (CostoAziendale, CostoDiretto)= (SELECT CostoAziendale, CostoDiretto FROM Tempistica "
    "\t\t\t\t\t\t\t\t\t\t  WHERE Tempistica.Sinonimo = Competenze.Sinonimo) WHERE EXISTS (SELECT * FROM Tempistica "
    "WHERE Tempistica.Sinonimo = Competenze.Sinonimo)",
    "UPDATE SinotticaResp SET Posizioni = Posizioni + 1, RigheContabili = RigheContabili + 2, Compensi = Compensi + "
    "3.50 WHERE Alias_Resp='g'",
    "SELECT * FROM SinotticaResp ORDER BY Responsabile",
    "SELECT nazione, EU FROM nazioni WHERE ISO='IT'",
};

// One row of an import, as the imports build and run it: column by column on the query slot,
// the load date last.
struct Column {
    const wchar_t *name;
    enum { Text, Int, Real } kind;
    const wchar_t *text;
    double number;
};
bool InsertLikeAnImport(OrvSQLite_DBUtils &db, const wchar_t *table, std::initializer_list<Column> columns)
{
    OrvQueryBase *q = db.Query(0);
    q->SetTable(table);
    q->Reset(false);
    for (const Column &c : columns) {
        if (c.kind == Column::Text)
            q->AddText(c.name, c.text, false);
        else if (c.kind == Column::Int)
            q->AddInt(c.name, static_cast<int32_t>(c.number), false);
        else
            q->AddReal(c.name, c.number, false);
    }
    q->AddNow(L"DataIn", 0);
    return db.RunBuiltStatement(0);
}

class SilentHost : public RunHost {
public:
    void Memo(const std::wstring &) override {}
    void Progress(int, int) override {}
};

} // namespace

// The shipped prototypes make every table the procedures use, with every column their
// statements name; numbers compare and order as numbers, the work table counts from 0.
TEST_F(TablesTest, ShippedPrototypesServeEveryStatement)
{
    OrvSQLite_DBUtils base(3, 0);
    base.SetDatabase(DatabasePath().string().c_str());
    base.Connect(true);
    const TablePrototypes prototypes(base, (root / "pattern").string());
    const char *const tables[][3] = {
        {"Anagrafiche", "anagrafiche_SQLite", "ana"},   {"Accoppiamenti", "accoppiamenti_SQLite", "acc"},
        {"Adempimenti", "adempimenti_SQLite", "adm"},   {"Competenze", "competenze_SQLite", "cmp"},
        {"Tempistica", "tempistica_SQLite", "tim"},     {"DateAggiornamento", "DateAggiornamento_SQLite", "date"},
        {"SinotticaResp", "SinotticaResp_SQLite", "srp"},
    };
    for (auto &t : tables)
        EXPECT_TRUE(prototypes.Recreate(t[0], t[1], t[2])) << t[0];

    // The imports' rows, with the columns each one writes.
    using C = Column;
    EXPECT_TRUE(InsertLikeAnImport(base, L"Anagrafiche",
                                   {{L"AdempimentoID", C::Real, nullptr, 3}, {L"Adempimento", C::Text, L"a", 0},
                                    {L"Codice", C::Text, L"b", 0}, {L"CognomeNome", C::Text, L"c", 0},
                                    {L"Sinonimo", C::Text, L"d", 0}, {L"Denominazione", C::Text, L"e", 0},
                                    {L"SinonimoDue", C::Text, L"", 0}, {L"Responsabile", C::Text, L"Rossi Mario (RM)", 0},
                                    {L"Alias_Resp", C::Text, L"g", 0}, {L"Collaboratore", C::Text, L"h", 0},
                                    {L"Alias_Coll", C::Text, L"i", 0}, {L"Nomecampo", C::Text, L"j", 0},
                                    {L"Mandato", C::Real, nullptr, 1.5}}));
    EXPECT_TRUE(InsertLikeAnImport(base, L"Competenze",
                                   {{L"Codice", C::Text, L"a", 0}, {L"Denominazione", C::Text, L"b", 0},
                                    {L"Sinonimo", C::Text, L"c", 0}, {L"Fatturato", C::Real, nullptr, 1}}));
    EXPECT_TRUE(InsertLikeAnImport(base, L"Tempistica",
                                   {{L"Codice", C::Text, L"a", 0}, {L"Denominazione", C::Text, L"b", 0},
                                    {L"Sinonimo", C::Text, L"c", 0}, {L"TempoRaw", C::Text, L"1 ore 30 min", 0},
                                    {L"Tempo_HH", C::Int, nullptr, 1}, {L"Tempo_MM", C::Int, nullptr, 30},
                                    {L"TotMinuti", C::Int, nullptr, 90}, {L"CostoDiretto", C::Real, nullptr, 1},
                                    {L"CostoAziendale", C::Real, nullptr, 2}}));
    EXPECT_TRUE(InsertLikeAnImport(base, L"DateAggiornamento",
                                   {{L"Codice", C::Text, L"00000012", 0}, {L"Esterno", C::Text, L"E", 0},
                                    {L"DataAggio", C::Text, L"2024-05-31", 0}}));
    // The report's per-responsible table, as a report run rebuilds it.
    SilentHost host;
    ReportSettings settings;
    settings.patternFolder = (root / "pattern").string();
    ReportRun run(settings, base, host);
    EXPECT_TRUE(run.FillRespTable());

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((root / "pattern" / "StudioVelmora.db").string().c_str(), &db), SQLITE_OK);
    for (const char *sql : kStatements) {
        char *err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << sql << "\n" << (err ? err : "");
        sqlite3_free(err);
    }
    auto scalar = [&](const char *sql) {
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sql;
        std::string v;
        if (st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            v = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return v;
    };
    EXPECT_EQ(scalar("SELECT count(*) FROM Anagrafiche WHERE AdempimentoID = 3"), "1");
    // One row per responsible, numbered from 1, its name rewritten, its counters from 0 (the
    // UPDATE above added to them).
    EXPECT_EQ(scalar("SELECT progr || '/' || Alias_Resp || '/' || Responsabile FROM SinotticaResp"), "1/g/RM");
    EXPECT_EQ(scalar("SELECT Posizioni || '/' || RigheContabili || '/' || Compensi FROM SinotticaResp"), "1/2/3.5");
    EXPECT_EQ(scalar("SELECT DataAggio FROM DateAggiornamento"), "2024-05-31");
    EXPECT_EQ(scalar("SELECT CostoDiretto FROM Competenze"), "1.0");
    EXPECT_EQ(scalar("SELECT nazione FROM nazioni WHERE ISO='VA'"), "Città del Vaticano");
    // The report types in the order of their numbers: 10 after 9.
    sqlite3_exec(db, "INSERT INTO Adempimenti VALUES (10, 'x'), (9, 'y')", nullptr, nullptr, nullptr);
    EXPECT_EQ(scalar("SELECT group_concat(Adempimento) FROM (SELECT Adempimento FROM Adempimenti ORDER By AdempimentoID)"),
              "Contabilita,y,x");
    sqlite3_close(db);

    // A prototype that is not there: a box, and the table is left alone.
    user.ExpectBox(L"Errore!", Answer::Ok, L"non esiste nella cartella dei 'pattern'");
    EXPECT_FALSE(prototypes.Recreate("Anagrafiche", "manca_SQLite", "ana"));
    EXPECT_EQ(base.CountRows("Anagrafiche"), 1);
    EXPECT_EQ(user.Verify(), "");
}
