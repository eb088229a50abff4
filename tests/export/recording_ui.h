/*
 * Records message boxes during a test. Construction installs this object as the user interface and
 * keeps the one it displaced, and destruction puts that one back. Each box is stored in boxes and
 * answered Ok, and both choosers report that nothing was chosen.
 */
#pragma once
#include <string>
#include <vector>

#include "platform/ui/ui.h"

// Installs itself for the life of a test and records every box shown.
class RecordingUi final : public ui::UserInterface {
public:
    struct Box {
        std::wstring caption;
        std::wstring text;
        ui::Icon icon;
    };

    // Nested recorders must be destroyed in reverse order of construction, or the wrong interface
    // is restored.
    RecordingUi() { previous_ = ui::Install(this); }
    ~RecordingUi() override { ui::Install(previous_); }

    ui::Answer MessageBox(const std::wstring &caption, const std::wstring &text, ui::Icon icon,
                          ui::Buttons) override
    {
        boxes.push_back({caption, text, icon});
        return ui::Answer::Ok;
    }
    void ProcessMessages() override {}
    bool ChooseFolder(const std::wstring &, const std::wstring &, std::wstring &) override { return false; }
    bool ChooseFile(const std::wstring &, const std::wstring &, const std::wstring &, std::wstring &) override
    {
        return false;
    }

    std::vector<Box> boxes;

private:
    ui::UserInterface *previous_ = nullptr;
};
