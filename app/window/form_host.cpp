#include "form_host.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>

#include <algorithm>

#include "platform/ui/ui.h"

FormRunHost::FormRunHost(const Controls &controls) : c_(controls) {}

void FormRunHost::Memo(const std::wstring &line) { c_.memo->appendPlainText(QString::fromStdWString(line)); }

void FormRunHost::Progress(int position, int maximum)
{
    QProgressBar *bar = c_.progress;
    if (maximum >= 0)
        bar->setRange(0, maximum);
    bar->setValue(std::clamp(position, 0, bar->maximum()));
}

void FormRunHost::ShowTotalRows(int rows) { c_.totalRows->setText(QString::number(rows)); }

// Setting the counter's text lays the field out anew, which costs more than a row's INSERT:
// while rows are pumped the number is shown a few times a second, and exactly whenever the run
// stops for the user or ends.
void FormRunHost::ShowDoneRows(int rows)
{
    if (!bImportBusy) {
        pendingDoneRows_ = -1;
        c_.doneRows->setText(QString::number(rows));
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
    c_.doneRows->setText(c_.totalRows->text());
}

void FormRunHost::EnterLoop()
{
    bImportBusy = true;
    bStopRequested = false;
    c_.end->setText(QStringLiteral("Interrompi"));
    if (!locked_) {
        locked_ = true;
        pagesWere_ = c_.pages->isEnabled();
        for (int i = 0; i < 3; ++i)
            actionsWere_[i] = c_.steps[i]->isEnabled();
        speedWas_ = c_.confirmFile->isEnabled();
    }
    c_.pages->setEnabled(false);
    for (int i = 0; i < 3; ++i)
        c_.steps[i]->setEnabled(false);
    c_.confirmFile->setEnabled(false);
    c_.end->setEnabled(true);
}

void FormRunHost::LeaveLoop()
{
    FlushDoneRows();
    bImportBusy = false;
    bStopRequested = false;
    c_.end->setText(QStringLiteral("Fine Programma"));
    if (locked_) {
        c_.pages->setEnabled(pagesWere_);
        for (int i = 0; i < 3; ++i)
            c_.steps[i]->setEnabled(actionsWere_[i]);
        c_.confirmFile->setEnabled(speedWas_);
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

void FormRunHost::StopAnswered(bool stop)
{
    if (!stop)
        bCloseRequested = false; // going on keeps the window too
}

void FormRunHost::RequestStopAndClose()
{
    bStopRequested = true;
    bCloseRequested = true;
}

bool FormRunHost::TakeCloseRequest()
{
    if (bImportBusy || !bCloseRequested)
        return false;
    bCloseRequested = false;
    return true;
}

void FormRunHost::FlushDoneRows()
{
    if (pendingDoneRows_ >= 0)
        c_.doneRows->setText(QString::number(pendingDoneRows_));
    pendingDoneRows_ = -1;
}
