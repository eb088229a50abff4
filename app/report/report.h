#pragma once
// The report run: the accounting software's report becomes the distribution workbook, with one
// sheet per collaborator, the two synoptic sheets, the per-responsible table and the total rows.
//
// One ReportRun object serves one run: every column index, format and font is made anew by it
// (a column the run does not make stays -1 and receives nothing), so nothing of an earlier run can
// leak into a later one. The window gathers the settings from its controls and lends the run a
// host for the log, the memo and the progress bar.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/report/report_lookups.h"
#include "app/run/run_host.h"
#include "framework/sqlite_dbutils.h"
#include "framework/xlcolumndecoder.h"
#include "platform/spreadsheet/spreadsheet.h"

// The job types of cboJobType, by their item index.
enum ReportJob : int {
    kJobAccounting = 0,   // "Contabilità"
    kJobDeclarations = 1, // "Dichiarazioni"
};

// What the report page and the settings page say for one run.
struct ReportSettings {
    std::wstring sourcePath;          // tbFileIn
    std::wstring destFolder;          // tbDestFolder: the output workbook and the run log
    std::wstring reportType;          // text of cboReportType: names the log and the output
    int adempimentoId = 0;            // AdempimentoID of the chosen report type
    int jobType = -1;                 // cboJobType: a ReportJob, or -1 when none is chosen
    int refDay = 1, refMonth = 1, refYear = 2000;  // dtpDataRif
    std::wstring denominazione = L"DESCRIZIONE";   // tbDenominazione (upper case)
    std::wstring hideColumns = L"W;X;Y";          // lbeHideCol
    int anaMaxLen = 61;               // udAnaMaxLen
    bool withUpdateDates = false;     // chkDate: the "Prima Nota" column
    bool specificTime = false;        // chkSpecificTime
    bool timeInSeconds = false;       // chkTimeInSec
    bool deltaAll = false;            // chkDeltaAll
    bool showCompet = false;          // chkShowCompet ("Output per amministrazione")
    // What the report page's dashboard decided (the window's ReportPageState):
    bool timesCostsOn = false;        // times and costs are looked up in Tempistica
    bool competencesFromFile = false; // the competence is the paid amount of Competenze, not the mandate
    bool competenzeFresh = false;     // Competenze was found fresh: its amounts are looked up
    std::wstring outputDate;          // "AAAA-MM-GG" for the output name; empty: today
    std::string patternFolder;        // the folder of the alias PTRN: the table prototypes
};

// Where the report's header, data and columns are: found by the header analysis, moved by the new
// columns. A column the run does not make is -1 and receives nothing.
struct ReportLayout {
    int colCodice = -1, colDenominazione = -1, colResponsabile = -1, colCollaboratore = -1, colAdempimento = -1,
        colRigheContabili = -1, colCompetenze = -1, colTempo = -1, colTempoMin = -1, colCostoDiretto = -1,
        colCostoAziendale = -1, colDeltaDiretto = -1, colDeltaAziendale = -1, colTempoRiga = -1, colPrimaNota = -1;
    int nRowLimit = 0, nColLimit = 0, nFirstRow = 0, nFirstCol = 0;
    int nHeaderRow = 0, nFirstDataRow = 0;
};

// The fonts and cell formats of the output, made in the run's workbook.
struct ReportFormats {
    SpreadsheetFont *fontPlain = nullptr, *fontBold = nullptr;
    SpreadsheetFormat *fmtHeader = nullptr, *fmtCodeHeader = nullptr, *fmtText = nullptr, *fmtTextCentred = nullptr,
                      *fmtAmount = nullptr, *fmtCount = nullptr, *fmtAmountBold = nullptr, *fmtCountBold = nullptr,
                      *fmtSignedAmountBold = nullptr, *fmtDate = nullptr;
};

class ReportRun {
public:
    ReportRun(const ReportSettings &settings, OrvSQLite_DBUtils &db, RunHost &host);
    ~ReportRun();
    ReportRun(const ReportRun &) = delete;
    ReportRun &operator=(const ReportRun &) = delete;

    // The whole run: load, analyse, distribute, synoptic sheets and totals, save. False only when
    // the run could not start (a database that cannot be written, no workbook object);
    // Succeeded() tells whether the output was written.
    bool ProduceReport();
    bool Succeeded() const { return succeeded_; }
    const std::wstring &OutputPath() const { return outputPath_; }

    // The phases on a workbook that is already loaded (the run's own book afterwards), the synoptic
    // one also after a failed analysis. Without saving: the caller inspects Book(). True when every
    // phase succeeded.
    bool ProcessBook(SpreadsheetBook *book);
    SpreadsheetBook *Book() { return book_.get(); }
    // What the last analysis found and made, for whoever inspects Book().
    const ReportLayout &Layout() const { return layout_; }
    const ReportFormats &Formats() const { return formats_; }

    // Output name without folder and extension, and the extension ("XLSX" or "XLS").
    std::wstring OutputBaseName() const;
    std::wstring OutputExtension() const;

    // Drops and rebuilds the per-responsible table SinotticaResp from the master data.
    bool FillRespTable();
    int SheetIndexByName(const std::wstring &name);

    // A collaborator's alias and the sheet that holds its rows. The sheet name is the alias made
    // into a valid, unique sheet name; rows are always found through this mapping, never by name.
    struct Collaborator {
        std::wstring alias;
        SpreadsheetSheet *sheet = nullptr;
        int nextFreeRow = 0;
    };
    const std::vector<Collaborator> &Collaborators() const { return collabs_; }

private:
    using Lookup = ReportLookups::Lookup;
    using Subject = ReportLookups::Subject;

    // Header analysis, formats and new columns.
    bool FindHeaderColumns();
    void MakeFormats();
    bool InsertNewColumns();
    // Blanks and hides the columns listed in the settings (B to CV) on the report sheet and every
    // collaborator sheet, after saying in the log and the memo which entries of the list name no
    // such column and are ignored.
    void HideListedColumns();

    // The row pass and its steps, each on the row it is given.
    bool DistributeRows();
    // A row marked "NON " is removed from the sheet: true when the row was.
    bool DropRowIfMarked(int row);
    // The row's code and name; none when the row lacks either (said in the log).
    std::optional<RowValues> ReadRowCodeAndName(int row);
    void MarkNotFound(const RowValues &row);
    bool WriteCompetence(const RowValues &row, const Subject &subject, RowAmounts &amounts);
    bool WriteUpdateDate(const RowValues &row);
    // The dates stored for the row's client, however many leading zeros each workbook wrote its
    // code with; false after a failed statement (its box shown).
    bool UpdateDatesOfRow(const RowValues &row, std::vector<std::wstring> &dates);
    void WriteMarks(int row, const Subject &subject);
    bool WriteTimes(const RowValues &row, const Subject &subject, const RowAmounts &amounts);
    void WriteSpecificTime(int row);
    void WriteAccountingLines(int row);
    Collaborator *CollaboratorSheetFor(const std::wstring &alias, int row);
    bool CopyToCollaborator(Collaborator &collab, bool found, const RowValues &row, const RowAmounts &amounts);
    void WriteCosts(SpreadsheetSheet *sheet, int row, const RowAmounts &amounts);
    bool CopyRow(SpreadsheetSheet *source, SpreadsheetSheet *target, bool withWidths, int targetRow, int sourceRow);
    int ListOtherAdempimenti(SpreadsheetSheet *source, SpreadsheetSheet *target, const RowValues &row, int firstRow);
    Collaborator *CollaboratorFor(const std::wstring &alias);
    // A valid sheet name for the alias that no sheet of the book carries yet (ignoring case).
    std::wstring SheetNameFor(const std::wstring &alias);

    // Synoptic sheets and totals.
    struct Counts {
        int monthly = 0, quarterly = 0, ts = 0, other = 0;
    };
    bool SynopticPhase();
    bool MakeSynopticSheet(const std::wstring &name, int index);
    Counts CountPeriodicity(SpreadsheetSheet *sheet, int rowLimit);
    bool WriteTotalRows(SpreadsheetSheet *sheet, int totalRow);
    bool AddCollabSynopticRow(SpreadsheetSheet *sheet, int dataEnd, const Counts &counts);
    void AddCollabTotals();
    void FillRespSheet();
    std::wstring Letters(int col);

    // The run's log, named after the job and the report type; a run without one goes on, said
    // in a box.
    void OpenRunLog();
    // Copies the costs of the working times onto the fees, which the rows read; false when the
    // copy failed (said to the user, in the log and in the memo).
    bool UpdateCosts();
    bool RunSql(const std::wstring &sql, int mode, int slot = -1);
    void Fail(const std::wstring &boxText, const std::wstring &logText);
    // The progress bar, whose range is never empty.
    void Progress(int position, int maximum);
    bool SaveOutput();

    ReportSettings s_;
    OrvSQLite_DBUtils &db_;
    RunHost &host_;
    ReportLookups lookups_;
    SpreadsheetBookPtr book_;
    SpreadsheetSheet *pSheet = nullptr, *pSheetCollab = nullptr, *pSheetResp = nullptr;
    ReportLayout layout_;
    ReportFormats formats_;
    std::vector<Collaborator> collabs_;
    OrvXLColumn xlColumn_;
    bool succeeded_ = false;
    // The update dates by client (ClientCodeKey of the stored code), read once a run when first
    // needed, and the clients whose several dates the log has told.
    std::optional<std::unordered_map<std::wstring, std::vector<std::wstring>>> updateDates_;
    std::set<std::wstring> datesSaid_;
    std::wstring outputPath_;
};

// Text with leading and trailing blanks removed.
std::wstring ReportTrim(const std::wstring &text);
