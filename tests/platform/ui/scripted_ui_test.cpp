/*
 * Tests check that while a ui::ScriptedUi exists, the free ui functions and ui::Current() reach it
 * instead of a real window. It matches each box against the expected captions in order, answers
 * with the scripted answer and records boxes, chooser calls and message pumps. Verify then returns
 * an empty string or a report of every mismatch and leftover. The file also checks the parsing of
 * "description|patterns" filter strings and lookups in the recorded form and action list.
 */
#include <gtest/gtest.h>

#include "platform/ui/file_filter.h"
#include "platform/ui/recorded_views.h"
#include "platform/ui/scripted_ui.h"
#include "platform/ui/ui.h"

namespace {

// The three show functions differ by caption and icon: ShowError gives a Stop box under "Errore!",
// ShowWarning a Warning box under "Attenzione!", and ShowPlainError a box captioned "ERRORE" with
// no icon; all three have only an OK button.
TEST(ScriptedUi, AnswersAnnouncedBoxesAndRecordsTheProgramsBoxes)
{
    ui::ScriptedUi script;
    script.ExpectBox(L"Errore!");
    script.ExpectBox(L"Attenzione!");
    script.ExpectBox(L"ERRORE");
    // Besides the caption, this expectation also names "Interrompo", a word of the question asked
    // below, and answers it Yes.
    script.ExpectBox(L"Conferma", ui::Answer::Yes, L"Interrompo");
    // The box it meets is captioned "Domanda", yet Verify reports nothing, so an empty caption
    // accepts any caption; the scripted No makes AskYesNo return false.
    script.ExpectBox(L"", ui::Answer::No);

    ui::ShowError(L"Cartella di output non generata");
    ui::ShowWarning(L"Apertura del file LOG fallita");
    ui::ShowPlainError(L"Apertura di x.LOG\r\n non riuscita");
    EXPECT_TRUE(ui::AskYesNo(L"Conferma", L"Interrompo l'elaborazione?"));
    EXPECT_FALSE(ui::AskYesNo(L"Domanda", L"Prosegui?"));

    EXPECT_EQ(script.Verify(), "");
    const auto &b = script.Boxes();
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b[0].icon, ui::Icon::Stop);
    EXPECT_EQ(b[0].buttons, ui::Buttons::Ok);
    EXPECT_EQ(b[0].text, L"Cartella di output non generata");
    EXPECT_EQ(b[1].icon, ui::Icon::Warning);
    EXPECT_EQ(b[2].caption, L"ERRORE");
    EXPECT_EQ(b[2].icon, ui::Icon::None);
    EXPECT_EQ(b[2].buttons, ui::Buttons::Ok);
    EXPECT_EQ(b[3].icon, ui::Icon::Question);
    EXPECT_EQ(b[3].buttons, ui::Buttons::YesNo);
}

TEST(ScriptedUi, ReportsWhatWasNotScripted)
{
    // Only four of the six problems in the final report reach the OnFailure callback; the report
    // still lists all six.
    std::vector<std::string> seen;
    {
        ui::ScriptedUi script;
        script.OnFailure([&](const std::string &what) { seen.push_back(what); });
        EXPECT_FALSE(ui::AskYesNo(L"Conferma", L"Cancello?")) << "an unexpected question answers No";
        script.ExpectBox(L"Errore!");
        ui::ShowWarning(L"x");                 // wrong caption
        script.ExpectBox(L"Errore!", ui::Answer::Yes);
        ui::ShowError(L"y");                   // no Yes button on an OK box
        std::wstring chosen;
        // With no folder queued, the chooser fails and leaves the call unscripted.
        EXPECT_FALSE(ui::Current().ChooseFolder(L"Cartella", L"/", chosen));
        script.ExpectBox(L"Attenzione!");      // never shown
        script.QueueFile(L"/tmp/a.xlsx");      // never asked for
        const std::string report = script.Verify();
        EXPECT_NE(report.find("unexpected box [Conferma] \"Cancello?\""), std::string::npos) << report;
        EXPECT_NE(report.find("where [Errore!] was expected"), std::string::npos) << report;
        EXPECT_NE(report.find("no button"), std::string::npos) << report;
        EXPECT_NE(report.find("unexpected folder chooser"), std::string::npos) << report;
        EXPECT_NE(report.find("[Attenzione!] never shown"), std::string::npos) << report;
        EXPECT_NE(report.find("file choice(s) left over"), std::string::npos) << report;
    }
    EXPECT_EQ(seen.size(), 4u);
    // Once the script is gone the console fallback is back: nothing recorded, No answered.
    EXPECT_FALSE(ui::AskYesNo(L"Domanda", L"ancora?"));
}

// Queued choices are used in order; an empty queued file name makes ChooseFile return false, as a
// cancelled dialog would, and that call is still recorded among the three choosers.
TEST(ScriptedUi, ChoosersAndMessagePump)
{
    ui::ScriptedUi script;
    script.QueueFile(L"/dati/Competenze.xlsx");
    script.QueueFile(L""); // the user cancels
    script.QueueFolder(L"/dati/out");
    int stops = 0;
    script.OnProcessMessages([&] { ++stops; });

    std::wstring chosen;
    EXPECT_TRUE(ui::Current().ChooseFile(L"Apri", L"/dati", L"Excel|*.xls?", chosen));
    EXPECT_EQ(chosen, L"/dati/Competenze.xlsx");
    EXPECT_FALSE(ui::Current().ChooseFile(L"Apri", L"/dati", L"Excel|*.xls?", chosen));
    EXPECT_TRUE(ui::Current().ChooseFolder(L"Cartella", L"/dati", chosen));
    EXPECT_EQ(chosen, L"/dati/out");
    ui::ProcessMessages();
    ui::ProcessMessages();
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(script.ProcessMessagesCount(), 2);
    ASSERT_EQ(script.Choosers().size(), 3u);
    EXPECT_EQ(script.Choosers()[0].filter, L"Excel|*.xls?");
    EXPECT_EQ(script.Verify(), "");
}

// The string alternates description and pattern list; a pattern ending in "?" also gets its form
// without the "?" ("*.xls?" adds "*.xls"). A trailing description with no patterns is dropped, and
// "; " separated patterns are split and trimmed.
TEST(FileFilter, PairsAndTrailingQuestionMark)
{
    const auto filters = ui::ParseFileFilter(L"File Excel(*.Xls*)|*.xls?|Tutti i file (*.*)|*.*");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].description, L"File Excel(*.Xls*)");
    EXPECT_EQ(filters[0].patterns, (std::vector<std::wstring>{L"*.xls?", L"*.xls"}));
    EXPECT_EQ(filters[1].patterns, (std::vector<std::wstring>{L"*.*"}));
    const auto two = ui::ParseFileFilter(L"Testo|*.txt; *.csv|Solo descrizione");
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].patterns, (std::vector<std::wstring>{L"*.txt", L"*.csv"}));
    EXPECT_TRUE(ui::ParseFileFilter(L"").empty());
}

// Lookups need the exact name and the right kind. An action list built with a count of 2 holds
// indexes 0 and 1 only, and indexes outside that range give nullptr.
TEST(RecordedViews, FindByNameAndKind)
{
    ui::RecordedForm form;
    form.AddPanel(L"pnlStato1");
    form.AddControl(L"Control1");
    form.AddStatusBar(L"StatusBar", false);
    EXPECT_NE(form.FindPanel(L"pnlStato1"), nullptr);
    EXPECT_EQ(form.FindPanel(L"Control1"), nullptr) << "a button is not a panel";
    EXPECT_EQ(form.FindControl(L"control1"), nullptr) << "names are exact";
    auto *bar = form.FindStatusBar(L"StatusBar");
    ASSERT_NE(bar, nullptr);
    bar->SetPanelText(0, L"Passo");
    ui::RecordedActionList actions(2);
    EXPECT_EQ(actions.Count(), 2);
    EXPECT_EQ(actions.Action(2), nullptr);
    EXPECT_EQ(actions.Action(-1), nullptr);
}

} // namespace
