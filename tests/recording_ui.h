#pragma once
// A user double shared by the test folders: every box recorded, none shown.
#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace testutil {

// Records every box instead of showing it and answers Ok; installed while it lives.
class RecordingUi : public ui::UserInterface {
public:
    struct Box {
        std::wstring caption, text;
        ui::Icon icon;
        ui::Buttons buttons;
    };
    RecordingUi() { previous_ = ui::Install(this); }
    ~RecordingUi() override { ui::Install(previous_); }

    ui::Answer MessageBox(const std::wstring &caption, const std::wstring &text, ui::Icon icon,
                          ui::Buttons buttons) override
    {
        boxes.push_back({caption, text, icon, buttons});
        return ui::Answer::Ok;
    }
    void ProcessMessages() override {}
    bool ChooseFolder(const std::wstring &, const std::wstring &, std::wstring &) override { return false; }
    bool ChooseFile(const std::wstring &, const std::wstring &, const std::wstring &, std::wstring &) override
    {
        return false;
    }

    // Whether a box whose text holds `part` was shown.
    bool Shown(const std::wstring &part) const
    {
        for (const Box &b : boxes)
            if (b.text.find(part) != std::wstring::npos)
                return true;
        return false;
    }

    std::vector<Box> boxes;

private:
    ui::UserInterface *previous_ = nullptr;
};

} // namespace testutil
