// The external clients append: the data rows of every listed external workbook copied to the
// end of sheet 0 of the general workbook, marked "E", saved once when all went in.
#include <QLineEdit>
#include <QListWidget>
#include <filesystem>

#include "framework/winstepper.h"
#include "import_frame.h"
#include "import_support.h"
#include "platform/rtl/filelookup.h"
#include "platform/rtl/format.h"
#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/ui/ui.h"
#include "ui_zt_interface_frm.h"
#include "zt_interface_frm.h"

using namespace imports;

namespace {
// The sheet pointer is cleared first and the book is then disposed; because of the null check,
// this also works after an open that stopped halfway or never began.
void ReleaseGenerale(TfrmMain &form)
{
    form.pGeneralSheet = nullptr;
    if (form.pGeneralBook) {
        form.pGeneralBook->Dispose();
        form.pGeneralBook = nullptr;
    }
}
} // namespace

bool TfrmMain::ImportEsterni()
{
    if (bImportBusy)
        return false;
    if (pStepper)
        pStepper->Disable(1);
    QListWidget *list = Form()->lbExternalFiles;
    if (list->count() == 0) {
        ui::ShowError(L"Non ci sono file da importare nella lista");
        return false;
    }
    // The log is opened before the general workbook, so that a failed open can still be logged.
    if (!OpenLogFile(6, L"FASE DI ACCODAMENTI DATI DEI CLIENTI ESTERNI"))
        return false;
    if (!OpenGenerale()) {
        ui::ShowError(L"Errore in apertura del file GENERALE_XXXX");
        ReleaseGenerale(*this);
        return false;
    }

    bool ok = true;
    // ok stops the loop at the first file that fails, and nothing is saved afterwards.
    for (int i = 0; ok && i < list->count(); ++i) {
        if (!AppendExternalWorkbook(ExternalFilePath(*this, i))) {
            const std::wstring text =
                rtl::FormatW(L"Importazione fallita! File: %s", list->item(i)->text().toStdWString().c_str());
            LogLine(*this, text, kError);
            ui::ShowError(text);
            ok = false;
        }
    }
    if (ok) {
        // Saved through a temporary file renamed over the original: a failed save leaves the
        // general workbook as it was, and the run says so instead of passing for done.
        const std::wstring path = Form()->tbMainFile->text().toStdWString();
        // The save is done only when every file was appended, and it goes back to the same path it
        // was loaded from.
        if (!pGeneralBook->SaveFile(path)) {
            const std::wstring text = rtl::FormatW(
                L"Salvataggio del file 'Generale' non riuscito: il file non è stato modificato\r\n%s",
                pGeneralBook->ErrorText().c_str());
            LogLine(*this, text, kError);
            ui::ShowError(text);
            ok = false;
        }
    }
    if (!ok)
        AppendUser(std::wstring(L"Accodamento dei clienti esterni NON eseguito: il file 'Generale' non è stato modificato"));
    // The general workbook is released on every path, whether saved or not.
    ReleaseGenerale(*this);
    CloseLog(*this);
    return ok;
}

bool TfrmMain::OpenGenerale()
{
    const std::wstring path = Form()->tbMainFile->text().toStdWString();
    std::error_code ec;
    // The error_code overload makes a failed check count as false instead of throwing.
    if (path.empty() || !std::filesystem::is_regular_file(rtl::Narrow(path), ec)) {
        ui::ShowError(L"Il file 'Generale' dichiarato non esiste");
        Form()->tbMainFile->setFocus();
        return false;
    }
    pGeneralBook = CreateBookForPath(path);
    if (pGeneralBook == nullptr) {
        ui::ShowError(L"Creazione del Book GENERALE (originale) fallita");
        return false;
    }
    // A failed load returns without a message of its own here; the caller shows a general opening
    // error.
    if (!pGeneralBook->LoadFile(path))
        return false;
    pGeneralSheet = pGeneralBook->SheetAt(0);
    if (pGeneralSheet == nullptr) {
        ui::ShowError(L"Errore in apertura del foglio ZERO del GENERALE_XXXX");
        return false;
    }
    nGeneralRowLimit = pGeneralSheet->RowLimit();
    nGeneralColLimit = pGeneralSheet->ColumnLimit();
    nGeneralNextRow = 1;
    // Column 1 is scanned upward from nGeneralRowLimit for the last cell that is not empty, and
    // writing resumes on the row after it: a last filled row of 57 gives 58, and an empty column
    // gives 1, which keeps row 0.
    for (int r = nGeneralRowLimit; r >= 1; --r) {
        const int kind = pGeneralSheet->KindOfCell(r, 1);
        if (kind != CELLKIND_EMPTY && kind != CELLKIND_BLANK) {
            nGeneralNextRow = r + 1;
            break;
        }
    }
    if (!CheckGeneraleEsterni()) {
        LogLine(*this, L"Importazione file esterni: controlli preliminari non superati", kError);
        return false;
    }
    return true;
}

bool TfrmMain::CheckGeneraleEsterni()
{
    int found = 0;
    // Up to nine rows are looked at, from nGeneralRowLimit - 1 downward and never below row 2, and
    // the count stops at three: with a limit of 100, rows 99 to 91 are checked.
    for (int r = nGeneralRowLimit - 1; r >= nGeneralRowLimit - 9 && r >= 2 && found < 3; --r) {
        const int kind = pGeneralSheet->KindOfCell(r, 0);
        if ((kind == CELLKIND_TEXT || kind > CELLKIND_BLANK) && pGeneralSheet->TextOfCell(r, 0) == L"E")
            ++found;
    }
    if (found == 0)
        return true;
    return ui::AskYesNo(L"Attenzione",
                        L"Il file 'Generale' contiene già righe di 'Esterni'\r\nProseguo ugualmente l'importazione?");
}

bool TfrmMain::AppendExternalWorkbook(const std::wstring &path)
{
    RunScope scope(*this);
    if (!OpenImportWorkbook(*this, path))
        return false;
    SetProgressPosition(*this, 0);
    // Row 0 of each external workbook is skipped, so copying starts at row 1.
    nRow = 1;
    nRowLimit = pSheet->RowLimit();
    nColLimit = pSheet->ColumnLimit();
    SetProgress(*this, 1, nRowLimit - nRow + 1);
    ShowTotalRows(*this, nRowLimit);
    ShowDoneRows(*this, 0);

    // With a column count that differs from the general workbook, the error is shown but no row is
    // copied and true is still returned, so the next file goes ahead.
    if (nColLimit != nGeneralColLimit) {
        ui::ShowError(rtl::FormatW(L"File %s: n. Col. incongruente con il file GENERALE_XXXX", path.c_str()));
    } else {
        EnterImportLoop(*this);
        while (bImportBusy && nRow < nRowLimit) {
            if (RowTopStopsRun(*this, false))
                return false;
            AppendExternalRow();
            // The target row in the general workbook moves on by one for each source row that is
            // copied.
            ++nGeneralNextRow;
            ++nRow;
        }
        SetProgressPosition(*this, nRowLimit);
    }
    EndImportRun(*this, L"Files delle contabilità esterne", true);
    return true;
}

bool TfrmMain::AppendExternalRow()
{
    const int t = nGeneralNextRow;
    // Column 0 always gets the marker in place of the source's column 0, formatted like column 1
    // of the row above.
    pGeneralSheet->StoreText(t, 0, L"E", pGeneralSheet->FormatOfCell(t - 1, 1));
    for (int c = 1; c < nColLimit; ++c) {
        // Each cell takes its format from the row above in the general workbook, so the appended
        // rows look like the last existing row.
        SpreadsheetFormat *f = pGeneralSheet->FormatOfCell(t - 1, c);
        nCellKind = pSheet->KindOfCell(nRow, c);
        switch (nCellKind) {
        case CELLKIND_NUMBER:
            pGeneralSheet->StoreNumber(t, c, pSheet->NumberOfCell(nRow, c), f);
            break;
        case CELLKIND_TEXT:
            pGeneralSheet->StoreText(t, c, pSheet->TextOfCell(nRow, c), f);
            break;
        case CELLKIND_BOOLEAN:
            pGeneralSheet->StoreFlag(t, c, pSheet->FlagOfCell(nRow, c), f);
            break;
        default:
            // Empty cells, and cells of any other kind, receive only the format, with no value.
            pGeneralSheet->ApplyCellFormat(t, c, f);
            break;
        }
    }
    return true;
}
