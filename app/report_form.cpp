// The report run started from the window: the page's controls become the run's settings, and
// the window lends the run its log, memo, progress bar and table prototypes.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>

#include "app/report.h"
#include "app/window_rules.h"
#include "framework/logdatev.h"
#include "framework/sqlite_dbutils.h"
#include "framework/winstepper.h"
#include "platform/ui/ui.h"
#include "ui_zt_interface_frm.h"
#include "zt_interface_frm.h"

namespace {

class FormReportHost : public ReportHost {
public:
    explicit FormReportHost(TfrmMain &form) : form_(form) {}
    bool OpenLog(int kind, const std::wstring &title) override
    {
        return form_.OpenLogFile(static_cast<unsigned>(kind), title.c_str());
    }
    void Log(int severity, const std::wstring &text) override
    {
        if (form_.pLog && form_.pLog->IsOpen())
            form_.pLog->WriteString(text, severity);
    }
    void CloseLog() override
    {
        // A log without warnings and errors is deleted on closing.
        if (form_.pLog && form_.pLog->IsOpen())
            form_.pLog->SetActive(false);
    }
    void Memo(const std::wstring &line) override { form_.AppendUser(line); }
    void Progress(int position, int maximum) override
    {
        QProgressBar *bar = form_.Form()->ProgressBar;
        bar->setMaximum(maximum > 0 ? maximum : 1);
        bar->setValue(std::min(std::max(position, 0), bar->maximum()));
    }
    bool CreateTableFromPrototype(const char *table, const char *prototype, const char *prefix) override
    {
        return form_.CreateTableFromPrototype(table, prototype, prefix);
    }

private:
    TfrmMain &form_;
};

} // namespace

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
    s.timesCostsOn = bTimesCostsOn;
    s.competencesFromFile = bCompetencesFromFile;
    s.competenzeFresh = bCompetenzeFresh;
    dtScratch.SetToday();
    s.outputDate = dtScratch.FormatW(L"AAAA-MM-GG");

    FormReportHost host(*this);
    ReportRun run(s, *pDatabase, host);
    return run.ProduceReport();
}
