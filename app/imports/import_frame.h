#pragma once
// The frame every import runs in, and the protocol it owns: the workbook (or each file of the
// external list) loaded and checked, the run log opened, the start of the rows found, the
// writing begun, the rows, the end with its summary. Each procedure (imports.h) derives from
// ImportRun and supplies only what differs: how it finds its start, what one row is, what it
// shows before and after its rows.
//
// The window (or a test, or a benchmark) fills the settings once and lends the run a host for
// what only it has: the log, the memo, the progress bar and counters, its message pump and the
// stop request.
//
// Writing: a run reads and checks its workbook first; only an accepted workbook starts writing,
// and then into one transaction held until the run ends. The tables a run replaces are dropped
// and re-created from their prototypes inside that transaction, their plain indexes built after
// the rows. A refused or declined workbook, a blocking row error, a stop the user confirms, a
// workbook whose rows turn out not to be of the kind the run imports, a failed commit or a kill
// leaves every stored table exactly as it was: the transaction is rolled back, or never
// committed. A run that committed copies the database's write-ahead log into the database file,
// so that the file alone (an office's backup copies just that) holds what the run stored.
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/run/run_host.h"
#include "platform/spreadsheet/spreadsheet.h"

class OrvQueryBase;
class OrvSQLite_DBUtils;

// What the pages say for one import run.
struct ImportSettings {
    std::wstring path;                 // tbAux_FileIn: the workbook of an accessory import
    int anaMaxLen = 61;                // udAnaMaxLen: the length limit of names
    bool firstDataRowFromTop = true;   // the start-row search begins after row 0 (else after row 8)
    // The external files list: each file's path and the text the list shows for it.
    struct ExternalFile {
        std::wstring path, name;
    };
    std::vector<ExternalFile> externalFiles;
    std::wstring generalPath;          // tbMainFile: the general workbook of the external append
    std::wstring logFolder;            // tbLogFileFolder: where the run's log is written
    std::string patternFolder;         // the folder of the alias PTRN: the table prototypes
};

// What an import needs from whoever starts it, besides what every run needs.
class ImportHost : public RunHost {
public:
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
    // The user's answer to the question a taken request led to: stop (true) or go on. A host that
    // asked for the stop for a purpose of its own (closing the window) learns here whether it
    // stands.
    virtual void StopAnswered(bool /*stop*/) {}
};

class ImportRun {
public:
    virtual ~ImportRun();
    ImportRun(const ImportRun &) = delete;
    ImportRun &operator=(const ImportRun &) = delete;

    // The summary of the run that ends, from the log's counts of this run (of this file, for a
    // file of the list): "%s importato regolarmente", or the "CON ERRORI" lines; a run whose rows
    // were not stored says so instead of "regolarmente".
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
    // How a procedure runs in the frame.
    struct Procedure {
        const wchar_t *summaryName;  // how the summary and the memo name what the run imports
        const wchar_t *logName;      // its log file, without the extension
        const wchar_t *logTitle;
        bool overList = false;       // every file of the external list, under one log
        bool skipUnreadable = false; // ... a file of which that cannot be read is left out, named
        int slot = -1;               // the query slot of its INSERTs; -1: it writes no table
        const wchar_t *table = L"";  // the table its INSERTs name
        std::vector<Table> tables = {}; // re-created for its rows; none: the rows are added
        bool showRow = true;         // the top of a row shows the processed-rows counter
        bool progressFirst = false;  // ... and moves the progress bar before the message pump
        bool progressToMaximumAtEnd = true;
    };

    // db: null for a procedure that writes no table.
    ImportRun(const ImportSettings &settings, OrvSQLite_DBUtils *db, ImportHost &host, Procedure procedure);

    // The entry of every import: the protocol, over the workbook of the settings or over each
    // file of the list. True when the run stored what it read (rows its own checks left out
    // aside); false when it could not start, was stopped, refused its workbook (after saying
    // why) or could not write its rows. A list ends at its first file that gives false.
    bool Run();

    // What a procedure supplies.
    // Checks before a workbook is read (the tables the run needs); false after saying why.
    virtual bool Ready() { return true; }
    // The source of the rows: sheet 0 of the workbook, unless the procedure reads otherwise.
    virtual bool OpenSource(const std::wstring &path) { return OpenImportWorkbook(path); }
    virtual void ReleaseSource() { ReleaseWorkbook(); }
    // The start of the rows of the open source. Rows: nRow on the first row to handle. Built:
    // the search has read the first row itself (BuiltRow says whether its INSERT is built), the
    // rows go on from nRow. NoRows: the workbook was refused or declined, as already said: the
    // run ends regularly with its summary, and fails unless it writes no table. Failed: the run
    // ends at once, as already said.
    enum class Start { Rows, Built, NoRows, Failed };
    virtual Start FindStart() = 0;
    // Before the first row, the writing begun: the progress bar and the counters.
    virtual void BeforeRows() {}
    // The row nRow. Insert: its INSERT is built; Skip: nothing to insert; Last: the rows end here;
    // Failed: something the row meant to store could not be written (its boxes said why): the
    // run ends as after a failed INSERT and stores nothing.
    enum class Row { Insert, Skip, Last, Failed };
    virtual Row ImportRow() = 0;
    // After Start::Built: Insert when the first row's INSERT is built, Skip when it was refused.
    virtual Row BuiltRow() const { return Row::Skip; }
    // After the rows of a run that replaces its tables, with the number of rows it inserted: why
    // the workbook is refused as not of the kind the run imports (its rows are then rolled back),
    // or nothing when the rows may replace what is stored. By default a workbook that gave no
    // row at all is refused.
    virtual std::wstring RefusalOfRows(int inserted) const;
    // After the rows (looped) or in place of them: the progress bar and the counters.
    virtual void AfterRows(bool /*looped*/) {}
    // One entry of the run's summary for the memo; claimsStored: it says the rows were stored.
    // A procedure that stores its rows only after the whole list may hold the entries back.
    virtual void SummaryEntry(const std::wstring &entry, bool /*claimsStored*/) { Memo(entry); }
    // Around the files of a list: before the first (false: the run ends, as already said) and
    // after the last or after a stop (ok: no file failed); true when what the files gave is kept.
    virtual bool BeforeList() { return true; }
    virtual bool AfterList(bool ok) { return ok; }
    // The user stopped the run while the file at hand was read: what the procedure did with
    // that file's rows outside the database is undone (the database rolls back by itself).
    virtual void DropFileAtHand() {}

    // Loads the workbook of the path (sheet 0) into the run; false when it cannot be loaded, after
    // the box "Apertura file di importazione fallita" that names the file and the cause (kept in
    // OpenError()).
    bool OpenImportWorkbook(const std::wstring &path);
    const std::wstring &OpenError() const { return openError_; }
    // "Apertura file di importazione fallita", the file and the cause, parted by separator.
    std::wstring OpenFailure(const std::wstring &path, const wchar_t *separator) const;
    void ReleaseWorkbook();
    SpreadsheetBook *Book() const { return book_.get(); }
    SpreadsheetSheet *Sheet() const { return sheet_; }
    // The sheet's cells, each row's cells found once (the sheet of a run never changes while it
    // runs): the kind as KindOfCell tells it, a text cell's text (a NUL in it becomes a blank, so
    // the text is kept whole; "" for other kinds), a number cell's value (0 for other kinds).
    int CellKindAt(int row, int col) const;
    std::wstring CellText(int row, int col) const;
    double CellNumber(int row, int col) const;

    // Rolls back whatever the run wrote.
    void AbandonWriting();
    // The line of the log and the memo for a run whose rows did not reach the database.
    void SayNotImported();
    // What the memo and the log name: the summary name, and for a file of the list its name.
    std::wstring SummaryName() const;

    // The query slot of the procedure.
    OrvQueryBase *Query() const;

    void LogLine(const std::wstring &text, int severity) { host_.Log(severity, text); }
    void Memo(const std::wstring &line) { host_.Memo(line); }

    // The progress bar, as the run moves it: range and position, the position alone (kept
    // within the range), one step forward (none at the maximum), the maximum.
    void SetProgress(int position, int maximum);
    void SetProgressPosition(int position);
    void StepProgress();
    void ProgressToMaximum();
    void ShowTotalRows(int rows) { host_.ShowTotalRows(rows); }
    void ShowDoneRows(int rows) { host_.ShowDoneRows(rows); }
    void DoneRowsFromTotal() { host_.DoneRowsFromTotal(); }

    // A real read from a cell that SQL cannot hold (infinite or not a number): the row gets the
    // error annotation naming its column. True when the value is fine.
    bool FiniteOrRejected(double value, int col);

    ImportSettings s_;
    OrvSQLite_DBUtils *db_;
    ImportHost &host_;
    Procedure procedure_;
    // The file of the list being run; null for the run of one workbook.
    const ImportSettings::ExternalFile *listFile_ = nullptr;
    bool stopped_ = false;        // the user stopped the run

private:
    enum class Outcome { Done, Stopped, Failed, NotWritten };
    bool RunOne();
    bool RunList();
    bool OpenRunLog();
    Outcome RunSource();
    // The rows from nRow on, the writing begun: Done, Failed when a row could not be written
    // (the caller rolls back), Stopped when the user stopped the run (rolled back already).
    Outcome RunRows();

    // Starts writing: the held transaction, in which each table is dropped and re-created from
    // its prototype. False after the one box that says why nothing was written (or the
    // prototype's own boxes).
    bool BeginWriting(const std::vector<Table> &tables);
    // Ends writing: the deferred indexes, then the commit. False after the box that says why:
    // everything is then rolled back.
    bool FinishWriting();
    // The end of a run that could not start writing: the memo and log say the file was not
    // imported, the busy state is left and the source released.
    void WritingRefused();
    // Says (a box and a log line) why the database took nothing, from the connection's last failure.
    void ShowWriteFailure(bool atStart);
    void SayCannotWrite(const std::wstring &cause);
    // The run writes tables into a database that can only be read. A file opened for reading
    // only still lets the held transaction begin: only its first write would fail, after the
    // workbook's checks and questions, so it is told before them: the box, the log line and the
    // memo line of SayReadOnly.
    bool DatabaseReadOnly() const;
    void SayReadOnly();
    // Adds DataIn and runs the slot's INSERT. A failure (its box already shown) writes the
    // blocking line for nRow and returns false.
    bool InsertBuiltRow();
    void LogBlockingRow();

    // The busy state of a row loop ("Interrompi" on the fourth step, the rest locked).
    void EnterImportLoop();
    void LeaveImportLoop();
    // The top of a row: the message pump, the processed-rows counter and one progress step.
    // True when the user asked to stop and confirmed: what the run wrote is then rolled back,
    // the busy state left, the source released and the stop said in the memo and the log, and
    // the run returns false.
    bool RowTopStopsRun();
    // Regular end: the source released, the busy state left, the rows committed (rows of
    // another kind or a failed commit are said and rolled back), the summary written. False
    // when nothing was stored.
    bool EndImportRun();
    // The run's rows reached the database, or it writes none.
    bool Stored() const { return written_ || !db_; }

    const spreadsheet::Cell *CellAt(int row, int col) const;

    SpreadsheetBookPtr book_;
    SpreadsheetSheet *sheet_ = nullptr;
    mutable int cachedRow_ = -1;
    mutable std::span<const spreadsheet::Cell> cachedCells_;
    std::wstring openError_;
    bool inLoop_ = false;         // the host's busy state is on
    bool writing_ = false;
    bool written_ = false;        // the last run's rows reached the database
    int inserted_ = 0;            // rows the run's INSERTs took
    // The log's counts when the run (the file of the list) began.
    int errorsBefore_ = 0, warningsBefore_ = 0;
    // The progress bar as the run left it; a negative maximum: the range it had before the run.
    int progress_ = 0, progressMax_ = -1;
    // The index statements of the re-created tables, built after the rows.
    std::vector<std::pair<std::string, std::vector<std::string>>> indexes_;
};
