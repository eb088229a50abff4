// The fees import: the accounting software's fees listing per job into the table Competenze,
// one row per client with its invoiced amount.
#include <QLineEdit>

#include "framework/querybase.h"
#include "framework/sqlite_dbutils.h"
#include "framework/winstepper.h"
#include "import_frame.h"
#include "import_support.h"
#include "platform/rtl/format.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/ui/ui.h"
#include "ui_zt_interface_frm.h"
#include "zt_interface_frm.h"

using namespace imports;

namespace {
// Layout of the listing, set by the start search of every run before an amount is read:
// the column searched for a job's total row and the column holding its amount.
int nFeesSearchCol = 8;
// The two columns change only as a pair: 8 and 10 for a listing with no DATA line before its first
// code, 10 and 15 once such a line was seen.
int nFeesAmountCol = 10;

constexpr int kSlot = 0;
// The subject text is handled in a buffer of 128 characters, the terminator included.
constexpr size_t kSubjectChars = 127;

// The first eight characters of a subject text as an integer on their own (0 otherwise).
int64_t CodeOfFirstEight(const std::wstring &text)
{
    // substr clamps to the text's length, so a text shorter than eight characters is taken whole;
    // by the rule above, "12345678 ROSSI" gives 12345678, while "1234 ROSSI" gives 0 because its
    // first eight characters hold a blank.
    return WholeInteger(std::wstring_view(text).substr(0, 8), 0);
}

// The text is upper-cased but `what` is not, so every label passed here is written in upper case.
bool UpperHas(const std::wstring &text, const wchar_t *what) { return Upper(text).find(what) != std::wstring::npos; }
} // namespace

bool TfrmMain::ImportCompetenze()
{
    if (bImportBusy)
        return false;
    if (pStepper)
        pStepper->Disable(1);
    // The workbook is read before the table is recreated, so a file that is no workbook never
    // reaches the drop of Competenze.
    if (!PreloadImportWorkbook(*this, Form()->tbAux_FileIn->text().toStdWString()))
        return false; // a file that is no workbook leaves the stored fees alone
    if (!CreateTableFromPrototype("Competenze", "competenze_SQLite", "cmp") ||
        !OpenLogFile(4, L"FASE DI IMPORTAZIONE COMPETENZE")) {
        // The preloaded workbook is only taken over by the run, so every refusal before it has to
        // release it here.
        ReleaseImportWorkbook(*this);
        return false;
    }
    return RunCompetenzeImport();
}

bool TfrmMain::RunCompetenzeImport()
{
    RunScope scope(*this);
    SetProgressPosition(*this, 0);
    if (!OpenImportWorkbook(*this, Form()->tbAux_FileIn->text().toStdWString()))
        return false;
    PrepareSlot(*this, kSlot, L"Competenze");

    // The maximum is nRowLimit + 1 because the start search and the total searches step the bar
    // row by row beyond the loop's own rows.
    nRowLimit = pSheet->RowLimit();
    nRow = 0;
    SetProgress(*this, 1, nRowLimit + 1);
    ShowTotalRows(*this, nRowLimit);
    ShowDoneRows(*this, 0);

    // The start search also stores the first subject itself and leaves nRow on that subject's
    // total row, so the loop goes on from there.
    if (FindCompetenzeStart()) {
        EnterImportLoop(*this);
        while (bImportBusy && nRow < nRowLimit) {
            if (RowTopStopsRun(*this, true))
                return false;
            // No further subject row before the sheet's end: the bar and the counter are set to
            // their end and the loop stops.
            if (!NextCompetenzeSubject()) {
                ProgressToMaximum(*this);
                DoneRowsFromTotal(*this);
                break;
            }
            // A row with no usable code or name is skipped by the ++nRow below, and the search for
            // the next subject starts after it.
            if (ParseCompetenzeSubject(nullptr)) {
                // This moves nRow to the job's total row, so the ++nRow below carries the search
                // past that row.
                const double amount = ReadCommessaTotal();
                pDatabase->Query(kSlot)->AddReal(L"Fatturato", amount, false);
                if (!InsertBuiltRow(*this, kSlot))
                    break;
            }
            ++nRow;
        }
        // A last subject whose total closes the sheet ends the loop at its top: the whole
        // sheet was read all the same.
        if (nRow >= nRowLimit) {
            ProgressToMaximum(*this);
            DoneRowsFromTotal(*this);
        }
    }
    EndImportRun(*this, L"File delle competenze", false);
    CloseLog(*this);
    return true;
}

bool TfrmMain::FindCompetenzeStart()
{
    nRow = 0;
    bool marked = false;
    // Only the first 20 rows are searched for the marker.
    while (nRow < 20) {
        StepProgress(*this);
        nCellKind = pSheet->KindOfCell(nRow, 0);
        if (nCellKind == CELLKIND_TEXT && UpperHas(pSheet->TextOfCell(nRow, 0), L"ORDINAMENTO")) {
            marked = true;
            break;
        }
        ++nRow;
    }
    if (!marked) {
        LogLine(*this, L"(E)Nelle prime righe del foglio in caricamento non compare la parola 'Ordinamento'", kError);
        ui::ShowError(L"NON STAI CARICANDO UN FOGLIO COMPETENZE!");
        return false;
    }

    bool dated = false;
    // The scan starts on the marker row itself and stops before row 15, so a marker found at rows
    // 15 to 19 leads to the error below.
    for (; nRow < 15; ++nRow) {
        StepProgress(*this);
        nCellKind = pSheet->KindOfCell(nRow, 0);
        if (nCellKind != CELLKIND_TEXT)
            continue;
        const std::wstring text = pSheet->TextOfCell(nRow, 0);
        if (!dated && UpperHas(text, L"DATA")) {
            dated = true;
            nFeesSearchCol = 10;
            nFeesAmountCol = 15;
            continue;
        }
        if (CodeOfFirstEight(text) == 0)
            continue;
        // The layout is set again at each run because the two columns keep the values of the
        // previous run.
        if (!dated) {
            nFeesSearchCol = 8;
            nFeesAmountCol = 10;
        }
        std::wstring code;
        if (!ParseCompetenzeSubject(&code))
            continue;
        OrvQueryBase *q = pDatabase->Query(kSlot);
        q->AddReal(L"Fatturato", ReadCommessaTotal(), false);
        // Only this first subject's row is given DataIn; the rows of the main loop carry no such
        // column.
        q->AddNow(L"DataIn", 0);
        if (pDatabase->RunBuiltStatement(kSlot))
            return true;
        LogLine(*this, rtl::FormatW(L"[E] Impossibile inserire il soggetto (%s): query errata", code.c_str()), kError);
        return false;
    }
    LogLine(*this,
            L"(E)Nelle prime 15 righe del foglio in caricamento non è stato identificato alcun codice cliente",
            kError);
    ui::ShowError(L"NON STAI CARICANDO UN FOGLIO COMPETENZE!");
    return false;
}

bool TfrmMain::NextCompetenzeSubject()
{
    while (nRow < nRowLimit) {
        nCellKind = pSheet->KindOfCell(nRow, 0);
        if (nCellKind == CELLKIND_TEXT && CodeOfFirstEight(pSheet->TextOfCell(nRow, 0)) > 0)
            break;
        ++nRow;
    }
    return nRow < nRowLimit;
}

bool TfrmMain::ParseCompetenzeSubject(std::wstring *codeOut)
{
    OrvQueryBase *q = pDatabase->Query(kSlot);
    // Every call starts from an empty statement, both for the first subject and for each one in
    // the loop.
    q->Reset(false);
    nCellKind = pSheet->KindOfCell(nRow, 0);
    if (nCellKind != CELLKIND_TEXT)
        return false;
    const std::wstring cell = pSheet->TextOfCell(nRow, 0);
    std::wstring work = Upper(Trim(cell));
    if (CutToChars(work, kSubjectChars))
        LogRowOutcome(rtl::FormatW(L"Testo della colonna 1 troncato a %d caratteri", static_cast<int>(kSubjectChars)),
                      false);

    const std::wstring code = work.substr(0, work.find(L' '));
    int64_t lead = 0;
    LeadingInteger(work, lead);
    // The code is taken when it starts with a positive number or is exactly eight characters long:
    // "00000000 X" passes with a leading value of 0, while "ABC X" is rejected.
    if (lead < 1 && code.size() != 8) {
        // Without a code the row names nobody: an INSERT of the amount alone would be junk.
        LogRowOutcome(L"Codice cliente non ricavato dalla stringa nella prima colonna", true);
        return false;
    }
    if (codeOut)
        *codeOut = code;
    q->AddText(L"Codice", code.c_str(), false);

    const size_t blank = cell.find(L' ');
    // c is the position after the first blank of the untrimmed cell, or 0 without a blank:
    // "12345678 ROSSI SRL" gives 9 and the name "ROSSI SRL", whereas a cell with no blank becomes
    // the name whole.
    const size_t c = blank == std::wstring::npos ? 0 : blank + 1;
    // A first blank past position 8, as in "123456789 ROSSI" (c = 10), leaves no name where one is
    // expected.
    if (c > 9) {
        LogRowOutcome(L"Denominazione non ricavata dalla stringa nella prima colonna", true);
        return false;
    }

    const int maxLen = NameMaxLen(*this);
    std::wstring name = cell.substr(c);
    CutToChars(name, static_cast<size_t>(maxLen));
    name = Trim(name);
    // Leading dashes and then leading blanks are removed: "- ROSSI" becomes "ROSSI", and a name of
    // dashes alone becomes empty.
    name.erase(0, name.find_first_not_of(L'-') == std::wstring::npos ? name.size() : name.find_first_not_of(L'-'));
    name.erase(0, name.find_first_not_of(L' ') == std::wstring::npos ? name.size() : name.find_first_not_of(L' '));
    q->AddText(L"Denominazione", name.c_str(), false);

    NormalizeName(name.c_str());
    std::wstring key = synKey.WideKey();
    // When the normalized name yields no key, the row is stored without Sinonimo.
    if (!key.empty()) {
        CutToChars(key, static_cast<size_t>(maxLen));
        q->AddText(L"Sinonimo", key.c_str(), false);
    }
    return true;
}

double TfrmMain::ReadCommessaTotal()
{
    double amount = 0;
    // nRow is incremented before the first test, so the subject's own row is never taken for its
    // total.
    do {
        StepProgress(*this);
        ++nRow;
        nCellKind = pSheet->KindOfCell(nRow, nFeesSearchCol);
        const std::wstring text = nCellKind == CELLKIND_TEXT ? pSheet->TextOfCell(nRow, nFeesSearchCol) : L"";
        if (UpperHas(text, L"TOTALE COMMESSA")) {
            if (pSheet->KindOfCell(nRow, nFeesAmountCol) == CELLKIND_NUMBER)
                amount = pSheet->NumberOfCell(nRow, nFeesAmountCol);
            break;
        }
    } while (nRow < nRowLimit);
    return amount;
}
