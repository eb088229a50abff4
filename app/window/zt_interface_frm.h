#pragma once
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/imports/import_kinds.h"
#include "framework/orvdate.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QObject;

class FormRunHost;
class OrvApex;
class OrvFileUtilities;
class OrvMyDirCollection;
class OrvSQLite_DBUtils;
class OrvWinStepper;
struct ImportSettings;

namespace Ui {
class TfrmMain;
}
namespace ui {
class FormView;
class ActionListView;
}

// The revision shown after the window caption.
inline constexpr const char *kRevision = "1.9.04a/24";

// What the report page has decided for the next report run besides its controls: which lookups
// the run uses, and whether the user chose to go on with stale accessory tables. It lives as long
// as the window and survives page changes.
struct ReportPageState {
    bool timesCostsOn = true;        // the times and costs of Tempistica are looked up
    bool competencesFromFile = false; // the fees come from Competenze instead of the mandates
    bool competenzeFresh = false;    // Competenze was found fresh
    bool userWentOn = false;         // the user chose to go on with stale tables
};

// The main window: the four pages, the wizard's command area, the message memo. Its handlers
// live in units of their own (start-up, settings, pages, dashboard, pickers, report types, and
// the unit that starts the imports and the report); the runs themselves live beside the window
// (app/imports, app/report) and see it only as their host.
class TfrmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    Ui::TfrmMain *Form() const { return ui_.get(); }

    // Page indexes of PageControl.
    enum Page { pgImportAux = 0, pgExternal = 1, pgOperate = 2, pgSettings = 3 };

    // The one-time start-up of the first activation.
    void FormActivate();
    bool TerminationRequested() const { return bTerminationRequested; }

    // Handlers the window connects to its controls that are also run as the program runs them.
    // True when the key was the wizard's shortcut (Ctrl+Alt+Z) and was used.
    bool FormKeyDown(int key, Qt::KeyboardModifiers shift);
    bool ValidatePage(bool showMessages);
    void RefreshDashboard();
    void cboReportTypeCloseUp();
    void cboExternalExtCloseUp();
    void FindGeneralFile();
    void LoadReportTypes();
    // The AdempimentoID kept with the chosen report type; -1 when none is chosen.
    int SelectedAdempimentoID() const;

    // Radio groups: the index of the ticked button, -1 when none is; the accessory page's is an
    // AccessoryFile, the external page's an ExternalFileKind.
    int FileTypeIndex() const;
    int ExternalTypeIndex() const;
    void SetFileTypeIndex(int i);
    int CurrentPage() const;

    // The host the window lends to every run.
    FormRunHost &Host() { return *host_; }

    // --- state ------------------------------------------------------------------
    bool bFirstActivation = true;
    int nRefMonth = 0;
    ReportPageState reportPage;
    std::unique_ptr<OrvWinStepper> pStepper;
    std::unique_ptr<OrvSQLite_DBUtils> pDatabase;
    OrvDate dtReference; // the report's reference date, shown in dtpDataRif

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ConnectHandlers();

    // --- start-up and shut-down -------------------------------------------------
    void FormDestroy();
    bool StartUp();
    bool OpenDatabase();

    // --- settings ---------------------------------------------------------------
    bool LoadOptions();
    bool SaveOptions();
    void btnSaveOptionsClick();
    // The settings file's path in the DAUX folder; false when the aliases are in error.
    bool OptionsFilePath(std::string &path);

    // --- pages, wizard actions ----------------------------------------------------
    void PageControlChange(QObject *sender);
    void act01_FileSourceExecute(QObject *sender);
    void act02_VerifyExecute(QObject *sender);
    void act03_TransformExecute(QObject *sender);
    void act04_EndExecute(QObject *sender);
    // After a step-1 run that returned false: every step of the page usable again.
    void FreeStepsAfterFailedRun();

    // --- report dashboard and table freshness -----------------------------------
    bool ValidateReportInputs(bool showMessages);
    bool CheckTableFreshness(const wchar_t *table, QCheckBox *box, QLineEdit *field);
    bool CheckAccessoryTables();
    void chkCompetExtClick();

    // --- pickers ----------------------------------------------------------------
    bool PrepareOutputFolder(QLineEdit *fileField);
    void spbChangeOutputFolderClick();
    void SpeedButton1Click();
    void rgpExternalTypeClick();
    void ChooseTankFolder();
    // FindGeneralFile, which says a missing or doubtful workbook only when asked to.
    void LookForGeneralFile(bool warn);
    void ListExternalFiles();
    // The tank folder's field edited by hand.
    void lbeExternalTankChange();
    // The external files list as the page selects it now: emptied, then listed when a type and a
    // tank folder are there.
    void RefreshExternalFiles();

    // --- report types -----------------------------------------------------------
    void bntReportTypeReloadClick();

    // --- procedures run by the wizard's second step ------------------------------
    // Each reads its run's settings from the pages once and lends the run the window's host
    // (procedures.cpp).
    bool ImportAnagrafiche();
    bool ImportCompetenze();
    bool ImportTempistica();
    bool ImportDateAggiornamento(bool oneWorkbook);
    bool ImportEsterni();
    bool ProduceReport();
    bool ImportMayStart(bool writesDatabase);
    ImportSettings ImportPageSettings();

    // --- helpers ----------------------------------------------------------------
    void SetExternalTypeIndex(int i);
    // Shows a page without running the page-change handler (as a program switch does).
    void ShowPage(int page);
    // Appends one line to the message memo.
    void AppendUser(const std::wstring &line);
    // Asks the application to end once the running handler has returned.
    void RequestTermination();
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

    std::unique_ptr<Ui::TfrmMain> ui_;
    std::unique_ptr<FormRunHost> host_;
    std::unique_ptr<OrvFileUtilities> pPaths;
    std::unique_ptr<OrvMyDirCollection> pFolders;
    std::unique_ptr<OrvApex> pApex;
    OrvDate dtToday; // today, as of the construction of the form
    // What the wizard sees of the form: its panels, buttons, status bar and actions.
    std::unique_ptr<ui::FormView> formView_;
    std::unique_ptr<ui::ActionListView> actionsView_;
    QButtonGroup *grpFileType_ = nullptr;
    QButtonGroup *grpExternalType_ = nullptr;
    // The settings file holds what this run read from it or wrote into it: only then may the
    // closing save replace it.
    bool bOptionsFileOurs = false;
    // The general workbook as the search last put it into tbMainFile, until the user chooses one:
    // a later tank without a single Generale empties the field only while it still shows this.
    QString generalFileFound_;
    // The user picked the reference date himself: the report type no longer moves it.
    bool bRefDateSetByUser = false;
    bool bTerminationRequested = false;
    bool bStartUpAttempted = false;
    bool bDestroyed = false;
    bool bSettingRefDate = false;
};
