// Client codes written with blanks around them (a blank before or after, a tab, a non-breaking
// space): every import stores the code without them, so that the client keeps its rows of the
// other tables; a code of blanks alone is no code.
#include "app/support/import_runs.h"
#include "framework/setsyn.h"

using Lines = std::vector<std::string>;

namespace {
std::string Key(const wchar_t *name) { return rtl::Narrow(OrvSetSyn::BuildKey(name)); }
// A log's lines after its header (none for a log that is not there).
Lines Body(const Lines &log) { return log.empty() ? log : Lines(log.begin() + 1, log.end()); }
} // namespace

class ClientCodeBlanksTest : public ImportRunKindTest {};

TEST_P(ClientCodeBlanksTest, EveryImportStoresTheCodeWithoutItsBlanks)
{
    EXPECT_TRUE(RunAccessory(kAccessoryMasterData, Fixture(Name("imp_codici_anagrafiche"))));
    EXPECT_EQ(Rows("SELECT Codice, Denominazione FROM Anagrafiche ORDER BY rowid"),
              (Table{{"00000201", "ALFA SRL"},
                     {"00000903", "BETA SRL"},
                     {"C004", "GAMMA SRL"},
                     {"00000905", "DELTA SRL"},
                     {"C 006", "EPSILON SRL"},
                     {"", "SENZA CODICE SRL"}}));
    EXPECT_EQ(Rows("SELECT count(*) FROM Anagrafiche WHERE Codice IS NULL"), (Table{{"1"}}));

    // A subject text that begins with a blank: the name and its key follow the code, not the
    // leading blank.
    EXPECT_TRUE(RunAccessory(kAccessoryFees, Fixture(Name("imp_codici_competenze"))));
    EXPECT_EQ(Rows("SELECT Codice, Denominazione, Sinonimo, Fatturato FROM Competenze ORDER BY rowid"),
              (Table{{"00000201", "ALFA SRL", Key(L"ALFA SRL"), "100.0"},
                     {"00000202", "BETA SRL", Key(L"BETA SRL"), "200.0"},
                     {"00000203", "GAMMA", Key(L"GAMMA"), "300.0"}}));

    EXPECT_TRUE(RunAccessory(kAccessoryWorkingTimes, Fixture(Name("imp_codici_tempistica"))));
    EXPECT_EQ(Rows("SELECT Codice, Denominazione FROM Tempistica ORDER BY rowid"),
              (Table{{"00000201", "ALFA"}, {"00000202", "BETA"}, {"C004", "GAMMA"}}));
    EXPECT_EQ(LogLines("IMP_Tempistica"),
              (Lines{"FILE DELLE ANNOTAZIONI FASE DI IMPORTAZIONE TEMPI DEDICATI",
                     "(E) Riga 6: Manca il Codice Cliente => Non importata",
                     "Importazione File con i tempi di lavoro CON ERRORI",
                     "Si sono verificati Errori (1) e/o Warnings(0)"}));

    // The first data row of the update dates is found with the blank after its code too.
    const Table dates{{"00000201", "2024-01-31"}, {"00000202", "2024-02-29"}, {"00000203", "2024-03-31"}};
    const Lines datesLog{"(E) Riga 5: Manca Codice cliente => Non importata",
                         "Importazione File delle date di aggiornamento CON ERRORI",
                         "Si sono verificati Errori (1) e/o Warnings(0)"};
    EXPECT_TRUE(RunAccessory(kAccessoryUpdateDates, Fixture(Name("imp_codici_date"))));
    EXPECT_EQ(Rows("SELECT Codice, DataAggio FROM DateAggiornamento ORDER BY rowid"), dates);
    EXPECT_EQ(Body(LogLines("IMP_DateAggiornamento")), datesLog);

    Exec("DELETE FROM DateAggiornamento");
    const ImportSettings list = ExternalSettings({{rtl::Widen(Fixture(Name("imp_codici_date")).string()), L"aPN"}});
    EXPECT_TRUE(UpdateDatesImport(list, *db, host).ImportDateAggiornamento(false));
    EXPECT_EQ(Rows("SELECT Codice, DataAggio FROM DateAggiornamento WHERE Esterno = 'E' ORDER BY rowid"), dates);
    EXPECT_EQ(Body(LinesOf(root / "IMP_DateAggiornamento_Esterni.LOG")),
              (Lines{datesLog[0], "Importazione File delle date di aggiornamento 'aPN' CON ERRORI", datesLog[2]}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ClientCodeBlanksTest, ::testing::Values("xlsx", "xls"));
