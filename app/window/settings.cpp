// The settings file: load at start-up, save at exit and with "Salva adesso".
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStatusBar>

#include "framework/mydircollection.h"
#include "platform/rtl/text.h"
#include "settings_file.h"
#include "ui_zt_interface_frm.h"
#include "zt_interface_frm.h"

namespace {

// Kind picks how an entry's control is read and written: Text as a QLineEdit's text, Number as a
// QSpinBox's value, Flag as a QCheckBox stored as 1 or 0. The casts in LoadOptions and SaveOptions
// rely on each entry's kind matching its control's real type.
enum class Kind { Text, Number, Flag };

struct Setting {
    const char *key; // seven letters and "="
    Kind kind;
    // A function of the form, not a widget pointer, so the table can be a constant built before
    // any form exists; each call returns the widget of the form passed in.
    QWidget *(*control)(Ui::TfrmMain &);
};

// In the order in which they are written.
const Setting kSettings[] = {
    {"DATABAS=", Kind::Text, [](Ui::TfrmMain &f) -> QWidget * { return f.tbDBase; }},
    {"DATEFMT=", Kind::Text, [](Ui::TfrmMain &f) -> QWidget * { return f.lbeDateFmt; }},
    {"SRC_FL1=", Kind::Text, [](Ui::TfrmMain &f) -> QWidget * { return f.tbFileIn; }},
    {"FLD_DEN=", Kind::Text, [](Ui::TfrmMain &f) -> QWidget * { return f.tbDenominazione; }},
    {"DST_FLD=", Kind::Text, [](Ui::TfrmMain &f) -> QWidget * { return f.tbDestFolder; }},
    {"HID_CLS=", Kind::Text, [](Ui::TfrmMain &f) -> QWidget * { return f.lbeHideCol; }},
    {"SRC_AUX=", Kind::Text, [](Ui::TfrmMain &f) -> QWidget * { return f.tbAux_FileIn; }},
    {"MAX_LEN=", Kind::Number, [](Ui::TfrmMain &f) -> QWidget * { return f.udAnaMaxLen; }},
    {"TMPOLAT=", Kind::Number, [](Ui::TfrmMain &f) -> QWidget * { return f.udTempoLatenza; }},
    {"TMPSPEC=", Kind::Flag, [](Ui::TfrmMain &f) -> QWidget * { return f.chkSpecificTime; }},
    {"TIM_SEC=", Kind::Flag, [](Ui::TfrmMain &f) -> QWidget * { return f.chkTimeInSec; }},
    {"CMP_SEP=", Kind::Flag, [](Ui::TfrmMain &f) -> QWidget * { return f.chkCompetExt; }},
    {"DLT_ALL=", Kind::Flag, [](Ui::TfrmMain &f) -> QWidget * { return f.chkDeltaAll; }},
};

} // namespace

// Fails without a folder collection or when its status reports any problem; otherwise the path is
// the settings file in the DAUX folder, under the exact name or a name matching it ignoring case.
bool TfrmMain::OptionsFilePath(std::string &path)
{
    if (!pFolders || pFolders->Status().Any())
        return false;
    const std::string fileName = std::string(settings_file::kBaseName) + "." + settings_file::kExtension;
    path = settings_file::LocateInFolder(AliasFolder(L"DAUX"), fileName);
    return true;
}

bool TfrmMain::LoadOptions()
{
    std::string path;
    std::vector<std::wstring> lines;
    if (!OptionsFilePath(path) || !settings_file::ReadLines(path, lines))
        return false;
    // Only these keys are kept from the file, and the returned map is keyed by these exact
    // strings, so the find below by s.key matches whatever case the file used.
    std::vector<std::string> keys;
    for (const Setting &s : kSettings)
        keys.emplace_back(s.key);
    const auto values = settings_file::ParseKnownKeys(lines, keys);
    for (const Setting &s : kSettings) {
        auto it = values.find(s.key);
        // A key absent from the file leaves its control as it was.
        if (it == values.end())
            continue;
        QWidget *control = s.control(*ui_);
        switch (s.kind) {
        case Kind::Text:
            static_cast<QLineEdit *>(control)->setText(QString::fromStdWString(it->second));
            break;
        case Kind::Number: // the spin box keeps the value within its range
            // For example "12abc" sets 12, and "abc" sets 0.
            static_cast<QSpinBox *>(control)->setValue(settings_file::LeadingNumber(it->second));
            break;
        case Kind::Flag: // as a click would: a change runs the box's handler
            static_cast<QCheckBox *>(control)->setChecked(settings_file::LeadingNumber(it->second) != 0);
            break;
        }
    }
    // Set only after the file was found and read; a missing or unreadable file returns above and
    // leaves the flag as it was.
    bOptionsFileOurs = true;
    return true;
}

bool TfrmMain::SaveOptions()
{
    std::string path;
    bool ok = false;
    try {
        ok = OptionsFilePath(path);
    } catch (...) {
        ok = false; // a missing DAUX alias: the lookup has shown its box
    }
    if (ok) {
        std::vector<std::wstring> lines;
        for (const Setting &s : kSettings) {
            QWidget *control = s.control(*ui_);
            const std::wstring key = rtl::Widen(s.key);
            switch (s.kind) {
            case Kind::Text: {
                const std::wstring text = static_cast<QLineEdit *>(control)->text().toStdWString();
                // An empty field writes no line, so at the next load its key is absent and the
                // field keeps what it had; numbers and flags are always written.
                if (!text.empty())
                    lines.push_back(key + text);
                break;
            }
            case Kind::Number:
                lines.push_back(key + std::to_wstring(static_cast<QSpinBox *>(control)->value()));
                break;
            case Kind::Flag:
                lines.push_back(key + (static_cast<QCheckBox *>(control)->isChecked() ? L"1" : L"0"));
                break;
            }
        }
        std::string error;
        // The reason in error is not shown anywhere: the status bar message below is the only sign
        // of a failed write.
        ok = settings_file::WriteLinesAtomically(path, lines, error);
    }
    if (ok)
        bOptionsFileOurs = true; // what the user changes after "Salva adesso" is saved at exit too
    // Reached both when no path could be found and when the write failed.
    if (!ok)
        ui_->StatusBar->showMessage(QStringLiteral("Impossibile salvare le impostazioni"));
    return ok;
}

void TfrmMain::btnSaveOptionsClick() { SaveOptions(); }
