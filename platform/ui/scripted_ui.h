#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

// The user, played from a script: for tests. Installs itself as the current interface while it
// lives. Every box is recorded; each one must have been announced with ExpectBox, in order, and
// is answered as announced. A box nobody announced, a caption or text that differs from the
// announcement, an answer the box has no button for, or a chooser nobody scripted is recorded
// in Failures() and passed to the failure callback -- the test decides how to fail (Verify()
// gives one text with everything that went wrong, empty when all went to plan).
namespace ui {

struct BoxShown {
    std::wstring caption;
    std::wstring text;
    Icon icon;
    Buttons buttons;
    Answer answer;   // what the script answered
    bool expected;   // false: nobody announced it
};

struct ChooserShown {
    enum class Kind { Folder, File } kind;
    std::wstring title;
    std::wstring startFolder;
    std::wstring filter; // files only
};

class ScriptedUi final : public UserInterface {
public:
    ScriptedUi();
    ~ScriptedUi() override;
    ScriptedUi(const ScriptedUi &) = delete;
    ScriptedUi &operator=(const ScriptedUi &) = delete;

    // The next box: caption (empty: any), a part its text must contain (empty: any), the answer.
    void ExpectBox(const std::wstring &caption, Answer answer = Answer::Ok, const std::wstring &textPart = {});
    // The next folder or file chooser returns path; an empty path means the user cancelled.
    void QueueFolder(const std::wstring &path);
    void QueueFile(const std::wstring &path);
    // Runs at every ProcessMessages, e.g. to press the stop action while an import runs.
    void OnProcessMessages(std::function<void()> hook) { onPump_ = std::move(hook); }
    void OnFailure(std::function<void(const std::string &)> handler) { onFailure_ = std::move(handler); }

    const std::vector<BoxShown> &Boxes() const { return boxes_; }
    const std::vector<ChooserShown> &Choosers() const { return choosers_; }
    const std::vector<std::string> &Failures() const { return failures_; }
    int ProcessMessagesCount() const { return pumps_; }
    size_t PendingBoxes() const { return expectedBoxes_.size(); }
    // Empty when every box and chooser went as scripted and nothing scripted is left over.
    std::string Verify() const;

    Answer MessageBox(const std::wstring &caption, const std::wstring &text, Icon icon, Buttons buttons) override;
    void ProcessMessages() override;
    bool ChooseFolder(const std::wstring &title, const std::wstring &startFolder, std::wstring &chosen) override;
    bool ChooseFile(const std::wstring &title, const std::wstring &startFolder, const std::wstring &filter,
                    std::wstring &chosen) override;

private:
    struct Expected {
        std::wstring caption;
        std::wstring textPart;
        Answer answer;
    };
    void Fail(const std::string &what);
    bool Choose(ChooserShown shown, std::deque<std::wstring> &queue, std::wstring &chosen);

    UserInterface *previous_ = nullptr;
    std::deque<Expected> expectedBoxes_;
    std::deque<std::wstring> folders_;
    std::deque<std::wstring> files_;
    std::vector<BoxShown> boxes_;
    std::vector<ChooserShown> choosers_;
    std::vector<std::string> failures_;
    std::function<void()> onPump_;
    std::function<void(const std::string &)> onFailure_;
    int pumps_ = 0;
};

// Whether buttons offers answer.
bool HasButton(Buttons buttons, Answer answer);

} // namespace ui
