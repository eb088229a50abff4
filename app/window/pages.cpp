// Page change, the four wizard actions and the wizard's keyboard shortcut.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "form_host.h"
#include "framework/winstepper.h"
#include "platform/ui/ui.h"
#include "ui_zt_interface_frm.h"
#include "platform/rtl/wide_path.h"
#include "zt_interface_frm.h"

void TfrmMain::PageControlChange(QObject *sender)
{
    const int page = CurrentPage();
    if (page == pgSettings) {
        if (pStepper) {
            pStepper->SetStepShown(0, false);
            pStepper->SetStepShown(1, false);
            pStepper->SetStepShown(2, false);
            pStepper->Hide(2);
            pStepper->MakeAvailable(3);
        }
        ui_->act02_Verify->setText(QStringLiteral("Nessuna azione"));
        ui_->act03_Transform->setText(QStringLiteral("Nessuna azione"));
    } else {
        if (pStepper) {
            pStepper->SetStepShown(0, true);
            pStepper->SetStepShown(1, true);
            pStepper->Unhide(2); // hidden on the settings page
            pStepper->MakeAvailable(2);
            pStepper->MakeAvailable(3);
            pStepper->GoTo(0);
        }
        static const char *const kVerify[] = {"Importazione dati accessori", "Importazione file 'Esterni'",
                                              "Elabora report"};
        ui_->act02_Verify->setText(QString::fromUtf8(kVerify[page]));
        ui_->act03_Transform->setText(QStringLiteral("Nessuna azione"));
        if (page == pgImportAux || page == pgExternal)
            ui_->tbLogFileFolder->setText(QString::fromStdWString(AliasFolderW(L"WORK")));
    }
    if (sender)
        ValidatePage(false);
}

void TfrmMain::act01_FileSourceExecute(QObject *sender)
{
    const bool fromButton = sender == ui_->btnMainFile;
    PageControlChange(nullptr);

    QLineEdit *target = nullptr;
    bool prepare = false;
    switch (CurrentPage()) {
    case pgImportAux:
        target = ui_->tbAux_FileIn;
        prepare = true;
        break;
    case pgExternal:
        if (!fromButton) {
            ChooseTankFolder();
            pStepper->Next(-1);
            return;
        }
        target = ui_->tbMainFile;
        break;
    case pgOperate:
        target = ui_->tbFileIn;
        prepare = true;
        break;
    default:
        return;
    }

    // The dialog opens where the field's file is, when there is one.
    std::wstring start;
    if (!target->text().isEmpty())
        start = WideOfPath(PathOfW(target->text().toStdWString()).parent_path());
    std::wstring chosen;
    if (!ui::Current().ChooseFile(L"", start, L"File Excel(*.Xls*)|*.xls?|Tutti i file (*.*)|*.*", chosen))
        return;
    target->setText(QString::fromStdWString(chosen));
    // The general workbook chosen with "Modifica" is the user's, even when it is the one the
    // search found: no later search takes it away.
    if (target == ui_->tbMainFile)
        generalFileFound_.clear();

    if (prepare) {
        if (!PrepareOutputFolder(target)) {
            ui::ShowError(L"Cartella di output non generata");
            return;
        }
        ValidatePage(false);
    }
    pStepper->Next(-1);
}

void TfrmMain::act02_VerifyExecute(QObject *)
{
    pStepper->Disable(0);
    switch (CurrentPage()) {
    case pgImportAux: {
        pStepper->Disable(2);
        bool ok = false;
        switch (FileTypeIndex()) {
        case kAccessoryMasterData:
            ok = ImportAnagrafiche();
            // The import renumbers the obligations: the report types follow at once.
            LoadReportTypes();
            break;
        case kAccessoryFees:
            if (!ui_->chkCompetExt->isChecked()) {
                ui::ShowError(L"Il flag nelle impostazioni non prevede il caricamento delle competenze\r\n"
                              L"Modifica il flag per poter attivare questa opzione");
                FreeStepsAfterFailedRun();
                return;
            }
            ok = ImportCompetenze();
            break;
        case kAccessoryWorkingTimes:
            ok = ImportTempistica();
            break;
        case kAccessoryUpdateDates:
            ok = ImportDateAggiornamento(true);
            break;
        default:
            ui::ShowError(L"Non è stato selezionato il tipo di file da importare");
            FreeStepsAfterFailedRun();
            return;
        }
        if (!ok) {
            FreeStepsAfterFailedRun();
            return;
        }
        break;
    }
    case pgExternal:
        pStepper->Disable(2);
        switch (ExternalTypeIndex()) {
        case kExternalClients:
            if (!ImportEsterni()) {
                FreeStepsAfterFailedRun();
                return;
            }
            break;
        case kExternalUpdateDates:
            if (!ImportDateAggiornamento(false)) {
                FreeStepsAfterFailedRun();
                return;
            }
            break;
        default:
            ui::ShowError(L"Non è stato selezionato il tipo di file da importare\r\n"
                          L"Scegli 'Import Clienti' o 'Date Aggiornam. prima nota' "
                          L"in 'Tipologia di file da importare'");
            FreeStepsAfterFailedRun();
            return;
        }
        break;
    case pgOperate:
        pStepper->Disable(2);
        // The inputs are checked on every run: going on with stale tables waives only
        // their freshness, never the source file, output folder, report and job type. The run
        // the user asked for says why it does not start (a source renamed since, say).
        if (!ValidatePage(true)) {
            FreeStepsAfterFailedRun();
            return;
        }
        if (!ProduceReport()) {
            FreeStepsAfterFailedRun();
            return;
        }
        pStepper->Next(-1);
        break;
    default:
        break;
    }
    pStepper->Enable(2);
    pStepper->SetStepShown(2, true);
    pStepper->GoTo(2);
}

// A run that failed, was refused or was stopped has closed the steps behind it (the import
// step too, so that it cannot start twice): the wizard stays where it stands, and the user may
// choose again, run the step again or start over, as after a regular run.
void TfrmMain::FreeStepsAfterFailedRun()
{
    pStepper->Enable(0);
    pStepper->Enable(1);
    pStepper->MakeAvailable(2);
}

void TfrmMain::act03_TransformExecute(QObject *)
{
    pStepper->Enable(0);
    pStepper->GoTo(0);
    // The external page's source is what it shows, its type and tank folder, and the list follows
    // them: with both there the page is ready to run again, as after choosing the tank.
    if (CurrentPage() == pgExternal && ExternalTypeIndex() >= 0 && !ui_->lbeExternalTank->text().isEmpty()) {
        pStepper->Enable(1);
        pStepper->Next(-1);
    }
}

void TfrmMain::act04_EndExecute(QObject *)
{
    if (host_->ImportBusy()) {
        host_->RequestStop(); // the running import asks the user at its next row
        return;
    }
    RequestTermination();
}

bool TfrmMain::FormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    if (host_->ImportBusy())
        return false; // while an import runs only its stop request reaches the wizard
    if (key != Qt::Key_Z || !(shift & Qt::ControlModifier) || !(shift & Qt::AltModifier) || !pStepper)
        return false;
    pStepper->Next(-1);
    return true;
}
