// The update-dates import: for each client code the date its books were last brought up to
// date, into the table DateAggiornamento, from one workbook or from the external files list.
#include "app/run/client_code.h"
#include "framework/apex.h"
#include "framework/querybase.h"
#include "framework/sqlite_dbutils.h"
#include "import_support.h"
#include "imports.h"
#include "platform/database/database.h"
#include "platform/rtl/format.h"
#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/ui/ui.h"

using namespace imports;
using run::kInfo;

namespace {
constexpr int kSlot = 0;
// The code is built in a buffer of 128 characters, the terminator included.
constexpr size_t kCodeChars = 127;
} // namespace

UpdateDatesImport::UpdateDatesImport(const ImportSettings &settings, OrvSQLite_DBUtils &db, ImportHost &host)
    : ImportRun(settings, &db, host,
                {.summaryName = L"File delle date di aggiornamento",
                 .logName = L"IMP_DateAggiornamento",
                 .logTitle = L"FASE DI IMPORTAZIONE DATE DI AGGIORNAMENTO",
                 .slot = kSlot,
                 .table = L"DateAggiornamento",
                 .tables = {{"DateAggiornamento", "DateAggiornamento_SQLite", "date"}}})
{
}

bool UpdateDatesImport::ImportDateAggiornamento(bool oneWorkbook)
{
    // The external files add their rows to the table as it stands, under a log of their own.
    procedure_.overList = !oneWorkbook;
    if (!oneWorkbook) {
        procedure_.logName = L"IMP_DateAggiornamento_Esterni";
        procedure_.logTitle = L"FASE DI IMPORT. DATE DI AGGIORNAM. CLIENTI ESTERNI";
        procedure_.tables.clear();
    }
    return Run();
}

bool UpdateDatesImport::Ready()
{
    if (!db_->TableExistsW(L"Anagrafiche")) {
        ui::ShowError(L"Tabella anagrafica inesistente, l'importazione date di aggiornamento non può avvenire");
        SayNotImported();
        return false;
    }
    // One workbook replaces the table: only the external files need it already there.
    if (procedure_.overList && !db_->TableExistsW(L"DateAggiornamento")) {
        ui::ShowError(
            L"Tabella DateAggiornamento inesistente, l'importazione date di aggiornamento non può avvenire");
        SayNotImported();
        return false;
    }
    return true;
}

ImportRun::Start UpdateDatesImport::FindStart()
{
    alreadyStored_ = 0;
    return FindFirstDataRow(true) ? Start::Rows : Start::NoRows;
}

void UpdateDatesImport::BeforeRows()
{
    SetProgress(1, nRowLimit - nRow + 1);
    ShowTotalRows(nRowLimit);
    ShowDoneRows(0);
}

ImportRun::Row UpdateDatesImport::ImportRow() { return ImportDateAggiornamentoRow() ? Row::Insert : Row::Skip; }

void UpdateDatesImport::AfterRows(bool)
{
    SetProgressPosition(nRowLimit);
    DoneRowsFromTotal();
    if (alreadyStored_ > 0) {
        const std::wstring line =
            alreadyStored_ == 1
                ? rtl::FormatW(L"%s: 1 riga già presente nella tabella (stesso codice e stessa data) non accodata di nuovo",
                               SummaryName().c_str())
                : rtl::FormatW(L"%s: %d righe già presenti nella tabella (stesso codice e stessa data) non accodate di nuovo",
                               SummaryName().c_str(), alreadyStored_);
        LogLine(line, kInfo);
        Memo(line);
    }
}

std::wstring UpdateDatesImport::RefusalOfRows(int inserted) const
{
    if (inserted > 0)
        return {};
    return L"File delle date di aggiornamento: nessuna riga riporta un codice cliente e una data di aggiornamento "
           L"validi: il file non è un file delle date di aggiornamento";
}

bool UpdateDatesImport::AlreadyStored(const std::wstring &code, const std::wstring &date)
{
    // Codes are compared as the report looks them up: a code of digits by the number it writes.
    const std::string sql = rtl::Narrow(rtl::FormatW(L"SELECT 1 FROM DateAggiornamento WHERE %s AND DataAggio='%s' LIMIT 1",
                                                     run::ClientCodeCondition(L"Codice", code).c_str(),
                                                     QuoteSqlText(date).c_str()));
    db::ResultSet rows;
    if (!db_->Connection().Query(sql, rows))
        return false; // the INSERT that follows meets the same fault and says it
    return rows.RowCount() > 0;
}

bool UpdateDatesImport::ImportDateAggiornamentoRow()
{
    OrvQueryBase *q = Query();
    std::wstring code;
    nCellKind = CellKindAt(nRow, 0);
    if (nCellKind == CELLKIND_NUMBER) {
        int64_t value = 0;
        if (!CodeFromNumber(CellNumber(nRow, 0), value)) {
            LogRowOutcome(L"Codice cliente numerico non valido (negativo o troppo grande)", true);
            return false;
        }
        code = PaddedCode(value);
    } else if (nCellKind == CELLKIND_TEXT) {
        // Blanks around a code are no part of it: the code is cut to its buffer without them.
        code = run::CodeWithoutBlanks(CellText(nRow, 0));
        if (CutToChars(code, kCodeChars))
            LogRowOutcome(rtl::FormatW(L"Codice cliente troncato a %d caratteri", static_cast<int>(kCodeChars)), false);
    } else {
        LogRowOutcome(L"Codice cliente mancante", true);
        return false;
    }
    if (code.empty()) {
        // Also a code of blanks alone. The row is skipped, so it is annotated as an error.
        LogRowOutcome(L"Manca Codice cliente", true);
        return false;
    }
    q->AddText(L"Codice", code.c_str(), false);

    nCellKind = CellKindAt(nRow, 2);
    if (nCellKind != CELLKIND_NUMBER) {
        LogRowOutcome(L"Manca la data di aggiornamento (oppure non è numerica)", true);
        return false;
    }
    int year = 0, month = 0, day = 0;
    if (!Book()->DateFromSerial(CellNumber(nRow, 2), &year, &month, &day))
        year = month = day = 0;
    if (year < 1900 || !date_.Set(day, month, year)) {
        LogRowOutcome(L"Manca la data di aggiornamento oppure non è corretta", true);
        return false;
    }
    const std::wstring date = date_.FormatW(L"AAAA-MM-GG");
    // The external files add to what is stored: the same file given twice, or a date two files
    // share, must not store a client's date twice.
    if (procedure_.overList && AlreadyStored(code, date)) {
        ++alreadyStored_;
        return false;
    }
    // The external files' rows are marked, whatever order the page was filled in.
    if (procedure_.overList)
        q->AddText(L"Esterno", L"E", false);
    q->AddText(L"DataAggio", date.c_str(), false);
    return true;
}
