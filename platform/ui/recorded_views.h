/*
 * Declares the recorded doubles of the view interfaces. Each override only stores into or reads
 * from a public field, so framework code drives them as it would a widget and a test checks the
 * fields afterwards. RecordedForm and RecordedActionList own their doubles and hand out pointers
 * that live as long as they do.
 */
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/views.h"

// Views that only remember what was done to them, for tests: each keeps its state in plain
// members that a test reads back (which panel is yellow, which buttons are enabled, what the
// status bar reads).
namespace ui {

class RecordedPanel final : public PanelView {
public:
    void SetColor(PanelColor c) override { color = c; }
    void SetVisible(bool v) override { visible = v; }
    bool IsVisible() const override { return visible; }

    // A new panel reports Parent and visible until framework code changes it.
    PanelColor color = PanelColor::Parent;
    bool visible = true;
};

class RecordedControl final : public ControlView {
public:
    void SetEnabled(bool e) override { enabled = e; }
    bool IsEnabled() const override { return enabled; }
    void SetVisible(bool v) override { visible = v; }
    bool IsVisible() const override { return visible; }
    void SetHint(const std::wstring &h) override { hint = h; }

    // A new control starts enabled and visible, with no hint.
    bool enabled = true;
    bool visible = true;
    std::wstring hint;
};

class RecordedAction final : public ActionView {
public:
    void SetEnabled(bool e) override { enabled = e; }
    bool IsEnabled() const override { return enabled; }
    void SetCaption(const std::wstring &c) override { caption = c; }
    std::wstring Caption() const override { return caption; }

    bool enabled = true;
    std::wstring caption;
};

class RecordedStatusBar final : public StatusBarView {
public:
    // The mode is chosen once here, and no override changes it later.
    explicit RecordedStatusBar(bool simple = true) : simple(simple) {}
    bool IsSimple() const override { return simple; }
    void SetSimpleText(const std::wstring &t) override { simpleText = t; }
    void SetPanelText(int panel, const std::wstring &t) override
    {
        // Negative panel indices are ignored, and no text is stored.
        if (panel < 0)
            return;
        // The vector grows on demand. For example, writing panel 2 into an empty bar resizes it to
        // 3 and leaves panels 0 and 1 as empty strings, so a test can index panelTexts up to the
        // highest panel written.
        if (panelTexts.size() <= static_cast<size_t>(panel))
            panelTexts.resize(panel + 1);
        panelTexts[panel] = t;
    }

    bool simple;
    std::wstring simpleText;
    std::vector<std::wstring> panelTexts;
};

// A form whose controls a test adds by name.
class RecordedForm final : public FormView {
public:
    RecordedPanel &AddPanel(const std::wstring &name);
    RecordedControl &AddControl(const std::wstring &name);
    RecordedStatusBar &AddStatusBar(const std::wstring &name, bool simple = true);

    PanelView *FindPanel(const std::wstring &name) override;
    ControlView *FindControl(const std::wstring &name) override;
    StatusBarView *FindStatusBar(const std::wstring &name) override;

    RecordedPanel *Panel(const std::wstring &name);
    RecordedControl *Control(const std::wstring &name);

private:
    // Each kind has its own map, so the same name can be both a panel and a control. Through
    // unique_ptr each double keeps a fixed address, and the form is its only owner.
    std::map<std::wstring, std::unique_ptr<RecordedPanel>> panels_;
    std::map<std::wstring, std::unique_ptr<RecordedControl>> controls_;
    std::map<std::wstring, std::unique_ptr<RecordedStatusBar>> statusBars_;
};

class RecordedActionList final : public ActionListView {
public:
    explicit RecordedActionList(int count = 0);
    RecordedAction &Add(const std::wstring &caption = {});
    int Count() const override { return static_cast<int>(actions_.size()); }
    // Action forwards to At, so both give nullptr outside 0 .. Count() - 1.
    ActionView *Action(int index) override { return At(index); }
    RecordedAction *At(int index);

private:
    // Actions are held through unique_ptr, so pointers from At stay valid when Add grows the
    // vector.
    std::vector<std::unique_ptr<RecordedAction>> actions_;
};

} // namespace ui
