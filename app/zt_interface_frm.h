#pragma once
#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <string>

class QAction;
class QButtonGroup;
class QComboBox;
class QLineEdit;

namespace Ui {
class TfrmMain;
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
// and the state that every procedure of the program shares.
class TfrmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    Ui::TfrmMain *Form() const { return ui_.get(); }

    // Page indexes of PageControl.
    enum Page { pgImportAux = 0, pgExternal = 1, pgOperate = 2, pgSettings = 3 };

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
    void AppendUser(const QString &line);

    // Asks the application to end once the running handler has returned.
    void RequestTermination();
    bool TerminationRequested() const { return bTerminationRequested; }

    // Shared state of the procedures.
    bool bFirstActivation = true;
    bool bImportBusy = false;
    bool bStopRequested = false;
    bool bExternalMode = false;
    int nReportTypeIndex = 0;
    int nRefMonth = 0;
    double dCompetence = 0;
    double dDirectCost = 0;
    double dCompanyCost = 0;
    std::wstring sSql;
    std::wstring sRowCode;

    // Report columns; -1 means the run does not make that column.
    int colCodice = -1, colDenominazione = -1, colResponsabile = -1, colCollaboratore = -1,
        colAdempimento = -1, colRigheContabili = -1, colCompetenze = -1, colTempo = -1,
        colTempoMin = -1, colCostoDiretto = -1, colCostoAziendale = -1, colDeltaDiretto = -1,
        colDeltaAziendale = -1, colTempoRiga = -1, colPrimaNota = -1;

    // Row and range cursors of the running workbook.
    int nCellKind = 0, nRowLimit = 0, nColLimit = 0, nFirstRow = 0, nFirstCol = 0, nRow = 0;
    int nGeneralNextRow = 0, nGeneralColLimit = 0, nGeneralRowLimit = 0;
    int nHeaderRow = 0, nFirstDataRow = 0;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ConnectHandlers();

    std::unique_ptr<Ui::TfrmMain> ui_;
    QButtonGroup *grpFileType_ = nullptr;
    QButtonGroup *grpExternalType_ = nullptr;
    bool bTerminationRequested = false;
};
