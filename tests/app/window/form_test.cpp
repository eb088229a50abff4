#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>

#include "platform/ui/scripted_ui.h"
#include "qt_app.h"
#include "ui_zt_interface_frm.h"
#include "zt_interface_frm.h"

// The controls that procedures and the wizard look up by name, with their defaults.
TEST(Form, ControlsCarryTheirNamesAndDefaults)
{
    TestApp();
    TfrmMain form;
    EXPECT_EQ(form.windowTitle(), QString("Studio Velmora - Distribuzione dei ruoli"));
    EXPECT_EQ(form.minimumSize(), QSize(900, 550));

    auto *pages = form.findChild<QTabWidget *>("PageControl");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 4);
    const char *pageNames[] = {"tsImportAux", "tsExternal", "tsOperate", "tsSettings"};
    const char *captions[] = {"Importazioni file accessori", "Importazione file 'Esterni'",
                              "Produzione report finale", "Parametri generali di funzionamento"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pages->widget(i)->objectName(), QString(pageNames[i]));
        EXPECT_EQ(pages->tabText(i), QString::fromUtf8(captions[i]));
    }
    EXPECT_EQ(pages->currentIndex(), 3); // design time shows the settings page

    for (int i = 1; i <= 4; ++i) {
        EXPECT_NE(form.findChild<QFrame *>(QString("pnlStato%1").arg(i)), nullptr) << i;
        EXPECT_NE(form.findChild<QPushButton *>(QString("Control%1").arg(i)), nullptr) << i;
    }
    EXPECT_NE(form.findChild<QStatusBar *>("StatusBar"), nullptr);
    const char *actions[][2] = {{"act01_FileSource", "Seleziona sorgente"}, {"act02_Verify", "Importa dati"},
                                {"act03_Transform", "Crea Output"}, {"act04_End", "Fine Programma"}};
    for (auto &a : actions) {
        auto *act = form.findChild<QAction *>(a[0]);
        ASSERT_NE(act, nullptr) << a[0];
        EXPECT_EQ(act->text(), QString(a[1]));
    }

    auto *f = form.Form();
    EXPECT_EQ(f->Control1->text(), QString("Scegli il file"));
    EXPECT_EQ(f->Control3->text(), QString("Reset Programma"));
    EXPECT_EQ(f->tbDBase->text(), QString("StudioVelmora"));
    EXPECT_EQ(f->lbeDateFmt->text(), QString("GG/MM/AAAA#hh:mm:ss"));
    EXPECT_EQ(f->tbDenominazione->text(), QString("DESCRIZIONE"));
    EXPECT_EQ(f->lbeHideCol->text(), QString("W;X;Y"));
    EXPECT_EQ(f->udAnaMaxLen->value(), 61);
    EXPECT_EQ(f->udAnaMaxLen->minimum(), 30);
    EXPECT_EQ(f->udAnaMaxLen->maximum(), 100);
    EXPECT_EQ(f->udTempoLatenza->value(), 30);
    EXPECT_TRUE(f->chkSaveOpt->isChecked());
    EXPECT_FALSE(f->chkCompetExt->isChecked());
    EXPECT_EQ(f->cboJobType->currentIndex(), -1);
    EXPECT_EQ(f->cboExternalSuffix->currentIndex(), -1);
    EXPECT_EQ(f->cboExternalExt->currentText(), QString("XLS"));
    EXPECT_EQ(f->dtpDataRif->displayFormat(), QString("dd/MM/yyyy"));
    EXPECT_TRUE(f->gpbCruscotto->isHidden());
    EXPECT_TRUE(f->cboScarta->isHidden());
    EXPECT_EQ(form.FileTypeIndex(), -1);
    EXPECT_EQ(form.ExternalTypeIndex(), -1);

    // Upper-case input of the header title and of the hidden columns.
    f->lbeHideCol->clear();
    f->lbeHideCol->insert("a;b");
    EXPECT_EQ(f->lbeHideCol->text(), QString("A;B"));
}

// A number typed outside its field's range is refused where it was typed: the field keeps its
// value and a warning says why. A number within the range is taken.
TEST(Form, NumbersOutsideTheirRangeAreRefusedWhereTyped)
{
    TestApp();
    ui::ScriptedUi user;
    user.OnFailure([](const std::string &what) { ADD_FAILURE() << what; });
    TfrmMain form;
    Ui::TfrmMain *f = form.Form();
    auto type = [](QSpinBox *box, const QString &digits) {
        box->selectAll();
        for (QChar c : digits) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(box, &key);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &enter);
        QCoreApplication::processEvents();
    };
    struct {
        QSpinBox *box;
        const char *typed;
        int value;
        const wchar_t *warning; // null: none
    } cases[] = {
        {f->udTempoLatenza, "45", 30,
         L"Giorni validità tabelle accessorie: il valore 45 non è ammesso (da 1 a 30); resta 30"},
        {f->udTempoLatenza, "7", 7, nullptr},
        {f->udTempoLatenza, "0", 7, L"il valore 0 non è ammesso (da 1 a 30); resta 7"},
        {f->udAnaMaxLen, "150", 61,
         L"Limite lungh. Descr. Anagrafica: il valore 150 non è ammesso (da 30 a 100); resta 61"},
        {f->udAnaMaxLen, "12", 61, L"il valore 12 non è ammesso"},
        {f->udAnaMaxLen, "45", 45, nullptr},
    };
    for (auto &c : cases) {
        if (c.warning)
            user.ExpectBox(L"Attenzione!", ui::Answer::Ok, c.warning);
        type(c.box, c.typed);
        EXPECT_EQ(c.box->value(), c.value) << c.typed;
        EXPECT_EQ(c.box->text(), QString::number(c.value)) << c.typed;
        EXPECT_EQ(user.PendingBoxes(), 0u) << c.typed;
    }
    EXPECT_EQ(user.Verify(), "");
}

// With the dashboard shown, the report's own fields keep the larger part of the page, so
// that the source file and the output folder stay readable at the window's usual size.
TEST(Form, DashboardLeavesTheReportFieldsTheLargerPart)
{
    TestApp();
    TfrmMain form;
    Ui::TfrmMain *f = form.Form();
    QWidget *page = f->tsOperate;
    page->setParent(nullptr); // laid out on its own, at the width the page has in the window
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->resize(880, 270);
    f->gpbCruscotto->setVisible(true);
    page->show();
    QCoreApplication::processEvents();
    EXPECT_GT(f->tbDestFolder->width(), 250);
    EXPECT_GT(f->tbFileIn->width(), f->gpbCruscotto->width());
    page->hide();
    page->setParent(f->PageControl); // the form deletes it with the rest
}
