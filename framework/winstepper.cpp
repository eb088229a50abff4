/*
 * Ties the step state to a form. For each step i it binds the panel pnlStato<i+1> and the control
 * Control<i+1>, colours the current step's panel and writes that step's title to the status bar.
 * The overridden movements and most mask changes call the base operation and then Refresh. Refresh
 * enables a step's action and button when the step is at or before the current one and not
 * skipped, or is always available. A name not found sets status bit 0, and from then on Refresh
 * does nothing. Titles and hints go to steps in the order they were added.
 */
#include "framework/winstepper.h"

#include "platform/ui/ui.h"

OrvWinStepper::OrvWinStepper(int stepCount, ui::FormView &form, ui::ActionListView &actions)
    : OrvStepKeeper(stepCount), form_(form), actions_(actions),
      panels_(static_cast<size_t>(StepCount()), nullptr), buttons_(static_cast<size_t>(StepCount()), nullptr)
{
    BindControls();
}

OrvWinStepper::~OrvWinStepper() = default;

ui::PanelView *OrvWinStepper::PanelOf(int step) const
{
    return (step >= 0 && step < StepCount()) ? panels_[step] : nullptr;
}

ui::ControlView *OrvWinStepper::ButtonOf(int step) const
{
    return (step >= 0 && step < StepCount()) ? buttons_[step] : nullptr;
}

ui::ActionView *OrvWinStepper::ActionOf(int step) const
{
    return (step >= 0 && step < StepCount()) ? actions_.Action(step) : nullptr;
}

void OrvWinStepper::BindControls()
{
    // Bit 0 is cleared before binding. It is set at the first name not found; binding stops there,
    // leaving later entries null, and First and Refresh are not run.
    status_.Reset();
    for (int i = 0; i < StepCount(); ++i) {
        const std::wstring panelName = L"pnlStato" + std::to_wstring(i + 1);
        ui::PanelView *panel = form_.FindPanel(panelName);
        if (panel == nullptr) {
            ui::ShowError(L"Errore nel caricamento dei pannelli di stato: " + panelName);
            status_.Set(0);
            return;
        }
        panels_[i] = panel;
        panel->SetColor(ui::PanelColor::ButtonHighlight);

        const std::wstring buttonName = L"Control" + std::to_wstring(i + 1);
        ui::ControlView *button = form_.FindControl(buttonName);
        if (button == nullptr) {
            ui::ShowError(L"Errore nel caricamento dei Controlli: " + buttonName);
            status_.Set(0);
            return;
        }
        buttons_[i] = button;
    }
    // The status bar may be absent, and Refresh then writes no title.
    statusBar_ = form_.FindStatusBar(L"StatusBar");
    First();
    Refresh();
}

void OrvWinStepper::Refresh()
{
    if (status_.Any())
        return;
    const int current = CurrentStep();
    for (int i = 0; i < StepCount(); ++i) {
        // With current step 2, step 1 skipped and step 4 always available, steps 0, 2 and 4 are
        // enabled.
        const bool reachable = (i <= current && !IsSkipped(i)) || IsAvailable(i);
        if (ui::ActionView *action = ActionOf(i))
            action->SetEnabled(reachable);
        if (ui::ControlView *button = ButtonOf(i))
            button->SetEnabled(reachable);
        ui::PanelView *panel = PanelOf(i);
        if (i == current) {
            if (panel)
                panel->SetColor(ui::PanelColor::Yellow);
            // A step with no title leaves the status bar text as it was.
            if (statusBar_ && static_cast<size_t>(i) < titles_.size()) {
                if (statusBar_->IsSimple())
                    statusBar_->SetSimpleText(titles_[i]);
                else
                    statusBar_->SetPanelText(0, titles_[i]);
            }
        } else if (panel) {
            panel->SetColor(ui::PanelColor::Parent);
        }
    }
}

void OrvWinStepper::GoTo(int step)
{
    OrvStepKeeper::GoTo(step);
    Refresh();
}

void OrvWinStepper::Next(int step)
{
    OrvStepKeeper::Next(step);
    Refresh();
}

void OrvWinStepper::Previous()
{
    OrvStepKeeper::Previous();
    Refresh();
}

void OrvWinStepper::First()
{
    // Goes through the base GoTo(0), which moves on by the virtual Next when step 0 is skipped.
    OrvStepKeeper::GoTo(0);
    Refresh();
}

void OrvWinStepper::Disable(int step)
{
    OrvStepKeeper::Disable(step);
    if (ui::ActionView *action = ActionOf(step))
        action->SetEnabled(false);
    Refresh();
}

void OrvWinStepper::Enable(int step)
{
    OrvStepKeeper::Enable(step);
    if (ui::ActionView *action = ActionOf(step))
        action->SetEnabled(true);
    if (ui::ControlView *button = ButtonOf(step); button && !button->IsVisible())
        button->SetVisible(true);
    Refresh();
}

void OrvWinStepper::MakeAvailable(int step)
{
    OrvStepKeeper::MakeAvailable(step);
    if (ui::ActionView *action = ActionOf(step))
        action->SetEnabled(true);
    Refresh();
}

void OrvWinStepper::Hide(int step)
{
    // Hide uses the base Disable, so the step also loses its always-available bit; its panel is
    // then hidden.
    OrvStepKeeper::Disable(step);
    if (ui::ActionView *action = ActionOf(step))
        action->SetEnabled(false);
    if (ui::PanelView *panel = PanelOf(step))
        panel->SetVisible(false);
    Refresh();
}

void OrvWinStepper::Unhide(int step)
{
    // Only the panel is shown; the skipped bit is untouched, which is why SetStepShown follows
    // this with Enable.
    if (ui::PanelView *panel = PanelOf(step))
        panel->SetVisible(true);
}

void OrvWinStepper::SetStepShown(int step, bool shown)
{
    // Only steps 0 to 31 are handled, the steps the masks can hold.
    if (step < 0 || step > 31)
        return;
    if (shown) {
        Unhide(step);
        Enable(step);
    } else {
        Disable(step);
        if (ui::PanelView *panel = PanelOf(step))
            panel->SetVisible(false);
    }
}

void OrvWinStepper::DisableAll()
{
    for (int i = 0; i < StepCount(); ++i)
        Disable(i);
}

void OrvWinStepper::EnableAll()
{
    for (int i = 0; i < StepCount(); ++i)
        Enable(i);
}

void OrvWinStepper::AddTitle(const std::wstring &title) { titles_.push_back(title); }

void OrvWinStepper::AddHint(const std::wstring &hint) { hints_.push_back(hint); }

void OrvWinStepper::ApplyHints()
{
    // Hint i goes to button i. A hint beyond the step count finds no button and is dropped.
    for (size_t i = 0; i < hints_.size(); ++i)
        if (ui::ControlView *button = ButtonOf(static_cast<int>(i)))
            button->SetHint(hints_[i]);
}
