#pragma once
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/orvdate.h"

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
    // Drops and re-creates the table from its prototype in the pattern folder; with indexes,
    // the index statements are kept there to be built after the rows.
    bool CreateTableFromPrototype(const char *table, const char *prototype, const char *indexPrefix,
                                  std::vector<std::string> *indexes = nullptr);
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

    // --- procedures run by the wizard's second step ------------------------------
    // Each fills its run's settings from the pages and lends it the window (import_form.cpp,
    // report_form.cpp); the runs live in units of their own (imports.h, report.h).
    bool ImportAnagrafiche();
    bool ImportCompetenze();
    bool ImportTempistica();
    bool ImportDateAggiornamento(bool oneWorkbook);
    bool ImportEsterni();
    bool ProduceReport();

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
    int nRefMonth = 0;

    std::unique_ptr<OrvWinStepper> pStepper;
    std::unique_ptr<OrvFileUtilities> pPaths;
    OrvLogDatev *pLog = nullptr;         // owned: made by the first run log, deleted by FormDestroy
    std::unique_ptr<OrvMyDirCollection> pFolders;
    std::unique_ptr<OrvSQLite_DBUtils> pDatabase;
    std::unique_ptr<OrvApex> pApex;
    OrvDate dtScratch;   // scratch date of the freshness check and the output name
    OrvDate dtToday;     // today, as of the construction of the form
    OrvDate dtReference; // the report's reference date, shown in dtpDataRif

    std::wstring sSql;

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
