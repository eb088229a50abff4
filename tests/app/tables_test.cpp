/*
 * Starts the main window in the temp working folder and has it create each table from its shipped
 * prototype. It then opens the database file on its own connection, runs every statement the
 * procedures issue, and reads back values that show how numbers, dates and copied costs are stored
 * and ordered. Finally it asks for a prototype that does not exist, which must bring an error box
 * and leave the table as it was.
 */
#include <QCheckBox>

#include "ui_zt_interface_frm.h"
#include "workdir_fixture.h"

using ui::Answer;

using TablesTest = WorkdirTest;

namespace {

// Every statement the procedures run on the tables, as they format them.
const char *const kStatements[] = {
    "INSERT INTO adempimenti (AdempimentoID, Adempimento) VALUES (3, 'Contabilita')",
    "SELECT Adempimento FROM Adempimenti ORDER By AdempimentoID",
    "SELECT MIN(DataIn), count(*) FROM Anagrafiche",
    "SELECT MIN(DataIn), count(*) FROM Competenze",
    "SELECT MIN(DataIn), count(*) FROM Tempistica",
    "SELECT MIN(DataIn), count(*) FROM DateAggiornamento",
    "INSERT OR IGNORE INTO Anagrafiche (AdempimentoID, Adempimento, Codice, CognomeNome, Sinonimo, Denominazione, "
    "SinonimoDue, Responsabile, Alias_Resp, Collaboratore, Alias_Coll, Nomecampo, Mandato, DataIn) VALUES "
    "(3.000000, 'a', 'b', 'c', 'd', 'e', NULL, 'f', 'g', 'h', 'i', 'j', 1.500000, Date('now'))",
    "SELECT Alias_Resp, Alias_Coll, Mandato, Sinonimo, SinonimoDue, LastUpdate FROM Anagrafiche WHERE "
    "Denominazione='x' COLLATE NOCASE AND AdempimentoID = 3",
    "SELECT Alias_Resp, Alias_Coll, Mandato, Sinonimo, SinonimoDue, LastUpdate  FROM Anagrafiche WHERE "
    "CognomeNome='x' COLLATE NOCASE AND AdempimentoID = 3",
    "SELECT Adempimento FROM Anagrafiche WHERE Denominazione='x' COLLATE NOCASE",
    "INSERT OR IGNORE INTO Competenze (Codice, Denominazione, Sinonimo, Fatturato, DataIn) VALUES "
    "('a', 'b', 'c', 1.000000, Date('now'))",
    "INSERT OR IGNORE INTO Tempistica (Codice, Denominazione, Sinonimo, TempoRaw, Tempo_HH, Tempo_MM, TotMinuti, "
    "CostoDiretto, CostoAziendale, DataIn) VALUES ('a', 'b', 'c', '1:30', 1, 30, 90, 1.000000, 2.000000, Date('now'))",
    "INSERT OR IGNORE INTO DateAggiornamento (Codice, Esterno, DataAggio, DataIn) VALUES "
    "('00000012', 'E', '2024-05-31', Date('now'))",
    "SELECT Sinonimo, Tempo_HH, Tempo_MM, TotMinuti FROM Tempistica WHERE Sinonimo='x' COLLATE NOCASE ",
    "SELECT Fatturato, CostoDiretto, CostoAziendale FROM Competenze WHERE Sinonimo='x' COLLATE NOCASE ",
    "SELECT CostoDiretto, CostoAziendale FROM Tempistica WHERE Sinonimo='x' COLLATE NOCASE ",
    "SELECT DataAggio FROM DateAggiornamento WHERE Codice='x' COLLATE NOCASE",
    "Update Competenze SET (CostoAziendale, CostoDiretto)= (SELECT CostoAziendale, CostoDiretto FROM Tempistica "
    "\t\t\t\t\t\t\t\t\t\t  WHERE Tempistica.Sinonimo = Competenze.Sinonimo) WHERE EXISTS (SELECT * FROM Tempistica "
    "WHERE Tempistica.Sinonimo = Competenze.Sinonimo)",
    "INSERT INTO SinotticaResp (Alias_resp, Responsabile) SELECT DISTINCT Alias_resp, Responsabile FROM Anagrafiche "
    "ORDER BY Alias_resp",
    "SELECT progr, Responsabile FROM SinotticaResp ORDER BY PROGR",
    "UPDATE SinotticaResp SET Responsabile='x' WHERE Progr=1",
    "UPDATE SinotticaResp SET Posizioni = Posizioni + 1, RigheContabili = RigheContabili + 2, Compensi = Compensi + "
    "3.50 WHERE Alias_Resp='g'",
    "SELECT * FROM SinotticaResp ORDER BY Responsabile",
    "SELECT nazione, EU FROM nazioni WHERE ISO='IT'",
};

} // namespace

// The shipped prototypes make every table the procedures use, with every column their
// statements name; numbers compare and order as numbers, the work table counts from 0.
TEST_F(TablesTest, ShippedPrototypesServeEveryStatement)
{
    TfrmMain form;
    // Activation must not ask the program to stop, or no table could be created.
    form.FormActivate();
    ASSERT_FALSE(form.TerminationRequested());
    // Each row gives a table, its prototype and a third argument, all passed to
    // CreateTableFromPrototype as they stand.
    const char *const tables[][3] = {
        {"Anagrafiche", "anagrafiche_SQLite", "ana"},   {"Accoppiamenti", "accoppiamenti_SQLite", "acc"},
        {"Adempimenti", "adempimenti_SQLite", "adm"},   {"Competenze", "competenze_SQLite", "cmp"},
        {"Tempistica", "tempistica_SQLite", "tim"},     {"DateAggiornamento", "DateAggiornamento_SQLite", "date"},
        {"SinotticaResp", "SinotticaResp_SQLite", "srp"},
    };
    for (auto &t : tables)
        EXPECT_TRUE(form.CreateTableFromPrototype(t[0], t[1], t[2])) << t[0];
    // Unchecked so that destroying the form at the end of the test writes no settings file.
    form.Form()->chkSaveOpt->setChecked(false);

    sqlite3 *db = nullptr;
    // The statements run on a connection of the test's own, as another program would.
    ASSERT_EQ(sqlite3_open((root / "pattern" / "StudioVelmora.db").string().c_str(), &db), SQLITE_OK);
    for (const char *sql : kStatements) {
        char *err = nullptr;
        // A failing statement is reported with its SQL and error text, and the loop goes on, so
        // one run lists every statement a prototype cannot serve.
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << sql << "\n" << (err ? err : "");
        sqlite3_free(err);
    }
    // Returns the first column of the first row as text; no row or a NULL gives "".
    auto scalar = [&](const char *sql) {
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sql;
        std::string v;
        if (st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            v = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return v;
    };
    // The INSERT OR IGNORE that passes AdempimentoID as 3.000000 must store a row that the integer
    // 3 finds.
    EXPECT_EQ(scalar("SELECT count(*) FROM Anagrafiche WHERE AdempimentoID = 3"), "1");
    // SinotticaResp gets one row from the single distinct Alias_resp 'g'; adding 1, 2 and 3.50 to
    // starting values gives "1/2/3.5" only if each counter starts at 0.
    EXPECT_EQ(scalar("SELECT Posizioni || '/' || RigheContabili || '/' || Compensi FROM SinotticaResp"), "1/2/3.5");
    EXPECT_EQ(scalar("SELECT DataAggio FROM DateAggiornamento"), "2024-05-31");
    // The UPDATE copies CostoDiretto 1.000000 from the Tempistica row with the same Sinonimo 'c';
    // reading it back as "1.0" shows it is stored as a real.
    EXPECT_EQ(scalar("SELECT CostoDiretto FROM Competenze"), "1.0");
    EXPECT_EQ(scalar("SELECT nazione FROM nazioni WHERE ISO='VA'"), "Città del Vaticano");
    // Added out of order after the row with ID 3, so that the next check depends on how IDs sort.
    sqlite3_exec(db, "INSERT INTO Adempimenti VALUES (10, 'x'), (9, 'y')", nullptr, nullptr, nullptr);
    // Numeric order gives "3,9,10"; ordering as text would give "10,3,9".
    EXPECT_EQ(scalar("SELECT group_concat(AdempimentoID) FROM (SELECT AdempimentoID FROM Adempimenti ORDER By AdempimentoID)"),
              "3,9,10");
    sqlite3_close(db);

    // A prototype that is not there: a box, and the table is left alone.
    user.ExpectBox(L"Errore!", Answer::Ok, L"non esiste nella cartella dei 'pattern'");
    // Anagrafiche already exists, so success here would mean it had been replaced.
    EXPECT_FALSE(form.CreateTableFromPrototype("Anagrafiche", "manca_SQLite", "ana"));
    // An empty result means every expected box appeared, with the scripted answer.
    EXPECT_EQ(user.Verify(), "");
}
