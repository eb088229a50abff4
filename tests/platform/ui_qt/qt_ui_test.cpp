/*
 * Tests drive the Qt side with real widgets and real message boxes. A form named like the main
 * window's command area is wrapped in QtFormView and QtActionListView, and OrvWinStepper then runs
 * over those views. The tests read back enabled states, panel colours, status bar text, tooltips
 * and visibility. Message boxes are answered by a zero-delay timer that clicks a button once the
 * modal box is open. They check the Italian button texts and the caption, and QtFileFilter's
 * conversion to Qt's ";;" filter syntax.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>

#include "framework/winstepper.h"
#include "platform/ui/qt/qt_ui.h"
#include "platform/ui/qt/qt_views.h"

namespace {

// One QApplication serves every test. argc and argv are static because QApplication keeps
// references to them, and they must outlive it.
QApplication &App()
{
    static int argc = 1;
    static char name[] = "test_ui_qt";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

// A form laid out like the main window's command area: four step panels, each with its button,
// the four actions and the status bar.
struct Form {
    QWidget window;
    QStatusBar *bar = nullptr;
    // Every widget and action is parented to window, so it is destroyed with the Form and can be
    // found with findChild by object name.
    Form()
    {
        auto *layout = new QHBoxLayout(&window);
        for (int i = 1; i <= 4; ++i) {
            auto *panel = new QFrame(&window);
            panel->setObjectName(QString("pnlStato%1").arg(i));
            auto *button = new QPushButton(panel);
            button->setObjectName(QString("Control%1").arg(i));
            layout->addWidget(panel);
        }
        bar = new QStatusBar(&window);
        bar->setObjectName("StatusBar");
        layout->addWidget(bar);
        for (const char *name : {"act01_FileSource", "act02_Verify", "act03_Transform", "act04_End"}) {
            auto *action = new QAction(name, &window);
            action->setObjectName(name);
        }
    }
    // Steps are zero-based while the object names count from 1, so step 1 is "pnlStato2".
    QFrame *Panel(int step) { return window.findChild<QFrame *>(QString("pnlStato%1").arg(step + 1)); }
    QPushButton *Button(int step) { return window.findChild<QPushButton *>(QString("Control%1").arg(step + 1)); }
    QAction *Action(int step)
    {
        // No range check: step must be 0 to 3.
        static const char *names[] = {"act01_FileSource", "act02_Verify", "act03_Transform", "act04_End"};
        return window.findChild<QAction *>(names[step]);
    }
};

TEST(QtViews, StepperDrivesTheWidgets)
{
    App();
    Form f;
    ui::QtFormView form(&f.window);
    ui::QtActionListView actions(&f.window, {L"act01_FileSource", L"act02_Verify", L"act03_Transform", L"act04_End"});
    ASSERT_EQ(actions.Count(), 4);
    OrvWinStepper s(4, form, actions);
    ASSERT_EQ(s.Status().Flags(), 0u);
    for (const wchar_t *t : {L"Seleziona file sorgente", L"Verifiche preliminari", L"Esportazione/Trasformazione dati",
                             L"Uscita dal programma"})
        s.AddTitle(t);
    s.AddHint(L"Premendo il pulsante si procede");
    s.ApplyHints();
    // After step 3 is made available and Next(-1) is called, step 1 is current. Its panel is
    // filled yellow and its title is shown in the bar. Steps 0, 1 and 3 are enabled and step 2 is
    // not.
    s.MakeAvailable(3);
    s.Next(-1);

    const bool want[] = {true, true, false, true};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.Button(i)->isEnabled(), want[i]) << i;
        EXPECT_EQ(f.Action(i)->isEnabled(), want[i]) << i;
    }
    EXPECT_EQ(f.Panel(1)->palette().color(QPalette::Window), QColor(Qt::yellow));
    EXPECT_EQ(f.Panel(0)->palette().color(QPalette::Window), f.window.palette().color(QPalette::Window));
    EXPECT_TRUE(f.Panel(1)->autoFillBackground());
    EXPECT_EQ(f.bar->currentMessage(), QString("Verifiche preliminari"));
    EXPECT_EQ(f.Button(0)->toolTip(), QString("Premendo il pulsante si procede"));

    // Hiding a step hides its panel and also disables its action; SetStepShown brings the panel
    // back.
    s.Hide(2);
    EXPECT_TRUE(f.Panel(2)->isHidden());
    EXPECT_FALSE(f.Action(2)->isEnabled());
    s.SetStepShown(2, true);
    EXPECT_FALSE(f.Panel(2)->isHidden());

    // A bar with labels shows the title in its first one.
    auto *first = new QLabel(f.bar);
    f.bar->addWidget(first);
    s.GoTo(0);
    EXPECT_EQ(first->text(), QString("Seleziona file sorgente"));

    EXPECT_EQ(form.FindPanel(L"pnlStato9"), nullptr);
    EXPECT_EQ(form.FindStatusBar(L"pnlStato1"), nullptr) << "a frame is no status bar";
}

// Answers the box that is about to open by clicking the button with this text, after recording
// every button's text.
void ClickWhenShown(const QString &text, QStringList &buttonsSeen, QString &captionSeen)
{
    // MessageBox blocks in the box's own event loop, so a zero-delay timer runs only once the box
    // is the active modal widget. The captured references stay valid because the caller is still
    // inside MessageBox.
    QTimer::singleShot(0, [&, text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        captionSeen = box->windowTitle();
        for (QAbstractButton *b : box->buttons())
            buttonsSeen << b->text();
        // All texts are recorded in a first pass, before any click closes the box, so seen lists
        // every button.
        for (QAbstractButton *b : box->buttons())
            if (b->text() == text)
                b->click();
    });
}

TEST(QtUserInterface, ItalianButtons)
{
    App();
    ui::QtUserInterface qt;
    QStringList seen;
    QString caption;
    // The accented "Sì" is built with fromUtf8 so that it compares with the button text Qt shows.
    ClickWhenShown(QString::fromUtf8("Sì"), seen, caption);
    EXPECT_EQ(qt.MessageBox(L"Conferma", L"Interrompo l'elaborazione?", ui::Icon::Question, ui::Buttons::YesNo),
              ui::Answer::Yes);
    EXPECT_EQ(caption, QString("Conferma"));
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"No", QString::fromUtf8("Sì")}));

    seen.clear();
    ClickWhenShown("No", seen, caption);
    // YesNoCancel shows three buttons, and the Cancel one reads "Annulla".
    EXPECT_EQ(qt.MessageBox(L"Conferma", L"?", ui::Icon::Question, ui::Buttons::YesNoCancel), ui::Answer::No);
    EXPECT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen.contains("Annulla"));

    seen.clear();
    ClickWhenShown("OK", seen, caption);
    EXPECT_EQ(qt.MessageBox(L"ERRORE", L"Apertura non riuscita", ui::Icon::None, ui::Buttons::Ok), ui::Answer::Ok);
    EXPECT_EQ(seen, QStringList{"OK"});
    EXPECT_EQ(caption, QString("ERRORE"));
}

TEST(QtUserInterface, FileFilterInQtNotation)
{
    // Each pair becomes the description followed by its space-separated patterns in parentheses,
    // including the extra "*.xls" from the trailing "?". Pairs are joined by ";;".
    EXPECT_EQ(ui::QtFileFilter(L"File Excel(*.Xls*)|*.xls?|Tutti i file (*.*)|*.*"),
              L"File Excel(*.Xls*) (*.xls? *.xls);;Tutti i file (*.*) (*.*)");
    EXPECT_EQ(ui::QtFileFilter(L""), L"");
}

} // namespace
