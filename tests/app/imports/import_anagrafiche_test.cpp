// The master-data import run as the window runs it: rows stored, annotated and refused,
// obligations numbered, texts stored verbatim, and the header checks.

#include "framework/setsyn.h"
#include "framework/sqlite_dbutils.h"
#include "app/support/import_runs.h"

using ui::Answer;

namespace {
std::string Key(const wchar_t *name) { return rtl::Narrow(OrvSetSyn::BuildKey(name)); }
} // namespace

class MasterDataTest : public ImportRunKindTest {};

TEST_P(MasterDataTest, RowsAreStoredAnnotatedOrRefused)
{
    EXPECT_TRUE(RunAccessory(kAccessoryMasterData, Fixture(Name("imp_anagrafiche"))));

    const Table rows = Rows("SELECT AdempimentoID, Adempimento, Codice, CognomeNome, Sinonimo, Denominazione, "
                            "SinonimoDue, Responsabile, Alias_Resp, Collaboratore, Alias_Coll, Nomecampo, Mandato, "
                            "DataIn IS NOT NULL FROM Anagrafiche ORDER BY rowid");
    const std::string company = "D'Amico; \"Fratelli\" & C.";
    const Table expected = {
        {"0", "Contabilita", "C001", "", Key(L"ROSSI SRL"), "ROSSI SRL", "", "Bianchi Anna (resp.)", "BianchiAnna",
         "Verdi Luca", "VerdiLuca", "", "1200.0", "1"},
        // A company cell that is no text gives neither company column (no leftover text).
        {"0", "CONTABILITA", "C002", "Rossi Mario", Key(L"Rossi Mario"), "", "", "Manca Responsabile", "Vuoto",
         "Verdi Luca", "VerdiLuca", "Mandato", "1500.5", "1"},
        {"1", "Modello 730", "C003", "D'Amico Gino", Key(L"D'Amico Gino"), company,
         Key(L"D'Amico; \"Fratelli\" & C."), "Neri", "Neri", "Manca Collaboratore", "Vuoto", "Mandato", "0.0", "1"},
        {"2", "contabilita d'impresa", std::string(61, 'K'), "", std::string(80, 'Y'), std::string(61, 'Y'), "",
         "Neri", "Neri", "Verdi", "Verdi", "", "0.0", "1"},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(Rows("SELECT AdempimentoID, Adempimento FROM Adempimenti ORDER BY AdempimentoID"),
              (Table{{"0", "Contabilita"}, {"1", "730 ordinario"}, {"2", "contabilita d'impresa"}}));

    EXPECT_EQ(LogLines("IMP_Anagrafiche"),
              (std::vector<std::string>{
                  "FILE DELLE ANNOTAZIONI FASE DI IMPORTAZIONE ANAGRAFICHE",
                  "(W) Riga 3: Manca il nome del responsabile => Importata ugualmente",
                  "(W) Riga 4: Manca il nome del collaboratore => Importata ugualmente",
                  "(W) Riga 4: Valore campo personalizzato non numerico (abc): assunto 0 => Importata ugualmente",
                  "(E) Riga 5: Mancano sia il cognome che la denominazione => Non importata",
                  "(E) Riga 6: Nessun adempimento previsto => Non importata",
                  "(W) Riga 7: Testo della colonna 1 troncato a 61 caratteri => Importata ugualmente",
                  "Importazione File delle Anagrafiche CON ERRORI",
                  "Si sono verificati Errori (2) e/o Warnings(4)",
              }));
    EXPECT_EQ(MemoTail(1)[0], "Controlla il file LOG");
    EXPECT_EQ(host.totalRows, 7);
    EXPECT_EQ(host.doneRows, 7);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MasterDataTest, ::testing::Values("xlsx", "xls"));

TEST_F(ImportRunTest, MasterDataAfterYesOnExtraColumnsReadsTheFirstTen)
{
    user.ExpectBox(L"Attenzione", Answer::Yes);
    RunAccessory(kAccessoryMasterData, Fixture("imp_anagrafiche_11col.xlsx"));
    EXPECT_EQ(Rows("SELECT Codice, Denominazione FROM Anagrafiche"), (Table{{"C001", "ROSSI SRL"}}));
}

// A confirmed stop rolls back everything the run wrote: the master data of before stay whole,
// indexes included, and the memo and the log say the import was stopped.
TEST_F(ImportRunTest, AConfirmedStopLeavesTheStoredTablesAsTheyWere)
{
    RunAccessory(kAccessoryMasterData, Fixture("imp_anagrafiche.xlsx"));
    ASSERT_EQ(Rows("SELECT count(*) FROM Anagrafiche")[0][0], "4");
    const Table before = Snapshot();
    int pumps = 0;
    host.onPump = [&] {
        if (++pumps == 3) // the top of the third row: two rows are done
            host.stopRequested = true;
    };
    user.ExpectBox(L"Richiesta di arresto rilevata", Answer::Yes, L"Interrompo l'elaborazione?");
    EXPECT_FALSE(RunAccessory(kAccessoryMasterData, Fixture("imp_anagrafiche_grande.xlsx")));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Rows("PRAGMA integrity_check"), (Table{{"ok"}}));
    const std::string said = "Importazione interrotta dall'utente: i dati già memorizzati non sono stati modificati";
    EXPECT_EQ(Memo(), (std::vector<std::string>{said}));
    EXPECT_EQ(LogLines("IMP_Anagrafiche").back(), said);
    EXPECT_FALSE(host.busy);
}

// The database fills up in the middle of an import: the row that could not be written is the
// blocking one, the master data of before stays whole, and the run fails.
TEST_F(ImportRunTest, ADatabaseFullInTheMiddleKeepsTheOldRows)
{
    RunAccessory(kAccessoryMasterData, Fixture("imp_anagrafiche.xlsx"));
    const Table before = Rows("SELECT * FROM Anagrafiche");
    const int pages = std::stoi(Rows("PRAGMA page_count")[0][0]);
    ASSERT_TRUE(db->Connection().Execute("PRAGMA max_page_count=" + std::to_string(pages + 8)));
    user.ExpectBox(L"Errore!", Answer::Ok, L"il disco è pieno (codice SQLite 13)");
    EXPECT_FALSE(RunAccessory(kAccessoryMasterData, Fixture("imp_anagrafiche_grande.xlsx")));
    EXPECT_FALSE(host.logOpen);
    EXPECT_EQ(Rows("SELECT * FROM Anagrafiche"), before);
    const auto log = LogLines("IMP_Anagrafiche");
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[1].rfind("Errore bloccante sulla query di inserimento alla riga ", 0), 0u) << log[1];
    EXPECT_EQ(MemoTail(1)[0], "File delle Anagrafiche NON importato: i dati già memorizzati non sono stati modificati");
}

// An office's backup copies the database file alone, while the program is open: what a run
// stored is in that file, not only in the write-ahead log beside it.
TEST_F(ImportRunTest, TheDatabaseFileAloneHoldsWhatARunStored)
{
    ASSERT_TRUE(RunAccessory(kAccessoryMasterData, Fixture("imp_anagrafiche.xlsx")));
    const fs::path copy = root / "copia.db";
    fs::copy_file(DatabasePath(), copy);
    EXPECT_EQ(QueryFile(copy, "SELECT count(*) FROM Anagrafiche"), (Table{{"4"}}));
}
