// Start-up at the first activation, shut-down, the database, table prototypes and run logs.
#include <QAction>
#include <QApplication>
#include <QStatusBar>
#include <filesystem>

#include "form_host.h"
#include "framework/apex.h"
#include "framework/fileutils.h"
#include "framework/mydircollection.h"
#include "framework/sqlite_dbutils.h"
#include "framework/textexception.h"
#include "framework/winstepper.h"
#include "platform/rtl/format.h"
#include "platform/rtl/text.h"
#include "platform/ui/qt/qt_views.h"
#include "platform/ui/ui.h"
#include "settings_file.h"
#include "ui_zt_interface_frm.h"
#include "platform/rtl/wide_path.h"
#include "window_rules.h"
#include "zt_interface_frm.h"

namespace fs = std::filesystem;

namespace {

bool UpperContains(const std::wstring &text, const wchar_t *what)
{
    return QString::fromStdWString(text).toUpper().contains(QString::fromWCharArray(what));
}

} // namespace

int TfrmMain::AliasIndex(const wchar_t *alias) const
{
    return pFolders ? pFolders->IndexOfAlias(alias) : -1;
}

std::wstring TfrmMain::AliasFolderW(const wchar_t *alias)
{
    if (!pFolders)
        throw OrvTextException(std::wstring(alias) + L"\r\nNome di oggetto non trovato!");
    OrvMyDirItem *item = pFolders->ItemByAlias(alias); // shows its box and throws when missing
    return item && item->Path() ? std::wstring(item->Path()) : std::wstring();
}

std::string TfrmMain::AliasFolder(const wchar_t *alias) { return rtl::Narrow(AliasFolderW(alias)); }

void TfrmMain::FormActivate()
{
    if (!bFirstActivation || bStartUpAttempted)
        return;
    bStartUpAttempted = true;

    pFolders = std::make_unique<OrvMyDirCollection>();
    pFolders->Load(nullptr);
    if (pFolders->Status().Any()) {
        ui::ShowError(L"Cartelle della procedura non definite correttamente");
        RequestTermination();
        return;
    }
    if (!StartUp())
        RequestTermination();

    try {
        formView_ = std::make_unique<ui::QtFormView>(this);
        actionsView_ = std::make_unique<ui::QtActionListView>(
            this, std::vector<std::wstring>{L"act01_FileSource", L"act02_Verify", L"act03_Transform", L"act04_End"});
        pStepper = std::make_unique<OrvWinStepper>(4, *formView_, *actionsView_);
        pStepper->MakeAvailable(3);
        for (const wchar_t *title : {L"Seleziona file sorgente", L"Verifiche preliminari",
                                     L"Esportazione/Trasformazione dati", L"Uscita dal programma"})
            pStepper->AddTitle(title);
        for (const wchar_t *hint : {L"Selezione del file sorgente", L"Verifiche di congruenza preliminari",
                                    L"Processa il file sorgente e genera l'output", L"Uscita dal programma"})
            pStepper->AddHint(hint);
        pStepper->ApplyHints();

        ShowPage(pgImportAux);
        PageControlChange(nullptr);
        bntReportTypeReloadClick();
    } catch (const OrvTextException &) {
        // A missing WORK alias ends the set-up after the lookup's own box: the program
        // then ends in order, and the start-up never runs a second time.
        RequestTermination();
        return;
    }

    setWindowTitle(windowTitle() + QString::fromStdString(rtl::Format(" [Rev. %s]", kRevision)));

    // The reference date is today's date itself, not a round trip through a date text.
    const rtl::CivilDate today = rtl::Today();
    SetReferenceDate(today.year, today.month, today.day);
    bFirstActivation = false;
}

void TfrmMain::FormDestroy()
{
    if (bDestroyed)
        return;
    bDestroyed = true;
    // The closing save replaces the settings file only with what this run loaded from it:
    // a start-up that failed before reading it would otherwise write the form's defaults
    // over the office's settings. With no settings file yet, the defaults make the first one.
    if (pFolders && ui_->chkSaveOpt->isChecked()) {
        std::string path;
        bool exists = true;
        try {
            exists = OptionsFilePath(path) && fs::exists(path);
        } catch (...) {
        }
        if (bOptionsFileOurs || !exists)
            SaveOptions();
    }
    pStepper.reset();
    actionsView_.reset();
    formView_.reset();
    host_.reset(); // its log, when one is still open, keeps its file as it is
    pPaths.reset();
    pDatabase.reset();
    pApex.reset();
    pFolders.reset();
}

bool TfrmMain::StartUp()
{
    if (!pFolders || pFolders->Status().Any()) {
        ui::ShowError(L"Componente DIR non inizializzato o in Stato di Errore");
        return false;
    }
    if (AliasIndex(L"PTRN") < 0) {
        ui::ShowError(L"Cartella con alias=PTRN non identificata");
        return false;
    }
    if (!OpenDatabase()) {
        ui::ShowError(L"L'inizializzazione del database è fallita");
        return false;
    }
    try {
        std::string path;
        if (!OptionsFilePath(path))
            return false;
        std::error_code ec;
        if (!fs::exists(path, ec) && !ec) {
            // The first start in a working folder, or a file deleted: the form's own values stand.
            AppendUser(L"File delle impostazioni non trovato: si usano le impostazioni predefinite");
            if (fs::is_directory(fs::path(path).parent_path(), ec))
                AppendUser(L"Il file sarà scritto all'uscita (con 'Salva impostazioni' spuntato) "
                           L"o con 'Salva adesso'");
            return true;
        }
        // A file that is there but cannot be read is kept as it is: the closing save leaves it.
        if (!fs::is_regular_file(path, ec) || !LoadOptions()) {
            ui::ShowError(rtl::FormatW(L"Il file delle impostazioni non può essere letto:\r\n%s",
                                       rtl::Widen(path).c_str()));
            return false;
        }
        return true;
    } catch (const OrvTextException &) {
        return false; // a missing DAUX alias: the lookup has shown its box
    }
}

bool TfrmMain::OpenDatabase()
{
    if (pDatabase)
        return true;
    if (AliasIndex(L"PTRN") < 0) {
        ui::ShowError(L"Cartella con alias=PTRN non identificata");
        return false;
    }
    const std::wstring name = ui_->tbDBase->text().toStdWString();
    if (name.empty()) {
        ui::ShowError(L"Il database di appoggio non è stato dichiarato");
        ShowPage(pgSettings);
        ui_->tbDBase->setFocus();
        return false;
    }
    std::wstring fileName = name;
    if (!UpperContains(name, L".DB"))
        fileName += L".db";
    const std::string path = settings_file::LocateInFolder(AliasFolder(L"PTRN"), rtl::Narrow(fileName));
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        ui::ShowError(rtl::FormatW(L"IL FILE DATABASE (%s) NON ESISTE\r\nDEVE PRIMA ESSERE CREATO", name.c_str()));
        ShowPage(pgSettings);
        ui_->tbDBase->setFocus();
        return false;
    }
    pDatabase = std::make_unique<OrvSQLite_DBUtils>(3, 0);
    pDatabase->SetDatabase(path.c_str());
    try {
        pDatabase->Connect(true);
    } catch (const std::wstring &text) {
        ui::ShowError(text);
        return false;
    } catch (const OrvTextException &e) {
        ui::ShowError(e.Text());
        return false;
    }
    // SQLite opens a file it may not write for reading only, without a word: every run that
    // writes would then fail. The user learns it here, before choosing a file.
    if (pDatabase->ReadOnly())
        AppendUser(L"Database collegato in sola lettura (il file non può essere modificato): "
                   L"le importazioni nel database e il report non possono essere eseguiti");
    else
        AppendUser(L"Database collegato");
    return true;
}
