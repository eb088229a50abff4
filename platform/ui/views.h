#pragma once
#include <string>

// The pieces of a window that framework code drives without knowing the toolkit: panels,
// buttons, actions and the status bar of a form, found by their names. The Qt adapters bind
// them to widgets by objectName; tests use the recorded doubles in recorded_views.h.
// Views handed out by a FormView or ActionListView belong to it and live as long as it does.
namespace ui {

enum class PanelColor {
    ButtonHighlight, // the system's button-highlight colour: a panel just bound
    Yellow,          // the current step
    Parent,          // the parent's colour: any other step
};

class PanelView {
public:
    virtual ~PanelView() = default;
    virtual void SetColor(PanelColor color) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
};

// A button or any other control of the form.
class ControlView {
public:
    virtual ~ControlView() = default;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    // The tool tip shown over the control.
    virtual void SetHint(const std::wstring &hint) = 0;
};

class ActionView {
public:
    virtual ~ActionView() = default;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetCaption(const std::wstring &caption) = 0;
    virtual std::wstring Caption() const = 0;
};

class StatusBarView {
public:
    virtual ~StatusBarView() = default;
    // A bar in simple-panel mode shows one text; otherwise it has panels, counted from 0.
    virtual bool IsSimple() const = 0;
    virtual void SetSimpleText(const std::wstring &text) = 0;
    virtual void SetPanelText(int panel, const std::wstring &text) = 0;
};

// The form's controls by name; null when the form has no such control of that kind.
class FormView {
public:
    virtual ~FormView() = default;
    virtual PanelView *FindPanel(const std::wstring &name) = 0;
    virtual ControlView *FindControl(const std::wstring &name) = 0;
    virtual StatusBarView *FindStatusBar(const std::wstring &name) = 0;
};

// The form's actions in order: action i belongs to wizard step i.
class ActionListView {
public:
    virtual ~ActionListView() = default;
    virtual int Count() const = 0;
    virtual ActionView *Action(int index) = 0; // null outside 0 .. Count() - 1
};

} // namespace ui
