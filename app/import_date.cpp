// The update-dates import: for each client code the date its books were last brought up to
// date, into the table DateAggiornamento, from one workbook or from the external files list.
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>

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
constexpr int kSlot = 0;
// The code is built in a buffer of 128 characters, the terminator included.
constexpr size_t kCodeChars = 127;
} // namespace

// With false, one workbook replaces the table; with true, each listed external file is added into
// the existing table, which is not recreated.
bool TfrmMain::ImportDateAggiornamento(bool fromExternalFiles)
{
    if (bImportBusy)
        return false;
    if (pStepper)
        pStepper->Disable(1);
    if (!fromExternalFiles) {
        // The workbook is read before the table is recreated, so a file that fails here leaves the
        // old dates in place.
        if (!PreloadImportWorkbook(*this, Form()->tbAux_FileIn->text().toStdWString()))
            return false; // a file that is no workbook leaves the stored dates alone
        if (!CreateTableFromPrototype("DateAggiornamento", "DateAggiornamento_SQLite", "date") ||
            !OpenLogFile(5, L"FASE DI IMPORTAZIONE DATE DI AGGIORNAMENTO")) {
            ReleaseImportWorkbook(*this);
            return false;
        }
        if (!RunDateAggiornamentoImport(Form()->tbAux_FileIn->text().toStdWString())) {
            ReleaseImportWorkbook(*this); // refused before the run took the workbook
            return false;
        }
        // The log is closed here only when the run succeeded.
        CloseLog(*this);
        return true;
    }

    QListWidget *list = Form()->lbExternalFiles;
    if (list->count() == 0) {
        ui::ShowError(L"Non ci sono file da importare nella lista");
        return false;
    }
    // A single log, kind 7, covers all the external files in the list.
    if (!OpenLogFile(7, L"FASE DI IMPORT. DATE DI AGGIORNAM. CLIENTI ESTERNI"))
        return false;
    // The first file whose run fails stops the loop, and the files after it are not read.
    for (int i = 0; i < list->count(); ++i) {
        if (!RunDateAggiornamentoImport(ExternalFilePath(*this, i))) {
            const std::wstring text =
                rtl::FormatW(L"Importazione fallita! File: %s", list->item(i)->text().toStdWString().c_str());
            LogLine(*this, text, kError);
            ui::ShowError(text);
            return false;
        }
    }
    CloseLog(*this);
    return true;
}

bool TfrmMain::RunDateAggiornamentoImport(const std::wstring &path)
{
    // Both checks come before the run scope, so a refusal here leaves nothing to undo.
    if (!pDatabase || !pDatabase->TableExistsW(L"Anagrafiche")) {
        ui::ShowError(L"Tabella anagrafica inesistente, l'importazione date di aggiornamento non può avvenire");
        return false;
    }
    // The external path creates no table, so in that path DateAggiornamento has to exist already.
    if (!pDatabase->TableExistsW(L"DateAggiornamento")) {
        ui::ShowError(
            L"Tabella DateAggiornamento inesistente, l'importazione date di aggiornamento non può avvenire");
        return false;
    }
    RunScope scope(*this);
    SetProgressPosition(*this, 0);
    if (!OpenImportWorkbook(*this, path))
        return false;
    OrvQueryBase *q = PrepareSlot(*this, kSlot, L"DateAggiornamento");

    if (FindFirstDataRow(true)) {
        // The range counts the rows from the first data row on: with nRow 1 and nRowLimit 100 the
        // maximum is 100.
        SetProgress(*this, 1, nRowLimit - nRow + 1);
        ShowTotalRows(*this, nRowLimit);
        ShowDoneRows(*this, 0);
        EnterImportLoop(*this);
        while (bImportBusy && nRow < nRowLimit) {
            if (RowTopStopsRun(*this, true))
                return false;
            q->Reset(false);
            // A rejected row only moves on to the next one, while a failed INSERT ends the loop;
            // the run still returns true below.
            if (ImportDateAggiornamentoRow() && !InsertBuiltRow(*this, kSlot))
                break;
            ++nRow;
        }
    }
    SetProgressPosition(*this, nRowLimit);
    DoneRowsFromTotal(*this);
    EndImportRun(*this, L"File delle date di aggiornamento", true);
    return true;
}

bool TfrmMain::ImportDateAggiornamentoRow()
{
    OrvQueryBase *q = pDatabase->Query(kSlot);
    std::wstring code;
    nCellKind = pSheet->KindOfCell(nRow, 0);
    // A numeric code is turned into an integer and padded by PaddedCode, so numeric and text codes
    // are stored as text.
    if (nCellKind == CELLKIND_NUMBER) {
        int64_t value = 0;
        if (!CodeFromNumber(pSheet->NumberOfCell(nRow, 0), value)) {
            LogRowOutcome(L"Codice cliente numerico non valido (negativo o troppo grande)", true);
            return false;
        }
        code = PaddedCode(value);
    } else if (nCellKind == CELLKIND_TEXT) {
        code = pSheet->TextOfCell(nRow, 0);
        if (CutToChars(code, kCodeChars))
            LogRowOutcome(rtl::FormatW(L"Codice cliente troncato a %d caratteri", static_cast<int>(kCodeChars)),
                          false);
    } else {
        LogRowOutcome(L"Codice cliente mancante", true);
        return false;
    }
    // A text cell can be empty, and in that case no code is available.
    if (code.empty()) {
        // The row is skipped, so it is annotated as an error.
        LogRowOutcome(L"Manca Codice cliente", true);
        return false;
    }
    q->AddText(L"Codice", code.c_str(), false);

    // The date is expected in column 2 as a spreadsheet date serial.
    nCellKind = pSheet->KindOfCell(nRow, 2);
    if (nCellKind != CELLKIND_NUMBER) {
        LogRowOutcome(L"Manca la data di aggiornamento (oppure non è numerica)", true);
        return false;
    }
    int year = 0, month = 0, day = 0;
    // When the conversion fails, the fields are set to zero, which the year test below then
    // rejects.
    if (!pBook->DateFromSerial(pSheet->NumberOfCell(nRow, 2), &year, &month, &day))
        year = month = day = 0;
    // dtScratch.Set checks the day and month as well, so a date before 1900 or an impossible date
    // both reject the row.
    if (year < 1900 || !dtScratch.Set(day, month, year)) {
        LogRowOutcome(L"Manca la data di aggiornamento oppure non è corretta", true);
        return false;
    }
    // In external mode, each row is marked with Esterno = "E".
    if (bExternalMode)
        q->AddText(L"Esterno", L"E", false);
    q->AddText(L"DataAggio", dtScratch.FormatW(L"AAAA-MM-GG"), false);
    return true;
}
