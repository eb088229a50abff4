#include <QApplication>
#include <clocale>
#include <exception>

#include "platform/rtl/locale.h"
#include "platform/rtl/text.h"
#include "platform/ui/qt/qt_ui.h"
#include "platform/ui/ui.h"
#include "italian_texts.h"
#include "zt_interface_frm.h"

// The program entry: one window, the message loop, and a last box for anything
// that escapes it. It reads no command line.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Qt may have set the numeric locale from the environment: conversions of the
    // program rely on "C", and take the user's separator from the capture below.
    std::setlocale(LC_NUMERIC, "C");
    rtl::CaptureDecimalSeparatorFromEnvironment();
    InstallItalianTexts(&app);
    ui::QtUserInterface boxes;
    ui::Install(&boxes);
    try {
        TfrmMain form;
        boxes.SetParent(&form);
        form.show();
        app.exec();
        boxes.SetParent(nullptr);
    } catch (const std::exception &e) {
        ui::ShowError(rtl::Widen(e.what()));
    } catch (...) {
        ui::ShowError(L"");
    }
    ui::Install(nullptr);
    return 0;
}
