// The synoptic sheets, the per-responsible table SinotticaResp and the total rows.
#include <cmath>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "app/report/report.h"
#include "app/run/text_case.h"
#include "app/run/table_prototypes.h"
#include "framework/apex.h"
#include "framework/dbutils.h"
#include "framework/strhelpers.h"
#include "platform/database/dataset.h"
#include "platform/ui/ui.h"

// The column letters of the sheet column index col, as the SUM and INT formulas of WriteTotalRows
// name the column.
std::wstring ReportRun::Letters(int col)
{
    return xlColumn_.ColumnNameW(col);
}

// Inserts the sheet at index and keeps it as the collaborator sheet (index 1) or the responsible
// sheet (any other index); AddCollabSynopticRow, AddCollabTotals and FillRespSheet write through
// these pointers, so this must run first. Columns 0 to 4 get the same headers on both sheets.
bool ReportRun::MakeSynopticSheet(const std::wstring &name, int index)
{
    SpreadsheetSheet *sheet = book_->InsertSheetAt(index, name);
    // On failure no pointer is set and no header is written.
    if (!sheet) {
        Fail(fmt::format(L"Impossibile creare il foglio '{}'", name),
             fmt::format(L"Foglio '{}' non creato: {}", name, book_->ErrorText()));
        return false;
    }
    std::wstring title;
    if (index == 1) {
        title = L"Collaboratore";
        pSheetCollab = sheet;
        // Columns 5 to 8 receive the four periodicity counts that AddCollabSynopticRow stores from
        // CountPeriodicity.
        if (s_.jobType == kJobDeclarations) {
            const wchar_t *heads[] = {L"Mensili", L"Trimestrali", L"TS", L"Altre"};
            for (int c = 0; c < 4; ++c)
                sheet->StoreText(0, 5 + c, heads[c], formats_.fmtHeader);
        } else if (s_.timesCostsOn) {
            // Column 5 receives the "2h:15m" text and column 6 the raw minutes, as
            // AddCollabSynopticRow writes them.
            sheet->StoreText(0, 5, L"Tempo", formats_.fmtHeader);
            sheet->StoreText(0, 6, L"Tempo Min.", formats_.fmtHeader);
            // A negative colTempoRiga means the column is absent.
            if (layout_.colTempoRiga >= 0) {
                sheet->StoreText(0, layout_.colTempoRiga, L"Tempo Riga", formats_.fmtHeader);
                sheet->ShapeColumns(layout_.colTempoRiga, layout_.colTempoRiga, 12);
            }
        }
    } else {
        title = L"Responsabile";
        pSheetResp = sheet;
        // The responsible table is built before any report sheet adds to it; on failure this sheet
        // is left without headers.
        if (!FillRespTable())
            return false;
    }
    // Each ShapeColumns call gives the columns from first to last one width.
    sheet->ShapeColumns(0, 0, 5);
    sheet->StoreText(0, 0, L"Nr.", formats_.fmtHeader);
    sheet->ShapeColumns(1, 1, 65);
    sheet->StoreText(0, 1, title, formats_.fmtHeader);
    sheet->ShapeColumns(2, 4, 15);
    sheet->StoreText(0, 2, L"Righe contabili", formats_.fmtHeader);
    sheet->StoreText(0, 3, L"Competenze", formats_.fmtHeader);
    sheet->StoreText(0, 4, L"Num.Posizioni", formats_.fmtHeader);
    return true;
}

bool ReportRun::FillRespTable()
{
    // Dropped so that Recreate builds the table anew from its prototype, holding no row of an
    // earlier run.
    if (db_.TableExists("SinotticaResp"))
        db_.DropTable("SinotticaResp");
    if (!TablePrototypes(db_, s_.patternFolder).Recreate("SinotticaResp", "SinotticaResp_SQLite", "srp")) {
        Fail(L"Tab. Sinottica Resp: Errore in creazione", L"");
        return false;
    }
    // One row per responsible alias, whatever the spellings of the name under it; a spelling
    // that carries the short form in parentheses is preferred.
    if (!RunSql(L"INSERT INTO SinotticaResp (Alias_resp, Responsabile) SELECT Alias_resp, "
                L"COALESCE(MIN(CASE WHEN instr(Responsabile, '(') > 0 THEN Responsabile END), MIN(Responsabile)) "
                L"FROM Anagrafiche GROUP BY Alias_resp ORDER BY Alias_resp",
                0)) {
        Fail(L"Tab. Sinottica Resp: Errore in creazione", L"Tab. Sinottica Resp: riempimento fallito");
        return false;
    }
    // Every row is read and its new text collected before any UPDATE runs, so no statement runs
    // while this result set is walked.
    if (!RunSql(L"SELECT progr, Responsabile FROM SinotticaResp ORDER BY PROGR", 1, 0)) {
        Fail(L"Tab. Sinottica Resp: Errore in creazione", L"Tab. Sinottica Resp: lettura fallita");
        return false;
    }
    // The display text: the short form in parentheses, or "!" before a name without one.
    struct Update {
        long long progr;
        std::wstring text;
    };
    std::vector<Update> updates;
    db::DataSet *ds = db_.Query(0)->DataSet();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        std::wstring text = ds->Fields(1).AsWideString();
        // "Mario Rossi (MR)" becomes "MR", "Rossi (MR" with no closing parenthesis becomes "MR",
        // and "Mario Rossi" becomes "!Mario Rossi".
        size_t open = text.find(L'(');
        if (open != std::wstring::npos) {
            text.erase(0, open + 1);
            if (size_t close = text.find(L')'); close != std::wstring::npos)
                text.erase(close);
        } else {
            text.insert(text.begin(), L'!');
        }
        updates.push_back({ds->Fields(0).AsLargeInt(), text});
    }
    for (const Update &u : updates) {
        std::wstring sql = fmt::format(L"UPDATE SinotticaResp SET Responsabile='{}' WHERE Progr={}",
                                       QuoteSqlText(u.text), u.progr);
        if (!RunSql(sql, 0)) {
            Fail(L"Tab. Sinottica Resp: Errore in creazione", L"Tab. Sinottica Resp: aggiornamento fallito");
            return false;
        }
    }
    return true;
}

// Counts the data rows from nFirstDataRow up to rowLimit (exclusive) by the text of column 7,
// upper-cased. The tests run in order: a text holding both "MENS" and "TRIM" counts as monthly.
// "TS" counts only at the start of the text. A non-text or empty cell counts as other.
ReportRun::Counts ReportRun::CountPeriodicity(SpreadsheetSheet *sheet, int rowLimit)
{
    Counts counts;
    for (int j = layout_.nFirstDataRow; j < rowLimit; ++j) {
        std::wstring text =
            sheet->KindOfCell(j, 7) == CELLKIND_TEXT ? run::Upper(sheet->TextOfCell(j, 7)) : std::wstring();
        if (text.find(L"MENS") != std::wstring::npos)
            ++counts.monthly;
        else if (text.find(L"TRIM") != std::wstring::npos)
            ++counts.quarterly;
        else if (text.rfind(L"TS", 0) == 0)
            ++counts.ts;
        else
            ++counts.other;
    }
    return counts;
}

// j is the 0-based row of the totals. The sums run from 1-based row first down to 1-based row j,
// which is the row just above the totals. Example: nHeaderRow 0 gives first 2; data in 0-based
// rows 1 to 4 and j 5 give "=SUM(C2:C5)". With j 1, directly below that header, noRows holds and 0
// is stored instead.
bool ReportRun::WriteTotalRows(SpreadsheetSheet *sheet, int j)
{
    const int first = layout_.nHeaderRow + 2;  // 1-based number of the first data row
    // A sheet without data rows ("ZZZ" when no subject had another obligation, a report of a header
    // alone) has its totals right below the header: a sum down to the row above would end above its
    // own row and take in its own cell, which every reader refuses as a circular reference. The
    // total of no rows is 0, written as the number itself: right in every reader without
    // recalculation, and no formula is left to refer to a cell of its own row.
    const bool noRows = j < first;
    bool ok = true;
    // The store is evaluated before "&& ok", so every later total is still attempted after one has
    // failed.
    auto total = [&](int row, int col, SpreadsheetFormat *f, const std::wstring &formula) {
        ok = (noRows ? sheet->StoreNumber(row, col, 0, f) : sheet->StoreFormula(row, col, formula, f)) && ok;
    };
    auto sum = [&](int col, SpreadsheetFormat *f, int from) {
        // A negative column is one the layout lacks, so it gets no total.
        if (col < 0)
            return;
        std::wstring l = Letters(col);
        total(j, col, f, fmt::format(L"=SUM({}{}:{}{})", l, from, l, j));
    };
    sum(layout_.colRigheContabili, formats_.fmtCountBold, first);
    sum(layout_.colCompetenze, formats_.fmtAmountBold, first);
    if (s_.timesCostsOn && layout_.colTempo >= 0 && layout_.colTempoMin >= 0) {
        sum(layout_.colTempoMin, formats_.fmtCountBold, first);
        std::wstring m = Letters(layout_.colTempoMin), t = Letters(layout_.colTempo);
        // The minutes total sits in 1-based row j+1, which is the totals row itself. The hours go
        // there and the leftover minutes go one row below. Example: 135 minutes gives 2 in the
        // totals row and 15, marked "[min]", beneath it.
        total(j, layout_.colTempo, formats_.fmtCountBold, fmt::format(L"=INT({}{}/60)", m, j + 1));
        total(j + 1, layout_.colTempo, formats_.fmtCountBold, fmt::format(L"={}{} - ({}{}*60)", m, j + 1, t, j + 1));
        sheet->StoreText(j + 1, layout_.colTempo + 1, L"[min]", formats_.fmtCountBold);
        // On the report sheet these four start at row 2 whatever the header row: above it these
        // appended columns hold nothing but their empty header cells.
        const int costsFrom = sheet == pSheet ? 2 : first;
        for (int c : {layout_.colCostoDiretto, layout_.colCostoAziendale, layout_.colDeltaDiretto,
                      layout_.colDeltaAziendale})
            sum(c, formats_.fmtSignedAmountBold, costsFrom);
    }
    // One failure message covers all the stores of the totals.
    if (!ok)
        Fail(L"Impossibile scrivere le righe dei totali", L"Righe dei totali non scritte: " + book_->ErrorText());
    return ok;
}

// Appends one row for the report sheet at the collaborator sheet's RowLimit: its title, its summed
// lines and amounts, its count of data rows and, depending on the job, either its minutes or its
// periodicity counts. Each data row that holds a responsible alias also adds to that alias's row
// in SinotticaResp, which FillRespTable must have filled. The "ZZZ" sheet counts here but adds
// nothing to any responsible.
bool ReportRun::AddCollabSynopticRow(SpreadsheetSheet *sheet, int dataEnd, const Counts &counts)
{
    const int r = pSheetCollab->RowLimit();
    const std::wstring name = sheet->SheetTitle();
    // r serves both as the row and as its ordinal "r)".
    pSheetCollab->StoreText(r, 0, fmt::format(L"{})", r), formats_.fmtHeader);
    pSheetCollab->StoreText(r, 1, name, formats_.fmtText);

    const bool notFoundSheet = name == L"ZZZ";
    long long lines = 0, minutes = 0;
    double amount = 0;
    // Only the data rows count: title, header and total rows add nothing.
    for (int i = layout_.nFirstDataRow; i < dataEnd; ++i) {
        long long rowLines = 0;
        // A lines cell that is not a number counts as 0; a number is truncated toward zero, so 3.9
        // gives 3.
        if (sheet->KindOfCell(i, layout_.colRigheContabili) == CELLKIND_NUMBER)
            rowLines = static_cast<long long>(std::trunc(sheet->NumberOfCell(i, layout_.colRigheContabili)));
        double rowAmount = sheet->KindOfCell(i, layout_.colCompetenze) == CELLKIND_NUMBER
                               ? sheet->NumberOfCell(i, layout_.colCompetenze)
                               : 0.0;
        lines += rowLines;
        amount += rowAmount;
        if (s_.timesCostsOn && layout_.colTempoMin >= 0 &&
            sheet->KindOfCell(i, layout_.colTempoMin) == CELLKIND_NUMBER)
            minutes += static_cast<long long>(std::trunc(sheet->NumberOfCell(i, layout_.colTempoMin)));
        // Rows whose responsible cell is not text are still summed above; they only skip the
        // responsible update.
        if (notFoundSheet || sheet->KindOfCell(i, layout_.colResponsabile) != CELLKIND_TEXT)
            continue;
        std::wstring alias = sheet->TextOfCell(i, layout_.colResponsabile);
        // Every space is removed before the alias is compared with Alias_Resp. An alias with no
        // matching row updates nothing, and the statement still succeeds.
        RemoveCharW(alias, L' ');
        if (alias.empty())
            continue;
        // The amount is written with two decimals, so Compensi adds amounts rounded to cents,
        // while column 3 of this sheet adds the unrounded ones.
        std::wstring sql = fmt::format(L"UPDATE SinotticaResp SET Posizioni = Posizioni + 1, RigheContabili = "
                                       L"RigheContabili + {}, Compensi = Compensi + {:.2f} WHERE Alias_Resp='{}'",
                                       rowLines, rowAmount, QuoteSqlText(alias));
        if (!RunSql(sql, 0)) {
            Fail(L"Query aggiornamento Responsabile sbagliata!", L"");
            return false;
        }
    }
    pSheetCollab->StoreNumber(r, 2, static_cast<double>(lines), formats_.fmtCount);
    pSheetCollab->StoreNumber(r, 3, amount, formats_.fmtAmount);
    // Every row between nFirstDataRow and dataEnd counts as a position; a dataEnd before the first
    // data row gives 0 rather than a negative count.
    pSheetCollab->StoreNumber(r, 4, std::max(0, dataEnd - layout_.nFirstDataRow), formats_.fmtCount);
    if (s_.timesCostsOn && s_.jobType != kJobDeclarations) {
        // 135 minutes is written as "2h:15m".
        pSheetCollab->StoreText(r, 5, fmt::format(L"{}h:{:02d}m", minutes / 60, minutes % 60),
                                formats_.fmtTextCentred);
        pSheetCollab->StoreNumber(r, 6, static_cast<double>(minutes), formats_.fmtCountBold);
    }
    // Declarations runs never write the time columns, so columns 5 and 6 hold only these counts.
    if (s_.jobType == kJobDeclarations) {
        pSheetCollab->StoreNumber(r, 5, counts.monthly, formats_.fmtCount);
        pSheetCollab->StoreNumber(r, 6, counts.quarterly, formats_.fmtCount);
        pSheetCollab->StoreNumber(r, 7, counts.ts, formats_.fmtCount);
        pSheetCollab->StoreNumber(r, 8, counts.other, formats_.fmtCount);
    }
    return true;
}

// The totals go in the first free row a. They sum 1-based rows 2 to a, which are the 0-based rows
// 1 to a-1, below the header. Example: a 4 writes "=SUM(C2:C4)" into 0-based row 4. With a at 2 or
// less there are fewer than two collaborator rows; no totals are written and a warning is shown.
void ReportRun::AddCollabTotals()
{
    host_.Memo(L"Calcolo dei totali nel sinottico collaboratori...");
    const int a = pSheetCollab->RowLimit();
    if (a <= 2) {
        ui::ShowWarning(L"Il foglio sinottico 'COLLABORATORI' contiene meno di due righe!");
    } else {
        pSheetCollab->StoreFormula(a, 2, fmt::format(L"=SUM(C2:C{})", a), formats_.fmtCountBold);
        pSheetCollab->StoreFormula(a, 3, fmt::format(L"=SUM(D2:D{})", a), formats_.fmtAmountBold);
        pSheetCollab->StoreFormula(a, 4, fmt::format(L"=SUM(E2:E{})", a), formats_.fmtCountBold);
        if (s_.jobType == kJobDeclarations) {
            pSheetCollab->StoreFormula(a, 5, fmt::format(L"=SUM(F2:F{})", a), formats_.fmtCountBold);
            pSheetCollab->StoreFormula(a, 6, fmt::format(L"=SUM(G2:G{})", a), formats_.fmtAmountBold);
        }
    }
    // With competences not shown, column 3 is emptied on every row, totals included, and then
    // hidden.
    if (!s_.showCompet) {
        pSheetCollab->ClearCells(0, pSheetCollab->RowLimit(), 3, 3);
        pSheetCollab->HideColumnAt(3);
    }
}

// Writes one row per SinotticaResp row, sorted by display text, from row 1 on, and puts the totals
// in row i+1 over 1-based rows 2 to i+1. If the query fails, i stays 0 and only the warning
// follows.
void ReportRun::FillRespSheet()
{
    host_.Memo(L"Compilazione sinottico responsabili...");
    int i = 0;
    if (RunSql(L"SELECT * FROM SinotticaResp ORDER BY Responsabile", 1)) {
        db::DataSet *ds = db_.ActiveDataSet();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            ++i;
            pSheetResp->StoreText(i, 0, fmt::format(L"{})", i), formats_.fmtHeader);
            pSheetResp->StoreText(i, 1, ds->FieldByName("Responsabile").AsWideString(), formats_.fmtText);
            pSheetResp->StoreNumber(i, 2, ds->FieldByName("RigheContabili").AsInteger(), formats_.fmtCount);
            // The stored amount, cents included.
            pSheetResp->StoreNumber(i, 3, ds->FieldByName("Compensi").AsFloat(), formats_.fmtAmount);
            pSheetResp->StoreNumber(i, 4, ds->FieldByName("Posizioni").AsInteger(), formats_.fmtCount);
        }
    }
    // Fewer than two responsibles get no totals row.
    if (i < 2) {
        ui::ShowWarning(L"Il foglio sinottico 'RESPONSABILI' contiene meno di due righe!");
    } else {
        pSheetResp->StoreFormula(i + 1, 2, fmt::format(L"=SUM(C2:C{})", i + 1), formats_.fmtCountBold);
        pSheetResp->StoreFormula(i + 1, 3, fmt::format(L"=SUM(D2:D{})", i + 1), formats_.fmtAmountBold);
        pSheetResp->StoreFormula(i + 1, 4, fmt::format(L"=SUM(E2:E{})", i + 1), formats_.fmtCountBold);
    }
    if (!s_.showCompet) {
        pSheetResp->ClearCells(0, pSheetResp->RowLimit(), 3, 3);
        pSheetResp->HideColumnAt(3);
    }
}
