/*
 * Builds and looks up the recorded test doubles. A form owns its panels, controls and status bars
 * in maps keyed by name, and an action list owns its actions in index order. The Add methods
 * create a double and return it, so a test can hand the form to framework code and later read back
 * what that code set.
 */
#include "platform/ui/recorded_views.h"

namespace ui {

namespace {
// Returns the raw pointer held for name, or nullptr when the map has none. It uses find rather
// than operator[] so that a lookup never inserts an empty entry.
template <typename Map>
auto *Lookup(Map &map, const std::wstring &name)
{
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}
} // namespace

RecordedPanel &RecordedForm::AddPanel(const std::wstring &name)
{
    // Adding a name that already exists replaces its double. The earlier one is destroyed, so
    // references returned for it must not be kept.
    auto &slot = panels_[name];
    slot = std::make_unique<RecordedPanel>();
    return *slot;
}

RecordedControl &RecordedForm::AddControl(const std::wstring &name)
{
    auto &slot = controls_[name];
    slot = std::make_unique<RecordedControl>();
    return *slot;
}

RecordedStatusBar &RecordedForm::AddStatusBar(const std::wstring &name, bool simple)
{
    auto &slot = statusBars_[name];
    slot = std::make_unique<RecordedStatusBar>(simple);
    return *slot;
}

// The Find methods answer through the base interfaces for framework code. Panel and Control return
// the concrete types, so a test can read color, visible or hint directly.
PanelView *RecordedForm::FindPanel(const std::wstring &name) { return Lookup(panels_, name); }
ControlView *RecordedForm::FindControl(const std::wstring &name) { return Lookup(controls_, name); }
StatusBarView *RecordedForm::FindStatusBar(const std::wstring &name) { return Lookup(statusBars_, name); }
RecordedPanel *RecordedForm::Panel(const std::wstring &name) { return Lookup(panels_, name); }
RecordedControl *RecordedForm::Control(const std::wstring &name) { return Lookup(controls_, name); }

RecordedActionList::RecordedActionList(int count)
{
    // Each pre-made action starts enabled with an empty caption. Add appends, so index i is the
    // i-th action created.
    for (int i = 0; i < count; ++i)
        Add();
}

RecordedAction &RecordedActionList::Add(const std::wstring &caption)
{
    actions_.push_back(std::make_unique<RecordedAction>());
    actions_.back()->caption = caption;
    return *actions_.back();
}

RecordedAction *RecordedActionList::At(int index)
{
    // Any index out of range, negatives included, gives nullptr, as ActionListView::Action
    // promises.
    if (index < 0 || index >= Count())
        return nullptr;
    return actions_[index].get();
}

} // namespace ui
