#pragma once
// The five import procedures, each a run object over the frame of import_frame.h with one
// entry. One object serves one run (the update-dates and external runs: one list of files);
// nothing it holds outlives it.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/orvdate.h"
#include "import_frame.h"

class OrvXLS_Reader;

// The master-data import: clients per obligation into Anagrafiche, Accoppiamenti and Adempimenti.
class MasterDataImport : public ImportRun {
public:
    MasterDataImport(const ImportSettings &settings, OrvSQLite_DBUtils &db, ImportHost &host);

    bool ImportAnagrafiche() { return Run(); }
    // The header check; on success nRow = 1.
    bool DetectAnagraficheHeaders();
    // Adds the columns of row nRow to the INSERT, or rejects the row (false).
    bool ImportAnagraficaRow();
    void AddAliasColumn(const wchar_t *column, std::wstring text);

    // Columns of the workbook found by the header check; -1 when absent.
    struct Columns {
        int nCodice = -1, nDenominazione = -1, nCognome = -1, nNome = -1, nResponsabile = -1,
            nCollaboratore = -1, nAdempimento = -1, nCampoPersonalizzato = -1, nValoreCampo = -1;
    };
    Columns mdColumns;
    // The keys of the obligations met so far: an obligation's AdempimentoID is its position.
    std::vector<std::wstring> lstAdempimenti;

protected:
    Start FindStart() override;
    void BeforeRows() override;
    Row ImportRow() override;
    void AfterRows(bool looped) override;

private:
    std::wstring BufferedText(int col, size_t maxChars);
    std::wstring Buffered(std::wstring text, int col, size_t maxChars);
    bool AddCustomField();

    // An obligation's folded cell text: what is stored for it and its key.
    struct Obligation {
        std::wstring text, key;
    };
    std::unordered_map<std::wstring, Obligation> obligations_;
    bool obligationNotWritten_ = false; // the row's new obligation could not be stored
};

// The fees import: the accounting software's fees listing into Competenze.
class FeesImport : public ImportRun {
public:
    FeesImport(const ImportSettings &settings, OrvSQLite_DBUtils &db, ImportHost &host);

    bool ImportCompetenze() { return Run(); }
    // Finds the start mark, the layout and the first subject, and builds that subject's INSERT
    // (a subject whose amount is refused gets its annotation instead). True when the listing
    // was accepted.
    bool FindCompetenzeStart();
    bool NextCompetenzeSubject();
    bool ParseCompetenzeSubject(std::wstring *code);
    double ReadCommessaTotal();

    // Layout of the listing: the column searched for a job's total row and the one holding its
    // amount; set by the start search before an amount is read.
    int nFeesSearchCol = 8;
    int nFeesAmountCol = 10;

protected:
    Start FindStart() override;
    Row BuiltRow() const override;
    Row ImportRow() override;
    void AfterRows(bool looped) override;

private:
    bool firstBuilt_ = false;    // the first subject's INSERT is built
};

// The update-dates import, from one workbook or from every file of the external list.
class UpdateDatesImport : public ImportRun {
public:
    UpdateDatesImport(const ImportSettings &settings, OrvSQLite_DBUtils &db, ImportHost &host);

    // oneWorkbook true: the workbook of the settings replaces the table; false: each external
    // file adds its rows, one transaction per file.
    bool ImportDateAggiornamento(bool oneWorkbook);
    bool ImportDateAggiornamentoRow();

protected:
    bool Ready() override;
    Start FindStart() override;
    void BeforeRows() override;
    Row ImportRow() override;
    void AfterRows(bool looped) override;
    // One workbook replaces the table: refused when no row gives a code and a date.
    std::wstring RefusalOfRows(int inserted) const override;

private:
    // The code and the date are stored already (compared as the report compares codes).
    bool AlreadyStored(const std::wstring &code, const std::wstring &date);

    OrvDate date_;
    int alreadyStored_ = 0; // rows of the file left out because the table holds them already
};

// The working-times import, read through the typed cell reader, into Tempistica.
class WorkingTimesImport : public ImportRun {
public:
    WorkingTimesImport(const ImportSettings &settings, OrvSQLite_DBUtils &db, ImportHost &host);
    ~WorkingTimesImport() override;

    bool ImportTempistica() { return Run(); }
    // 1 insert the row, 0 skip it, -1 the totals row was reached.
    int ImportTempisticaRow();

protected:
    void ReleaseSource() override;
    Start FindStart() override;
    void BeforeRows() override;
    Row ImportRow() override;
    void AfterRows(bool looped) override;
    // Refused when no row carries a time or a cost: such a workbook holds no working times.
    std::wstring RefusalOfRows(int inserted) const override;

private:
    std::unique_ptr<OrvXLS_Reader> reader_;
    bool timedOrCosted_ = false; // a row built so far has a time of some minutes or a cost
};

// The external clients append: every listed workbook's rows at the end of the general workbook.
class ExternalClientsAppend : public ImportRun {
public:
    // It writes no table: it runs without the database.
    ExternalClientsAppend(const ImportSettings &settings, ImportHost &host);

    bool ImportEsterni() { return Run(); }
    bool OpenGenerale();
    bool CheckGeneraleEsterni();
    bool AppendExternalRow();

    // The general workbook named in the settings does not exist (the window puts the focus on it).
    bool GeneralFileMissing() const { return opening_ == Opening::Missing; }

    int nGeneralNextRow = 0, nGeneralColLimit = 0, nGeneralRowLimit = 0;

protected:
    bool BeforeList() override;
    bool AfterList(bool ok) override;
    Start FindStart() override;
    Row ImportRow() override;
    void AfterRows(bool looped) override;
    // Held back until the general workbook is saved.
    void SummaryEntry(const std::wstring &entry, bool claimsStored) override;
    // The rows of the file at hand leave the general workbook again.
    void DropFileAtHand() override;

private:
    // The first cell below the general workbook's data that holds a value ("E7"); "" for none.
    std::wstring FirstValueBelowData() const;

    struct HeldEntry {
        std::wstring text;
        bool claimsStored;
    };
    SpreadsheetBookPtr general_;
    SpreadsheetSheet *generalSheet_ = nullptr;
    // How the opening of the general workbook went, when it did not open for the rows.
    enum class Opening {
        Opened,
        Missing,     // the named file does not exist
        Failed,      // it could not be loaded or has no sheet 0
        ValuesBelow, // it holds values where the rows would go (said already)
        Declined,    // the user chose not to append after earlier appends
    };
    Opening opening_ = Opening::Opened;
    std::wstring generalError_; // why the general workbook could not be loaded
    int dataEnd_ = 0;        // the row after the general workbook's data, as opened
    int fileFirstRow_ = 0;   // the row that took the first row of the file at hand
    std::vector<HeldEntry> held_;
};
