// The master-data import: the office's list of clients per obligation, with responsible,
// collaborator and mandate, into the tables Anagrafiche and Adempimenti.
#include <QLineEdit>

#include "framework/apex.h"
#include "framework/querybase.h"
#include "framework/sqlite_dbutils.h"
#include "framework/winstepper.h"
#include "import_frame.h"
#include "import_support.h"
#include "platform/rtl/format.h"
#include "platform/rtl/locale.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/ui/ui.h"
#include "ui_zt_interface_frm.h"
#include "window_rules.h"
#include "zt_interface_frm.h"

using namespace imports;

namespace {
constexpr int kSlot = 1;
constexpr int kExpectedColumns = 10;
// Texts of a row held in the buffers of 128 and 62 characters (terminator included).
constexpr size_t kLongChars = 127;
constexpr size_t kShortChars = 61;

// A text cell of the current row cut to the buffer it is held in; the row gets a warning when
// it had to be cut.
std::wstring CellText(TfrmMain &form, int col, size_t maxChars)
{
    std::wstring text = form.pSheet->TextOfCell(form.nRow, col);
    if (CutToChars(text, maxChars))
        form.LogRowOutcome(rtl::FormatW(L"Testo della colonna %d troncato a %d caratteri", col + 1,
                                        static_cast<int>(maxChars)),
                           false);
    return text;
}

// The custom field of an accepted row: Nomecampo for a value given as text, Mandato always.
void AddCustomField(TfrmMain &form)
{
    const MasterDataColumns &md = form.mdColumns;
    SpreadsheetSheet *sheet = form.pSheet;
    const int row = form.nRow;
    OrvQueryBase *q = form.pDatabase->Query(kSlot);
    double value = 0;
    form.nCellKind = sheet->KindOfCell(row, md.nValoreCampo);
    if (form.nCellKind == CELLKIND_NUMBER) {
        value = sheet->NumberOfCell(row, md.nValoreCampo);
    } else if (form.nCellKind == CELLKIND_TEXT) {
        const std::wstring text = sheet->TextOfCell(row, md.nValoreCampo);
        if (!rtl::TextToReal(text, value)) {
            // An unreadable figure must not end the whole import: the row keeps 0 and says so.
            value = 0;
            form.LogRowOutcome(
                rtl::FormatW(L"Valore campo personalizzato non numerico (%s): assunto 0", Trim(text).c_str()), false);
        }
        if (md.nCampoPersonalizzato >= 0 && sheet->KindOfCell(row, md.nCampoPersonalizzato) == CELLKIND_TEXT)
            q->AddText(L"Nomecampo", sheet->TextOfCell(row, md.nCampoPersonalizzato).c_str(), false);
    }
    q->AddReal(L"Mandato", value, false);
}
} // namespace

bool TfrmMain::ImportAnagrafiche()
{
    if (bImportBusy)
        return false;
    if (pStepper)
        pStepper->Disable(1);
    if (!PreloadImportWorkbook(*this, Form()->tbAux_FileIn->text().toStdWString()))
        return false; // a file that is no workbook leaves the stored master data alone
    if (!CreateTableFromPrototype("Anagrafiche", "anagrafiche_SQLite", "ana") ||
        !CreateTableFromPrototype("Accoppiamenti", "accoppiamenti_SQLite", "acc") ||
        !CreateTableFromPrototype("Adempimenti", "adempimenti_SQLite", "adm") ||
        !OpenLogFile(2, L"FASE DI IMPORTAZIONE ANAGRAFICHE")) {
        ReleaseImportWorkbook(*this);
        return false;
    }
    return RunAnagraficheImport();
}

bool TfrmMain::RunAnagraficheImport()
{
    RunScope scope(*this);
    lstAdempimenti.clear();
    SetProgressPosition(*this, 0);
    if (!OpenImportWorkbook(*this, Form()->tbAux_FileIn->text().toStdWString()))
        return false;
    OrvQueryBase *q = PrepareSlot(*this, kSlot, L"Anagrafiche");

    if (DetectAnagraficheHeaders()) {
        SetProgress(*this, 1, nRowLimit);
        ShowTotalRows(*this, nRowLimit);
        EnterImportLoop(*this);
        while (bImportBusy && nRow < nRowLimit) {
            if (RowTopStopsRun(*this, true, true))
                return false;
            q->Reset(false);
            if (ImportAnagraficaRow()) {
                if (mdColumns.nValoreCampo >= 0)
                    AddCustomField(*this);
                if (!InsertBuiltRow(*this, kSlot))
                    break;
            }
            ++nRow;
        }
    }
    SetProgressPosition(*this, nRowLimit);
    DoneRowsFromTotal(*this);
    EndImportRun(*this, L"File delle Anagrafiche", true);
    CloseLog(*this);
    // The report's types come from Adempimenti, which this run has renumbered.
    LoadReportTypes();
    return true;
}

bool TfrmMain::DetectAnagraficheHeaders()
{
    nFirstCol = pSheet->FirstUsedColumn();
    nFirstRow = pSheet->FirstUsedRow();
    nRowLimit = pSheet->RowLimit();
    nColLimit = pSheet->ColumnLimit();
    mdColumns = MasterDataColumns{};

    if (nColLimit != kExpectedColumns) {
        std::wstring text =
            rtl::FormatW(L"COLONNE TROVATE SUL FILE: %d, COLONNE ATTESE %d", nColLimit, kExpectedColumns);
        if (nColLimit < kExpectedColumns) {
            ui::ShowError(text);
            LogLine(*this, text, kError);
            return false;
        }
        text += L"\r\nSei sicuro di caricare un file Clienti/Operatori/Mandati?";
        if (!ui::AskYesNo(L"Attenzione", text))
            return false;
    }

    nRow = 0;
    std::wstring headers[kExpectedColumns];
    for (int c = 0; c < kExpectedColumns; ++c) {
        nCellKind = pSheet->KindOfCell(0, c);
        if (nCellKind != CELLKIND_TEXT) {
            const std::wstring text = rtl::FormatW(L"INTESTAZIONE DI COLONNA MANCANTE (Riga=1 / Col=%d", c + 1);
            ui::ShowError(text);
            LogLine(*this, text, kError);
            return false;
        }
        headers[c] = Upper(pSheet->TextOfCell(0, c));
    }
    // Each label is compared with the whole upper-cased header; the leftmost one counts.
    auto find = [&](const wchar_t *label) {
        for (int c = 0; c < kExpectedColumns; ++c)
            if (headers[c] == label)
                return c;
        return -1;
    };
    struct Label {
        const wchar_t *text;
        int MasterDataColumns::*field;
    };
    static const Label required[] = {
        {L"CODICE", &MasterDataColumns::nCodice},
        {L"DENOMINAZIONE", &MasterDataColumns::nDenominazione},
        {L"COGNOME", &MasterDataColumns::nCognome},
        {L"NOME", &MasterDataColumns::nNome},
        {L"RESPONSABILE CLIENTE", &MasterDataColumns::nResponsabile},
        {L"COLLABORATORE", &MasterDataColumns::nCollaboratore},
        {L"ADEMPIMENTO", &MasterDataColumns::nAdempimento},
    };
    for (const Label &l : required) {
        const int c = find(l.text);
        if (c < 0) {
            LogLine(*this, L"ERRORE NELLA RILEVAZIONE DELLE INTESTAZIONI", kError);
            ui::ShowError(L"ERRORE NELLA RILEVAZIONE DELLE INTESTAZIONI");
            return false;
        }
        mdColumns.*l.field = c;
    }
    mdColumns.nCampoPersonalizzato = find(L"CAMPO PERSONALIZZATO 1");
    mdColumns.nValoreCampo = find(L"VALORE CAMPO 1");
    nRow = 1;
    return true;
}

bool TfrmMain::ImportAnagraficaRow()
{
    OrvQueryBase *q = pDatabase->Query(kSlot);

    // Obligation, its number in this run and the Adempimenti row of a new one.
    if (pSheet->KindOfCell(nRow, mdColumns.nAdempimento) != CELLKIND_TEXT ||
        pSheet->TextOfCell(nRow, mdColumns.nAdempimento).empty())
    {
        LogRowOutcome(L"Nessun adempimento previsto", true);
        return false;
    }
    // Obligations are stored with the same vowel folding as names (upper case and ù stay).
    const std::wstring folded =
        window_rules::FoldItalianVowels(CellText(*this, mdColumns.nAdempimento, kLongChars));
    const std::wstring obligation =
        Upper(folded).find(L"730") != std::wstring::npos ? std::wstring(L"Modello 730") : folded;
    const std::wstring key = Trim(Upper(obligation));
    // The list holds upper-cased keys only, and upper-casing an upper-cased text changes
    // nothing: the keys compare as they are.
    size_t index = 0;
    while (index < lstAdempimenti.size() && lstAdempimenti[index] != key)
        ++index;
    if (index == lstAdempimenti.size()) {
        sSql = rtl::FormatW(L"INSERT INTO adempimenti (AdempimentoID, Adempimento) VALUES (%d, '%s')",
                            static_cast<int>(index), QuoteSqlText(folded).c_str());
        if (!pDatabase->RunW(sSql.c_str(), 0, true, -1, true))
            ui::ShowError(L"Errore inserendo un nuovo adempimento");
        lstAdempimenti.push_back(key);
    }
    q->AddReal(L"AdempimentoID", static_cast<double>(index), false);
    q->AddText(L"Adempimento", obligation.c_str(), false);

    if (mdColumns.nCodice >= 0 && pSheet->KindOfCell(nRow, mdColumns.nCodice) == CELLKIND_TEXT)
        q->AddText(L"Codice", CellText(*this, mdColumns.nCodice, kShortChars).c_str(), false);

    // Person: surname and first name, with the person's key.
    bool person = false;
    std::wstring personKey;
    if (pSheet->KindOfCell(nRow, mdColumns.nCognome) == CELLKIND_TEXT &&
        pSheet->KindOfCell(nRow, mdColumns.nNome) == CELLKIND_TEXT) {
        const std::wstring surname = CellText(*this, mdColumns.nCognome, kShortChars);
        const std::wstring first = CellText(*this, mdColumns.nNome, kShortChars);
        const std::wstring full = surname + L" " + first;
        q->AddText(L"CognomeNome", full.c_str(), false);
        NormalizeName(full.c_str());
        personKey = synKey.WideKey();
        q->AddText(L"Sinonimo", personKey.c_str(), false);
        person = true;
    }

    // Company: only a text cell of this row names one (nothing is carried over from the
    // obligation read above).
    std::wstring company;
    if (pSheet->KindOfCell(nRow, mdColumns.nDenominazione) == CELLKIND_TEXT)
        company = pSheet->TextOfCell(nRow, mdColumns.nDenominazione);
    else if (!person) {
        // The row names nobody, so it is not stored: an error, whatever the original wording.
        LogRowOutcome(L"Mancano sia il cognome che la denominazione", true);
        return false;
    }
    if (!Trim(company).empty()) {
        std::wstring shown = company;
        CutToChars(shown, static_cast<size_t>(NameMaxLen(*this)));
        q->AddText(L"Denominazione", shown.c_str(), false);
        NormalizeName(company.c_str());
        const std::wstring companyKey = synKey.WideKey();
        if (!person)
            q->AddText(L"Sinonimo", companyKey.c_str(), false);
        else if (companyKey != personKey)
            q->AddText(L"SinonimoDue", companyKey.c_str(), false);
    }

    struct Staff {
        int col;
        const wchar_t *column, *aliasColumn, *missing, *placeholder;
    };
    const Staff staff[] = {
        {mdColumns.nResponsabile, L"Responsabile", L"Alias_Resp", L"Manca il nome del responsabile",
         L"Manca Responsabile"},
        {mdColumns.nCollaboratore, L"Collaboratore", L"Alias_Coll", L"Manca il nome del collaboratore",
         L"Manca Collaboratore"},
    };
    for (const Staff &s : staff) {
        if (pSheet->KindOfCell(nRow, s.col) == CELLKIND_TEXT && !pSheet->TextOfCell(nRow, s.col).empty()) {
            const std::wstring name = CellText(*this, s.col, kLongChars);
            q->AddText(s.column, name.c_str(), false);
            AddAliasColumn(s.aliasColumn, name);
        } else {
            LogRowOutcome(s.missing, false);
            q->AddText(s.aliasColumn, L"Vuoto", false);
            q->AddText(s.column, s.placeholder, false);
        }
    }
    return true;
}

void TfrmMain::AddAliasColumn(const wchar_t *column, std::wstring text)
{
    const size_t paren = text.find(L'(');
    if (paren != std::wstring::npos)
        text.resize(paren);
    std::erase(text, L' ');
    pDatabase->Query(kSlot)->AddText(column, text.c_str(), false);
}
