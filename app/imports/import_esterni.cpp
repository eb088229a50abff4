// The external clients append: the data rows of every listed external workbook copied to the
// end of sheet 0 of the general workbook, marked "E", saved once after the last file (or after a
// stop, with the files finished before it).
#include <algorithm>
#include <filesystem>

#include "app/run/cell_copy.h"
#include "framework/xlcolumndecoder.h"
#include "imports.h"
#include "platform/rtl/format.h"
#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/ui/ui.h"

using run::kError;
using run::kInfo;

namespace {
const wchar_t *const kNotAppended = L"Accodamento dei clienti esterni NON eseguito: il file 'Generale' non è stato modificato";
} // namespace

ExternalClientsAppend::ExternalClientsAppend(const ImportSettings &settings, ImportHost &host)
    : ImportRun(settings, nullptr, host,
                {.summaryName = L"Files delle contabilità esterne",
                 .logName = L"IMP_Clienti_Esterni",
                 .logTitle = L"FASE DI ACCODAMENTI DATI DEI CLIENTI ESTERNI",
                 .overList = true,
                 .skipUnreadable = true,
                 .showRow = false})
{
}

bool ExternalClientsAppend::BeforeList()
{
    if (OpenGenerale())
        return true;
    // A declined question or values below the data have been said already: the file did open.
    const bool declined = opening_ == Opening::Declined;
    if (!declined && opening_ != Opening::ValuesBelow)
        ui::ShowError(generalError_.empty() ? std::wstring(L"Errore in apertura del file GENERALE_XXXX")
                                            : rtl::FormatW(L"Errore in apertura del file GENERALE_XXXX\r\nFile: %s\r\n%s",
                                                           s_.generalPath.c_str(), generalError_.c_str()));
    const std::wstring line = declined ? L"Accodamento annullato dall'utente: il file 'Generale' non è stato modificato"
                                       : kNotAppended;
    LogLine(line, declined ? kInfo : kError);
    Memo(line);
    generalSheet_ = nullptr;
    general_.reset();
    return false;
}

void ExternalClientsAppend::SummaryEntry(const std::wstring &entry, bool claimsStored)
{
    // The rows reach the general workbook only with its save, after the last file.
    held_.push_back({entry, claimsStored});
}

bool ExternalClientsAppend::AfterList(bool ok)
{
    // A stop in the first file leaves nothing to save.
    if (ok && stopped_ && nGeneralNextRow == dataEnd_)
        ok = false;
    if (ok) {
        // Saved through a temporary file renamed over the original: a failed save leaves the
        // general workbook as it was, and the run says so instead of passing for done.
        if (!general_->SaveFile(s_.generalPath)) {
            const std::wstring text = rtl::FormatW(
                L"Salvataggio del file 'Generale' non riuscito: il file non è stato modificato\r\n%s",
                general_->ErrorText().c_str());
            LogLine(text, kError);
            ui::ShowError(text);
            ok = false;
        }
    }
    // A file's "importato regolarmente" is said only of rows the saved workbook holds.
    for (const HeldEntry &e : held_)
        if (ok || !e.claimsStored)
            Memo(e.text);
    held_.clear();
    if (!ok)
        Memo(kNotAppended);
    generalSheet_ = nullptr;
    general_.reset();
    return ok;
}

bool ExternalClientsAppend::OpenGenerale()
{
    const std::wstring &path = s_.generalPath;
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(rtl::Narrow(path), ec)) {
        ui::ShowError(L"Il file 'Generale' dichiarato non esiste");
        opening_ = Opening::Missing;
        return false;
    }
    opening_ = Opening::Failed; // until the sheet is found and checked
    general_.reset(CreateBookForPath(path));
    if (!general_) {
        ui::ShowError(L"Creazione del Book GENERALE (originale) fallita");
        return false;
    }
    if (!general_->LoadFile(path)) {
        generalError_ = general_->ErrorText();
        return false;
    }
    generalSheet_ = general_->SheetAt(0);
    if (generalSheet_ == nullptr) {
        ui::ShowError(L"Errore in apertura del foglio ZERO del GENERALE_XXXX");
        return false;
    }
    nGeneralRowLimit = generalSheet_->RowLimit();
    nGeneralColLimit = generalSheet_->ColumnLimit();
    nGeneralNextRow = 1;
    for (int r = nGeneralRowLimit; r >= 1; --r) {
        const int kind = generalSheet_->KindOfCell(r, 1);
        if (kind != CELLKIND_EMPTY && kind != CELLKIND_BLANK) {
            nGeneralNextRow = r + 1;
            break;
        }
    }
    // The rows go where the data end: a value below them (a totals row, a note) would be
    // overwritten without a word, so the append is refused before anything is read.
    dataEnd_ = nGeneralNextRow;
    if (const std::wstring cell = FirstValueBelowData(); !cell.empty()) {
        const std::wstring text = rtl::FormatW(
            L"Il file 'Generale' contiene valori sotto l'ultima riga dei dati (cella %s): le righe accodate li "
            L"sovrascriverebbero.\r\nSposta o cancella quei valori e ripeti l'accodamento",
            cell.c_str());
        ui::ShowError(text);
        LogLine(text, kError);
        opening_ = Opening::ValuesBelow;
        return false;
    }
    if (!CheckGeneraleEsterni()) {
        opening_ = Opening::Declined;
        return false;
    }
    opening_ = Opening::Opened;
    return true;
}

std::wstring ExternalClientsAppend::FirstValueBelowData() const
{
    for (int r = nGeneralNextRow; r < nGeneralRowLimit; ++r)
        for (const spreadsheet::Cell &cell : generalSheet_->CellsInRow(r))
            if (cell.kind != spreadsheet::CellKind::Empty && cell.kind != spreadsheet::CellKind::Blank)
                return OrvXLColumn().ColumnNameW(static_cast<int>(cell.col)) + std::to_wstring(r + 1);
    return {};
}

bool ExternalClientsAppend::CheckGeneraleEsterni()
{
    // Earlier appends end where the data end, not at the sheet's row limit: an office's general
    // workbook often carries borders on empty rows far below its data.
    int found = 0;
    for (int r = nGeneralNextRow - 1; r >= nGeneralNextRow - 9 && r >= 2 && found < 3; --r) {
        const int kind = generalSheet_->KindOfCell(r, 0);
        if ((kind == CELLKIND_TEXT || kind > CELLKIND_BLANK) && generalSheet_->TextOfCell(r, 0) == L"E")
            ++found;
    }
    if (found == 0)
        return true;
    return ui::AskYesNo(L"Attenzione",
                        L"Il file 'Generale' contiene già righe di 'Esterni'\r\nProseguo ugualmente l'importazione?");
}

// One listed workbook: its rows from row 1 on, when its columns match the general workbook's.
ImportRun::Start ExternalClientsAppend::FindStart()
{
    fileFirstRow_ = nGeneralNextRow;
    nRow = 1;
    nRowLimit = Sheet()->RowLimit();
    nColLimit = Sheet()->ColumnLimit();
    SetProgress(1, nRowLimit - nRow + 1);
    ShowTotalRows(nRowLimit);
    ShowDoneRows(0);
    if (nColLimit == nGeneralColLimit)
        return Start::Rows;
    // The workbook is skipped and the others go on: the log and the memo name it, so that the
    // general workbook saved without its rows does not pass for a complete append.
    const std::wstring text = rtl::FormatW(L"File %s: n. Col. incongruente con il file GENERALE_XXXX",
                                           listFile_->path.c_str());
    ui::ShowError(text);
    LogLine(text, kError);
    Memo(text);
    return Start::NoRows;
}

void ExternalClientsAppend::DropFileAtHand()
{
    // Those rows were empty before the append: nothing below the data holds a value.
    if (nGeneralNextRow > fileFirstRow_)
        generalSheet_->ClearCells(fileFirstRow_, nGeneralNextRow - 1, 0, std::max(nGeneralColLimit, 1) - 1);
    nGeneralNextRow = fileFirstRow_;
}

ImportRun::Row ExternalClientsAppend::ImportRow()
{
    AppendExternalRow();
    ++nGeneralNextRow;
    return Row::Skip;
}

void ExternalClientsAppend::AfterRows(bool looped)
{
    if (looped)
        SetProgressPosition(nRowLimit);
}

bool ExternalClientsAppend::AppendExternalRow()
{
    SpreadsheetSheet *sheet = Sheet();
    const int t = nGeneralNextRow;
    generalSheet_->StoreText(t, 0, L"E", generalSheet_->FormatOfCell(t - 1, 1));
    for (int c = 1; c < nColLimit; ++c) {
        SpreadsheetFormat *f = generalSheet_->FormatOfCell(t - 1, c);
        nCellKind = run::CopyCellByKind(sheet, nRow, c, generalSheet_, t, c, f, f);
    }
    return true;
}
