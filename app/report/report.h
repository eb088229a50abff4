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
#include <unordered_set>
#include <vector>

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

    // Output name without folder and extension, and the extension ("XLSX" or "XLS").
    std::wstring OutputBaseName() const;
    std::wstring OutputExtension() const;

    // Header analysis, formats and new columns.
    bool FindHeaderColumns();
    void MakeFormats();
    bool InsertNewColumns();
    // Blanks and hides the columns listed in the settings (B to CV) on the report sheet and every
    // collaborator sheet, after saying in the log and the memo which entries of the list name no
    // such column and are ignored.
    void HideListedColumns();

    // Rows and collaborator sheets.
    bool DistributeRows();
    void WriteCosts(SpreadsheetSheet *sheet, int row);
    bool CopyRow(SpreadsheetSheet *source, SpreadsheetSheet *target, bool withWidths, int targetRow, int sourceRow);
    int ListOtherAdempimenti(SpreadsheetSheet *source, SpreadsheetSheet *target, const std::wstring &name,
                             int firstRow, int sourceRow);

    // How a lookup ended. SkipRow: several clients of the name, and the row's code singles out
    // none of them (the row is logged and left as it is). Failed: a statement failed, the run
    // stops.
    enum class Lookup { Found, NotFound, SkipRow, Failed };
    // What the master data say of the row's subject.
    struct Subject {
        std::wstring aliasResp, aliasColl;
        std::optional<double> mandate;  // the yearly mandate; none when the master data give none
        std::wstring key1, key2;        // Sinonimo and SinonimoDue (empty when there is none)
        std::wstring code;              // the client's code in the master data
    };
    struct WorkingTime {
        int hours = 0, minutes = 0, totalMinutes = 0;
    };
    // Lookups. FindSubject: Found, NotFound, SkipRow or Failed. CercaTempo: Found, NotFound or
    // Failed. CercaImportoPagato and CercaCosti set the row amounts when they find the subject;
    // a failed statement marks the run failed.
    Lookup FindSubject(const std::wstring &name, Subject &subject);
    Lookup CercaTempo(const Subject &subject, WorkingTime &time);
    bool CercaImportoPagato(const Subject &subject);
    void CercaCosti(const Subject &subject);
    // A key as the imports store it in Tempistica and Competenze: cut to the name-length setting.
    std::wstring StoredKey(const std::wstring &key) const;
    // The name keys (as StoredKey cuts them, letters folded as COLLATE NOCASE compares them) that
    // clients of different codes share in the master data. Read once a run, when first asked; null
    // after a failed statement (its box has been shown).
    using SharedKeys = std::unordered_set<std::wstring>;
    const SharedKeys *SharedNameKeys();
    // The condition that narrows a statement on Anagrafiche to the row's client code: for a name
    // that several clients share.
    std::wstring RowCodeCondition() const;

    // Synoptic sheets and totals.
    struct Counts {
        int monthly = 0, quarterly = 0, ts = 0, other = 0;
    };
    bool MakeSynopticSheet(const std::wstring &name, int index);
    bool FillRespTable();
    Counts CountPeriodicity(SpreadsheetSheet *sheet, int rowLimit);
    bool WriteTotalRows(SpreadsheetSheet *sheet, int totalRow);
    bool AddCollabSynopticRow(SpreadsheetSheet *sheet, int dataEnd, const Counts &counts);
    void AddCollabTotals();
    void FillRespSheet();
    int SheetIndexByName(const std::wstring &name);

    // A collaborator's alias and the sheet that holds its rows. The sheet name is the alias made
    // into a valid, unique sheet name; rows are always found through this mapping, never by name.
    struct Collaborator {
        std::wstring alias;
        SpreadsheetSheet *sheet = nullptr;
        int nextFreeRow = 0;
    };
    const std::vector<Collaborator> &Collaborators() const { return collabs_; }
    // A valid sheet name for the alias that no sheet of the book carries yet (ignoring case).
    std::wstring SheetNameFor(const std::wstring &alias);

    // Report columns (-1 = not made by this run).
    int colCodice = -1, colDenominazione = -1, colResponsabile = -1, colCollaboratore = -1,
        colAdempimento = -1, colRigheContabili = -1, colCompetenze = -1, colTempo = -1,
        colTempoMin = -1, colCostoDiretto = -1, colCostoAziendale = -1, colDeltaDiretto = -1,
        colDeltaAziendale = -1, colTempoRiga = -1, colPrimaNota = -1;
    int nRowLimit = 0, nColLimit = 0, nFirstRow = 0, nFirstCol = 0, nRow = 0;
    int nHeaderRow = 0, nFirstDataRow = 0;
    double dCompetence = 0, dDirectCost = 0, dCompanyCost = 0;
    // The current row's client code as the master data and the update dates store it: a number
    // as at least eight zero-padded digits, a text as it is; empty for a number that is no code
    // (negative, not finite, beyond fifteen digits).
    std::wstring sRowCode;

    SpreadsheetFont *fontPlain = nullptr, *fontBold = nullptr;
    SpreadsheetFormat *fmtHeader = nullptr, *fmtCodeHeader = nullptr, *fmtText = nullptr,
                      *fmtTextCentred = nullptr, *fmtAmount = nullptr, *fmtCount = nullptr,
                      *fmtAmountBold = nullptr, *fmtCountBold = nullptr, *fmtSignedAmountBold = nullptr,
                      *fmtDate = nullptr;

    SpreadsheetSheet *pSheet = nullptr, *pSheetCollab = nullptr, *pSheetResp = nullptr;

private:
    // One key lookup in Tempistica or Competenze: its statement and messages.
    struct KeyLookup;
    Lookup RunKeyLookup(const KeyLookup &lookup, const Subject &subject);
    // What the cost update adds to its match of Competenze and Tempistica by name key: a fees row
    // whose key clients of different codes share takes the costs of its own client's row only.
    // Empty when no key is shared; false when the master data could not be read.
    bool OwnClientCostsCondition(std::wstring &condition);

    // The steps of the row pass, on row nRow.
    bool DropRowIfMarked(int &progressMax);
    bool ReadRowCodeAndName(std::wstring &name);
    void MarkNotFound(const std::wstring &name);
    bool WriteCompetence(const Subject &subject);
    bool WriteUpdateDate();
    // The dates stored for the row's client, however many leading zeros each workbook wrote its
    // code with; false after a failed statement (its box shown).
    bool UpdateDatesOfRow(std::vector<std::wstring> &dates);
    void WriteMarks(const Subject &subject);
    bool WriteTimes(const Subject &subject);
    void WriteSpecificTime();
    void WriteAccountingLines();
    Collaborator *CollaboratorSheetFor(const std::wstring &alias);
    bool CopyToCollaborator(Collaborator &collab, bool found, const std::wstring &name);

    Collaborator *CollaboratorFor(const std::wstring &alias);
    bool RunSql(const std::wstring &sql, int mode, int slot = -1);
    void Fail(const std::wstring &boxText, const std::wstring &logText);
    // The progress bar, whose range is never empty.
    void Progress(int position, int maximum);
    bool SaveOutput();
    bool SynopticPhase();
    std::wstring Letters(int col);

    ReportSettings s_;
    OrvSQLite_DBUtils &db_;
    RunHost &host_;
    SpreadsheetBookPtr book_;
    std::vector<Collaborator> collabs_;
    OrvXLColumn xlColumn_;
    bool succeeded_ = false;
    bool lookupFailed_ = false;  // a lookup statement failed: the run fails
    std::optional<SharedKeys> sharedKeys_;
    // The update dates by client (ClientCodeKey of the stored code), read once a run when first
    // needed, and the clients whose several dates the log has told.
    std::optional<std::unordered_map<std::wstring, std::vector<std::wstring>>> updateDates_;
    std::set<std::wstring> datesSaid_;
    std::wstring outputPath_;
};

// Text with leading and trailing blanks removed.
std::wstring ReportTrim(const std::wstring &text);
