#pragma once
// The frame every import runs in: the workbook of the run, the busy state with its stop
// request, the row counters and progress bar, the run log's lines and the row's INSERT.
// Each procedure (import_*.cpp) drives it through these helpers.
#include <string>

class TfrmMain;
class OrvQueryBase;

namespace imports {

// Log severities.
enum : int { kInfo = 0, kWarning = 1, kError = 2 };

// Writes one line into the run log (counted when a warning or an error).
void LogLine(TfrmMain &form, const std::wstring &text, int severity);
int LogErrors(TfrmMain &form);
int LogWarnings(TfrmMain &form);
void CloseLog(TfrmMain &form);

// Creates the workbook object by the path's kind and loads it into form.pBook / form.pSheet
// (sheet 0). Shows "Apertura file di importazione fallita" and returns false on failure;
// nothing is left held then.
bool OpenImportWorkbook(TfrmMain &form, const std::wstring &path);
// Loads the run's workbook before the import re-creates its tables, so that a file that is
// no workbook is refused ("Apertura file di importazione fallita") with the stored tables
// untouched; the run's OpenImportWorkbook on the same path then takes the loaded workbook.
bool PreloadImportWorkbook(TfrmMain &form, const std::wstring &path);
// Releases form.pBook (and clears form.pSheet) when one is held.
void ReleaseImportWorkbook(TfrmMain &form);

// The builder of the query slot, pointed at the table of the run.
OrvQueryBase *PrepareSlot(TfrmMain &form, int slot, const wchar_t *table);

// Busy state of a row loop: "Interrompi" on the fourth step, the rest of the wizard and the
// pages locked so that nothing but the stop request reaches the form while rows are pumped.
void EnterImportLoop(TfrmMain &form);
void LeaveImportLoop(TfrmMain &form);

// The top of a row: lets the window process its messages; with showRow the processed-rows
// counter shows form.nRow; the progress bar moves one step. Returns true when the user asked
// to stop and confirmed: the busy state is then left and the workbook released.
bool RowTopStopsRun(TfrmMain &form, bool showRow, bool progressFirst = false);

// Adds DataIn and runs the slot's INSERT in its own transaction. A failure (its box already
// shown) writes the blocking line for form.nRow and returns false.
bool InsertBuiltRow(TfrmMain &form, int slot);

// Progress bar and counters of the accessory page.
void SetProgress(TfrmMain &form, int position, int maximum);
void SetProgressPosition(TfrmMain &form, int position);
void StepProgress(TfrmMain &form);
void ProgressToMaximum(TfrmMain &form);
void ShowTotalRows(TfrmMain &form, int rows);
void ShowDoneRows(TfrmMain &form, int rows);
void DoneRowsFromTotal(TfrmMain &form);

// Regular end of a run: the workbook released, the busy state left, the summary written.
// The log is closed by the caller where its procedure says so.
void EndImportRun(TfrmMain &form, const wchar_t *summaryName, bool progressToMaximum);

// Leaves the busy state and releases the workbook and the typed reader on every way out of a
// run (an exception included), so the window never stays locked.
class RunScope {
public:
    explicit RunScope(TfrmMain &form) : form_(form) {}
    ~RunScope();
    RunScope(const RunScope &) = delete;
    RunScope &operator=(const RunScope &) = delete;

private:
    TfrmMain &form_;
};

// The path of item `item` of the external files list: the tank folder, the item's name and
// the extension chosen; the file's real name when only its letter case differs.
std::wstring ExternalFilePath(TfrmMain &form, int item);

// The user's row limit for names (udAnaMaxLen).
int NameMaxLen(TfrmMain &form);

} // namespace imports
