#pragma once
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/orvdate.h"
#include "framework/setsyn.h"
#include "framework/xlcolumndecoder.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QObject;

class OrvApex;
class OrvFileUtilities;
class OrvLogDatev;
class OrvMyDirCollection;
class OrvSQLite_DBUtils;
class OrvWinStepper;
class OrvXLS_Reader;
class SpreadsheetBook;
class SpreadsheetSheet;
class SpreadsheetFormat;
class SpreadsheetFont;

// Columns of the master-data workbook found by its header check; -1 when absent.
struct MasterDataColumns {
    int nCodice = -1, nDenominazione = -1, nCognome = -1, nNome = -1, nResponsabile = -1,
        nCollaboratore = -1, nAdempimento = -1, nCampoPersonalizzato = -1, nValoreCampo = -1;
};

namespace Ui {
class TfrmMain;
}
namespace ui {
class FormView;
class ActionListView;
}

// Flags of the report page. They live once per process, beside the form: they
// decide which columns and lookups a report run uses and survive page changes.
extern bool bTimesCostsOn;
extern bool bCompetencesFromFile;
extern bool bCompetenzeFresh;
extern bool bUserWentOn;

// The revision shown after the window caption.
inline constexpr const char *kRevision = "1.9.04a/24";

// The main window: the four pages, the wizard's command area, the message memo,
// and the state that every procedure of the program shares. Procedures live in units
// of their own (start-up, settings, pages, dashboard, pickers, report types, imports,
// report); they all work on this one object.
class TfrmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    Ui::TfrmMain *Form() const { return ui_.get(); }

    // Page indexes of PageControl.
    enum Page { pgImportAux = 0, pgExternal = 1, pgOperate = 2, pgSettings = 3 };

    // --- start-up and shut-down -------------------------------------------------
    void FormActivate();
    void FormDestroy();
    bool StartUp();
    bool OpenDatabase();
    bool CreateTableFromPrototype(const char *table, const char *prototype, const char *indexPrefix);
    bool OpenLogFile(unsigned kind, const wchar_t *title);

    // --- settings ---------------------------------------------------------------
    bool LoadOptions();
    bool SaveOptions();
    void btnSaveOptionsClick();
    // The settings file's path in the DAUX folder; false when the aliases are in error.
    bool OptionsFilePath(std::string &path);

    // --- pages, wizard actions, keys -------------------------------------------
    void PageControlChange(QObject *sender);
    void act01_FileSourceExecute(QObject *sender);
    void act02_VerifyExecute(QObject *sender);
    void act03_TransformExecute(QObject *sender);
    void act04_EndExecute(QObject *sender);
    // True when the key was the wizard's shortcut (Ctrl+Alt+Z) and was used.
    bool FormKeyDown(int key, Qt::KeyboardModifiers shift);

    // --- report dashboard and table freshness -----------------------------------
    bool ValidatePage(bool showMessages);
    bool ValidateReportInputs(bool showMessages);
    void RefreshDashboard();
    bool CheckTableFreshness(const wchar_t *table, QCheckBox *box, QLineEdit *field);
    bool CheckAccessoryTables();
    void cboReportTypeCloseUp();
    void chkCompetExtClick();

    // --- pickers ----------------------------------------------------------------
    bool PrepareOutputFolder(QLineEdit *fileField);
    void spbChangeOutputFolderClick();
    void SpeedButton1Click();
    void rgpExternalTypeClick();
    void ChooseTankFolder();
    void ListExternalFiles();
    void cboExternalExtCloseUp();
    void FindGeneralFile();

    // --- report types -----------------------------------------------------------
    void bntReportTypeReloadClick();
    void LoadReportTypes();
    // The AdempimentoID kept with the chosen report type; -1 when none is chosen.
    int SelectedAdempimentoID() const;

    // --- subject names ----------------------------------------------------------
    // Computes the synonym key of name into synKey (read its wide or narrow key after).
    void NormalizeName(const wchar_t *name);

    // --- procedures run by the wizard's second step (their own units) -----------
    bool ImportAnagrafiche();
    bool ImportCompetenze();
    bool ImportTempistica();
    bool ImportDateAggiornamento(bool fromExternalFiles);
    bool ImportEsterni();
    bool ProduceReport();

    // --- imports (import_*.cpp) -------------------------------------------------
    bool RunAnagraficheImport();
    bool RunCompetenzeImport();
    bool RunTempisticaImport();
    bool RunDateAggiornamentoImport(const std::wstring &path);
    bool AppendExternalWorkbook(const std::wstring &path);
    void ReportImportResult(const wchar_t *name);
    bool FindFirstDataRow(bool search);
    bool LogRowOutcome(const std::wstring &text, bool isError);
    bool DetectAnagraficheHeaders();
    bool ImportAnagraficaRow();
    void AddAliasColumn(const wchar_t *column, std::wstring text);
    bool FindCompetenzeStart();
    bool NextCompetenzeSubject();
    bool ParseCompetenzeSubject(std::wstring *code);
    double ReadCommessaTotal();
    bool ImportDateAggiornamentoRow();
    int ImportTempisticaRow();
    bool OpenGenerale();
    bool CheckGeneraleEsterni();
    bool AppendExternalRow();

    // --- helpers ----------------------------------------------------------------
    // Radio groups: the index of the ticked button, -1 when none is.
    int FileTypeIndex() const;
    int ExternalTypeIndex() const;
    void SetFileTypeIndex(int i);
    void SetExternalTypeIndex(int i);
    // Shows a page without running the page-change handler (as a program switch does).
    void ShowPage(int page);
    int CurrentPage() const;
    // Appends one line to the message memo.
    void AppendUser(const std::wstring &line);
    // Asks the application to end once the running handler has returned.
    void RequestTermination();
    bool TerminationRequested() const { return bTerminationRequested; }
    // Runs a handler; a text that escapes it is shown in an "Errore!" box.
    void Guarded(const std::function<void()> &handler);
    // Folder aliases: index (-1 when absent) and the folder of an alias (throws, after
    // the collection's own box, when the alias is missing).
    int AliasIndex(const wchar_t *alias) const;
    std::string AliasFolder(const wchar_t *alias);
    std::wstring AliasFolderW(const wchar_t *alias);
    // The item index of a combo box when its text is that item, else -1.
    static int ItemIndex(const QComboBox *box);
    // Sets the reference date shown by dtpDataRif as the program (not the user) does.
    void SetReferenceDate(int year, int month, int day);

    // --- shared state -----------------------------------------------------------
    bool bFirstActivation = true;
    bool bImportBusy = false;
    bool bStopRequested = false;
    bool bExternalMode = false;
    int nReportTypeIndex = 0;
    int nRefMonth = 0;
    double dCompetence = 0;
    double dDirectCost = 0;
    double dCompanyCost = 0;

    std::unique_ptr<OrvWinStepper> pStepper;
    std::unique_ptr<OrvFileUtilities> pPaths;
    OrvLogDatev *pLog = nullptr;         // owned: made by the first run log, deleted by FormDestroy
    std::unique_ptr<OrvMyDirCollection> pFolders;
    std::unique_ptr<OrvSQLite_DBUtils> pDatabase;
    std::unique_ptr<OrvApex> pApex;
    OrvXLS_Reader *pReader = nullptr;    // owned by the working-times import; FormDestroy deletes a leftover
    OrvDate dtScratch;   // scratch date of the freshness check, the imports and the output name
    OrvDate dtToday;     // today, as of the construction of the form
    OrvDate dtReference; // the report's reference date, shown in dtpDataRif
    OrvSetSyn synKey;    // synonym keys of subject names
    OrvXLColumn xlColumn;

    std::vector<std::wstring> lstAdempimenti;
    MasterDataColumns mdColumns; // columns of the master-data workbook, -1 when absent
    std::vector<std::wstring> lstCollabAliases;
    std::vector<int> lstNextFreeRow;

    std::wstring sSql;
    std::wstring sRowCode;

    SpreadsheetBook *pBook = nullptr;
    SpreadsheetBook *pGeneralBook = nullptr;
    SpreadsheetSheet *pSheet = nullptr;
    SpreadsheetSheet *pSheetCollab = nullptr;
    SpreadsheetSheet *pSheetResp = nullptr;
    SpreadsheetSheet *pGeneralSheet = nullptr;

    // Report columns; -1 means the run does not make that column.
    int colCodice = -1, colDenominazione = -1, colResponsabile = -1, colCollaboratore = -1,
        colAdempimento = -1, colRigheContabili = -1, colCompetenze = -1, colTempo = -1,
        colTempoMin = -1, colCostoDiretto = -1, colCostoAziendale = -1, colDeltaDiretto = -1,
        colDeltaAziendale = -1, colTempoRiga = -1, colPrimaNota = -1;
    SpreadsheetFormat *fmtHeader = nullptr, *fmtCodeHeader = nullptr, *fmtText = nullptr,
                      *fmtTextCentred = nullptr, *fmtAmount = nullptr, *fmtCount = nullptr,
                      *fmtAmountBold = nullptr, *fmtCountBold = nullptr, *fmtSignedAmountBold = nullptr,
                      *fmtDate = nullptr;
    SpreadsheetFont *fontPlain = nullptr, *fontBold = nullptr;

    // Row and range cursors of the running workbook.
    int nCellKind = 0, nRowLimit = 0, nColLimit = 0, nFirstRow = 0, nFirstCol = 0, nRow = 0;
    int nGeneralNextRow = 0, nGeneralColLimit = 0, nGeneralRowLimit = 0;
    int nHeaderRow = 0, nFirstDataRow = 0;

    // The settings were read at start-up: only then may the closing save replace them.
    bool bOptionsLoaded = false;
    // The user picked the reference date himself: the report type no longer moves it.
    bool bRefDateSetByUser = false;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ConnectHandlers();

    std::unique_ptr<Ui::TfrmMain> ui_;
    // What the wizard sees of the form: its panels, buttons, status bar and actions.
    std::unique_ptr<ui::FormView> formView_;
    std::unique_ptr<ui::ActionListView> actionsView_;
    QButtonGroup *grpFileType_ = nullptr;
    QButtonGroup *grpExternalType_ = nullptr;
    bool bTerminationRequested = false;
    bool bStartUpAttempted = false;
    bool bDestroyed = false;
    bool bSettingRefDate = false;
};
