// The fees import: the accounting software's fees listing per job into the table Competenze,
// one row per client with its invoiced amount.
#include "app/run/client_code.h"
#include "framework/querybase.h"
#include "framework/sqlite_dbutils.h"
#include "import_support.h"
#include "imports.h"
#include "platform/rtl/format.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/ui/ui.h"

using namespace imports;
using run::kError;

namespace {
constexpr int kSlot = 0;
// The subject text is handled in a buffer of 128 characters, the terminator included.
constexpr size_t kSubjectChars = 127;

// The first eight characters of a subject text as an integer on their own (0 otherwise).
int64_t CodeOfFirstEight(const std::wstring &text)
{
    return WholeInteger(std::wstring_view(text).substr(0, 8), 0);
}

bool UpperHas(const std::wstring &text, const wchar_t *what) { return Upper(text).find(what) != std::wstring::npos; }
} // namespace

FeesImport::FeesImport(const ImportSettings &settings, OrvSQLite_DBUtils &db, ImportHost &host)
    : ImportRun(settings, &db, host,
                {.summaryName = L"File delle competenze",
                 .logName = L"IMP_Competenze",
                 .logTitle = L"FASE DI IMPORTAZIONE COMPETENZE",
                 .slot = kSlot,
                 .table = L"Competenze",
                 .tables = {{"Competenze", "competenze_SQLite", "cmp"}},
                 .progressToMaximumAtEnd = false})
{
}

ImportRun::Start FeesImport::FindStart()
{
    nRowLimit = Sheet()->RowLimit();
    nRow = 0;
    SetProgress(1, nRowLimit + 1);
    ShowTotalRows(nRowLimit);
    ShowDoneRows(0);
    return FindCompetenzeStart() ? Start::Built : Start::NoRows;
}

ImportRun::Row FeesImport::BuiltRow() const { return firstBuilt_ ? Row::Insert : Row::Skip; }

ImportRun::Row FeesImport::ImportRow()
{
    if (!NextCompetenzeSubject()) {
        ProgressToMaximum();
        DoneRowsFromTotal();
        return Row::Last;
    }
    if (!ParseCompetenzeSubject(nullptr))
        return Row::Skip;
    const double amount = ReadCommessaTotal();
    if (!FiniteOrRejected(amount, nFeesAmountCol))
        return Row::Skip;
    Query()->AddReal(L"Fatturato", amount, false);
    return Row::Insert;
}

void FeesImport::AfterRows(bool looped)
{
    // A last subject whose total closes the sheet ends the loop at its top: the whole sheet
    // was read all the same.
    if (looped && nRow >= nRowLimit) {
        ProgressToMaximum();
        DoneRowsFromTotal();
    }
}

bool FeesImport::FindCompetenzeStart()
{
    nRow = 0;
    bool marked = false;
    while (nRow < 20) {
        StepProgress();
        nCellKind = CellKindAt(nRow, 0);
        if (nCellKind == CELLKIND_TEXT && UpperHas(CellText(nRow, 0), L"ORDINAMENTO")) {
            marked = true;
            break;
        }
        ++nRow;
    }
    if (!marked) {
        LogLine(L"(E)Nelle prime righe del foglio in caricamento non compare la parola 'Ordinamento'", kError);
        ui::ShowError(L"NON STAI CARICANDO UN FOGLIO COMPETENZE!");
        return false;
    }

    bool dated = false;
    for (; nRow < 15; ++nRow) {
        StepProgress();
        nCellKind = CellKindAt(nRow, 0);
        if (nCellKind != CELLKIND_TEXT)
            continue;
        const std::wstring text = CellText(nRow, 0);
        if (!dated && UpperHas(text, L"DATA")) {
            dated = true;
            nFeesSearchCol = 10;
            nFeesAmountCol = 15;
            continue;
        }
        if (CodeOfFirstEight(text) == 0)
            continue;
        if (!dated) {
            nFeesSearchCol = 8;
            nFeesAmountCol = 10;
        }
        if (!ParseCompetenzeSubject(nullptr))
            continue;
        const double amount = ReadCommessaTotal();
        // The listing is accepted: its first subject is the first row written. An amount SQL
        // cannot hold costs that row alone, as it would any later one; the run goes on after
        // its total row.
        firstBuilt_ = FiniteOrRejected(amount, nFeesAmountCol);
        if (firstBuilt_)
            Query()->AddReal(L"Fatturato", amount, false);
        return true;
    }
    LogLine(L"(E)Nelle prime 15 righe del foglio in caricamento non è stato identificato alcun codice cliente",
            kError);
    ui::ShowError(L"NON STAI CARICANDO UN FOGLIO COMPETENZE!");
    return false;
}

bool FeesImport::NextCompetenzeSubject()
{
    while (nRow < nRowLimit) {
        nCellKind = CellKindAt(nRow, 0);
        if (nCellKind == CELLKIND_TEXT && CodeOfFirstEight(CellText(nRow, 0)) > 0)
            break;
        ++nRow;
    }
    return nRow < nRowLimit;
}

bool FeesImport::ParseCompetenzeSubject(std::wstring *codeOut)
{
    OrvQueryBase *q = Query();
    q->Reset(false);
    nCellKind = CellKindAt(nRow, 0);
    if (nCellKind != CELLKIND_TEXT)
        return false;
    const std::wstring cell = CellText(nRow, 0);
    std::wstring work = Upper(Trim(cell));
    if (CutToChars(work, kSubjectChars))
        LogRowOutcome(rtl::FormatW(L"Testo della colonna 1 troncato a %d caratteri", static_cast<int>(kSubjectChars)),
                      false);

    const std::wstring code = run::CodeWithoutBlanks(work.substr(0, work.find(L' ')));
    int64_t lead = 0;
    LeadingInteger(work, lead);
    if (lead < 1 && code.size() != 8) {
        // Without a code the row names nobody: an INSERT of the amount alone would be junk.
        LogRowOutcome(L"Codice cliente non ricavato dalla stringa nella prima colonna", true);
        return false;
    }
    if (codeOut)
        *codeOut = code;
    q->AddText(L"Codice", code.c_str(), false);

    // The name follows the code and the blank after it. Blanks before the code are no part of
    // it: counting from them, the first blank would be the leading one and the name would keep
    // the code, so the subject would lose its fees under a key of its own.
    const std::wstring subject = TrimLeft(cell);
    const size_t blank = subject.find(L' ');
    const size_t c = blank == std::wstring::npos ? 0 : blank + 1;
    if (c > 9) {
        LogRowOutcome(L"Denominazione non ricavata dalla stringa nella prima colonna", true);
        return false;
    }

    const size_t maxLen = static_cast<size_t>(s_.anaMaxLen);
    std::wstring name = subject.substr(c);
    CutToChars(name, maxLen);
    name = Trim(name);
    name.erase(0, name.find_first_not_of(L'-') == std::wstring::npos ? name.size() : name.find_first_not_of(L'-'));
    name.erase(0, name.find_first_not_of(L' ') == std::wstring::npos ? name.size() : name.find_first_not_of(L' '));
    q->AddText(L"Denominazione", name.c_str(), false);

    std::wstring key = NormalizeName(name);
    if (!key.empty()) {
        CutToChars(key, maxLen);
        q->AddText(L"Sinonimo", key.c_str(), false);
    }
    return true;
}

double FeesImport::ReadCommessaTotal()
{
    double amount = 0;
    do {
        StepProgress();
        ++nRow;
        nCellKind = CellKindAt(nRow, nFeesSearchCol);
        const std::wstring text = nCellKind == CELLKIND_TEXT ? CellText(nRow, nFeesSearchCol) : L"";
        if (UpperHas(text, L"TOTALE COMMESSA")) {
            if (CellKindAt(nRow, nFeesAmountCol) == CELLKIND_NUMBER)
                amount = CellNumber(nRow, nFeesAmountCol);
            break;
        }
    } while (nRow < nRowLimit);
    return amount;
}
