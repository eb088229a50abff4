#pragma once
#include "platform/ui/ui.h"

class QWidget;

// The user interface of the window: Qt message boxes with Italian buttons ("OK", "Annulla",
// "Sì", "No"), Qt file and folder choosers, and Qt's event loop for message pumping.
namespace ui {

class QtUserInterface final : public UserInterface {
public:
    // parent: the window the boxes and choosers belong to (may be null).
    explicit QtUserInterface(QWidget *parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget *parent) { parent_ = parent; }

    Answer MessageBox(const std::wstring &caption, const std::wstring &text, Icon icon, Buttons buttons) override;
    void ProcessMessages() override;
    bool ChooseFolder(const std::wstring &title, const std::wstring &startFolder, std::wstring &chosen) override;
    bool ChooseFile(const std::wstring &title, const std::wstring &startFolder, const std::wstring &filter,
                    std::wstring &chosen) override;

private:
    QWidget *parent_;
};

// The chooser filter in Qt's notation: "File Excel(*.Xls*) (*.xls? *.xls);;Tutti i file (*.*) (*.*)".
std::wstring QtFileFilter(const std::wstring &filter);

} // namespace ui
