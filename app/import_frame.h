#pragma once
// The frame every import runs in, as a run object of its own beside the window: the workbook of
// the run with its row cursors, the busy state with its stop request, the row counters and the
// progress bar, the run log's lines, the row's INSERT and the summary that ends a run.
//
// The window (or a test, or a benchmark) fills the settings once and lends the run a host for
// what only it has: the log files, the memo, the progress bar and counters, its message pump,
// and the table prototypes. Each procedure (imports.h) derives from ImportRun.
//
// Writing: a run reads and checks its workbook first; only an accepted workbook starts writing,
// and then into one transaction held until the run ends. The tables a run replaces are dropped
// and re-created from their prototypes inside that transaction, their indexes built after the
// rows. A refused or declined workbook, a blocking row error, a failed commit or a kill leaves
// every stored table exactly as it was: the transaction is rolled back, or never committed.
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/spreadsheet/spreadsheet.h"

class OrvLogFile;
class OrvQueryBase;
class OrvSQLite_DBUtils;

namespace imports {
// Log severities.
enum : int { kInfo = 0, kWarning = 1, kError = 2 };
} // namespace imports

// What the pages say for one import run.
struct ImportSettings {
    std::wstring path;                 // tbAux_FileIn: the workbook of an accessory import
    int anaMaxLen = 61;                // udAnaMaxLen: the length limit of names
    bool firstDataRowFromTop = true;   // the start-row search begins after row 0 (else after row 8)
    bool externalMode = false;         // bExternalMode: update-date rows marked "E"
    // The external files list: each file's path and the text the list shows for it.
    struct ExternalFile {
        std::wstring path, name;
    };
    std::vector<ExternalFile> externalFiles;
    std::wstring generalPath;          // tbMainFile: the general workbook of the external append
};

// What a run needs from the window besides the database.
class ImportHost {
public:
    virtual ~ImportHost() = default;
    // Opens the run log of the kind (2 master data, 3 working times, 4 fees, 5 update dates,
    // 6 external clients, 7 external update dates) with its title.
    virtual bool OpenLog(unsigned kind, const std::wstring &title) = 0;
    // The open run log; null when there is none.
    virtual OrvLogFile *RunLog() = 0;
    virtual void Memo(const std::wstring &line) = 0;
    // The progress bar: range and position, the position alone (kept within the range), one
    // step forward (none at the maximum), the maximum.
    virtual void SetProgress(int position, int maximum) = 0;
    virtual void SetProgressPosition(int position) = 0;
    virtual void StepProgress() = 0;
    virtual void ProgressToMaximum() = 0;
    // The counters of the accessory page: the rows of the sheet, the rows processed, and the
    // processed ones set to what the total shows.
    virtual void ShowTotalRows(int rows) = 0;
    virtual void ShowDoneRows(int rows) = 0;
    virtual void DoneRowsFromTotal() = 0;
    // The busy state of a row loop: entered just before the first row, left on every way out.
    virtual void EnterLoop() = 0;
    virtual void LeaveLoop() = 0;
    // Lets the window process its pending messages.
    virtual void ProcessMessages() = 0;
    // True when the user asked to stop since the last call; the request is taken with it, so a
    // run that goes on needs a new request to be asked again.
    virtual bool TakeStopRequest() = 0;
    // Drops and re-creates the table from its prototype, its index statements kept in indexes.
    // False after the boxes that say why.
    virtual bool CreateTableFromPrototype(const char *table, const char *prototype, const char *prefix,
                                          std::vector<std::string> *indexes) = 0;
};

class ImportRun {
public:
    // summaryName: how the summary and the memo name what the run imports.
    ImportRun(const ImportSettings &settings, OrvSQLite_DBUtils &db, ImportHost &host, const wchar_t *summaryName);
    virtual ~ImportRun();
    ImportRun(const ImportRun &) = delete;
    ImportRun &operator=(const ImportRun &) = delete;

    // The summary of the run that ends, from the log's counts: "%s importato regolarmente", or
    // the "CON ERRORI" lines; a run whose rows were not stored says so instead of "regolarmente".
    void ReportImportResult(const wchar_t *name);
    // search true: finds the first data row of the sheet into nRow; false: whether nRow is one.
    bool FindFirstDataRow(bool search);
    // The row's annotation line in the error form (isError) or the warning form; returns isError.
    bool LogRowOutcome(const std::wstring &text, bool isError);
    // The subject name key by which every import stores a subject: the name's lower-case
    // accented vowels folded, then the synonym key.
    static std::wstring NormalizeName(const std::wstring &name);

    // Row cursors of the running workbook.
    int nCellKind = 0, nRowLimit = 0, nColLimit = 0, nFirstRow = 0, nFirstCol = 0, nRow = 0;

protected:
    struct Table {
        const char *name, *prototype, *prefix;
    };

    // Loads the workbook of the path (sheet 0) into the run; "Apertura file di importazione
    // fallita" and false when it cannot be loaded.
    bool OpenImportWorkbook(const std::wstring &path);
    void ReleaseWorkbook();
    SpreadsheetBook *Book() const { return book_.get(); }
    SpreadsheetSheet *Sheet() const { return sheet_; }
    // The sheet's cells, each row's cells found once (the sheet of a run never changes while it
    // runs): the kind as KindOfCell tells it, a text cell's text (a NUL in it becomes a blank, so
    // the text is kept whole; "" for other kinds), a number cell's value (0 for other kinds).
    int CellKindAt(int row, int col) const;
    std::wstring CellText(int row, int col) const;
    double CellNumber(int row, int col) const;

    // Starts writing: the held transaction, in which each table is dropped and re-created from
    // its prototype (none for an import that appends). False after the one box that says why
    // nothing was written (or the prototype's own boxes); the run then ends with WritingRefused.
    bool BeginWriting(std::initializer_list<Table> tables);
    // Ends writing: the deferred indexes, then the commit. False after the box that says why:
    // everything is then rolled back.
    bool FinishWriting();
    // Rolls back whatever the run wrote.
    void AbandonWriting();
    // The end of a run that could not start writing: the memo and log say the file was not
    // imported, the busy state is left and the workbook released.
    void WritingRefused();
    // The line of the log and the memo for a run whose rows did not reach the database.
    void SayNotImported();
    // False for the one procedure that writes no table (the external clients append).
    virtual bool WritesDatabase() const { return true; }

    // The builder of the query slot, pointed at the table of the run.
    OrvQueryBase *PrepareSlot(int slot, const wchar_t *table);
    // Adds DataIn and runs the slot's INSERT. A failure (its box already shown) writes the
    // blocking line for nRow and returns false.
    bool InsertBuiltRow(int slot);

    void LogLine(const std::wstring &text, int severity);
    void CloseLog();
    void Memo(const std::wstring &line) { host_.Memo(line); }

    // The busy state of a row loop ("Interrompi" on the fourth step, the rest locked).
    void EnterImportLoop();
    void LeaveImportLoop();
    bool Busy() const { return busy_; }
    void StopLoop() { busy_ = false; }
    // The top of a row: the message pump, the processed-rows counter (showRow) and one progress
    // step. True when the user asked to stop and confirmed: the rows so far are then committed,
    // the busy state left and the workbook released, and the run returns false.
    bool RowTopStopsRun(bool showRow, bool progressFirst = false);

    void SetProgress(int position, int maximum) { host_.SetProgress(position, maximum); }
    void SetProgressPosition(int position) { host_.SetProgressPosition(position); }
    void StepProgress() { host_.StepProgress(); }
    void ProgressToMaximum() { host_.ProgressToMaximum(); }
    void ShowTotalRows(int rows) { host_.ShowTotalRows(rows); }
    void ShowDoneRows(int rows) { host_.ShowDoneRows(rows); }
    void DoneRowsFromTotal() { host_.DoneRowsFromTotal(); }

    // Regular end: the rows committed (a failed commit is said and rolled back), the workbook
    // released, the busy state left, the summary written. The log is closed by the caller where
    // its procedure says so.
    void EndImportRun(bool progressToMaximum);

    // A real read from a cell that SQL cannot hold (infinite or not a number): the row gets the
    // error annotation naming its column. True when the value is fine.
    bool FiniteOrRejected(double value, int col);

    ImportSettings s_;
    OrvSQLite_DBUtils &db_;
    ImportHost &host_;
    const wchar_t *summaryName_;
    // The name the list shows for the file being run, for the runs of a files list; empty for
    // the run of one workbook.
    std::wstring listFileName_;

private:
    // Says (a box and a log line) why the database took nothing, from the connection's last failure.
    void ShowWriteFailure(bool atStart);

    const spreadsheet::Cell *CellAt(int row, int col) const;

    SpreadsheetBookPtr book_;
    SpreadsheetSheet *sheet_ = nullptr;
    mutable int cachedRow_ = -1;
    mutable std::span<const spreadsheet::Cell> cachedCells_;
    bool busy_ = false;           // the row loop goes on
    bool inLoop_ = false;         // the host's busy state is on
    bool writing_ = false;
    bool written_ = false;        // the last run's rows reached the database
    // The index statements of the re-created tables, built after the rows.
    std::vector<std::pair<std::string, std::vector<std::string>>> indexes_;
};
