// The fees import end to end through the window, and the frame it runs in: summary, log,
// counters, stop request, re-entry, a file that is no workbook.
#include <QProgressBar>
#include <QPushButton>

#include "framework/setsyn.h"
#include "framework/winstepper.h"
#include "import_fixture.h"

using ui::Answer;

namespace {
// Expected as the first line of the fees run log.
const std::string kFeesTitle = "FILE DELLE ANNOTAZIONI FASE DI IMPORTAZIONE COMPETENZE";
}

// Each test of this fixture runs once for every extension passed to INSTANTIATE_TEST_SUITE_P
// below.
class FeesTest : public ImportKindTest {
protected:
    void RunFees(const std::string &stem)
    {
        // The fees import is refused without this setting (see FeesNeedTheirSetting), so every run
        // turns it on first.
        f->chkCompetExt->setChecked(true);
        RunAccessory(1, Fixture(Name(stem)));
    }
};

TEST_P(FeesTest, PlainListingLoadsEachSubjectWithItsTotal)
{
    RunFees("imp_competenze");
    // The last column gives 1 for each row whose DataIn was filled. Ordering by rowid compares
    // rows in insertion order.
    const auto rows = Rows("SELECT Codice, Denominazione, Sinonimo, Fatturato, DataIn IS NOT NULL FROM Competenze "
                           "ORDER BY rowid");
    // A 61-character text expected both as the name and as the key.
    const std::string x61(61, 'X');
    // Names with punctuation take their expected key from OrvSetSyn::BuildKey, so the test follows
    // that function's rules. Only the plain names spell the key out.
    const std::vector<std::vector<std::string>> expected = {
        {"00001234", "ROSSI MARIO", "ROSSIMARIO", "1500.5", "1"},
        {"00005678", "D'AMICO & FIGLI; S.N.C.", rtl::Narrow(OrvSetSyn::BuildKey(L"D'AMICO & FIGLI; S.N.C.")), "250.0",
         "1"},
        {"00009999", "IMPORTO SCRITTO", "IMPORTOSCRITTO", "0.0", "1"},
        {"00004444", x61, x61, "99.0", "1"},
        {"00007777", "ULTIMO SENZA TOTALE", rtl::Narrow(OrvSetSyn::BuildKey(L"ULTIMO SENZA TOTALE")), "0.0", "1"},
    };
    EXPECT_EQ(rows, expected);

    // The log holds the title, one error, one warning and the two closing lines, whose counts
    // match: one error and one warning.
    EXPECT_EQ(LogLines("IMP_Competenze"),
              (std::vector<std::string>{
                  kFeesTitle,
                  "(E) Riga 8: Denominazione non ricavata dalla stringa nella prima colonna => Non importata",
                  "(W) Riga 11: Testo della colonna 1 troncato a 127 caratteri => Importata ugualmente",
                  "Importazione File delle competenze CON ERRORI",
                  "Si sono verificati Errori (1) e/o Warnings(1)",
              }));
    // The memo ends with the same two closing lines, followed by a pointer to the log.
    EXPECT_EQ(MemoTail(3), (std::vector<std::string>{"Importazione File delle competenze CON ERRORI",
                                                     "Si sono verificati Errori (1) e/o Warnings(1)",
                                                     "Controlla il file LOG"}));
    // Both counters show 13 even though one row was refused and not imported.
    EXPECT_EQ(f->lbeAux_RigheTotali->text(), QString("13"));
    EXPECT_EQ(f->lbeAux_RigheElaborate->text(), QString("13")); // the last total closes the sheet
    // After the run the window is idle again: not busy, the end action back to "Fine Programma"
    // and the page control enabled.
    EXPECT_FALSE(form->bImportBusy);
    EXPECT_EQ(f->act04_End->text(), QString("Fine Programma"));
    EXPECT_TRUE(f->PageControl->isEnabled());
    EXPECT_EQ(form->pStepper->CurrentStep(), 2); // the wizard went on
}

TEST_P(FeesTest, DatedLayoutReadsItsOwnColumnsAndACleanRunLeavesNoLog)
{
    RunFees("imp_competenze_data");
    // This layout yields a single subject.
    EXPECT_EQ(Rows("SELECT Codice, Denominazione, Fatturato FROM Competenze"),
              (std::vector<std::vector<std::string>>{{"00000001", "BIANCHI SRL", "42.0"}}));
    EXPECT_EQ(MemoTail(1), std::vector<std::string>{"File delle competenze importato regolarmente"});
    // A run with no annotations writes no log file at all.
    EXPECT_FALSE(fs::exists(LogPath("IMP_Competenze")));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FeesTest, ::testing::Values("xlsx", "xls"));

TEST_F(ImportTest, AFileThatIsNoWorkbookEndsTheRunWithoutSummary)
{
    // A plain-text file given the workbook extension.
    const fs::path fake = root / "in" / "competenze.xlsx";
    Spit(fake, "non sono un foglio di calcolo\r\n");
    f->chkCompetExt->setChecked(true);
    // A stored table with one row, so the test can show that the failed run leaves it as it was.
    Exec("CREATE TABLE IF NOT EXISTS Competenze (x); INSERT INTO Competenze VALUES (1);");
    // The error box must be announced, or the scripted user records it as unexpected.
    user.ExpectBox(L"Errore!", Answer::Ok, L"Apertura file di importazione fallita");
    RunAccessory(1, fake);
    // Refused before the table is re-created: the stored fees stay.
    EXPECT_EQ(Rows("SELECT * FROM Competenze"), (std::vector<std::vector<std::string>>{{"1"}}));
    EXPECT_FALSE(MemoHas("competenze")); // no summary
    EXPECT_FALSE(form->bImportBusy);
    EXPECT_NE(form->pStepper->CurrentStep(), 2); // a failed import stops the wizard
}

TEST_F(ImportTest, StopRequestMidImportKeepsTheRowsDoneAndLocksTheWizardMeanwhile)
{
    f->chkCompetExt->setChecked(true);
    const fs::path file = Fixture("imp_competenze.xlsx");
    // Counted by the test itself, so the checks and the stop happen at the first pump only.
    int pumps = 0;
    bool lockedDuringRun = false;
    // The hook runs inside the import's message pump, so it sees the window in the middle of the
    // run.
    user.OnProcessMessages([&] {
        if (++pumps != 1)
            return;
        // Everything but the stop request is shut while rows are pumped.
        lockedDuringRun = !f->PageControl->isEnabled() && !f->act01_FileSource->isEnabled() &&
                          !f->act02_Verify->isEnabled() && !f->act03_Transform->isEnabled() &&
                          f->act04_End->text() == QString("Interrompi");
        f->act02_Verify->trigger();                                       // a second import: ignored
        EXPECT_FALSE(form->FormKeyDown(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier)); // no wizard move
        f->Control4->click();                                             // the stop request
    });
    // Answering Yes confirms the stop.
    user.ExpectBox(L"Richiesta di arresto rilevata", Answer::Yes, L"Interrompo l'elaborazione?");
    RunAccessory(1, file);

    EXPECT_TRUE(lockedDuringRun);
    // Confirming the stop ends the import, not the program.
    EXPECT_FALSE(form->TerminationRequested());
    // The first subject went in before the loop; the stop came at the loop's first row.
    EXPECT_EQ(Rows("SELECT Codice FROM Competenze"), (std::vector<std::vector<std::string>>{{"00001234"}}));
    EXPECT_FALSE(MemoHas("competenze")); // no summary after a stop
    EXPECT_FALSE(form->bImportBusy);
    EXPECT_EQ(f->act04_End->text(), QString("Fine Programma"));
    EXPECT_TRUE(f->PageControl->isEnabled());
}

TEST_F(ImportTest, StopRequestAnsweredNoGoesOn)
{
    f->chkCompetExt->setChecked(true);
    const fs::path file = Fixture("imp_competenze.xlsx");
    int pumps = 0;
    // Here the stop is asked through act04_End, which reads "Interrompi" while a run is going.
    user.OnProcessMessages([&] {
        if (++pumps == 1)
            f->act04_End->trigger();
    });
    // Answering No lets the import finish: all five subjects are stored, and the memo ends with
    // the log reminder as in a full run with annotations.
    user.ExpectBox(L"Richiesta di arresto rilevata", Answer::No);
    RunAccessory(1, file);
    EXPECT_EQ(Rows("SELECT count(*) FROM Competenze")[0][0], "5");
    EXPECT_EQ(MemoTail(1)[0], "Controlla il file LOG");
}

TEST_F(ImportTest, FeesNeedTheirSetting)
{
    // With chkCompetExt left unchecked, the run is refused with this box and no log file is
    // written.
    user.ExpectBox(L"Errore!", Answer::Ok, L"Il flag nelle impostazioni non prevede il caricamento delle competenze");
    RunAccessory(1, Fixture("imp_competenze.xlsx"));
    EXPECT_FALSE(fs::exists(LogPath("IMP_Competenze")));
}
