/*
 * Builds the main window: it sets up the generated form, numbers the radio buttons so that the
 * group ids act as indexes, forces upper case in two edits, leaves two lists with no item chosen
 * and puts today's date in the reference date, then wires the step buttons to their actions. The
 * fourth action ends the program through a queued quit, so the handler that asks returns first.
 * ShowPage is how the program switches pages: it blocks the tab widget's signals, so no
 * page-change handler runs.
 */
#include "zt_interface_frm.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QShortcut>
#include <QTimer>
#include <QValidator>

#include "ui_zt_interface_frm.h"

bool bTimesCostsOn = true;
bool bCompetencesFromFile = false;
bool bCompetenzeFresh = false;
bool bUserWentOn = false;

namespace {

// Edits whose input is always upper case (column letters, header titles).
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the text in place at every edit and always accepts it, so the edit never refuses a
    // key: "ab1" becomes "AB1".
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent), ui_(std::make_unique<Ui::TfrmMain>())
{
    ui_->setupUi(this);

    // Radio groups start with no button ticked.
    grpFileType_ = new QButtonGroup(this);
    // These ids are what checkedId returns, so FileTypeIndex gives 0 to 3 for the ticked button
    // and -1 when none is ticked.
    grpFileType_->addButton(ui_->rgpFileType_0, 0);
    grpFileType_->addButton(ui_->rgpFileType_1, 1);
    grpFileType_->addButton(ui_->rgpFileType_2, 2);
    grpFileType_->addButton(ui_->rgpFileType_3, 3);
    grpExternalType_ = new QButtonGroup(this);
    grpExternalType_->addButton(ui_->rgpExternalType_0, 0);
    grpExternalType_->addButton(ui_->rgpExternalType_1, 1);

    ui_->tbDenominazione->setValidator(new UpperCaseValidator(ui_->tbDenominazione));
    ui_->lbeHideCol->setValidator(new UpperCaseValidator(ui_->lbeHideCol));
    // Index -1 leaves the list showing no item at all.
    ui_->cboExternalSuffix->setCurrentIndex(-1);
    ui_->cboJobType->setCurrentIndex(-1);
    ui_->dtpDataRif->setDate(QDate::currentDate());
    ui_->StatusBar->setSizeGripEnabled(true);

    ConnectHandlers();
}

// ui_ frees the generated form; the button groups and validators are freed by Qt with their parent
// objects.
TfrmMain::~TfrmMain() = default;

void TfrmMain::ConnectHandlers()
{
    auto &f = *ui_;
    // The step buttons run their step's action; a disabled action does nothing.
    connect(f.Control1, &QPushButton::clicked, f.act01_FileSource, &QAction::trigger);
    connect(f.Control2, &QPushButton::clicked, f.act02_Verify, &QAction::trigger);
    connect(f.Control3, &QPushButton::clicked, f.act03_Transform, &QAction::trigger);
    connect(f.Control4, &QPushButton::clicked, f.act04_End, &QAction::trigger);
    // Steps 2 and 4 show their action's caption, which the page change sets.
    connect(f.act02_Verify, &QAction::changed, this, [this] { ui_->Control2->setText(ui_->act02_Verify->text()); });
    connect(f.act04_End, &QAction::changed, this, [this] { ui_->Control4->setText(ui_->act04_End->text()); });
    f.Control2->setText(f.act02_Verify->text());
    f.Control4->setText(f.act04_End->text());
    // Ending goes through RequestTermination, so bTerminationRequested is already true before the
    // queued quit runs.
    connect(f.act04_End, &QAction::triggered, this, [this] { RequestTermination(); });
}

int TfrmMain::FileTypeIndex() const { return grpFileType_->checkedId(); }
int TfrmMain::ExternalTypeIndex() const { return grpExternalType_->checkedId(); }

// Ticks the button with id i; an id with no button, such as -1, unticks every button instead and
// leaves the group empty.
static void CheckInGroup(QButtonGroup *group, int i)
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

void TfrmMain::SetFileTypeIndex(int i) { CheckInGroup(grpFileType_, i); }
void TfrmMain::SetExternalTypeIndex(int i) { CheckInGroup(grpExternalType_, i); }

void TfrmMain::ShowPage(int page)
{
    QSignalBlocker block(ui_->PageControl);
    ui_->PageControl->setCurrentIndex(page);
}

int TfrmMain::CurrentPage() const { return ui_->PageControl->currentIndex(); }

// Each line goes to the end of the memUser memo as plain text; the wide-string overload converts
// it and calls this one.
void TfrmMain::AppendUser(const QString &line) { ui_->memUser->appendPlainText(line); }
void TfrmMain::AppendUser(const std::wstring &line) { AppendUser(QString::fromStdWString(line)); }

void TfrmMain::RequestTermination()
{
    bTerminationRequested = true;
    // Queued, so the handler that asks runs to its end first.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
}

void TfrmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
}
