// Report page checks: inputs, the dashboard of the accessory tables and their freshness,
// the report type's close-up and the competences flag.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <filesystem>

#include "framework/sqlite_dbutils.h"
#include "framework/winstepper.h"
#include "platform/database/dataset.h"
#include "platform/rtl/format.h"
#include "platform/ui/ui.h"
#include "ui_zt_interface_frm.h"
#include "platform/rtl/wide_path.h"
#include "window_rules.h"
#include "zt_interface_frm.h"

namespace fs = std::filesystem;

// Clears the user memo, then checks only the report page's inputs; every other page passes.
bool TfrmMain::ValidatePage(bool showMessages)
{
    ui_->memUser->clear();
    if (CurrentPage() == pgOperate)
        return ValidateReportInputs(showMessages);
    // A silent check, as on a page change, also puts the wizard back at its first step; a check
    // that speaks does not.
    if (!showMessages && pStepper)
        pStepper->GoTo(0);
    return true;
}

// Checks run in order and stop at the first failure: the source file named and existing, the
// output folder set, absolute and present, the report and job type at step 1, then the accessory
// tables when times and costs are on.
bool TfrmMain::ValidateReportInputs(bool showMessages)
{
    auto &f = *ui_;
    if (f.tbFileIn->text().isEmpty()) {
        if (showMessages)
            ui::ShowError(L"Il file sorgente non è stato dichiarato");
        f.tbFileIn->setFocus();
        if (pStepper)
            pStepper->GoTo(0);
        return false;
    }
    // An empty denomination field is not a failure: it is filled with DESCRIZIONE and the checks
    // go on.
    if (f.tbDenominazione->text().isEmpty()) {
        ui::ShowError(L"Inserito nome campo denominazione: 'DESCRIZIONE'");
        f.tbDenominazione->setText(QStringLiteral("DESCRIZIONE"));
    }
    std::error_code ec;
    // With ec, a filesystem error makes the test false rather than throwing, so an unreadable path
    // counts as a missing source.
    if (!fs::is_regular_file(PathOfW(f.tbFileIn->text().toStdWString()), ec)) {
        if (showMessages)
            ui::ShowError(L"Il file sorgente non esiste");
        if (pStepper)
            pStepper->GoTo(0);
        return false;
    }
    if (f.tbDestFolder->text().isEmpty()) {
        if (showMessages)
            ui::ShowError(L"La cartella degli output non è stata impostata");
        f.tbDestFolder->setFocus();
        return false;
    }
    const fs::path dest = PathOfW(f.tbDestFolder->text().toStdWString());
    // A relative folder would put the report wherever the program happens to run.
    if (dest.is_relative()) {
        if (showMessages)
            ui::ShowError(L"La cartella degli output deve essere indicata con il percorso completo");
        f.tbDestFolder->setFocus();
        return false;
    }
    if (!fs::is_directory(dest, ec)) {
        // Parents are created too; the error code is not looked at, since the second test decides.
        fs::create_directories(dest, ec);
        // Success only when the folder really is there afterwards.
        if (!fs::is_directory(dest, ec)) {
            ui::ShowError(L"Ci sono stati problemi nella creazione della cartella degli output");
            return false;
        }
        AppendUser(L"La cartella di Output è stata creata sul disco");
    }
    // Report and job type are required only while the wizard stands at step 1.
    const bool atStep1 = pStepper && pStepper->CurrentStep() == 1;
    if (ItemIndex(f.cboReportType) < 0 && atStep1) {
        ui::ShowError(L"Devi selezionare il tipo di report da elaborare");
        f.cboReportType->setFocus();
        return false;
    }
    if (ItemIndex(f.cboJobType) < 0 && atStep1) {
        ui::ShowError(L"Devi selezionare il tipo di lavoro da elaborare");
        f.cboJobType->setFocus();
        return false;
    }
    if (!reportPage.timesCostsOn)
        return true;
    // The run that follows the user's choice to go on with stale tables does not ask again;
    // every close-up of the report type does.
    if (atStep1 && reportPage.userWentOn)
        return true;
    return CheckAccessoryTables();
}

// True only when the table exists, has rows, its oldest DataIn parses and today is not after that
// date advanced by the latency field's value; the field shows that oldest date, or why there is
// none.
bool TfrmMain::CheckTableFreshness(const wchar_t *table, QCheckBox *box, QLineEdit *field)
{
    // Unchecked first, so every early return leaves the box unchecked.
    box->setChecked(false);
    if (!pDatabase->TableExistsW(table)) {
        field->setText(QStringLiteral("Tab.Assente"));
        return false;
    }
    // The table name is one of the program's own, never a user's text.
    const std::wstring sql = rtl::FormatW(L"SELECT MIN(DataIn), count(*) FROM %s", table);
    if (!pDatabase->RunW(sql.c_str(), 1, true, -1, true)) {
        ui::ShowError(L"Errore nella query del pannello Date");
        return false;
    }
    db::DataSet *ds = pDatabase->ActiveDataSet();
    ds->First();
    // An empty table returns false with the field left as it was.
    if (ds->Eof() || ds->Fields(1).AsInteger() == 0)
        return false;
    OrvDate loaded;
    if (!loaded.ParseAutoW(ds->Fields(0).AsWideString())) {
        field->setText(QStringLiteral("Data non valida"));
        return false;
    }
    field->setText(QString::fromStdWString(loaded.FormatW(L"GG/MM/AAAA")));
    // Advanced after formatting, so the field shows the load date itself, not the deadline.
    loaded.Advance(ui_->udTempoLatenza->value());
    if (dtToday.IsAfter(loaded)) {
        ui::ShowWarning(rtl::FormatW(L"Tempo di latenza scaduto reimportare tabella %s più recente", table));
        box->setChecked(false);
        return false;
    }
    box->setChecked(true);
    return true;
}

// Checks the master data, then competences when the settings flag is on, then the times table; the
// update dates are checked only when the times table is fresh, and otherwise an error box turns
// times and costs off.
void TfrmMain::RefreshDashboard()
{
    auto &f = *ui_;
    if (!pDatabase || !pDatabase->IsConnected()) {
        ui::ShowError(L"Database non collegato");
        return;
    }
    f.gpbCruscotto->setVisible(true);
    CheckTableFreshness(L"Anagrafiche", f.chkAnag, f.tbAnagDate);
    if (f.chkCompetExt->isChecked()) {
        f.chkCompet->setVisible(true);
        f.tbCompetDate->setVisible(true);
        f.chkCompet->setChecked(true);
        // competenzeFresh is only ever set to true here, and only when competences come from a
        // file.
        if (CheckTableFreshness(L"Competenze", f.chkCompet, f.tbCompetDate) && reportPage.competencesFromFile)
            reportPage.competenzeFresh = true;
    } else {
        f.chkCompet->setVisible(false);
        f.tbCompetDate->clear();
        f.tbCompetDate->setVisible(false);
    }
    if (CheckTableFreshness(L"Tempistica", f.chkTime, f.tbTimeDate)) {
        reportPage.timesCostsOn = true;
        CheckTableFreshness(L"DateAggiornamento", f.chkDate, f.tbDateDate);
        return;
    }
    // Reached when the times table is absent, empty, undated, stale or its query failed.
    reportPage.competencesFromFile = false;
    ui::ShowError(L"La tabella tempi e costi non è popolata o riporta dati obsoleti\r\nReimportare i dati");
    reportPage.timesCostsOn = false;
}

// Refreshes the dashboard and passes when every box shown is checked; otherwise asks whether to go
// on, and a yes passes too.
bool TfrmMain::CheckAccessoryTables()
{
    auto &f = *ui_;
    RefreshDashboard();
    const bool competences = f.chkCompetExt->isChecked();
    if (f.chkAnag->isChecked() && f.chkTime->isChecked() && f.chkDate->isChecked() &&
        (!competences || f.chkCompet->isChecked())) {
        reportPage.timesCostsOn = true;
        return true;
    }
    // A no turns off times and costs and resets the going-on choice, so the next check at step 1
    // asks again.
    if (!ui::AskYesNo(L"Attenzione", L"Non tutte le tabelle accessorie sono aggiornate\r\nProseguo ugualmente??")) {
        reportPage.userWentOn = false;
        reportPage.timesCostsOn = false;
        return false;
    }
    // Going on waives the freshness only: lookups stay off for a table that is not there.
    reportPage.userWentOn = true;
    const bool haveTimes = pDatabase && pDatabase->IsConnected() && pDatabase->TableExistsW(L"Tempistica");
    const bool haveCompetences = pDatabase && pDatabase->IsConnected() && pDatabase->TableExistsW(L"Competenze");
    const bool haveMaster = pDatabase && pDatabase->IsConnected() && pDatabase->TableExistsW(L"Anagrafiche");
    const bool haveDates = pDatabase && pDatabase->IsConnected() && pDatabase->TableExistsW(L"DateAggiornamento");
    // After a yes the boxes tell only whether each table exists, not whether it is fresh.
    f.chkAnag->setChecked(haveMaster);
    f.chkTime->setChecked(haveTimes);
    f.chkDate->setChecked(haveDates);
    if (competences)
        f.chkCompet->setChecked(haveCompetences);
    if (!haveCompetences)
        reportPage.competencesFromFile = false;
    reportPage.timesCostsOn = haveTimes;
    return true;
}

// Report types whose lowercased name contains contabilit show the dashboard and check the tables;
// any other type hides it and turns times and costs off.
void TfrmMain::cboReportTypeCloseUp()
{
    auto &f = *ui_;
    if (f.cboReportType->currentText().toLower().contains(QStringLiteral("contabilit"))) {
        f.gpbCruscotto->setVisible(true);
        f.chkCompet->setVisible(f.chkCompetExt->isChecked());
        f.tbCompetDate->setVisible(f.chkCompetExt->isChecked());
        reportPage.competencesFromFile = f.chkCompetExt->isChecked();
        // A refusal leaves the reference date as it was.
        if (!CheckAccessoryTables())
            return;
    } else {
        f.gpbCruscotto->setVisible(false);
        reportPage.timesCostsOn = false;
    }
    // The reference date is the last day of the month before today's, however often the
    // list is closed; a date the user picked himself stays.
    if (!bRefDateSetByUser) {
        const rtl::CivilDate d = window_rules::LastDayOfPreviousMonth({dtToday.Year(), dtToday.Month(), dtToday.Day()});
        SetReferenceDate(d.year, d.month, d.day);
    }
}

// Checking the flag reruns the close-up for the current report type; unchecking only stops taking
// competences from the file.
void TfrmMain::chkCompetExtClick()
{
    if (ui_->chkCompetExt->isChecked())
        cboReportTypeCloseUp();
    else
        reportPage.competencesFromFile = false;
}
