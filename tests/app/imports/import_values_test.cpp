// Cell values SQL cannot take as they are: a number that is not finite refuses its row alone
// and the run goes on, a code typed as a number keeps the client's key, a NUL inside a text
// keeps the text whole.

#include "framework/setsyn.h"
#include "app/support/import_runs.h"

using Lines = std::vector<std::string>;

class ValuesTest : public ImportRunKindTest {};

TEST_P(ValuesTest, MasterData)
{
    const bool binary = std::string(GetParam()) == "xls"; // only .xls holds infinities and NULs
    RunAccessory(kAccessoryMasterData, Fixture(Name("imp_anagrafiche_valori")));
    const Table stored = Rows("SELECT Codice, CognomeNome, Denominazione, Mandato FROM Anagrafiche ORDER BY rowid");
    if (binary) {
        EXPECT_EQ(stored, (Table{{"00001234", "", "BETA SRL", "100.0"},
                                 {"C004", "abc def Mario", "", "5.0"},
                                 {"C007", "", "ETA SRL", "8.0"}}));
        EXPECT_EQ(LogLines("IMP_Anagrafiche"),
                  (Lines{"FILE DELLE ANNOTAZIONI FASE DI IMPORTAZIONE ANAGRAFICHE",
                         "(E) Riga 2: Numero non valido (infinito o indefinito) nella colonna 9 => Non importata",
                         "(E) Riga 4: Numero non valido (infinito o indefinito) nella colonna 9 => Non importata",
                         "(E) Riga 6: Codice cliente numerico non valido (negativo o troppo grande) => Non importata",
                         "(E) Riga 7: Numero non valido (infinito o indefinito) nella colonna 9 => Non importata",
                         "Importazione File delle Anagrafiche CON ERRORI",
                         "Si sono verificati Errori (4) e/o Warnings(0)"}));
    } else {
        EXPECT_EQ(stored, (Table{{"C001", "", "ALFA SRL", "0.0"},
                                 {"00001234", "", "BETA SRL", "100.0"},
                                 {"C003", "", "GAMMA SRL", "0.0"},
                                 {"C004", "abc def Mario", "", "5.0"},
                                 {"C006", "", "ZETA SRL", "7.0"},
                                 {"C007", "", "ETA SRL", "8.0"}}));
        EXPECT_EQ(LogLines("IMP_Anagrafiche"),
                  (Lines{"FILE DELLE ANNOTAZIONI FASE DI IMPORTAZIONE ANAGRAFICHE",
                         "(E) Riga 6: Codice cliente numerico non valido (negativo o troppo grande) => Non importata",
                         "Importazione File delle Anagrafiche CON ERRORI",
                         "Si sono verificati Errori (1) e/o Warnings(0)"}));
    }
    // The key of the person is made from the whole name.
    EXPECT_EQ(Rows("SELECT Sinonimo FROM Anagrafiche WHERE Codice = 'C004'")[0][0],
              rtl::Narrow(OrvSetSyn::BuildKey(L"abc def Mario")));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ValuesTest, ::testing::Values("xlsx", "xls"));

// The working times are read through the typed cell reader, whose text ends at a NUL: the name
// is kept whole there too.
TEST_F(ImportRunTest, ANonFiniteAmountOrCostRefusesItsRowAlone)
{
    RunAccessory(kAccessoryFees, Fixture("imp_competenze_valori.xls"));
    EXPECT_EQ(Rows("SELECT Codice, Fatturato FROM Competenze ORDER BY rowid"),
              (Table{{"00000001", "10.0"}, {"00000003", "30.0"}}));
    EXPECT_EQ(LogLines("IMP_Competenze")[1],
              "(E) Riga 5: Numero non valido (infinito o indefinito) nella colonna 11 => Non importata");

    // The first subject's amount too: the listing is read all the same.
    RunAccessory(kAccessoryFees, Fixture("imp_competenze_primo_valori.xls"));
    EXPECT_EQ(Rows("SELECT Codice, Fatturato FROM Competenze ORDER BY rowid"), (Table{{"00000002", "20.0"}}));
    EXPECT_EQ(LogLines("IMP_Competenze"),
              (std::vector<std::string>{
                  "FILE DELLE ANNOTAZIONI FASE DI IMPORTAZIONE COMPETENZE",
                  "(E) Riga 3: Numero non valido (infinito o indefinito) nella colonna 11 => Non importata",
                  "Importazione File delle competenze CON ERRORI",
                  "Si sono verificati Errori (1) e/o Warnings(0)"}));

    RunAccessory(kAccessoryWorkingTimes, Fixture("imp_tempistica_valori.xls"));
    EXPECT_EQ(Rows("SELECT Codice, Denominazione, CostoDiretto FROM Tempistica ORDER BY rowid"),
              (Table{{"1001", "PRIMO", "1.0"}, {"1003", "TER ZO", "3.0"}}));
    const std::vector<std::string> times = LogLines("IMP_Tempistica");
    ASSERT_GE(times.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(times.begin() + 1, times.begin() + 4),
              (std::vector<std::string>{
                  "(E) Riga 5: Numero non valido (infinito o indefinito) nella colonna 14 => Non importata",
                  "(E) Riga 7: Numero non valido (infinito o indefinito) nella colonna 1 => Non importata",
                  "(E) Riga 8: Numero non valido (infinito o indefinito) nella colonna 9 => Non importata"}));
}
