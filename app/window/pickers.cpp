// Output and log folder from a chosen file, the output folder browser, the confirmation
// of a typed source, and the tank folder with its external workbooks and Generale file.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <filesystem>

#include "framework/winstepper.h"
#include "platform/ui/ui.h"
#include "ui_zt_interface_frm.h"
#include "platform/rtl/wide_path.h"
#include "window_rules.h"
#include "zt_interface_frm.h"

namespace fs = std::filesystem;

namespace {

bool IEqual(const std::wstring &a, const std::wstring &b)
{
    return QString::fromStdWString(a).compare(QString::fromStdWString(b), Qt::CaseInsensitive) == 0;
}

// Files of folder whose name (without extension) matches "*" or "*<suffix>" and whose
// extension equals ext ("*" any), both ignoring case as the office's file system does.
// Returns the real names, sorted, with and without their extension.
struct FoundFile {
    std::wstring stem, name;
};
std::vector<FoundFile> ListFolder(const std::wstring &folder, const std::wstring &namePrefix,
                                  const std::wstring &nameSuffix, const std::wstring &ext)
{
    std::vector<FoundFile> found;
    std::error_code ec;
    for (fs::directory_iterator it(PathOfW(folder), ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::wstring stem = WideOfPath(it->path().stem());
        std::wstring e = WideOfPath(it->path().extension());
        if (!e.empty())
            e.erase(0, 1);
        if (ext != L"*" && !IEqual(e, ext))
            continue;
        const QString s = QString::fromStdWString(stem);
        if (!s.startsWith(QString::fromStdWString(namePrefix), Qt::CaseInsensitive) ||
            !s.endsWith(QString::fromStdWString(nameSuffix), Qt::CaseInsensitive))
            continue;
        found.push_back({stem, WideOfPath(it->path().filename())});
    }
    std::sort(found.begin(), found.end(), [](const FoundFile &a, const FoundFile &b) { return a.name < b.name; });
    return found;
}

} // namespace

bool TfrmMain::PrepareOutputFolder(QLineEdit *fileField)
{
    const fs::path file = PathOfW(fileField->text().toStdWString());
    // A file named without its folder would put the output under wherever the program was
    // started: no folder field is ever set from it.
    if (!file.is_absolute() || !file.has_filename())
        return false;
    const fs::path output = file.parent_path() / "Output";
    const std::wstring folder = WideOfPath(output) + L"/";
    ui_->tbDestFolder->setText(QString::fromStdWString(folder));
    ui_->tbLogFileFolder->setText(QString::fromStdWString(folder));
    std::error_code ec;
    if (fs::is_directory(output, ec))
        return true;
    fs::create_directories(output, ec);
    return fs::is_directory(output, ec); // success only when the folder is really there
}

void TfrmMain::spbChangeOutputFolderClick()
{
    if (AliasIndex(L"WORK") < 0) {
        ui::ShowError(L"Cartella con alias=WORK non identificata");
        return;
    }
    setFocus();
    std::wstring chosen;
    if (ui::Current().ChooseFolder(L"Scegli una cartella", AliasFolderW(L"WORK"), chosen))
        ui_->tbDestFolder->setText(QString::fromStdWString(chosen));
    ValidatePage(false);
}

// Confirms the source typed into the page's own field, as choosing it with "Scegli il file"
// does: the accessory page's workbook, or the report's. The external page's source is its tank
// folder, which only the chooser sets: there the button leaves every field alone.
void TfrmMain::SpeedButton1Click()
{
    if (!pStepper || pStepper->CurrentStep() != 0)
        return;
    const int page = CurrentPage();
    QLineEdit *source = page == pgImportAux ? ui_->tbAux_FileIn : page == pgOperate ? ui_->tbFileIn : nullptr;
    if (!source)
        return;
    if (source->text().isEmpty()) {
        ui::ShowError(L"Il file sorgente non è stato dichiarato");
        return;
    }
    if (!PathOfW(source->text().toStdWString()).is_absolute()) {
        ui::ShowError(L"Il file sorgente deve essere indicato con il percorso completo");
        return;
    }
    if (!PrepareOutputFolder(source)) {
        ui::ShowError(L"Creazione cartella di output non avvenuta");
        return;
    }
    if (page == pgOperate)
        ValidatePage(false);
    // A confirmed file is there to be run: the second step, which the previous run closed
    // before "Reset Programma", is the next one.
    pStepper->Enable(1);
    pStepper->Next(-1);
}

void TfrmMain::rgpExternalTypeClick()
{
    auto &f = *ui_;
    f.memExternal->clear();
    const bool clients = ExternalTypeIndex() == kExternalClients;
    f.tbMainFile->setVisible(clients);
    f.lblMainFile->setVisible(clients);
    f.btnMainFile->setVisible(clients);
    f.memExternal->appendPlainText(clients ? QStringLiteral("Le righe vengono accodate al foglio Excel esistente")
                                           : QStringLiteral("I dati vengono accodati alla tabella esistente"));
    {
        // Each kind has its own files in the tank: the update dates' names end in "PN".
        const QSignalBlocker listedBelow(f.cboExternalSuffix);
        f.cboExternalSuffix->setCurrentIndex(clients ? window_rules::kSuffixNessuno : window_rules::kSuffixPN);
    }
    RefreshExternalFiles();
}

void TfrmMain::ChooseTankFolder()
{
    std::wstring chosen;
    if (ui::Current().ChooseFolder(L"Scegli una cartella", AliasFolderW(L"WORK"), chosen)) {
        const QSignalBlocker listedBelow(ui_->lbeExternalTank);
        ui_->lbeExternalTank->setText(QString::fromStdWString(chosen));
    }
    if (ui_->lbeExternalTank->text().isEmpty()) {
        ui::ShowError(L"Seleziona la cartella serbatoio");
        return;
    }
    // Only the clients' append writes into the general workbook: the update dates need none, so
    // under their type a missing one is not said. It is looked for all the same, since choosing
    // "Import Clienti" afterwards does not look again: the field must not keep the workbook of a
    // tank chosen before.
    LookForGeneralFile(ExternalTypeIndex() != kExternalUpdateDates);
    // Read again even when the folder is the one shown: its files may have changed since.
    RefreshExternalFiles();
}

void TfrmMain::ListExternalFiles()
{
    auto &f = *ui_;
    if (f.lbeExternalTank->text().isEmpty()) {
        ui::ShowError(L"Seleziona la cartella serbatoio");
        return;
    }
    std::wstring ext;
    if (const int i = ItemIndex(f.cboExternalExt); i >= 0)
        ext = f.cboExternalExt->itemText(i).toStdWString();
    else
        f.cboExternalExt->setCurrentText(QStringLiteral("*"));
    using window_rules::kSuffixPN;
    const auto suffix = static_cast<window_rules::ExternalSuffix>(ItemIndex(f.cboExternalSuffix));
    const std::wstring nameSuffix = suffix == kSuffixPN ? f.cboExternalSuffix->itemText(kSuffixPN).toStdWString() : L"";

    std::vector<std::wstring> names;
    if (!ext.empty())
        for (const FoundFile &file : ListFolder(f.lbeExternalTank->text().toStdWString(), L"", nameSuffix, ext))
            names.push_back(file.stem);
    f.lbExternalFiles->clear();
    for (const std::wstring &name : window_rules::FilterExternalNames(names, suffix))
        f.lbExternalFiles->addItem(QString::fromStdWString(name));
}

void TfrmMain::cboExternalExtCloseUp() { RefreshExternalFiles(); }

void TfrmMain::lbeExternalTankChange()
{
    // A tank folder typed by hand is a tank chosen: the general workbook follows it as it follows
    // the chooser's, without a box at every keystroke, and so does the list.
    LookForGeneralFile(false);
    RefreshExternalFiles();
}

void TfrmMain::RefreshExternalFiles()
{
    ui_->lbExternalFiles->clear();
    if (!ui_->lbeExternalTank->text().isEmpty() && ExternalTypeIndex() >= 0)
        ListExternalFiles();
}

void TfrmMain::FindGeneralFile() { LookForGeneralFile(true); }

void TfrmMain::LookForGeneralFile(bool warn)
{
    auto &f = *ui_;
    if (f.lbeExternalTank->text().isEmpty() && warn) {
        ui::ShowError(L"Seleziona la cartella serbatoio");
        return;
    }
    if (ItemIndex(f.cboExternalExt) < 0)
        f.cboExternalExt->setCurrentText(QStringLiteral("*"));
    const std::wstring parent = window_rules::TankParentFolder(f.lbeExternalTank->text().toStdWString());
    std::vector<FoundFile> found;
    if (!parent.empty())
        found = ListFolder(parent, L"Generale", L"", f.cboExternalExt->currentText().toStdWString());
    if (found.size() == 1) {
        // The file's real name: on this file system the extension's case matters.
        generalFileFound_ = QString::fromStdWString(parent + found[0].name);
        f.tbMainFile->setText(generalFileFound_);
        return;
    }
    // A workbook found for another tank would take this tank's clients: the field is emptied, and
    // the append refuses to run until one is chosen. One the user chose (or typed) is his answer
    // to these very warnings: it stays.
    if (!generalFileFound_.isEmpty() && f.tbMainFile->text() == generalFileFound_)
        f.tbMainFile->clear();
    generalFileFound_.clear();
    if (!warn)
        return;
    if (found.empty())
        ui::ShowWarning(L"Il file GeneralXXX non è stato trovato nella cartella superiore\r\n"
                        L"Inserirlo manualmente con il tasto 'Modifica'");
    else
        ui::ShowWarning(L"Più di un file GeneralXXX è stato trovato nella cartella superiore\r\n"
                        L"Inserire manualmente quello corretto con il tasto 'Modifica'");
}
