// The report run started from the window: the page's controls and state become the run's
// settings, read once, and the window lends the run its host.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>

#include "app/report/report.h"
#include "form_host.h"
#include "framework/sqlite_dbutils.h"
#include "framework/winstepper.h"
#include "platform/ui/ui.h"
#include "ui_zt_interface_frm.h"
#include "window_rules.h"
#include "zt_interface_frm.h"

bool TfrmMain::ProduceReport()
{
    auto &f = *Form();
    // The reference date, and the month whose share of the yearly mandate is the competence.
    const QDate picked = f.dtpDataRif->date();
    dtReference.Set(picked.day(), picked.month(), picked.year());
    nRefMonth = dtReference.Month();
    if (pStepper)
        pStepper->Disable(1);
    if (!pDatabase || !pDatabase->IsConnected()) {
        ui::ShowError(L"Database non collegato");
        return false;
    }

    ReportSettings s;
    s.sourcePath = f.tbFileIn->text().toStdWString();
    s.destFolder = f.tbDestFolder->text().toStdWString();
    // The report type names the output: characters a file name cannot hold are replaced.
    s.reportType = window_rules::FileNameSafe(f.cboReportType->currentText().toStdWString());
    s.adempimentoId = SelectedAdempimentoID();
    s.jobType = ItemIndex(f.cboJobType);
    s.refDay = dtReference.Day();
    s.refMonth = nRefMonth;
    s.refYear = dtReference.Year();
    s.denominazione = f.tbDenominazione->text().toStdWString();
    s.hideColumns = f.lbeHideCol->text().toStdWString();
    s.anaMaxLen = f.udAnaMaxLen->value();
    s.withUpdateDates = f.chkDate->isChecked();
    s.specificTime = f.chkSpecificTime->isChecked();
    s.timeInSeconds = f.chkTimeInSec->isChecked();
    s.deltaAll = f.chkDeltaAll->isChecked();
    s.showCompet = f.chkShowCompet->isChecked();
    s.timesCostsOn = reportPage.timesCostsOn;
    s.competencesFromFile = reportPage.competencesFromFile;
    s.competenzeFresh = reportPage.competenzeFresh;
    OrvDate today;
    today.SetToday();
    s.outputDate = today.FormatW(L"AAAA-MM-GG");
    s.patternFolder = AliasFolder(L"PTRN");

    ReportRun run(s, *pDatabase, *host_);
    return run.ProduceReport();
}
