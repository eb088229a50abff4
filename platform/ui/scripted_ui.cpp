/*
 * Plays the user for tests. Message boxes are matched in order against the queue that ExpectBox
 * fills, and choosers take their paths from one queue per kind. Every mismatch goes through Fail
 * into failures_ and, if set, the failure callback. The constructor installs the object as the
 * current interface and the destructor reinstalls whatever was current before, so instances must
 * be destroyed in reverse order of creation. Verify gathers failures and leftover script into one
 * report at the end of a test.
 */
#include "platform/ui/scripted_ui.h"

#include "platform/rtl/text.h"

namespace ui {

namespace {
// What a box answers when the script has nothing to say: the safe way out.
Answer SafeAnswer(Buttons buttons)
{
    // With no script, YesNo answers No, and any box with a Cancel button answers Cancel. Ok falls
    // out of the switch to the final return, which also covers any value outside the enum.
    switch (buttons) {
    case Buttons::YesNo: return Answer::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel: return Answer::Cancel;
    case Buttons::Ok: break;
    }
    return Answer::Ok;
}

// Builds the shape used in every failure message, a bracketed caption followed by the quoted text,
// both narrowed with rtl::Narrow.
std::string Quote(const std::wstring &caption, const std::wstring &text)
{
    return '[' + rtl::Narrow(caption) + "] \"" + rtl::Narrow(text) + "\"";
}
} // namespace

bool HasButton(Buttons buttons, Answer answer)
{
    switch (buttons) {
    case Buttons::Ok: return answer == Answer::Ok;
    case Buttons::OkCancel: return answer == Answer::Ok || answer == Answer::Cancel;
    case Buttons::YesNo: return answer == Answer::Yes || answer == Answer::No;
    case Buttons::YesNoCancel: return answer == Answer::Yes || answer == Answer::No || answer == Answer::Cancel;
    }
    // Reached only for a Buttons value outside the four listed.
    return false;
}

// Install returns the interface that was current before this one, and keeping it lets the
// destructor restore it.
ScriptedUi::ScriptedUi() { previous_ = Install(this); }

ScriptedUi::~ScriptedUi() { Install(previous_); }

void ScriptedUi::ExpectBox(const std::wstring &caption, Answer answer, const std::wstring &textPart)
{
    expectedBoxes_.push_back({caption, textPart, answer});
}

void ScriptedUi::QueueFolder(const std::wstring &path) { folders_.push_back(path); }
void ScriptedUi::QueueFile(const std::wstring &path) { files_.push_back(path); }

void ScriptedUi::Fail(const std::string &what)
{
    failures_.push_back(what);
    if (onFailure_)
        onFailure_(what);
}

Answer ScriptedUi::MessageBox(const std::wstring &caption, const std::wstring &text, Icon icon, Buttons buttons)
{
    // The record starts with the safe answer and expected set to false. Both are overwritten below
    // only when the script has an entry.
    BoxShown shown{caption, text, icon, buttons, SafeAnswer(buttons), false};
    // An unannounced box is still recorded and answered safely, so the code under test goes on as
    // if the user had taken the way out.
    if (expectedBoxes_.empty()) {
        boxes_.push_back(shown);
        Fail("unexpected box " + Quote(caption, text));
        return shown.answer;
    }
    // The entry is used up even when the box does not match it, so the next box is checked against
    // the next entry.
    const Expected expected = expectedBoxes_.front();
    expectedBoxes_.pop_front();
    shown.expected = true;
    // Only the first mismatch, caption before text, is reported. An empty caption or an empty text
    // part matches anything.
    if (!expected.caption.empty() && expected.caption != caption)
        Fail("box " + Quote(caption, text) + " shown where [" + rtl::Narrow(expected.caption) + "] was expected");
    else if (!expected.textPart.empty() && text.find(expected.textPart) == std::wstring::npos)
        Fail("box " + Quote(caption, text) + " lacks \"" + rtl::Narrow(expected.textPart) + "\"");
    // This check runs even after a caption or text failure. A scripted answer the box cannot give,
    // such as Yes on an Ok box, is reported, and the safe answer stays.
    if (HasButton(buttons, expected.answer))
        shown.answer = expected.answer;
    else
        Fail("box " + Quote(caption, text) + " has no button for the scripted answer");
    boxes_.push_back(shown);
    return shown.answer;
}

void ScriptedUi::ProcessMessages()
{
    // The count is raised before the hook runs, so a hook that reads ProcessMessagesCount already
    // sees the current pump.
    ++pumps_;
    if (onPump_)
        onPump_();
}

bool ScriptedUi::Choose(ChooserShown shown, std::deque<std::wstring> &queue, std::wstring &chosen)
{
    // Every chooser is recorded, including one that nobody scripted.
    choosers_.push_back(shown);
    if (queue.empty()) {
        // An empty queue is a failure and reads as a cancel. chosen is left untouched.
        Fail("unexpected " + std::string(shown.kind == ChooserShown::Kind::Folder ? "folder" : "file") +
             " chooser \"" + rtl::Narrow(shown.title) + "\"");
        return false;
    }
    const std::wstring path = queue.front();
    queue.pop_front();
    // An empty scripted path is a deliberate cancel, not a failure, and chosen keeps its old
    // value.
    if (path.empty())
        return false;
    chosen = path;
    return true;
}

bool ScriptedUi::ChooseFolder(const std::wstring &title, const std::wstring &startFolder, std::wstring &chosen)
{
    return Choose({ChooserShown::Kind::Folder, title, startFolder, {}}, folders_, chosen);
}

bool ScriptedUi::ChooseFile(const std::wstring &title, const std::wstring &startFolder, const std::wstring &filter,
                            std::wstring &chosen)
{
    return Choose({ChooserShown::Kind::File, title, startFolder, filter}, files_, chosen);
}

std::string ScriptedUi::Verify() const
{
    // The report lists failures in the order they happened, then each box that was never shown,
    // then the counts of unused chooser paths. An empty string means nothing went wrong.
    std::string report;
    for (const std::string &f : failures_)
        report += f + "\n";
    for (const Expected &e : expectedBoxes_)
        report += "expected box [" + rtl::Narrow(e.caption) + "] never shown\n";
    if (!folders_.empty())
        report += std::to_string(folders_.size()) + " scripted folder choice(s) left over\n";
    if (!files_.empty())
        report += std::to_string(files_.size()) + " scripted file choice(s) left over\n";
    return report;
}

} // namespace ui
