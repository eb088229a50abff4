#include "form_host.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

#include "platform/ui/ui.h"
#include "ui_zt_interface_frm.h"

FormRunHost::FormRunHost(Ui::TfrmMain &form) : f_(form) {}

void FormRunHost::Memo(const std::wstring &line) { f_.memUser->appendPlainText(QString::fromStdWString(line)); }

void FormRunHost::Progress(int position, int maximum)
{
    QProgressBar *bar = f_.ProgressBar;
    if (maximum >= 0)
        bar->setRange(0, maximum);
    bar->setValue(std::clamp(position, 0, bar->maximum()));
}

void FormRunHost::ShowTotalRows(int rows) { f_.lbeAux_RigheTotali->setText(QString::number(rows)); }

// Setting the counter's text lays the field out anew, which costs more than a row's INSERT:
// while rows are pumped the number is shown a few times a second, and exactly whenever the run
// stops for the user or ends.
void FormRunHost::ShowDoneRows(int rows)
{
    if (!bImportBusy) {
        pendingDoneRows_ = -1;
        f_.lbeAux_RigheElaborate->setText(QString::number(rows));
        return;
    }
    pendingDoneRows_ = rows;
    const auto now = std::chrono::steady_clock::now();
    if (now - doneRowsShownAt_ >= kCounterInterval) {
        doneRowsShownAt_ = now;
        FlushDoneRows();
    }
}

void FormRunHost::DoneRowsFromTotal()
{
    pendingDoneRows_ = -1;
    f_.lbeAux_RigheElaborate->setText(f_.lbeAux_RigheTotali->text());
}

void FormRunHost::EnterLoop()
{
    bImportBusy = true;
    bStopRequested = false;
    f_.act04_End->setText(QStringLiteral("Interrompi"));
    if (!locked_) {
        locked_ = true;
        pagesWere_ = f_.PageControl->isEnabled();
        for (int i = 0; i < 3; ++i)
            actionsWere_[i] = StepAction(i)->isEnabled();
        speedWas_ = f_.SpeedButton1->isEnabled();
    }
    f_.PageControl->setEnabled(false);
    for (int i = 0; i < 3; ++i)
        StepAction(i)->setEnabled(false);
    f_.SpeedButton1->setEnabled(false);
    f_.act04_End->setEnabled(true);
}

void FormRunHost::LeaveLoop()
{
    FlushDoneRows();
    bImportBusy = false;
    bStopRequested = false;
    f_.act04_End->setText(QStringLiteral("Fine Programma"));
    if (locked_) {
        f_.PageControl->setEnabled(pagesWere_);
        for (int i = 0; i < 3; ++i)
            StepAction(i)->setEnabled(actionsWere_[i]);
        f_.SpeedButton1->setEnabled(speedWas_);
        locked_ = false;
    }
}

void FormRunHost::ProcessMessages() { ui::ProcessMessages(); }

bool FormRunHost::TakeStopRequest()
{
    if (!bStopRequested)
        return false;
    bStopRequested = false;
    FlushDoneRows(); // the question comes with the counter showing where the run stands
    return true;
}

QAction *FormRunHost::StepAction(int i) const
{
    QAction *a[] = {f_.act01_FileSource, f_.act02_Verify, f_.act03_Transform};
    return a[i];
}

void FormRunHost::FlushDoneRows()
{
    if (pendingDoneRows_ >= 0)
        f_.lbeAux_RigheElaborate->setText(QString::number(pendingDoneRows_));
    pendingDoneRows_ = -1;
}
