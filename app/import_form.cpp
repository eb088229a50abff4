// The imports started from the window: the pages' controls become the run's settings, and the
// window lends the run its log, memo, progress bar and counters, message pump and prototypes.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <chrono>

#include "framework/logdatev.h"
#include "framework/sqlite_dbutils.h"
#include "framework/winstepper.h"
#include "imports.h"
#include "platform/rtl/filelookup.h"
#include "platform/rtl/text.h"
#include "platform/ui/ui.h"
#include "ui_zt_interface_frm.h"
#include "zt_interface_frm.h"

namespace {

class FormImportHost : public ImportHost {
public:
    explicit FormImportHost(TfrmMain &form) : form_(form), f_(*form.Form()) {}

    bool OpenLog(unsigned kind, const std::wstring &title) override { return form_.OpenLogFile(kind, title.c_str()); }
    OrvLogFile *RunLog() override { return form_.pLog; }
    void Memo(const std::wstring &line) override { form_.AppendUser(line); }

    void SetProgress(int position, int maximum) override
    {
        f_.ProgressBar->setRange(0, std::max(maximum, 0));
        SetProgressPosition(position);
    }
    void SetProgressPosition(int position) override
    {
        QProgressBar *bar = f_.ProgressBar;
        bar->setValue(std::min(std::max(position, 0), bar->maximum()));
    }
    void StepProgress() override
    {
        QProgressBar *bar = f_.ProgressBar;
        if (bar->value() < bar->maximum())
            bar->setValue(std::max(bar->value(), 0) + 1);
    }
    void ProgressToMaximum() override { f_.ProgressBar->setValue(f_.ProgressBar->maximum()); }

    void ShowTotalRows(int rows) override { f_.lbeAux_RigheTotali->setText(QString::number(rows)); }
    // Setting the counter's text lays the field out anew, which costs more than a row's
    // INSERT: while rows are pumped the number is shown a few times a second, and exactly
    // whenever the run stops for the user or ends.
    void ShowDoneRows(int rows) override
    {
        if (!form_.bImportBusy) {
            pendingDoneRows_ = -1;
            f_.lbeAux_RigheElaborate->setText(QString::number(rows));
            return;
        }
        pendingDoneRows_ = rows;
        const auto now = std::chrono::steady_clock::now();
        if (now - doneRowsShownAt_ >= kCounterInterval) {
            doneRowsShownAt_ = now;
            FlushDoneRows();
        }
    }
    void DoneRowsFromTotal() override
    {
        pendingDoneRows_ = -1;
        f_.lbeAux_RigheElaborate->setText(f_.lbeAux_RigheTotali->text());
    }

    // While rows are pumped only the stop request may reach the form: no second import, no
    // page change, no picker under the running one.
    void EnterLoop() override
    {
        form_.bImportBusy = true;
        form_.bStopRequested = false;
        f_.act04_End->setText(QStringLiteral("Interrompi"));
        if (!locked_) {
            locked_ = true;
            pagesWere_ = f_.PageControl->isEnabled();
            for (int i = 0; i < 3; ++i)
                actionsWere_[i] = StepAction(i)->isEnabled();
            speedWas_ = f_.SpeedButton1->isEnabled();
        }
        f_.PageControl->setEnabled(false);
        for (int i = 0; i < 3; ++i)
            StepAction(i)->setEnabled(false);
        f_.SpeedButton1->setEnabled(false);
        f_.act04_End->setEnabled(true);
    }
    void LeaveLoop() override
    {
        FlushDoneRows();
        form_.bImportBusy = false;
        form_.bStopRequested = false;
        f_.act04_End->setText(QStringLiteral("Fine Programma"));
        if (locked_) {
            f_.PageControl->setEnabled(pagesWere_);
            for (int i = 0; i < 3; ++i)
                StepAction(i)->setEnabled(actionsWere_[i]);
            f_.SpeedButton1->setEnabled(speedWas_);
            locked_ = false;
        }
    }
    void ProcessMessages() override { ui::ProcessMessages(); }
    bool TakeStopRequest() override
    {
        if (!form_.bStopRequested)
            return false;
        form_.bStopRequested = false;
        FlushDoneRows(); // the question comes with the counter showing where the run stands
        return true;
    }

    bool CreateTableFromPrototype(const char *table, const char *prototype, const char *prefix,
                                  std::vector<std::string> *indexes) override
    {
        return form_.CreateTableFromPrototype(table, prototype, prefix, indexes);
    }

private:
    static constexpr auto kCounterInterval = std::chrono::milliseconds(50);

    QAction *StepAction(int i) const
    {
        QAction *a[] = {f_.act01_FileSource, f_.act02_Verify, f_.act03_Transform};
        return a[i];
    }
    void FlushDoneRows()
    {
        if (pendingDoneRows_ >= 0)
            f_.lbeAux_RigheElaborate->setText(QString::number(pendingDoneRows_));
        pendingDoneRows_ = -1;
    }

    TfrmMain &form_;
    Ui::TfrmMain &f_;
    int pendingDoneRows_ = -1;
    std::chrono::steady_clock::time_point doneRowsShownAt_;
    // What the busy state locked, to give back exactly that at its end.
    bool locked_ = false;
    bool pagesWere_ = true;
    bool actionsWere_[3] = {true, true, true};
    bool speedWas_ = true;
};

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

ImportSettings SettingsOf(TfrmMain &form)
{
    const Ui::TfrmMain &f = *form.Form();
    ImportSettings s;
    s.path = f.tbAux_FileIn->text().toStdWString();
    s.anaMaxLen = f.udAnaMaxLen->value();
    s.firstDataRowFromTop = form.CurrentPage() == TfrmMain::pgExternal ||
                            (form.CurrentPage() == TfrmMain::pgImportAux && form.FileTypeIndex() == 3);
    s.externalMode = form.bExternalMode;
    for (int i = 0; i < f.lbExternalFiles->count(); ++i)
        s.externalFiles.push_back({ExternalFilePath(f, i), f.lbExternalFiles->item(i)->text().toStdWString()});
    s.generalPath = f.tbMainFile->text().toStdWString();
    return s;
}

// An import started from the window: no second one while one runs, the wizard's second step
// disabled, a database to write into; then the run, with the page's settings and the window
// as its host.
template <typename Run, typename Entry>
bool RunFromWindow(TfrmMain &form, Entry entry, bool writesDatabase = true)
{
    if (form.bImportBusy)
        return false;
    if (form.pStepper)
        form.pStepper->Disable(1);
    const bool connected = form.pDatabase && form.pDatabase->IsConnected();
    if (writesDatabase && !connected) {
        ui::ShowError(L"Database non collegato");
        return false;
    }
    // A run that writes no table is given an unconnected database object when there is none.
    OrvSQLite_DBUtils unconnected(3, 0);
    FormImportHost host(form);
    Run run(SettingsOf(form), form.pDatabase ? *form.pDatabase : unconnected, host);
    return entry(run);
}

} // namespace

bool TfrmMain::ImportAnagrafiche()
{
    return RunFromWindow<MasterDataImport>(*this, [](MasterDataImport &run) { return run.ImportAnagrafiche(); });
}

bool TfrmMain::ImportCompetenze()
{
    return RunFromWindow<FeesImport>(*this, [](FeesImport &run) { return run.ImportCompetenze(); });
}

bool TfrmMain::ImportTempistica()
{
    return RunFromWindow<WorkingTimesImport>(*this, [](WorkingTimesImport &run) { return run.ImportTempistica(); });
}

bool TfrmMain::ImportDateAggiornamento(bool oneWorkbook)
{
    return RunFromWindow<UpdateDatesImport>(
        *this, [&](UpdateDatesImport &run) { return run.ImportDateAggiornamento(oneWorkbook); });
}

bool TfrmMain::ImportEsterni()
{
    return RunFromWindow<ExternalClientsAppend>(*this, [this](ExternalClientsAppend &run) {
        const bool ok = run.ImportEsterni();
        if (run.GeneralFileMissing())
            Form()->tbMainFile->setFocus();
        return ok;
    }, false);
}
