// The update-dates import from one workbook and from the external files list.
#include <algorithm>

#include "app/support/import_runs.h"
#include "readonly_file.h"

using ui::Answer;

class UpdateDatesTest : public ImportRunKindTest {};

// The import needs a master-data table; the external mode also needs its own table.
static const char *kTables = "CREATE TABLE Anagrafiche (Codice TEXT);"
                             "CREATE TABLE DateAggiornamento (Codice TEXT, Esterno TEXT, DataAggio TEXT, DataIn TEXT);";

TEST_P(UpdateDatesTest, CodesArePaddedOrKeptAndBadRowsRefused)
{
    Exec("CREATE TABLE Anagrafiche (Codice TEXT);");
    RunAccessory(kAccessoryUpdateDates, Fixture(Name("imp_date")));
    EXPECT_EQ(Rows("SELECT Codice, Esterno IS NULL, DataAggio FROM DateAggiornamento ORDER BY rowid"),
              (Table{{"00001234", "1", "2024-01-01"},
                     {"123456789", "1", "2024-05-31"},
                     {"00001234", "1", "2024-01-01"},
                     {"1234", "1", "2024-02-29"},
                     {std::string(127, 'C'), "1", "2024-03-01"}}));
    EXPECT_EQ(LogLines("IMP_DateAggiornamento"),
              (std::vector<std::string>{
                  "FILE DELLE ANNOTAZIONI FASE DI IMPORTAZIONE DATE DI AGGIORNAMENTO",
                  "(E) Riga 6: Manca la data di aggiornamento (oppure non è numerica) => Non importata",
                  "(E) Riga 7: Codice cliente mancante => Non importata",
                  "(E) Riga 8: Codice cliente numerico non valido (negativo o troppo grande) => Non importata",
                  "(E) Riga 9: Codice cliente numerico non valido (negativo o troppo grande) => Non importata",
                  "(W) Riga 10: Codice cliente troncato a 127 caratteri => Importata ugualmente",
                  "(E) Riga 11: Manca la data di aggiornamento oppure non è corretta => Non importata",
                  "Importazione File delle date di aggiornamento CON ERRORI",
                  "Si sono verificati Errori (5) e/o Warnings(1)",
              }));
    EXPECT_EQ(host.totalRows, 11);
    EXPECT_EQ(host.doneRows, 11);
}

// A prototype may make the code unique: a later row of a code already loaded is left out
// without a word, the rest stored, and the plain index still built after the rows.
TEST_P(UpdateDatesTest, AUniqueKeyOfThePrototypeLeavesOutLaterRowsOfACode)
{
    Exec("CREATE TABLE Anagrafiche (Codice TEXT);");
    Spit(root / "pattern" / "DateAggiornamento_SQLite.tbl",
         "; Index prefix: date\r\n Codice TEXT,\r\n Esterno TEXT,\r\n DataAggio TEXT,\r\n DataIn TEXT\r\n"
         "[INDICI]\r\nCREATE UNIQUE INDEX %PFX_Codice ON %TABLE (Codice)\r\n"
         "CREATE INDEX %PFX_Data ON %TABLE (DataAggio)\r\n");
    RunAccessory(kAccessoryUpdateDates, Fixture(Name("imp_date")));
    EXPECT_EQ(Rows("SELECT Codice FROM DateAggiornamento ORDER BY rowid"),
              (Table{{"00001234"}, {"123456789"}, {"1234"}, {std::string(127, 'C')}}));
    EXPECT_EQ(Rows("SELECT name FROM sqlite_master WHERE tbl_name = 'DateAggiornamento' AND type = 'index' "
                   "ORDER BY name"),
              (Table{{"date_Codice"}, {"date_Data"}}));
    EXPECT_EQ(LogLines("IMP_DateAggiornamento").back(), "Si sono verificati Errori (5) e/o Warnings(1)");
}

INSTANTIATE_TEST_SUITE_P(Kinds, UpdateDatesTest, ::testing::Values("xlsx", "xls"));

class ExternalDatesTest : public ImportRunTest {
protected:
    // The list the external page makes of the tank's "...PN" workbooks, with the update-dates
    // type picked (its rows marked "E"). A stem without a fixture gets a file that is no workbook.
    ImportSettings PrepareList(const std::vector<std::pair<std::string, std::string>> &files)
    {
        const fs::path tank = root / "tank";
        fs::create_directories(tank);
        std::vector<ImportSettings::ExternalFile> listed;
        for (const auto &[name, stem] : files) {
            const fs::path file = tank / (name + "PN.xlsx");
            if (stem.empty())
                Spit(file, "rotto");
            else
                fs::copy_file(std::string(std::getenv("ZT_FIXTURES")) + "/" + stem + ".xlsx", file);
            listed.push_back({rtl::Widen(file.string()), rtl::Widen(name + "PN")});
        }
        return ExternalSettings(listed);
    }
    bool RunList(const ImportSettings &s) { return UpdateDatesImport(s, *db, host).ImportDateAggiornamento(false); }
    std::vector<std::string> ExternalLog() const { return LinesOf(root / "IMP_DateAggiornamento_Esterni.LOG"); }
};

// Each file's summary counts its own annotations: a clean file after one with errors is said
// to be clean.
TEST_F(ExternalDatesTest, RowsAreAddedMarkedAndOneLogCoversTheList)
{
    Exec(kTables);
    Exec("INSERT INTO DateAggiornamento (Codice, DataAggio) VALUES ('00000001', '2023-12-31');");
    EXPECT_TRUE(RunList(PrepareList({{"a", "imp_date_estA"}, {"b", "imp_date_estB"}, {"c", "imp_date_estC"}})));
    EXPECT_EQ(Rows("SELECT Codice, Esterno, DataAggio FROM DateAggiornamento ORDER BY rowid"),
              (Table{{"00000001", "", "2023-12-31"},
                     {"00000011", "E", "2024-06-30"},
                     {"00000021", "E", "2024-07-31"},
                     {"00000031", "E", "2024-08-31"}}));
    EXPECT_EQ(ExternalLog(), (std::vector<std::string>{
                                 "FILE DELLE ANNOTAZIONI FASE DI IMPORT. DATE DI AGGIORNAM. CLIENTI ESTERNI",
                                 "(E) Riga 3: Manca la data di aggiornamento (oppure non è numerica) => Non importata",
                                 "Importazione File delle date di aggiornamento 'bPN' CON ERRORI",
                                 "Si sono verificati Errori (1) e/o Warnings(0)",
                             }));
    EXPECT_EQ(Memo(), (std::vector<std::string>{"File delle date di aggiornamento 'aPN' importato regolarmente",
                                                "Importazione File delle date di aggiornamento 'bPN' CON ERRORI",
                                                "Si sono verificati Errori (1) e/o Warnings(0)", "Controlla il file LOG",
                                                "File delle date di aggiornamento 'cPN' importato regolarmente"}));
}

// The same files given again store no client's date twice: what the table holds already is
// left out and counted, a later date of a client is added.
TEST_F(ExternalDatesTest, AFileGivenTwiceAddsNothingTwice)
{
    Exec(kTables);
    const ImportSettings list = PrepareList({{"a", "imp_date_estA"}, {"b", "imp_date_estB"}});
    ASSERT_TRUE(RunList(list));
    const Table once = Rows("SELECT Codice, DataAggio FROM DateAggiornamento ORDER BY rowid");
    ASSERT_EQ(once.size(), 2u);
    host.memo.clear();
    EXPECT_TRUE(RunList(list));
    EXPECT_EQ(Rows("SELECT Codice, DataAggio FROM DateAggiornamento ORDER BY rowid"), once);
    EXPECT_TRUE(MemoHas("File delle date di aggiornamento 'aPN': 1 riga già presente nella tabella (stesso codice e "
                        "stessa data) non accodata di nuovo"));
    EXPECT_TRUE(MemoHas("'bPN': 1 riga già presente"));

    host.memo.clear();
    EXPECT_TRUE(RunList(PrepareList({{"d", "imp_date_estA_dopo"}})));
    EXPECT_EQ(Rows("SELECT Codice, DataAggio FROM DateAggiornamento WHERE Codice = '00000011' ORDER BY rowid"),
              (Table{{"00000011", "2024-06-30"}, {"00000011", "2024-09-30"}}));
    EXPECT_FALSE(MemoHas("già present"));

    // The date stored under the code as another workbook wrote it, with its own padding, is the
    // same client's date.
    Exec("DELETE FROM DateAggiornamento; INSERT INTO DateAggiornamento (Codice, DataAggio) VALUES ('0011', '2024-06-30');");
    host.memo.clear();
    EXPECT_TRUE(RunList(PrepareList({{"e", "imp_date_estA"}})));
    EXPECT_EQ(Rows("SELECT Codice, DataAggio FROM DateAggiornamento"), (Table{{"0011", "2024-06-30"}}));
    EXPECT_TRUE(MemoHas("'ePN': 1 riga già presente"));
}

// The external files add to the table as it stands: its unique key leaves out a code already
// there without a word.
TEST_F(ExternalDatesTest, AUniqueKeyLeavesOutACodeAlreadyThere)
{
    Exec(kTables);
    Exec("CREATE UNIQUE INDEX date_Codice ON DateAggiornamento (Codice);");
    EXPECT_TRUE(RunList(PrepareList({{"a", "imp_date_estA"}, {"b", "imp_date_estB"}, {"c", "imp_date_estA_dopo"}})));
    EXPECT_EQ(Rows("SELECT Codice, DataAggio FROM DateAggiornamento ORDER BY rowid"),
              (Table{{"00000011", "2024-06-30"}, {"00000021", "2024-07-31"}}));
    EXPECT_EQ(ExternalLog().back(), "Si sono verificati Errori (1) e/o Warnings(0)");
}

// A confirmed stop leaves out the file being read, named, and keeps the files before it.
TEST_F(ExternalDatesTest, AStopKeepsTheFilesBeforeAndLeavesOutTheOneBeingRead)
{
    Exec(kTables);
    int pumps = 0;
    host.onPump = [&] {
        if (++pumps == 3) // the second row of the second file: its first row is inserted already
            host.stopRequested = true;
    };
    user.ExpectBox(L"Richiesta di arresto rilevata", Answer::Yes, L"Interrompo l'elaborazione?");
    const ImportSettings list = PrepareList({{"a", "imp_date_estA"}, {"b", "imp_date_estB"}, {"c", "imp_date_estC"}});
    {
        UpdateDatesImport run(list, *db, host);
        EXPECT_FALSE(run.ImportDateAggiornamento(false));
        // The stop itself took back the row of the file being read: once the run has returned,
        // its connection holds no pending row of it, whatever becomes of the run afterwards.
        EXPECT_FALSE(db->InTransaction());
        db::ResultSet pending;
        ASSERT_TRUE(db->Connection().Query("SELECT Codice FROM DateAggiornamento ORDER BY rowid", pending));
        ASSERT_EQ(pending.RowCount(), 1u);
        EXPECT_EQ(pending.At(0, 0).AsText(), "00000011");
    }
    EXPECT_EQ(Rows("SELECT Codice FROM DateAggiornamento"), (Table{{"00000011"}}));
    const std::string said = "bPN: Importazione interrotta dall'utente: i dati già memorizzati non sono stati modificati";
    EXPECT_EQ(MemoTail(1)[0], said);
    EXPECT_EQ(ExternalLog().back(), said);
    EXPECT_FALSE(host.busy);
}

TEST_F(ExternalDatesTest, AFileThatIsNoWorkbookStopsTheList)
{
    Exec(kTables);
    const ImportSettings list = PrepareList({{"a", "imp_date_estA"}, {"b", ""}, {"c", "imp_date_estB"}});
    user.ExpectBox(L"Errore!", Answer::Ok, L"Apertura file di importazione fallita");
    user.ExpectBox(L"Errore!", Answer::Ok, L"Importazione fallita! File: bPN");
    EXPECT_FALSE(RunList(list));
    EXPECT_EQ(Rows("SELECT Codice FROM DateAggiornamento"), (Table{{"00000011"}}));
    EXPECT_EQ(ExternalLog().back(), "Importazione fallita! File: bPN");
}

// Each external file is appended in one transaction of its own. A file that is refused, or whose
// rows cannot be written (a row the database refuses, a commit that fails), adds none of its rows
// and ends the list as failed: the files before it keep theirs, the files after it are not read.
TEST_F(ExternalDatesTest, AFileRefusedOrNotWrittenEndsTheListAndKeepsTheFilesBefore)
{
    const std::string refused =
        "File delle date di aggiornamento 'bPN' NON importato: i dati già memorizzati non sono stati modificati";
    std::unique_ptr<ReadOnlyFile> guard;
    const struct {
        const char *what;
        const char *second;               // the second file's fixture
        std::function<void()> setup;
        std::wstring box;                 // the box that says why the second file is not stored
        std::string logged;               // ... and its line in the log
    } cases[] = {
        {"senza riga iniziale", "imp_competenze_errata", {}, L"ERRORE NELLA RICERCA DELLA RIGA INIZIALE DEL FILE",
         "ERRORE NELLA RICERCA DELLA RIGA INIZIALE DEL FILE"},
        {"riga rifiutata dal database", "imp_date_estB",
         [&] {
             Exec("CREATE TRIGGER rifiuta BEFORE INSERT ON DateAggiornamento WHEN NEW.Codice = '00000021' "
                  "BEGIN SELECT RAISE(ABORT, 'riga rifiutata dal database'); END;");
         },
         L"riga rifiutata dal database", "Errore bloccante sulla query di inserimento alla riga 2"},
        // The second file's row waits in the connection's cache for the commit, which cannot
        // write it into the write-ahead log.
        {"salvataggio non riuscito", "imp_date_estB",
         [&] {
             host.onPump = [&, pumps = 0]() mutable {
                 if (++pumps == 2) // the second file's first row: the first file is stored
                     guard = std::make_unique<ReadOnlyFile>(DatabasePath().string() + "-wal");
             };
         },
         L"Salvataggio nel database non riuscito:", "Salvataggio nel database non riuscito:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "tank");
        Exec("DROP TABLE IF EXISTS Anagrafiche; DROP TABLE IF EXISTS DateAggiornamento;");
        Exec(kTables);
        Exec("INSERT INTO DateAggiornamento (Codice, DataAggio) VALUES ('00000001', '2023-12-31');");
        host.memo.clear();
        if (c.setup)
            c.setup();
        const ImportSettings list = PrepareList({{"a", "imp_date_estA"}, {"b", c.second}, {"c", "imp_date_estC"}});
        user.ExpectBox(L"Errore!", Answer::Ok, c.box);
        user.ExpectBox(L"Errore!", Answer::Ok, L"Importazione fallita! File: bPN");
        const bool ran = RunList(list);
        host.onPump = {};
        if (guard && !guard->Immutable())
            GTEST_SKIP() << "a handle opened before still writes the file here";
        guard.reset();

        EXPECT_FALSE(ran);
        EXPECT_EQ(Rows("SELECT Codice FROM DateAggiornamento ORDER BY rowid"), (Table{{"00000001"}, {"00000011"}}));
        const auto log = ExternalLog();
        EXPECT_NE(std::find(log.begin(), log.end(), c.logged), log.end());
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2], refused);
        EXPECT_EQ(log.back(), "Importazione fallita! File: bPN");
        EXPECT_EQ(Memo().front(), "File delle date di aggiornamento 'aPN' importato regolarmente");
        EXPECT_EQ(MemoTail(1)[0], refused);
        EXPECT_FALSE(MemoHas("cPN"));
        EXPECT_FALSE(host.logOpen);
    }
}
