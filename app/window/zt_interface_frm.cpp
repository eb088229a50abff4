#include "zt_interface_frm.h"

#include "form_host.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QShortcut>
#include <QTimer>
#include <QValidator>
#include <exception>

#include "framework/apex.h"
#include "framework/dbutils.h"
#include "framework/fileutils.h"
#include "framework/mydircollection.h"
#include "framework/sqlite_dbutils.h"
#include "framework/textexception.h"
#include "framework/winstepper.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/text.h"
#include "platform/ui/ui.h"
#include "platform/ui/views.h"
#include "ui_zt_interface_frm.h"

namespace {

// Edits whose input is always upper case (column letters, header titles).
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

void CheckInGroup(QButtonGroup *group, int i)
{
    if (QAbstractButton *b = group->button(i)) {
        b->setChecked(true);
        return;
    }
    // Unticking every button of an exclusive group needs exclusivity off for a moment.
    group->setExclusive(false);
    for (QAbstractButton *b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}

} // namespace

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent), ui_(std::make_unique<Ui::TfrmMain>())
{
    ui_->setupUi(this);
    host_ = std::make_unique<FormRunHost>(FormRunHost::Controls{
        ui_->memUser, ui_->ProgressBar, ui_->lbeAux_RigheTotali, ui_->lbeAux_RigheElaborate, ui_->act04_End,
        {ui_->act01_FileSource, ui_->act02_Verify, ui_->act03_Transform}, ui_->PageControl, ui_->SpeedButton1});

    // Radio groups start with no button ticked.
    grpFileType_ = new QButtonGroup(this);
    grpFileType_->addButton(ui_->rgpFileType_0, kAccessoryMasterData);
    grpFileType_->addButton(ui_->rgpFileType_1, kAccessoryFees);
    grpFileType_->addButton(ui_->rgpFileType_2, kAccessoryWorkingTimes);
    grpFileType_->addButton(ui_->rgpFileType_3, kAccessoryUpdateDates);
    grpExternalType_ = new QButtonGroup(this);
    grpExternalType_->addButton(ui_->rgpExternalType_0, kExternalClients);
    grpExternalType_->addButton(ui_->rgpExternalType_1, kExternalUpdateDates);

    // A hidden step keeps its place, so the buttons below it never move under the pointer.
    for (QWidget *panel : {ui_->pnlStato1, ui_->pnlStato2, ui_->pnlStato3, ui_->pnlStato4}) {
        QSizePolicy policy = panel->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        panel->setSizePolicy(policy);
    }
    ui_->udAnaMaxLen->SetCaption(ui_->lblAnaMaxLen->text());
    ui_->udTempoLatenza->SetCaption(ui_->lblTempoLatenza->text());
    ui_->tbDenominazione->setValidator(new UpperCaseValidator(ui_->tbDenominazione));
    ui_->lbeHideCol->setValidator(new UpperCaseValidator(ui_->lbeHideCol));
    ui_->cboExternalSuffix->setCurrentIndex(-1);
    ui_->cboJobType->setCurrentIndex(-1);
    const rtl::CivilDate today = rtl::Today();
    SetReferenceDate(today.year, today.month, today.day);

    pPaths = std::make_unique<OrvFileUtilities>();
    pApex = std::make_unique<OrvApex>();

    ConnectHandlers();
}

TfrmMain::~TfrmMain()
{
    FormDestroy();
}

void TfrmMain::ConnectHandlers()
{
    auto &f = *ui_;
    // The step buttons run their step's action; a disabled action does nothing.
    connect(f.Control1, &QPushButton::clicked, f.act01_FileSource, &QAction::trigger);
    connect(f.Control2, &QPushButton::clicked, f.act02_Verify, &QAction::trigger);
    connect(f.Control3, &QPushButton::clicked, f.act03_Transform, &QAction::trigger);
    connect(f.Control4, &QPushButton::clicked, f.act04_End, &QAction::trigger);
    // Steps 2 and 4 show their action's caption, which the page change and the imports set.
    connect(f.act02_Verify, &QAction::changed, this, [this] { ui_->Control2->setText(ui_->act02_Verify->text()); });
    connect(f.act04_End, &QAction::changed, this, [this] { ui_->Control4->setText(ui_->act04_End->text()); });
    f.Control2->setText(f.act02_Verify->text());
    f.Control4->setText(f.act04_End->text());

    connect(f.act01_FileSource, &QAction::triggered, this,
            [this] { Guarded([this] { act01_FileSourceExecute(ui_->act01_FileSource); }); });
    connect(f.btnMainFile, &QPushButton::clicked, this,
            [this] { Guarded([this] { act01_FileSourceExecute(ui_->btnMainFile); }); });
    connect(f.act02_Verify, &QAction::triggered, this, [this] {
        Guarded([this] { act02_VerifyExecute(ui_->act02_Verify); });
        // The window was closed while the run pumped its rows, and the user let the run stop.
        if (host_->TakeCloseRequest())
            close();
    });
    connect(f.act03_Transform, &QAction::triggered, this,
            [this] { Guarded([this] { act03_TransformExecute(ui_->act03_Transform); }); });
    connect(f.act04_End, &QAction::triggered, this,
            [this] { Guarded([this] { act04_EndExecute(ui_->act04_End); }); });
    connect(f.PageControl, &QTabWidget::currentChanged, this,
            [this] { Guarded([this] { PageControlChange(ui_->PageControl); }); });
    // A list's close-up is the user's choice of an item (the same one included).
    connect(f.cboReportType, &QComboBox::activated, this, [this] { Guarded([this] { cboReportTypeCloseUp(); }); });
    connect(f.cboExternalExt, &QComboBox::activated, this, [this] { Guarded([this] { cboExternalExtCloseUp(); }); });
    // The external files list shows what the page selects, whichever of the tank folder, the
    // suffix and the extension the user changes (the extension may be typed too): the import
    // runs what the list shows.
    connect(f.cboExternalExt->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { RefreshExternalFiles(); }); });
    connect(f.cboExternalSuffix, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { RefreshExternalFiles(); }); });
    connect(f.lbeExternalTank, &QLineEdit::textChanged, this, [this] { Guarded([this] { lbeExternalTankChange(); }); });
    connect(f.bntReportTypeReload, &QPushButton::clicked, this,
            [this] { Guarded([this] { bntReportTypeReloadClick(); }); });
    connect(f.chkCompetExt, &QCheckBox::toggled, this, [this] { Guarded([this] { chkCompetExtClick(); }); });
    connect(f.btnSaveOptions, &QPushButton::clicked, this, [this] { Guarded([this] { btnSaveOptionsClick(); }); });
    connect(f.spbChangeOutputFolder, &QPushButton::clicked, this,
            [this] { Guarded([this] { spbChangeOutputFolderClick(); }); });
    connect(f.SpeedButton1, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton1Click(); }); });
    connect(grpExternalType_, &QButtonGroup::buttonClicked, this,
            [this] { Guarded([this] { rgpExternalTypeClick(); }); });
    connect(f.dtpDataRif, &QDateEdit::dateChanged, this, [this] {
        if (!bSettingRefDate)
            bRefDateSetByUser = true;
    });

    // The form sees the wizard's shortcut whichever control has the focus.
    auto *next = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z), this);
    next->setContext(Qt::WindowShortcut);
    connect(next, &QShortcut::activated, this, [this] { FormKeyDown(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier); });
}

void TfrmMain::Guarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const OrvTextException &e) {
        ui::ShowError(e.Text());
    } catch (const std::wstring &text) {
        ui::ShowError(text);
    } catch (const std::exception &e) {
        ui::ShowError(rtl::Widen(e.what()));
    }
}

int TfrmMain::FileTypeIndex() const { return grpFileType_->checkedId(); }
int TfrmMain::ExternalTypeIndex() const { return grpExternalType_->checkedId(); }
void TfrmMain::SetFileTypeIndex(int i) { CheckInGroup(grpFileType_, i); }
void TfrmMain::SetExternalTypeIndex(int i) { CheckInGroup(grpExternalType_, i); }

void TfrmMain::ShowPage(int page)
{
    QSignalBlocker block(ui_->PageControl);
    ui_->PageControl->setCurrentIndex(page);
}

int TfrmMain::CurrentPage() const { return ui_->PageControl->currentIndex(); }

void TfrmMain::AppendUser(const std::wstring &line) { host_->Memo(line); }

int TfrmMain::ItemIndex(const QComboBox *box)
{
    const int i = box->currentIndex();
    return i >= 0 && box->itemText(i) == box->currentText() ? i : -1;
}

void TfrmMain::SetReferenceDate(int year, int month, int day)
{
    bSettingRefDate = true;
    ui_->dtpDataRif->setDate(QDate(year, month, day));
    bSettingRefDate = false;
    dtReference.Set(day, month, year);
}

void TfrmMain::RequestTermination()
{
    bTerminationRequested = true;
    // Queued, so the handler that asks runs to its end first.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

// The start-up runs at the first activation. A window manager may never activate the
// window (a bare X server), so the first show schedules it too; it runs once either way.
void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!bStartUpAttempted)
        QTimer::singleShot(0, this, [this] { Guarded([this] { FormActivate(); }); });
}

// Closing the window while an import pumps its rows asks what the fourth step asks, through the
// run: the run puts the question at its next row, and the window closes once the run has
// stopped (the handler that started it does it) or stays when the user lets the run go on.
void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (host_ && host_->ImportBusy()) {
        host_->RequestStopAndClose();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TfrmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !bStartUpAttempted)
        Guarded([this] { FormActivate(); });
}
