#pragma once
#include <string>

// How framework and app code talk to the user: message boxes, choosers and
// message pumping. Framework code sees only this interface; the window installs
// the Qt implementation, tests install a scripted one.
namespace ui {

enum class Icon { None, Information, Warning, Stop, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

class UserInterface {
public:
    virtual ~UserInterface() = default;

    virtual Answer MessageBox(const std::wstring &caption, const std::wstring &text, Icon icon,
                              Buttons buttons) = 0;
    // Lets the window handle pending events (repaint, clicks on the stop action).
    virtual void ProcessMessages() = 0;
    // Folder and file choosers: true with the chosen path, false when cancelled.
    virtual bool ChooseFolder(const std::wstring &title, const std::wstring &startFolder,
                              std::wstring &chosen) = 0;
    // filter: pairs "description|patterns" joined by '|', patterns separated by ';', e.g.
    // "File Excel(*.Xls*)|*.xls?|Tutti i file (*.*)|*.*" (see file_filter.h); the first is selected.
    virtual bool ChooseFile(const std::wstring &title, const std::wstring &startFolder,
                            const std::wstring &filter, std::wstring &chosen) = 0;
};

// The installed implementation; without one, a console fallback that prints every
// box on stderr, answers Ok/No and chooses nothing.
UserInterface &Current();
// Installs ui (not owned); nullptr restores the fallback. Returns the previous one.
UserInterface *Install(UserInterface *ui);

// The program's boxes.
void ShowError(const std::wstring &text);                 // "Errore!", stop icon
void ShowWarning(const std::wstring &text);               // "Attenzione!", warning icon
void ShowPlainError(const std::wstring &text);            // "ERRORE", no icon, only OK
bool AskYesNo(const std::wstring &caption, const std::wstring &text); // question icon; true on Yes
void ProcessMessages();

} // namespace ui
