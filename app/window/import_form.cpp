// The imports started from the window: the pages' controls become the run's settings, read once,
// and the window lends the run its host.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

#include "app/imports/imports.h"
#include "form_host.h"
#include "framework/sqlite_dbutils.h"
#include "framework/winstepper.h"
#include "platform/rtl/filelookup.h"
#include "platform/rtl/text.h"
#include "platform/ui/ui.h"
#include "ui_zt_interface_frm.h"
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
    s.firstDataRowFromTop = CurrentPage() == pgExternal || (CurrentPage() == pgImportAux && FileTypeIndex() == 3);
    s.externalMode = bExternalMode;
    for (int i = 0; i < f.lbExternalFiles->count(); ++i)
        s.externalFiles.push_back({ExternalFilePath(f, i), f.lbExternalFiles->item(i)->text().toStdWString()});
    s.generalPath = f.tbMainFile->text().toStdWString();
    s.logFolder = f.tbLogFileFolder->text().toStdWString();
    s.patternFolder = AliasFolder(L"PTRN");
    return s;
}

// An import may start from the window when no other one runs and there is a database to write
// into (the external clients append writes none); the wizard's second step is disabled first.
bool TfrmMain::ImportMayStart(bool writesDatabase)
{
    if (host_->ImportBusy())
        return false;
    if (pStepper)
        pStepper->Disable(1);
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
