/*
 * Exercises the step bookkeeping of a wizard and the window stepper built on it. OrvStepKeeper is
 * first checked alone. Each table row goes to a start step, hides steps by a bit mask, makes one
 * move and compares the current step. A second test drives the available and skipped masks bit by
 * bit. OrvWinStepper is then checked on a recorded form of four panels, four buttons, a status bar
 * and four actions, reading back panel colours, enabled flags and status bar text after each move,
 * while a scripted UI records message boxes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/stepkeeper.h"
#include "framework/winstepper.h"
#include "platform/ui/recorded_views.h"
#include "platform/ui/scripted_ui.h"

namespace {

TEST(OrvStepKeeper, Moves)
{
    // One move per row: count is the step total, skipped has bit i set for each step i to hide,
    // from is the step gone to before hiding, move makes the call (its int result is ignored), and
    // want is the expected current step, -1 meaning none.
    struct Case {
        const char *what;
        int count;
        unsigned skipped;
        int from;
        int (*move)(OrvStepKeeper &);
        int want;
    } cases[] = {
        {"next over a skipped step", 4, 0b0010, 0, [](OrvStepKeeper &k) { k.Next(-1); return 0; }, 2},
        {"next from the last step stays", 4, 0, 3, [](OrvStepKeeper &k) { k.Next(-1); return 0; }, 3},
        {"next with every later step skipped walks back", 4, 0b1100, 1,
         [](OrvStepKeeper &k) { k.Next(-1); return 0; }, 1},
        {"next from a skipped step with later ones skipped", 4, 0b1110, 2,
         [](OrvStepKeeper &k) { k.Next(-1); return 0; }, 0},
        {"next with every step skipped ends at -1", 4, 0b1111, 0,
         [](OrvStepKeeper &k) { k.Next(-1); return 0; }, -1},
        {"next to a given step then on", 4, 0, 0, [](OrvStepKeeper &k) { k.Next(2); return 0; }, 3},
        {"previous from step 0 stays", 4, 0, 0, [](OrvStepKeeper &k) { k.Previous(); return 0; }, 0},
        {"previous from the first free step stays", 4, 0b0001, 1,
         [](OrvStepKeeper &k) { k.Previous(); return 0; }, 1},
        {"previous over a skipped step", 4, 0b0010, 2, [](OrvStepKeeper &k) { k.Previous(); return 0; }, 0},
        {"go to a step out of range keeps the current one", 4, 0, 1,
         [](OrvStepKeeper &k) { k.GoTo(7); return 0; }, 1},
        {"go to a skipped step goes on", 4, 0b0100, 0, [](OrvStepKeeper &k) { k.GoTo(2); return 0; }, 3},
        {"go to the skipped last step comes back", 4, 0b1000, 0,
         [](OrvStepKeeper &k) { k.GoTo(3); return 0; }, 2},
        {"first with step 0 skipped", 4, 0b0001, 3, [](OrvStepKeeper &k) { k.First(); return 0; }, 1},
        {"previous with every step skipped", 4, 0b1111, 0,
         [](OrvStepKeeper &k) { k.Next(-1); k.Previous(); return 0; }, -1},
    };
    // GoTo runs before any hiding, while every step is still free. Hiding afterwards can leave the
    // keeper standing on a skipped step, as in the row that starts on step 2 with steps 1 to 3
    // skipped and ends on 0.
    for (const Case &c : cases) {
        OrvStepKeeper k(c.count);
        k.GoTo(c.from);
        // Scans all 32 mask bits; 0b1100, for instance, hides steps 2 and 3 only.
        for (int i = 0; i < 32; ++i)
            if (c.skipped & (1u << i))
                k.Hide(i);
        c.move(k);
        EXPECT_EQ(k.CurrentStep(), c.want) << c.what;
    }
}

TEST(OrvStepKeeper, Masks)
{
    // A negative count gives the full 32 steps the masks can hold, with step 0 current.
    OrvStepKeeper k(-1);
    EXPECT_EQ(k.StepCount(), 32);
    EXPECT_EQ(k.CurrentStep(), 0);
    k.MakeAvailable(3);
    EXPECT_TRUE(k.IsAvailable(3));
    EXPECT_TRUE(k.IsNotSkipped(3));
    // Disable both clears the available bit and marks the step skipped; Enable then clears the
    // skip.
    k.Disable(3);
    EXPECT_FALSE(k.IsAvailable(3));
    EXPECT_TRUE(k.IsSkipped(3));
    k.Enable(3);
    EXPECT_TRUE(k.IsNotSkipped(3));
    k.MakeAvailable(5);
    k.Hide(5);
    EXPECT_TRUE(k.IsAvailable(5)) << "Hide keeps the available bit";
    // ClearAvailable also drops the skip that Hide set, so step 5 ends neither available nor
    // skipped.
    k.ClearAvailable(5);
    EXPECT_FALSE(k.IsAvailable(5));
    EXPECT_FALSE(k.IsSkipped(5));
    // Both masks are kept so the calls below can be shown to change neither: steps 40, -1, 32 and
    // -5 all lie outside 0 to 31.
    const unsigned skipped = k.SkippedMask(), available = k.AvailableMask();
    k.Disable(40);
    k.Enable(-1);
    k.Hide(32);
    k.MakeAvailable(-5);
    EXPECT_EQ(k.SkippedMask(), skipped);
    EXPECT_EQ(k.AvailableMask(), available);
    k.Hide(31);
    EXPECT_TRUE(k.IsSkipped(63)) << "bit tests take the step modulo 32";
}

// The main window's wizard: four steps on a recorded form.
class WinStepperTest : public ::testing::Test {
protected:
    // Panels and buttons are numbered from 1 while steps count from 0, so step i binds
    // pnlStato(i+1) and Control(i+1), and actions.At(i) is read as step i's action.
    void SetUp() override
    {
        for (int i = 1; i <= 4; ++i) {
            form.AddPanel(L"pnlStato" + std::to_wstring(i));
            form.AddControl(L"Control" + std::to_wstring(i));
        }
        bar = &form.AddStatusBar(L"StatusBar");
        for (int i = 0; i < 4; ++i)
            actions.Add();
    }
    // Runs after every test of this fixture, including those that build their own forms with the
    // same script.
    void TearDown() override { EXPECT_EQ(script.Verify(), ""); }

    // Titles are added in step order, and each move below expects the new current step's title in
    // the status bar, so title k belongs to step k.
    std::unique_ptr<OrvWinStepper> Make()
    {
        auto s = std::make_unique<OrvWinStepper>(4, form, actions);
        for (const wchar_t *t : {L"Seleziona file sorgente", L"Verifiche preliminari",
                                 L"Esportazione/Trasformazione dati", L"Uscita dal programma"})
            s->AddTitle(t);
        return s;
    }

    // "E" enabled, "-" disabled, per step, for actions and buttons (which must agree).
    std::string Enabled()
    {
        // Builds one character per step, so "E--E" means steps 0 and 3 are on. A mismatch between
        // an action and its button is reported with its step, but the string is still built.
        std::string out;
        for (int i = 0; i < 4; ++i) {
            const bool action = actions.At(i)->enabled;
            const bool button = form.Control(L"Control" + std::to_wstring(i + 1))->enabled;
            EXPECT_EQ(action, button) << "step " << i;
            out += action ? 'E' : '-';
        }
        return out;
    }
    // The step whose panel is yellow, -1 for none; every other panel takes its parent's colour.
    int Highlighted()
    {
        // Also checks the form: a second yellow panel, or any colour other than Parent, is
        // reported, and the last yellow index found is returned.
        int found = -1;
        for (int i = 0; i < 4; ++i) {
            const ui::PanelColor c = form.Panel(L"pnlStato" + std::to_wstring(i + 1))->color;
            if (c == ui::PanelColor::Yellow) {
                EXPECT_EQ(found, -1) << "two panels highlighted";
                found = i;
            } else {
                EXPECT_EQ(c, ui::PanelColor::Parent) << "step " << i;
            }
        }
        return found;
    }
    bool PanelVisible(int step) { return form.Panel(L"pnlStato" + std::to_wstring(step + 1))->visible; }

    ui::ScriptedUi script;
    ui::RecordedForm form;
    ui::RecordedActionList actions;
    ui::RecordedStatusBar *bar = nullptr;
};

TEST_F(WinStepperTest, WizardOfTheMainWindow)
{
    auto s = Make();
    // Step 3 is made available before any move, so it is enabled from the first refresh onward,
    // alongside the current step.
    s->MakeAvailable(3);
    s->GoTo(0);
    EXPECT_EQ(Enabled(), "E--E");
    EXPECT_EQ(Highlighted(), 0);
    EXPECT_EQ(bar->simpleText, L"Seleziona file sorgente");

    s->Next(-1);
    // The step left behind stays enabled after moving forward, giving "EE-E" rather than "-E-E".
    EXPECT_EQ(Enabled(), "EE-E");
    EXPECT_EQ(Highlighted(), 1);
    EXPECT_EQ(bar->simpleText, L"Verifiche preliminari");

    // Step 1 runs a procedure: step 0 and 2 disabled, then 2 shown again and gone to.
    s->Disable(0);
    // Disable switches off both the action and the button of a step; the current step 1 stays on.
    s->Disable(2);
    EXPECT_EQ(Enabled(), "-E-E");
    // Disable left step 2 skipped, as the Masks test shows for the keeper. Enable clears that
    // before GoTo(2), so the move lands on step 2 instead of passing it.
    s->Enable(2);
    s->SetStepShown(2, true);
    s->GoTo(2);
    EXPECT_EQ(Enabled(), "-EEE");
    EXPECT_EQ(Highlighted(), 2);
    EXPECT_EQ(bar->simpleText, L"Esportazione/Trasformazione dati");

    // Reset: back to step 0.
    s->Enable(0);
    // Going back to step 0 turns steps 1 and 2 off again, while the available exit step stays on.
    s->GoTo(0);
    EXPECT_EQ(Enabled(), "E--E");
    EXPECT_EQ(Highlighted(), 0);

    // Three moves from 0 walk 1, 2 and 3 in turn; having passed every step, all four are on.
    s->Next(-1);
    s->Next(-1);
    s->Next(-1);
    EXPECT_EQ(s->CurrentStep(), 3);
    EXPECT_EQ(Enabled(), "EEEE");
    s->Previous();
    EXPECT_EQ(s->CurrentStep(), 2);
    EXPECT_EQ(Enabled(), "EEEE") << "the exit step stays available";
}

TEST_F(WinStepperTest, NextOverSkippedAndHiddenSteps)
{
    auto s = Make();
    s->MakeAvailable(3);
    // Hide both hides pnlStato2 and skips step 1, so the next move jumps from 0 straight to 2.
    s->Hide(1);
    EXPECT_FALSE(PanelVisible(1));
    EXPECT_EQ(s->CurrentStep(), 0);
    s->Next(-1);
    EXPECT_EQ(s->CurrentStep(), 2);
    EXPECT_EQ(Enabled(), "E-EE");
    EXPECT_EQ(Highlighted(), 2);

    // Hide clears the available bit too: the exit step hidden is no longer reachable.
    s->Hide(3);
    EXPECT_EQ(Enabled(), "E-E-");
    s->Next(-1);
    EXPECT_EQ(s->CurrentStep(), 2) << "walks back to itself";

    s->Unhide(1);
    EXPECT_TRUE(PanelVisible(1));
    EXPECT_TRUE(s->IsSkipped(1)) << "Unhide only shows the panel";
    s->SetStepShown(1, true);
    EXPECT_TRUE(s->IsNotSkipped(1));
    EXPECT_EQ(Enabled(), "EEE-");

    // SetStepShown with false is the reverse of showing: panel hidden, step skipped and action
    // off, even for the current step 2.
    s->SetStepShown(2, false);
    EXPECT_FALSE(PanelVisible(2));
    EXPECT_TRUE(s->IsSkipped(2));
    EXPECT_FALSE(actions.At(2)->enabled);

    // With every step off, Next finds no free step and reports -1, with no panel highlighted and
    // every button off.
    s->DisableAll();
    EXPECT_EQ(s->CurrentStep(), 2) << "masks alone do not move";
    s->Next(-1);
    EXPECT_EQ(s->CurrentStep(), -1);
    EXPECT_EQ(Highlighted(), -1);
    EXPECT_EQ(Enabled(), "----");
    s->EnableAll();
    // Step 3 lost its available bit when hidden, so after EnableAll and First only step 0 is on.
    s->First();
    EXPECT_EQ(s->CurrentStep(), 0);
    EXPECT_EQ(Enabled(), "E---");
}

TEST_F(WinStepperTest, EnableShowsAHiddenButton)
{
    auto s = Make();
    form.Control(L"Control2")->visible = false;
    // Enable also makes the step's button visible, here Control2 for step 1.
    s->Enable(1);
    EXPECT_TRUE(form.Control(L"Control2")->visible);
}

TEST_F(WinStepperTest, HintsAndPanelStatusBar)
{
    // The bar leaves simple mode before the stepper is built, so titles go to its first panel text
    // and simpleText stays empty.
    bar->simple = false;
    auto s = Make();
    // Hints go to buttons in the order added: Control1 and Control2 get the two texts, and
    // Control3, with none, gets an empty hint.
    s->AddHint(L"Scegli il file");
    s->AddHint(L"Importa");
    s->ApplyHints();
    EXPECT_EQ(form.Control(L"Control1")->hint, L"Scegli il file");
    EXPECT_EQ(form.Control(L"Control2")->hint, L"Importa");
    EXPECT_EQ(form.Control(L"Control3")->hint, L"");
    s->GoTo(1);
    ASSERT_FALSE(bar->panelTexts.empty());
    EXPECT_EQ(bar->panelTexts[0], L"Verifiche preliminari");
    EXPECT_EQ(bar->simpleText, L"");
}

TEST_F(WinStepperTest, WithoutStatusBarNoTitleIsShown)
{
    // A two-step form with no status bar. The title added has nowhere to go, yet the status flags
    // stay 0, so the absent bar counts as no error.
    ui::RecordedForm bare;
    for (int i = 1; i <= 2; ++i) {
        bare.AddPanel(L"pnlStato" + std::to_wstring(i));
        bare.AddControl(L"Control" + std::to_wstring(i));
    }
    OrvWinStepper s(2, bare, actions);
    s.AddTitle(L"Uno");
    s.Next(-1);
    EXPECT_EQ(s.CurrentStep(), 1);
    EXPECT_EQ(bare.Panel(L"pnlStato2")->color, ui::PanelColor::Yellow);
    EXPECT_EQ(s.Status().Flags(), 0u);
}

TEST_F(WinStepperTest, MissingControlsAreReportedAndFreezeTheForm)
{
    ui::RecordedForm partial;
    partial.AddPanel(L"pnlStato1");
    partial.AddControl(L"Control1");
    partial.AddPanel(L"pnlStato2");
    // The box must be expected before construction, since the constructor shows it while binding
    // controls and Control2 is absent.
    script.ExpectBox(L"Errore!", ui::Answer::Ok, L"Errore nel caricamento dei Controlli: Control2");
    OrvWinStepper s(4, partial, actions);
    EXPECT_TRUE(s.Status().Has(0));
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].icon, ui::Icon::Stop);
    // The first panel keeps ButtonHighlight instead of turning yellow or Parent, so no refresh ran
    // after the failed binding.
    EXPECT_EQ(partial.Panel(L"pnlStato1")->color, ui::PanelColor::ButtonHighlight) << "no refresh";

    s.Hide(0); // masks and actions still change; the bound panel is hidden
    EXPECT_TRUE(s.IsSkipped(0));
    EXPECT_FALSE(actions.At(0)->enabled);
    EXPECT_FALSE(partial.Panel(L"pnlStato1")->visible);
    s.Enable(3);
    // Step 7 is beyond four steps but below 32, so only keeper bits change and no control is
    // touched.
    s.Disable(7); // beyond the step count: only mask bits

    ui::RecordedForm none;
    script.ExpectBox(L"Errore!", ui::Answer::Ok, L"Errore nel caricamento dei pannelli di stato: pnlStato1");
    // With a negative count and no panels, the stepper still sizes itself to 32 steps, and the box
    // names the first panel it could not find.
    OrvWinStepper t(-1, none, actions);
    EXPECT_TRUE(t.Status().Has(0));
    EXPECT_EQ(t.StepCount(), 32);
}

} // namespace
