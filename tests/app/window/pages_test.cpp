#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include "form_fixture.h"
#include "form_host.h"
#include "framework/winstepper.h"

using ui::Answer;

namespace {

bool Enabled(TfrmMain &form, int step)
{
    return form.findChild<QPushButton *>(QString("Control%1").arg(step + 1))->isEnabled();
}

} // namespace

class PagesTest : public StartedFormTest {};

TEST_F(PagesTest, PageChangesResetTheWizard)
{
    f->PageControl->setCurrentIndex(TfrmMain::pgSettings); // the user's change
    for (int step : {0, 1, 2})
        EXPECT_FALSE(Enabled(*form, step)) << step;
    EXPECT_TRUE(Enabled(*form, 3));
    EXPECT_FALSE(f->pnlStato1->isVisible() && f->pnlStato1->isVisibleTo(form.get()));
    EXPECT_EQ(f->act02_Verify->text(), QString("Nessuna azione"));
    EXPECT_EQ(f->act03_Transform->text(), QString("Nessuna azione"));

    f->PageControl->setCurrentIndex(TfrmMain::pgExternal);
    EXPECT_EQ(form->pStepper->CurrentStep(), 0);
    EXPECT_TRUE(Enabled(*form, 0));
    EXPECT_TRUE(f->pnlStato1->isVisibleTo(form.get()));
    EXPECT_EQ(f->act02_Verify->text(), QString("Importazione file 'Esterni'"));
    EXPECT_EQ(f->Control2->text(), QString("Importazione file 'Esterni'"));

    // A type click picks the type's suffix and hides what the type does not need.
    f->rgpExternalType_1->click();
    EXPECT_EQ(f->cboExternalSuffix->currentText(), QString("PN"));
    EXPECT_FALSE(f->tbMainFile->isVisibleTo(form.get()));
    f->PageControl->setCurrentIndex(TfrmMain::pgImportAux);

    // Ctrl+Alt+Z moves to the next step; Ctrl+Z alone does nothing.
    EXPECT_FALSE(form->FormKeyDown(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(form->pStepper->CurrentStep(), 0);
    EXPECT_TRUE(form->FormKeyDown(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(form->pStepper->CurrentStep(), 1);
}

// Back on a procedure page after the settings page, the four steps are there again with step 0
// current; no step button ever moves, whichever steps a page hides.
TEST_F(PagesTest, EveryStepKeepsItsPlace)
{
    form->show();
    QCoreApplication::processEvents();
    QPushButton *buttons[] = {f->Control1, f->Control2, f->Control3, f->Control4};
    auto rows = [&] {
        QCoreApplication::processEvents();
        std::vector<int> y;
        for (QPushButton *b : buttons)
            y.push_back(b->mapTo(form.get(), QPoint()).y());
        return y;
    };
    const std::vector<int> before = rows();
    ASSERT_LT(before[2], before[3]);

    f->PageControl->setCurrentIndex(TfrmMain::pgSettings);
    EXPECT_FALSE(f->Control3->isVisible());
    EXPECT_EQ(rows()[3], before[3]);

    f->PageControl->setCurrentIndex(TfrmMain::pgImportAux);
    for (QPushButton *b : buttons)
        EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(form->pStepper->CurrentStep(), 0);
    EXPECT_TRUE(Enabled(*form, 0));
    EXPECT_TRUE(Enabled(*form, 2));
    form->hide();
}

TEST_F(PagesTest, StepOneWithoutFileKindRunsNothing)
{
    form->pStepper->GoTo(1);
    user.ExpectBox(L"Errore!", Answer::Ok, L"Non è stato selezionato il tipo di file da importare");
    f->act02_Verify->trigger();
    EXPECT_TRUE(f->pnlStato3->isVisibleTo(form.get()));
    EXPECT_TRUE(Enabled(*form, 2));

    // "Competenze" without its setting runs nothing.
    form->pStepper->GoTo(1);
    form->SetFileTypeIndex(kAccessoryFees);
    user.ExpectBox(L"Errore!", Answer::Ok, L"Il flag nelle impostazioni non prevede il caricamento delle competenze");
    f->act02_Verify->trigger();

    // The exit step during an import only marks the stop request.
    form->Host().EnterLoop();
    f->act04_End->trigger();
    EXPECT_TRUE(form->Host().TakeStopRequest());
    EXPECT_FALSE(form->TerminationRequested());
    form->Host().LeaveLoop();
}

// Freshness of each accessory table on the dashboard, against a fixed today (15/05/2024)
// and 30 days of validity: 30 days old is fresh, 31 is stale, an empty table says nothing.
TEST_F(PagesTest, DashboardFreshness)
{
    Exec("CREATE TABLE Anagrafiche (DataIn TEXT); INSERT INTO Anagrafiche VALUES ('2024-04-15'), ('2024-05-01');"
         "CREATE TABLE Tempistica (DataIn TEXT); INSERT INTO Tempistica VALUES ('2024-04-14');"
         "CREATE TABLE DateAggiornamento (DataIn TEXT);");
    f->chkCompetExt->setChecked(true);
    f->tbDateDate->setText("prima");
    user.ExpectBox(L"Attenzione!", Answer::Ok, L"Tempo di latenza scaduto reimportare tabella Tempistica più recente");
    user.ExpectBox(L"Errore!", Answer::Ok, L"La tabella tempi e costi non è popolata o riporta dati obsoleti");
    form->RefreshDashboard();
    EXPECT_FALSE(f->gpbCruscotto->isHidden());
    EXPECT_TRUE(f->chkAnag->isChecked());
    EXPECT_EQ(f->tbAnagDate->text(), QString("15/04/2024"));
    EXPECT_FALSE(f->chkCompet->isChecked());
    EXPECT_EQ(f->tbCompetDate->text(), QString("Tab.Assente"));
    EXPECT_FALSE(f->chkTime->isChecked());
    EXPECT_EQ(f->tbTimeDate->text(), QString("14/04/2024"));
    EXPECT_FALSE(form->reportPage.timesCostsOn);
    EXPECT_EQ(f->tbDateDate->text(), QString("prima")); // not tested while Tempistica is stale

    Exec("DELETE FROM Tempistica; INSERT INTO Tempistica VALUES ('2024-05-15');"
         "CREATE TABLE Competenze (DataIn TEXT); INSERT INTO Competenze VALUES ('oggi');");
    form->RefreshDashboard();
    EXPECT_EQ(f->tbCompetDate->text(), QString("Data non valida"));
    EXPECT_TRUE(f->chkTime->isChecked());
    EXPECT_TRUE(form->reportPage.timesCostsOn);
    EXPECT_FALSE(f->chkDate->isChecked()); // empty table: unticked, its text kept
    EXPECT_EQ(f->tbDateDate->text(), QString("prima"));
}

// "Yes" to the stale-tables question waives the freshness only: the inputs are checked on
// every run, and a table that is not there gets no lookups.
TEST_F(PagesTest, GoingOnWithStaleTablesKeepsTheChecks)
{
    f->PageControl->setCurrentIndex(TfrmMain::pgOperate);
    const fs::path source = root / "report.xls";
    Spit(source, "x");
    f->tbFileIn->setText(QString::fromStdString(source.string()));
    f->tbDestFolder->setText(QString::fromStdString((root / "Uscita" / "Due").string()));
    Exec("CREATE TABLE Adempimenti (AdempimentoID INTEGER, Adempimento TEXT);"
         "INSERT INTO Adempimenti VALUES (0, 'CONTABILITA ORDINARIA');");
    form->LoadReportTypes();
    f->cboReportType->setCurrentIndex(0);
    user.ExpectBox(L"Errore!", Answer::Ok, L"La tabella tempi e costi non è popolata");
    user.ExpectBox(L"Attenzione", Answer::Yes, L"Non tutte le tabelle accessorie sono aggiornate");
    form->cboReportTypeCloseUp();
    EXPECT_TRUE(form->reportPage.userWentOn);
    EXPECT_FALSE(form->reportPage.timesCostsOn);           // no Tempistica: no time and cost lookups
    EXPECT_EQ(f->tbTimeDate->text(), QString("Tab.Assente"));
    EXPECT_EQ(f->dtpDataRif->date(), QDate(2024, 4, 30));

    // A second close-up asks again and leaves the reference month where it is.
    user.ExpectBox(L"Errore!", Answer::Ok, L"La tabella tempi e costi non è popolata");
    user.ExpectBox(L"Attenzione", Answer::Yes, L"Non tutte le tabelle accessorie sono aggiornate");
    form->cboReportTypeCloseUp();
    EXPECT_EQ(f->dtpDataRif->date(), QDate(2024, 4, 30));
    // A date the user picks himself is never overridden.
    f->dtpDataRif->setDate(QDate(2024, 3, 31));
    user.ExpectBox(L"Errore!", Answer::Ok, L"La tabella tempi e costi non è popolata");
    user.ExpectBox(L"Attenzione", Answer::Yes, L"Non tutte le tabelle accessorie sono aggiornate");
    form->cboReportTypeCloseUp();
    EXPECT_EQ(f->dtpDataRif->date(), QDate(2024, 3, 31));

    // Step 1 checks the inputs on every run, although the user went on once: the output
    // folder is made, and a missing job type stops the run before the report.
    form->pStepper->GoTo(1);
    user.ExpectBox(L"Errore!", Answer::Ok, L"Devi selezionare il tipo di lavoro da elaborare");
    f->act02_Verify->trigger();
    EXPECT_TRUE(fs::is_directory(root / "Uscita" / "Due"));
    EXPECT_TRUE(f->memUser->toPlainText().contains(QString::fromUtf8("La cartella di Output è stata creata sul disco")));
}

// Stale tables are asked about at every close-up of the report type, whatever the user answered
// before; the run that follows a "Yes" does not ask again.
TEST_F(PagesTest, StaleTablesAreAskedAboutAtEveryCloseUp)
{
    Exec("CREATE TABLE Adempimenti (AdempimentoID INTEGER, Adempimento TEXT);"
         "INSERT INTO Adempimenti VALUES (0, 'CONTABILITA ORDINARIA');"
         "CREATE TABLE Anagrafiche (DataIn TEXT); INSERT INTO Anagrafiche VALUES ('2024-01-02');"
         "CREATE TABLE Tempistica (DataIn TEXT); INSERT INTO Tempistica VALUES ('2024-05-15');"
         "CREATE TABLE DateAggiornamento (DataIn TEXT); INSERT INTO DateAggiornamento VALUES ('2024-05-15');");
    f->PageControl->setCurrentIndex(TfrmMain::pgOperate);
    const fs::path source = root / "report.xls";
    Spit(source, "x");
    f->tbFileIn->setText(QString::fromStdString(source.string()));
    f->tbDestFolder->setText(QString::fromStdString(root.string()));
    form->LoadReportTypes();
    f->cboReportType->setCurrentIndex(0);
    f->cboJobType->setCurrentIndex(0);

    for (Answer answer : {Answer::Yes, Answer::Yes, Answer::No, Answer::Yes}) {
        form->pStepper->GoTo(0);
        user.ExpectBox(L"Attenzione!", Answer::Ok, L"Tempo di latenza scaduto reimportare tabella Anagrafiche");
        user.ExpectBox(L"Attenzione", answer, L"Non tutte le tabelle accessorie sono aggiornate");
        form->cboReportTypeCloseUp();
        ASSERT_EQ(user.PendingBoxes(), 0u);
        EXPECT_EQ(form->reportPage.userWentOn, answer == Answer::Yes);
        EXPECT_EQ(form->reportPage.timesCostsOn, answer == Answer::Yes);
        if (answer == Answer::Yes) {
            const size_t shown = user.Boxes().size();
            form->pStepper->GoTo(1);
            EXPECT_TRUE(form->ValidatePage(false));
            EXPECT_EQ(user.Boxes().size(), shown);
        }
    }
}
