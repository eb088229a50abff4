// The fees import run as the window runs it, and the frame it runs in: summary, log, counters,
// stop request, a file that is no workbook.
#include "app/support/import_runs.h"
#include "framework/setsyn.h"

using ui::Answer;

namespace {
// The header the fees log opens with, and the first line a run with annotations writes.
const std::string kFeesTitle = "FILE DELLE ANNOTAZIONI FASE DI IMPORTAZIONE COMPETENZE";
}

class FeesTest : public ImportRunKindTest {
protected:
    // Runs the fees accessory on the fixture that Name gives for the stem, with the kind this
    // instance is parameterised on.
    bool RunFees(const std::string &stem) { return RunAccessory(kAccessoryFees, Fixture(Name(stem))); }
};

TEST_P(FeesTest, PlainListingLoadsEachSubjectWithItsTotal)
{
    EXPECT_TRUE(RunFees("imp_competenze"));
    // The last column is "1" for each row stamped with an entry date, so every row must have one.
    const auto rows = Rows("SELECT Codice, Denominazione, Sinonimo, Fatturato, DataIn IS NOT NULL FROM Competenze "
                           "ORDER BY rowid");
    // Sixty-one X's: the stored name and its key are both this text unchanged, with no truncation.
    const std::string x61(61, 'X');
    const std::vector<std::vector<std::string>> expected = {
        {"00001234", "ROSSI MARIO", "ROSSIMARIO", "1500.5", "1"},
        {"00005678", "D'AMICO & FIGLI; S.N.C.", rtl::Narrow(OrvSetSyn::BuildKey(L"D'AMICO & FIGLI; S.N.C.")), "250.0",
         "1"},
        {"00009999", "IMPORTO SCRITTO", "IMPORTOSCRITTO", "0.0", "1"},
        {"00004444", x61, x61, "99.0", "1"},
        {"00007777", "ULTIMO SENZA TOTALE", rtl::Narrow(OrvSetSyn::BuildKey(L"ULTIMO SENZA TOTALE")), "0.0", "1"},
    };
    EXPECT_EQ(rows, expected);

    EXPECT_EQ(LogLines("IMP_Competenze"),
              (std::vector<std::string>{
                  kFeesTitle,
                  "(E) Riga 8: Denominazione non ricavata dalla stringa nella prima colonna => Non importata",
                  "(W) Riga 11: Testo della colonna 1 troncato a 127 caratteri => Importata ugualmente",
                  "Importazione File delle competenze CON ERRORI",
                  "Si sono verificati Errori (1) e/o Warnings(1)",
              }));
    // The memo closes with the same summary as the log, then a line sending the user to the log
    // file.
    EXPECT_EQ(MemoTail(3), (std::vector<std::string>{"Importazione File delle competenze CON ERRORI",
                                                     "Si sono verificati Errori (1) e/o Warnings(1)",
                                                     "Controlla il file LOG"}));
    // All 13 rows of the sheet are counted as read, the rows that were refused included.
    EXPECT_EQ(host.totalRows, 13);
    EXPECT_EQ(host.doneRows, 13); // the last total closes the sheet
    EXPECT_FALSE(host.busy);
}

TEST_P(FeesTest, DatedLayoutReadsItsOwnColumnsAndACleanRunLeavesNoLog)
{
    // The result is not checked here: the test rests on the table, the memo and the absent log.
    RunFees("imp_competenze_data");
    EXPECT_EQ(Rows("SELECT Codice, Denominazione, Fatturato FROM Competenze"),
              (std::vector<std::vector<std::string>>{{"00000001", "BIANCHI SRL", "42.0"}}));
    EXPECT_EQ(MemoTail(1), std::vector<std::string>{"File delle competenze importato regolarmente"});
    // A run with no error and no warning writes no log file at all.
    EXPECT_FALSE(fs::exists(LogPath("IMP_Competenze")));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FeesTest, ::testing::Values("xlsx", "xls"));

TEST_F(ImportRunTest, AFileThatIsNoWorkbookEndsTheRunWithoutSummary)
{
    const fs::path fake = root / "in" / "competenze.xlsx";
    Spit(fake, "non sono un foglio di calcolo\r\n");
    // A row put into the table beforehand, to see whether the refused run touches the stored fees.
    Exec("CREATE TABLE IF NOT EXISTS Competenze (x); INSERT INTO Competenze VALUES (1);");
    user.ExpectBox(L"Errore!", Answer::Ok, L"Apertura file di importazione fallita");
    EXPECT_FALSE(RunAccessory(kAccessoryFees, fake));
    // Refused before the table is re-created: the stored fees stay.
    EXPECT_EQ(Rows("SELECT * FROM Competenze"), (Table{{"1"}}));
    EXPECT_FALSE(MemoHas("File delle competenze")); // no summary
    EXPECT_FALSE(host.busy);
}

TEST_F(ImportRunTest, StopRequestMidImportKeepsTheFeesOfBefore)
{
    const fs::path file = Fixture("imp_competenze.xlsx");
    ASSERT_TRUE(RunAccessory(kAccessoryFees, file));
    const Table before = Snapshot();
    // Counts the message pumps so that only the first one does anything.
    int pumps = 0;
    bool busyDuringRun = false;
    host.onPump = [&] {
        if (++pumps != 1)
            return;
        // Records that the host was marked busy while the run was under way, then asks for a stop.
        busyDuringRun = host.busy;
        host.stopRequested = true;
    };
    // The stop box is answered Yes, so the run is interrupted and returns false.
    user.ExpectBox(L"Richiesta di arresto rilevata", Answer::Yes, L"Interrompo l'elaborazione?");
    EXPECT_FALSE(RunAccessory(kAccessoryFees, file));

    EXPECT_TRUE(busyDuringRun);
    // The first subject went in before the loop, the stop came at the loop's first row: that
    // subject is rolled back with the re-created table.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Memo(), (std::vector<std::string>{
                          "Importazione interrotta dall'utente: i dati già memorizzati non sono stati modificati"}));
    EXPECT_FALSE(host.busy);
}

TEST_F(ImportRunTest, StopRequestAnsweredNoGoesOn)
{
    const fs::path file = Fixture("imp_competenze.xlsx");
    int pumps = 0;
    // The stop comes at the first pump, and the box answered No lets the run go on to its end.
    host.onPump = [&] {
        if (++pumps == 1)
            host.stopRequested = true;
    };
    user.ExpectBox(L"Richiesta di arresto rilevata", Answer::No);
    EXPECT_TRUE(RunAccessory(kAccessoryFees, file));
    // Five rows, as many as a run with no stop request stores from this fixture.
    EXPECT_EQ(Rows("SELECT count(*) FROM Competenze")[0][0], "5");
    // The fixture's own error and warning still end the memo with the pointer to the log.
    EXPECT_EQ(MemoTail(1)[0], "Controlla il file LOG");
}
