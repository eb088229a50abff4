// The working-times import run as the window runs it.
#include "framework/setsyn.h"
#include "app/support/import_runs.h"

using ui::Answer;

class WorkingTimesTest : public ImportRunKindTest {};

TEST_P(WorkingTimesTest, TimesAndCostsPerClientUntilTheTotals)
{
    EXPECT_TRUE(RunAccessory(kAccessoryWorkingTimes, Fixture(Name("imp_tempistica"))));
    const std::string amico = rtl::Narrow(OrvSetSyn::BuildKey(L"D'AMICO; \"FRATELLI\""));
    EXPECT_EQ(Rows("SELECT Codice, Denominazione, Sinonimo, TempoRaw, Tempo_HH, Tempo_MM, TotMinuti, CostoDiretto, "
                   "CostoAziendale, DataIn IS NOT NULL FROM Tempistica ORDER BY rowid"),
              (Table{
                  {"1234", "ROSSI MARIO", "ROSSIMARIO", "8 ore 30 min", "8", "30", "510", "120.5", "12.5", "1"},
                  {"C002", "D'AMICO; \"FRATELLI\"", amico, "45 min", "", "45", "45", "0.0", "10.0", "1"},
                  {"C003", "BIANCHI", "BIANCHI", "2 ore", "2", "", "120", "0.0", "0.0", "1"},
                  {"C004", "VERDI", "VERDI", "8 ORE 5 MIN", "8", "5", "485", "1.0", "2.0", "1"},
                  {"C005", "NERI", "NERI", "0 ore 0 min", "0", "0", "0", "1.0", "2.0", "1"},
                  {"C006", "GIALLI", "GIALLI", "7,5", "", "", "0", "1.0", "2.0", "1"},
              }));
    EXPECT_EQ(LogLines("IMP_Tempistica"),
              (std::vector<std::string>{
                  "FILE DELLE ANNOTAZIONI FASE DI IMPORTAZIONE TEMPI DEDICATI",
                  "(E) Riga 6: Manca il Codice Cliente => Non importata",
                  "(E) Riga 11: Manca la Denominazione Soggetto => Non importata",
                  "(E) Riga 12: In elaborazione del sinonimo soggetto => Non importata",
                  "Importazione File con i tempi di lavoro CON ERRORI",
                  "Si sono verificati Errori (3) e/o Warnings(0)",
              }));
    // The counters speak of this workbook: its rows, and the row where the totals stopped it.
    EXPECT_EQ(host.totalRows, 14);
    EXPECT_EQ(host.doneRows, 12);
}

// What makes a workbook one of working times is a time of some minutes or a cost on one of its
// rows: a workbook whose times are all "0 ore 0 min" but whose costs are given is one, and so is
// one of minutes alone without any cost.
TEST_P(WorkingTimesTest, ATimeInMinutesOrACostAloneMakesWorkingTimes)
{
    const struct {
        const char *file;
        Table rows; // TempoRaw, TotMinuti, CostoDiretto, CostoAziendale
    } cases[] = {
        {"imp_tempistica_costi", {{"0 ore 0 min", "0", "10.0", "12.0"}, {"0 ore 0 min", "0", "0.0", "7.5"}}},
        {"imp_tempistica_minuti", {{"45 min", "45", "0.0", "0.0"}, {"0 ore 0 min", "0", "0.0", "0.0"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_TRUE(RunAccessory(kAccessoryWorkingTimes, Fixture(Name(c.file))));
        EXPECT_EQ(Rows("SELECT TempoRaw, TotMinuti, CostoDiretto, CostoAziendale FROM Tempistica ORDER BY rowid"),
                  c.rows);
        EXPECT_EQ(Memo(), std::vector<std::string>{"File con i tempi di lavoro importato regolarmente"});
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WorkingTimesTest, ::testing::Values("xlsx", "xls"));


// A workbook is read as what its bytes are: an .xls kept in a folder whose name says "xlsx", and
// named .xlsx itself, imports as it does under its own name.
TEST_F(ImportRunTest, AnXlsInAnXlsxFolderImportsAsItself)
{
    ASSERT_TRUE(RunAccessory(kAccessoryWorkingTimes, Fixture("imp_tempistica.xls")));
    const Table expected = Rows("SELECT Codice, Denominazione, TotMinuti, CostoDiretto FROM Tempistica ORDER BY rowid");
    ASSERT_EQ(expected.size(), 6u);
    const fs::path folder = root / "in" / "Tempi xlsx";
    fs::create_directories(folder);
    fs::copy_file(Fixture("imp_tempistica.xls"), folder / "tempi.xlsx");
    ASSERT_TRUE(RunAccessory(kAccessoryWorkingTimes, folder / "tempi.xlsx"));
    EXPECT_EQ(Rows("SELECT Codice, Denominazione, TotMinuti, CostoDiretto FROM Tempistica ORDER BY rowid"), expected);
}
