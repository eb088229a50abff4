#pragma once
// The window as the host of every run: the run log, the message memo, the progress bar, the
// counters of the accessory page, the message pump, the busy state of an import's row loop and
// the user's stop request. The window makes one when it is built and lends it to each run.
#include <chrono>

#include "app/imports/import_frame.h"

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QWidget;

class FormRunHost : public ImportHost {
public:
    // The controls a run speaks through, and those its row loop locks.
    struct Controls {
        QPlainTextEdit *memo;
        QProgressBar *progress;
        QLineEdit *totalRows, *doneRows;
        QAction *end;        // the fourth step: "Interrompi" while rows are pumped
        QAction *steps[3];   // the other three steps
        QWidget *pages;      // the page control
        QWidget *confirmFile; // the button that confirms the accessory file
    };
    explicit FormRunHost(const Controls &controls);

    void Memo(const std::wstring &line) override;
    void Progress(int position, int maximum) override;

    void ShowTotalRows(int rows) override;
    void ShowDoneRows(int rows) override;
    void DoneRowsFromTotal() override;
    // While rows are pumped only the stop request may reach the form: no second import, no
    // page change, no picker under the running one.
    void EnterLoop() override;
    void LeaveLoop() override;
    void ProcessMessages() override;
    bool TakeStopRequest() override;
    void StopAnswered(bool stop) override;

    // An import's row loop is running: the fourth step only asks it to stop.
    bool ImportBusy() const { return bImportBusy; }
    void RequestStop() { bStopRequested = true; }
    // The window is being closed while rows are pumped: the run is asked to stop, as by the fourth
    // step, and the window is to close once the run has ended, unless the user chose to go on.
    void RequestStopAndClose();
    // True, once, when the window is to close now: no run is busy, and a close asked for during
    // the run was not taken back.
    bool TakeCloseRequest();

private:
    static constexpr auto kCounterInterval = std::chrono::milliseconds(50);

    void FlushDoneRows();

    Controls c_;
    bool bImportBusy = false;
    bool bStopRequested = false;
    bool bCloseRequested = false;
    int pendingDoneRows_ = -1;
    std::chrono::steady_clock::time_point doneRowsShownAt_;
    // What the busy state locked, to give back exactly that at its end.
    bool locked_ = false;
    bool pagesWere_ = true;
    bool actionsWere_[3] = {true, true, true};
    bool speedWas_ = true;
};
