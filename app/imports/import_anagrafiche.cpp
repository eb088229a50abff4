// The master-data import: the office's list of clients per obligation, with responsible,
// collaborator and mandate, into the tables Anagrafiche and Adempimenti.
#include "app/run/client_code.h"
#include "framework/apex.h"
#include "framework/querybase.h"
#include "framework/sqlite_dbutils.h"
#include "import_support.h"
#include "imports.h"
#include "platform/rtl/format.h"
#include "platform/rtl/locale.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/ui/ui.h"

using namespace imports;
using run::kError;

namespace {
constexpr int kSlot = 1;
constexpr int kExpectedColumns = 10;
// Texts of a row held in the buffers of 128 and 62 characters (terminator included).
constexpr size_t kLongChars = 127;
constexpr size_t kShortChars = 61;
} // namespace

MasterDataImport::MasterDataImport(const ImportSettings &settings, OrvSQLite_DBUtils &db, ImportHost &host)
    : ImportRun(settings, &db, host,
                {.summaryName = L"File delle Anagrafiche",
                 .logName = L"IMP_Anagrafiche",
                 .logTitle = L"FASE DI IMPORTAZIONE ANAGRAFICHE",
                 .slot = kSlot,
                 .table = L"Anagrafiche",
                 .tables = {{"Anagrafiche", "anagrafiche_SQLite", "ana"},
                            {"Accoppiamenti", "accoppiamenti_SQLite", "acc"},
                            {"Adempimenti", "adempimenti_SQLite", "adm"}},
                 .progressFirst = true})
{
}

// A text cell of the current row (or a text made of it) cut to the buffer it is held in; the
// row gets a warning when it had to be cut.
std::wstring MasterDataImport::BufferedText(int col, size_t maxChars)
{
    return Buffered(CellText(nRow, col), col, maxChars);
}

std::wstring MasterDataImport::Buffered(std::wstring text, int col, size_t maxChars)
{
    if (CutToChars(text, maxChars))
        LogRowOutcome(rtl::FormatW(L"Testo della colonna %d troncato a %d caratteri", col + 1,
                                   static_cast<int>(maxChars)),
                      false);
    return text;
}

// The custom field of an accepted row: Nomecampo for a value given as text, Mandato always.
// False when the value is a number SQL cannot hold: the row is then refused.
bool MasterDataImport::AddCustomField()
{
    const Columns &md = mdColumns;
    const int row = nRow;
    OrvQueryBase *q = Query();
    double value = 0;
    nCellKind = CellKindAt(row, md.nValoreCampo);
    if (nCellKind == CELLKIND_NUMBER) {
        value = CellNumber(row, md.nValoreCampo);
        if (!FiniteOrRejected(value, md.nValoreCampo))
            return false;
    } else if (nCellKind == CELLKIND_TEXT) {
        const std::wstring text = CellText(row, md.nValoreCampo);
        if (!rtl::TextToReal(text, value)) {
            // An unreadable figure must not end the whole import: the row keeps 0 and says so.
            value = 0;
            LogRowOutcome(rtl::FormatW(L"Valore campo personalizzato non numerico (%s): assunto 0", Trim(text).c_str()),
                          false);
        }
        if (md.nCampoPersonalizzato >= 0 && CellKindAt(row, md.nCampoPersonalizzato) == CELLKIND_TEXT)
            q->AddText(L"Nomecampo", CellText(row, md.nCampoPersonalizzato).c_str(), false);
    }
    q->AddReal(L"Mandato", value, false);
    return true;
}

ImportRun::Start MasterDataImport::FindStart()
{
    lstAdempimenti.clear();
    return DetectAnagraficheHeaders() ? Start::Rows : Start::NoRows;
}

void MasterDataImport::BeforeRows()
{
    SetProgress(1, nRowLimit);
    ShowTotalRows(nRowLimit);
}

ImportRun::Row MasterDataImport::ImportRow()
{
    obligationNotWritten_ = false;
    if (ImportAnagraficaRow() && (mdColumns.nValoreCampo < 0 || AddCustomField()))
        return Row::Insert;
    return obligationNotWritten_ ? Row::Failed : Row::Skip;
}

void MasterDataImport::AfterRows(bool)
{
    SetProgressPosition(nRowLimit);
    DoneRowsFromTotal();
}

bool MasterDataImport::DetectAnagraficheHeaders()
{
    SpreadsheetSheet *sheet = Sheet();
    nFirstCol = sheet->FirstUsedColumn();
    nFirstRow = sheet->FirstUsedRow();
    nRowLimit = sheet->RowLimit();
    nColLimit = sheet->ColumnLimit();
    mdColumns = Columns{};

    if (nColLimit != kExpectedColumns) {
        std::wstring text =
            rtl::FormatW(L"COLONNE TROVATE SUL FILE: %d, COLONNE ATTESE %d", nColLimit, kExpectedColumns);
        if (nColLimit < kExpectedColumns) {
            ui::ShowError(text);
            LogLine(text, kError);
            return false;
        }
        text += L"\r\nSei sicuro di caricare un file Clienti/Operatori/Mandati?";
        if (!ui::AskYesNo(L"Attenzione", text))
            return false;
    }

    nRow = 0;
    std::wstring headers[kExpectedColumns];
    for (int c = 0; c < kExpectedColumns; ++c) {
        nCellKind = CellKindAt(0, c);
        if (nCellKind != CELLKIND_TEXT) {
            const std::wstring text = rtl::FormatW(L"INTESTAZIONE DI COLONNA MANCANTE (Riga=1 / Col=%d", c + 1);
            ui::ShowError(text);
            LogLine(text, kError);
            return false;
        }
        headers[c] = Upper(CellText(0, c));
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
        int Columns::*field;
    };
    static const Label required[] = {
        {L"CODICE", &Columns::nCodice},
        {L"DENOMINAZIONE", &Columns::nDenominazione},
        {L"COGNOME", &Columns::nCognome},
        {L"NOME", &Columns::nNome},
        {L"RESPONSABILE CLIENTE", &Columns::nResponsabile},
        {L"COLLABORATORE", &Columns::nCollaboratore},
        {L"ADEMPIMENTO", &Columns::nAdempimento},
    };
    for (const Label &l : required) {
        const int c = find(l.text);
        if (c < 0) {
            LogLine(L"ERRORE NELLA RILEVAZIONE DELLE INTESTAZIONI", kError);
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

bool MasterDataImport::ImportAnagraficaRow()
{
    OrvQueryBase *q = Query();
    const Columns &md = mdColumns;

    // Obligation, its number in this run and the Adempimenti row of a new one.
    if (CellKindAt(nRow, md.nAdempimento) != CELLKIND_TEXT || CellText(nRow, md.nAdempimento).empty()) {
        LogRowOutcome(L"Nessun adempimento previsto", true);
        return false;
    }
    // Obligations are stored with the same vowel folding as names (upper case and ù stay).
    const std::wstring folded = FoldItalianVowels(BufferedText(md.nAdempimento, kLongChars));
    // The same few obligations come row after row: each text is upper-cased once.
    auto [known, added] = obligations_.try_emplace(folded);
    if (added) {
        known->second.text =
            Upper(folded).find(L"730") != std::wstring::npos ? std::wstring(L"Modello 730") : folded;
        known->second.key = Trim(Upper(known->second.text));
    }
    const std::wstring &obligation = known->second.text;
    const std::wstring &key = known->second.key;
    // The list holds upper-cased keys only, and upper-casing an upper-cased text changes
    // nothing: the keys compare as they are.
    size_t index = 0;
    while (index < lstAdempimenti.size() && lstAdempimenti[index] != key)
        ++index;
    if (index == lstAdempimenti.size()) {
        const std::wstring sql = rtl::FormatW(L"INSERT INTO adempimenti (AdempimentoID, Adempimento) VALUES (%d, '%s')",
                                              static_cast<int>(index), QuoteSqlText(folded).c_str());
        if (!db_->RunW(sql.c_str(), 0, true, -1, true)) {
            // Without its row in Adempimenti the obligation is no report type: rows numbered
            // after it would be stored for a report nobody can choose.
            ui::ShowError(L"Errore inserendo un nuovo adempimento");
            obligationNotWritten_ = true;
            return false;
        }
        lstAdempimenti.push_back(key);
    }
    q->AddReal(L"AdempimentoID", static_cast<double>(index), false);
    q->AddText(L"Adempimento", obligation.c_str(), false);

    if (md.nCodice >= 0) {
        const int kind = CellKindAt(nRow, md.nCodice);
        if (kind == CELLKIND_TEXT) {
            // The blanks a workbook puts around a code are no part of it; a code of blanks alone
            // is no code, as an empty cell is none.
            const std::wstring code = run::CodeWithoutBlanks(CellText(nRow, md.nCodice));
            if (!code.empty())
                q->AddText(L"Codice", Buffered(code, md.nCodice, kShortChars).c_str(), false);
        } else if (kind == CELLKIND_NUMBER) {
            // A code typed as a number keeps the client's key: it is stored as the update-dates
            // import and the report write a numeric code (at least eight digits, zero-padded).
            int64_t code = 0;
            if (!CodeFromNumber(CellNumber(nRow, md.nCodice), code)) {
                LogRowOutcome(L"Codice cliente numerico non valido (negativo o troppo grande)", true);
                return false;
            }
            q->AddText(L"Codice", PaddedCode(code).c_str(), false);
        }
    }

    // Person: surname and first name, with the person's key.
    bool person = false;
    std::wstring personKey;
    if (CellKindAt(nRow, md.nCognome) == CELLKIND_TEXT && CellKindAt(nRow, md.nNome) == CELLKIND_TEXT) {
        const std::wstring surname = BufferedText(md.nCognome, kShortChars);
        const std::wstring first = BufferedText(md.nNome, kShortChars);
        const std::wstring full = surname + L" " + first;
        q->AddText(L"CognomeNome", full.c_str(), false);
        personKey = NormalizeName(full);
        q->AddText(L"Sinonimo", personKey.c_str(), false);
        person = true;
    }

    // Company: only a text cell of this row names one (nothing is carried over from the
    // obligation read above).
    std::wstring company;
    if (CellKindAt(nRow, md.nDenominazione) == CELLKIND_TEXT)
        company = CellText(nRow, md.nDenominazione);
    else if (!person) {
        // The row names nobody, so it is not stored: an error, whatever the original wording.
        LogRowOutcome(L"Mancano sia il cognome che la denominazione", true);
        return false;
    }
    if (!Trim(company).empty()) {
        std::wstring shown = company;
        CutToChars(shown, static_cast<size_t>(s_.anaMaxLen));
        q->AddText(L"Denominazione", shown.c_str(), false);
        const std::wstring companyKey = NormalizeName(company);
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
        {md.nResponsabile, L"Responsabile", L"Alias_Resp", L"Manca il nome del responsabile", L"Manca Responsabile"},
        {md.nCollaboratore, L"Collaboratore", L"Alias_Coll", L"Manca il nome del collaboratore", L"Manca Collaboratore"},
    };
    for (const Staff &st : staff) {
        if (CellKindAt(nRow, st.col) == CELLKIND_TEXT && !CellText(nRow, st.col).empty()) {
            const std::wstring name = BufferedText(st.col, kLongChars);
            q->AddText(st.column, name.c_str(), false);
            AddAliasColumn(st.aliasColumn, name);
        } else {
            LogRowOutcome(st.missing, false);
            q->AddText(st.aliasColumn, L"Vuoto", false);
            q->AddText(st.column, st.placeholder, false);
        }
    }
    return true;
}

void MasterDataImport::AddAliasColumn(const wchar_t *column, std::wstring text)
{
    const size_t paren = text.find(L'(');
    if (paren != std::wstring::npos)
        text.resize(paren);
    std::erase(text, L' ');
    Query()->AddText(column, text.c_str(), false);
}
