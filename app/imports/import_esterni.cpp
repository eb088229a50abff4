// The external clients append: the data rows of every listed external workbook copied to the
// end of sheet 0 of the general workbook, marked "E", saved once when all went in.
#include <filesystem>

#include "imports.h"
#include "platform/rtl/format.h"
#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/ui/ui.h"

using run::kError;

ExternalClientsAppend::ExternalClientsAppend(const ImportSettings &settings, ImportHost &host)
    : ImportRun(settings, nullptr, host,
                {.summaryName = L"Files delle contabilità esterne",
                 .log = run::LogKind::ExternalClients,
                 .logTitle = L"FASE DI ACCODAMENTI DATI DEI CLIENTI ESTERNI",
                 .overList = true,
                 .showRow = false})
{
}

bool ExternalClientsAppend::BeforeList()
{
    if (OpenGenerale())
        return true;
    ui::ShowError(L"Errore in apertura del file GENERALE_XXXX");
    generalSheet_ = nullptr;
    general_.reset();
    return false;
}

bool ExternalClientsAppend::AfterList(bool ok)
{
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
    if (!ok)
        Memo(L"Accodamento dei clienti esterni NON eseguito: il file 'Generale' non è stato modificato");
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
        generalMissing_ = true;
        return false;
    }
    general_.reset(CreateBookForPath(path));
    if (!general_) {
        ui::ShowError(L"Creazione del Book GENERALE (originale) fallita");
        return false;
    }
    if (!general_->LoadFile(path))
        return false;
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
    if (!CheckGeneraleEsterni()) {
        LogLine(L"Importazione file esterni: controlli preliminari non superati", kError);
        return false;
    }
    return true;
}

bool ExternalClientsAppend::CheckGeneraleEsterni()
{
    int found = 0;
    for (int r = nGeneralRowLimit - 1; r >= nGeneralRowLimit - 9 && r >= 2 && found < 3; --r) {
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
        nCellKind = sheet->KindOfCell(nRow, c);
        switch (nCellKind) {
        case CELLKIND_NUMBER:
            generalSheet_->StoreNumber(t, c, sheet->NumberOfCell(nRow, c), f);
            break;
        case CELLKIND_TEXT:
            generalSheet_->StoreText(t, c, sheet->TextOfCell(nRow, c), f);
            break;
        case CELLKIND_BOOLEAN:
            generalSheet_->StoreFlag(t, c, sheet->FlagOfCell(nRow, c), f);
            break;
        default:
            generalSheet_->ApplyCellFormat(t, c, f);
            break;
        }
    }
    return true;
}
