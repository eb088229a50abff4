/*
 * Keeps the process-wide current interface as a raw pointer with a console fallback, and routes
 * the program's standard boxes through whichever one is current. Install only swaps the pointer
 * and never owns or deletes what it is given.
 */
#include "platform/ui/ui.h"

#include <cstdio>

#include "platform/rtl/text.h"

namespace ui {
namespace {

class ConsoleInterface final : public UserInterface {
public:
    Answer MessageBox(const std::wstring &caption, const std::wstring &text, Icon,
                      Buttons buttons) override
    {
        // The icon is ignored, and the caption and text are narrowed and printed on stderr.
        std::fprintf(stderr, "[%s] %s\n", rtl::Narrow(caption).c_str(), rtl::Narrow(text).c_str());
        // Without a user, YesNo and YesNoCancel both answer No. Ok and OkCancel answer Ok, so an
        // OkCancel box goes ahead rather than cancelling.
        switch (buttons) {
        case Buttons::YesNo:
        case Buttons::YesNoCancel:
            return Answer::No;
        case Buttons::OkCancel:
        case Buttons::Ok:
            break;
        }
        return Answer::Ok;
    }
    void ProcessMessages() override {}
    // Both choosers always report a cancel and leave chosen untouched.
    bool ChooseFolder(const std::wstring &, const std::wstring &, std::wstring &) override { return false; }
    bool ChooseFile(const std::wstring &, const std::wstring &, const std::wstring &, std::wstring &) override
    {
        return false;
    }
};

ConsoleInterface g_console;
UserInterface *g_current = nullptr;

} // namespace

// The pointer is checked on every call, so an Install takes effect from the next box onward.
UserInterface &Current() { return g_current ? *g_current : g_console; }

UserInterface *Install(UserInterface *next)
{
    UserInterface *previous = g_current;
    g_current = next;
    return previous;
}

void ShowError(const std::wstring &text) { Current().MessageBox(L"Errore!", text, Icon::Stop, Buttons::Ok); }

void ShowWarning(const std::wstring &text)
{
    Current().MessageBox(L"Attenzione!", text, Icon::Warning, Buttons::Ok);
}

void ShowPlainError(const std::wstring &text)
{
    Current().MessageBox(L"ERRORE", text, Icon::None, Buttons::Ok);
}

bool AskYesNo(const std::wstring &caption, const std::wstring &text)
{
    // Only an explicit Yes counts, so with the console fallback this always returns false.
    return Current().MessageBox(caption, text, Icon::Question, Buttons::YesNo) == Answer::Yes;
}

void ProcessMessages() { Current().ProcessMessages(); }

} // namespace ui
