#pragma once
#include <string>
#include <vector>

#include "framework/stepkeeper.h"
#include "platform/ui/views.h"

// The wizard shown on a form: step i has the panel "pnlStato<i+1>" holding the button
// "Control<i+1>", and the i-th action of the action list; the status bar "StatusBar" (optional)
// shows the current step's title. After every change the steps up to the current one that are
// not skipped, and every always-available step, have their action and button enabled; the
// current step's panel is yellow, the others take their parent's colour.
//
// A panel or button missing from the form is reported in an "Errore!" box and sets status bit 0;
// from then on nothing is refreshed (the masks and actions still change).
class OrvWinStepper : public OrvStepKeeper {
public:
    // form and actions must outlive the stepper.
    OrvWinStepper(int stepCount, ui::FormView &form, ui::ActionListView &actions);
    ~OrvWinStepper() override;

    void GoTo(int step) override;
    void Next(int step = -1) override;
    void Disable(int step) override;      // also disables the step's action
    void Enable(int step) override;       // also enables its action and shows its button
    void Previous() override;
    void First() override;
    void MakeAvailable(int step) override; // also enables its action
    void Hide(int step) override;         // skipped, not available, action disabled, panel hidden
    void Unhide(int step) override;       // panel shown again; masks untouched, no refresh
    virtual void DisableAll();
    virtual void EnableAll();

    void BindControls();
    void Refresh();
    void AddTitle(const std::wstring &title);
    void AddHint(const std::wstring &hint);
    void ApplyHints();
    // Outside 0..31 ignored. Shown: Unhide then Enable; not shown: Disable and panel hidden.
    void SetStepShown(int step, bool shown);

    const std::vector<std::wstring> &Titles() const { return titles_; }

private:
    ui::PanelView *PanelOf(int step) const;
    ui::ControlView *ButtonOf(int step) const;
    ui::ActionView *ActionOf(int step) const;

    ui::FormView &form_;
    ui::ActionListView &actions_;
    std::vector<ui::PanelView *> panels_;  // the form's; null until bound
    std::vector<ui::ControlView *> buttons_;
    std::vector<std::wstring> titles_;
    std::vector<std::wstring> hints_;
    ui::StatusBarView *statusBar_ = nullptr;
};
