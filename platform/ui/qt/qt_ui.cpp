/*
 * Implements the user-interface calls with Qt. Message boxes are built from labelled buttons, and
 * the button that was clicked is mapped back to an Answer. The folder and file choosers treat an
 * empty result as a cancel. Event pumping is left to Qt's loop. QtFileFilter turns the program's
 * '|'-separated filter into Qt's ';;'-separated form through ParseFileFilter.
 */
#include "platform/ui/qt/qt_ui.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include "platform/ui/file_filter.h"

namespace ui {

namespace {
QString Q(const std::wstring &s) { return QString::fromStdWString(s); }

// Icon::None, and any value not listed, gives NoIcon.
QMessageBox::Icon QtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Stop: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

Answer QtUserInterface::MessageBox(const std::wstring &caption, const std::wstring &text, Icon icon,
                                   Buttons buttons)
{
    // Starts with no standard buttons, so each one is added below with its own label and role, and
    // its pointer is kept for matching the click.
    QMessageBox box(QtIcon(icon), Q(caption), Q(text), QMessageBox::NoButton, parent_);
    struct Choice {
        QAbstractButton *button;
        Answer answer;
    };
    std::vector<Choice> choices;
    auto add = [&](const char *label, QMessageBox::ButtonRole role, Answer answer) {
        choices.push_back({box.addButton(QString::fromUtf8(label), role), answer});
    };
    switch (buttons) {
    case Buttons::Ok:
        add("OK", QMessageBox::AcceptRole, Answer::Ok);
        break;
    case Buttons::OkCancel:
        add("OK", QMessageBox::AcceptRole, Answer::Ok);
        add("Annulla", QMessageBox::RejectRole, Answer::Cancel);
        break;
    case Buttons::YesNo:
        add("Sì", QMessageBox::YesRole, Answer::Yes);
        add("No", QMessageBox::NoRole, Answer::No);
        break;
    case Buttons::YesNoCancel:
        add("Sì", QMessageBox::YesRole, Answer::Yes);
        add("No", QMessageBox::NoRole, Answer::No);
        add("Annulla", QMessageBox::RejectRole, Answer::Cancel);
        break;
    }
    // The first button added is the default. addButton with a label creates a QPushButton.
    box.setDefaultButton(static_cast<QPushButton *>(choices.front().button));
    // Escape (or closing the box) takes the last button: OK, No or Annulla.
    box.setEscapeButton(choices.back().button);
    box.exec();
    // The clicked button is matched against the recorded pointers. When none matches, the last
    // button's answer is returned, as Escape would give.
    for (const Choice &c : choices)
        if (box.clickedButton() == c.button)
            return c.answer;
    return choices.back().answer;
}

// Handles the events pending now and returns without waiting for more.
void QtUserInterface::ProcessMessages() { QCoreApplication::processEvents(); }

bool QtUserInterface::ChooseFolder(const std::wstring &title, const std::wstring &startFolder, std::wstring &chosen)
{
    // Qt returns an empty string on cancel; that becomes false and leaves `chosen` unchanged.
    const QString folder = QFileDialog::getExistingDirectory(parent_, Q(title), Q(startFolder));
    if (folder.isEmpty())
        return false;
    chosen = folder.toStdWString();
    return true;
}

bool QtUserInterface::ChooseFile(const std::wstring &title, const std::wstring &startFolder,
                                 const std::wstring &filter, std::wstring &chosen)
{
    const QString file = QFileDialog::getOpenFileName(parent_, Q(title), Q(startFolder), Q(QtFileFilter(filter)));
    if (file.isEmpty())
        return false;
    chosen = file.toStdWString();
    return true;
}

// For example "Excel|*.xls?|Tutti|*.*" becomes "Excel (*.xls? *.xls);;Tutti (*.*)": entries are
// joined by ";;" and the patterns of an entry by spaces.
std::wstring QtFileFilter(const std::wstring &filter)
{
    std::wstring out;
    for (const FileFilter &f : ParseFileFilter(filter)) {
        if (!out.empty())
            out += L";;";
        out += f.description + L" (";
        for (size_t i = 0; i < f.patterns.size(); ++i)
            out += (i ? L" " : L"") + f.patterns[i];
        out += L")";
    }
    return out;
}

} // namespace ui
