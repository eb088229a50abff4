// The procedures of the wizard's second step as the window starts them: the pages' controls
// become the run's settings, read once, and the window lends the run its host.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

#include "app/imports/imports.h"
#include "app/report/report.h"
#include "form_host.h"
#include "framework/sqlite_dbutils.h"
#include "framework/winstepper.h"
#include "platform/rtl/filelookup.h"
#include "platform/rtl/text.h"
#include "platform/ui/ui.h"
#include "ui_zt_interface_frm.h"
#include "window_rules.h"
#include "zt_interface_frm.h"

namespace {

// The path of item `item` of the external files list: the tank folder, the item's name and the
// extension chosen; the file's real name when only its letter case differs.
std::wstring ExternalFilePath(const Ui::TfrmMain &f, int item)
{
    std::wstring folder = f.lbeExternalTank->text().toStdWString();
    if (!folder.empty() && folder.back() != L'/')
        folder += L'/';
    std::wstring path = folder + f.lbExternalFiles->item(item)->text().toStdWString();
    const std::wstring ext = f.cboExternalExt->currentText().toStdWString();
    if (!ext.empty())
        path += L"." + ext;
    const std::string real = rtl::FindFileIgnoringCase(rtl::Narrow(path));
    return real.empty() ? path : rtl::Widen(real);
}

} // namespace

ImportSettings TfrmMain::ImportPageSettings()
{
    const Ui::TfrmMain &f = *ui_;
    ImportSettings s;
    s.path = f.tbAux_FileIn->text().toStdWString();
    s.anaMaxLen = f.udAnaMaxLen->value();
    s.firstDataRowFromTop =
        CurrentPage() == pgExternal || (CurrentPage() == pgImportAux && FileTypeIndex() == kAccessoryUpdateDates);
    for (int i = 0; i < f.lbExternalFiles->count(); ++i)
        s.externalFiles.push_back({ExternalFilePath(f, i), f.lbExternalFiles->item(i)->text().toStdWString()});
    s.generalPath = f.tbMainFile->text().toStdWString();
    s.logFolder = f.tbLogFileFolder->text().toStdWString();
    s.patternFolder = AliasFolder(L"PTRN");
    return s;
}

// An import may start from the window when no other one runs and there is a database to write
// into (the external clients append writes none); the wizard's second step is disabled first.
// The row counters are cleared: a run that fails before it counts must not show the figures
// of the one before.
bool TfrmMain::ImportMayStart(bool writesDatabase)
{
    if (host_->ImportBusy())
        return false;
    if (pStepper)
        pStepper->Disable(1);
    ui_->lbeAux_RigheTotali->clear();
    ui_->lbeAux_RigheElaborate->clear();
    if (writesDatabase && (!pDatabase || !pDatabase->IsConnected())) {
        ui::ShowError(L"Database non collegato");
        return false;
    }
    return true;
}

bool TfrmMain::ImportAnagrafiche()
{
    return ImportMayStart(true) && MasterDataImport(ImportPageSettings(), *pDatabase, *host_).ImportAnagrafiche();
}

bool TfrmMain::ImportCompetenze()
{
    return ImportMayStart(true) && FeesImport(ImportPageSettings(), *pDatabase, *host_).ImportCompetenze();
}

bool TfrmMain::ImportTempistica()
{
    return ImportMayStart(true) && WorkingTimesImport(ImportPageSettings(), *pDatabase, *host_).ImportTempistica();
}

bool TfrmMain::ImportDateAggiornamento(bool oneWorkbook)
{
    return ImportMayStart(true) &&
           UpdateDatesImport(ImportPageSettings(), *pDatabase, *host_).ImportDateAggiornamento(oneWorkbook);
}

bool TfrmMain::ImportEsterni()
{
    if (!ImportMayStart(false))
        return false;
    ExternalClientsAppend run(ImportPageSettings(), *host_);
    const bool ok = run.ImportEsterni();
    if (run.GeneralFileMissing())
        ui_->tbMainFile->setFocus();
    return ok;
}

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
    // A run that started is not yet a report: only one whose output was written is.
    return run.ProduceReport() && run.Succeeded();
}
