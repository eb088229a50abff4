// The row pass: every data row of the report is marked with its subject's responsible and
// collaborator, gets its competence, update date, times and costs, and is copied onto its
// collaborator's own sheet.
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "app/report/report.h"
#include "app/run/cell_copy.h"
#include "app/run/client_code.h"
#include "app/run/text_case.h"
#include "framework/dbutils.h"
#include "framework/orvdate.h"
#include "framework/strhelpers.h"
#include "platform/database/dataset.h"
#include "platform/rtl/text.h"

namespace {

constexpr int kColNonMark = 8;      // a text holding "NON " drops the row
constexpr int kColDivisor = 21;     // divisor of the specific time
constexpr int kColCodeMark = 3;     // hidden on the report sheet at the end
const std::wstring kNotFoundAlias = L"ZZZ";

// The whole text as an integer (blanks around it allowed); false when it is not one.
bool TextToInt(const std::wstring &text, long long &value)
{
    std::string t = rtl::Narrow(ReportTrim(text));
    if (t.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    long long v = std::strtoll(t.c_str(), &end, 10);
    if (errno != 0 || end == t.c_str() || *end != '\0')
        return false;
    value = v;
    return true;
}

// An integer from a number cell (its integer part) or from a text that is one; 0 otherwise.
int CellInteger(SpreadsheetSheet *sheet, int row, int col)
{
    switch (sheet->KindOfCell(row, col)) {
    case CELLKIND_NUMBER: {
        double d = std::trunc(sheet->NumberOfCell(row, col));
        return std::isfinite(d) && std::fabs(d) < 2e9 ? static_cast<int>(d) : 0;
    }
    case CELLKIND_TEXT: {
        long long v = 0;
        return TextToInt(sheet->TextOfCell(row, col), v) && v > -2000000000LL && v < 2000000000LL
                   ? static_cast<int>(v)
                   : 0;
    }
    default:
        return 0;
    }
}

bool SameIgnoringCase(const std::wstring &a, const std::wstring &b)
{
    return a.size() == b.size() && run::Upper(a) == run::Upper(b);
}

} // namespace

ReportRun::Collaborator *ReportRun::CollaboratorFor(const std::wstring &alias)
{
    for (auto &c : collabs_)
        if (SameIgnoringCase(c.alias, alias))
            return &c;
    return nullptr;
}

std::wstring ReportRun::SheetNameFor(const std::wstring &alias)
{
    // A sheet name holds 1 to 31 characters, none of : \ / ? * [ ], and does not begin or end
    // with an apostrophe; two sheets may not share a name, whatever the letter case.
    std::wstring base;
    for (wchar_t ch : alias) {
        if (ch == L':' || ch == L'\\' || ch == L'/' || ch == L'?' || ch == L'*' || ch == L'[' || ch == L']' ||
            ch < 0x20)
            base += L'_';
        else
            base += ch;
    }
    while (!base.empty() && base.front() == L'\'')
        base.erase(base.begin());
    while (!base.empty() && base.back() == L'\'')
        base.pop_back();
    if (ReportTrim(base).empty())
        base = L"Vuoto";
    if (base.size() > 31)
        base.resize(31);

    auto taken = [&](const std::wstring &name) {
        // The synoptic sheets come later: their names are kept free too.
        if (SameIgnoringCase(name, L"Sinottico COLLAB") || SameIgnoringCase(name, L"Sinottico RESP"))
            return true;
        for (int i = 0; i < book_->SheetTotal(); ++i)
            if (SpreadsheetSheet *s = book_->SheetAt(i); s && SameIgnoringCase(s->SheetTitle(), name))
                return true;
        return false;
    };
    std::wstring name = base;
    for (int n = 2; taken(name); ++n) {
        std::wstring suffix = fmt::format(L" ({})", n);
        name = base.substr(0, 31 - suffix.size()) + suffix;
    }
    return name;
}

bool ReportRun::DistributeRows()
{
    collabs_.clear();
    updateDates_.reset();
    datesSaid_.clear();
    int progressMax = layout_.nRowLimit;
    Progress(0, progressMax);
    int progress = 0;
    int undecided = 0; // rows whose subject neither the name nor the code singles out

    for (int r = layout_.nFirstDataRow; r < layout_.nRowLimit; ++r) {
        if (DropRowIfMarked(r)) {
            // The row after it takes its place and is the next one looked at.
            --r;
            --layout_.nRowLimit;
            Progress(progress, --progressMax);
            continue;
        }
        Progress(++progress, progressMax);

        const std::optional<RowValues> row = ReadRowCodeAndName(r);
        if (!row)
            continue;
        Subject subject;
        const Lookup lookup = lookups_.FindSubject(*row, subject);
        if (lookup == Lookup::Failed)
            return false;
        if (lookup == Lookup::SkipRow) {
            // FindSubject has logged the row; the row stays on the report sheet as it is.
            ++undecided;
            continue;
        }
        const bool found = lookup == Lookup::Found;
        RowAmounts amounts;
        if (found) {
            if (!WriteCompetence(*row, subject, amounts) || !WriteUpdateDate(*row))
                return false;
            WriteMarks(r, subject);
            if (!WriteTimes(*row, subject, amounts))
                return false;
        } else {
            MarkNotFound(*row);
        }
        WriteAccountingLines(r);

        Collaborator *collab = CollaboratorSheetFor(found ? subject.aliasColl : kNotFoundAlias, r);
        if (!collab || !CopyToCollaborator(*collab, found, *row, amounts))
            return false;
    }
    pSheet->HideColumnAt(kColCodeMark);
    Progress(layout_.nRowLimit, layout_.nRowLimit);
    if (undecided > 0)
        host_.Memo(fmt::format(L"Righe non distribuite (soggetto anagrafico con più ricorrenze per questo "
                               L"adempimento, non individuato dal codice): {}; vedere il file di log",
                               undecided));
    return true;
}

bool ReportRun::DropRowIfMarked(int row)
{
    if (pSheet->KindOfCell(row, kColNonMark) != CELLKIND_TEXT ||
        run::Upper(pSheet->TextOfCell(row, kColNonMark)).find(L"NON ") == std::wstring::npos)
        return false;
    pSheet->RemoveRowsAt(row, row);
    return true;
}

std::optional<RowValues> ReportRun::ReadRowCodeAndName(int row)
{
    RowValues values;
    values.row = row;
    const std::wstring missing = fmt::format(L"Riga {}: campo denominazione mancante", values.Number());
    switch (pSheet->KindOfCell(row, layout_.colCodice)) {
    case CELLKIND_NUMBER:
        // A figure that is no code leaves the row without one: it is found by its name alone.
        values.code = run::CodeOfNumberCell(pSheet->NumberOfCell(row, layout_.colCodice));
        break;
    case CELLKIND_TEXT:
        // Blanks around a code are no part of it; a cell of blanks alone holds no code.
        values.code = run::CodeWithoutBlanks(pSheet->TextOfCell(row, layout_.colCodice));
        break;
    default:
        host_.Log(run::kError, missing);
        return std::nullopt;
    }
    if (pSheet->KindOfCell(row, layout_.colDenominazione) != CELLKIND_TEXT) {
        host_.Log(run::kError, missing);
        return std::nullopt;
    }
    values.name = pSheet->TextOfCell(row, layout_.colDenominazione);
    return values;
}

void ReportRun::MarkNotFound(const RowValues &row)
{
    host_.Log(run::kWarning,
              fmt::format(L"(W)Riga {}: {} soggetto mancante per questo adempimento", row.Number(), row.name));
    pSheet->StoreText(row.row, layout_.colResponsabile, L"---", formats_.fmtText);
    pSheet->StoreText(row.row, layout_.colCollaboratore, L"---", formats_.fmtText);
    pSheet->StoreText(row.row, layout_.colAdempimento, L"Ko?", formats_.fmtText);
}

bool ReportRun::WriteCompetence(const RowValues &row, const Subject &subject, RowAmounts &amounts)
{
    // The paid amount from the fees table, or the share of the yearly mandate.
    if (s_.competencesFromFile) {
        if (s_.competenzeFresh) {
            Lookup paid = lookups_.CercaImportoPagato(row, subject, amounts);
            if (paid != Lookup::Found && paid != Lookup::Failed)
                paid = lookups_.CercaCosti(row, subject, amounts);
            if (paid == Lookup::Failed)
                return false;
        }
        pSheet->StoreNumber(row.row, layout_.colCompetenze, amounts.dCompetence, formats_.fmtAmount);
        if (layout_.colCostoDiretto >= 0)
            pSheet->StoreNumber(row.row, layout_.colCostoDiretto, amounts.dDirectCost, formats_.fmtAmount);
        if (layout_.colCostoAziendale >= 0)
            pSheet->StoreNumber(row.row, layout_.colCostoAziendale, amounts.dCompanyCost, formats_.fmtAmount);
    } else if (subject.mandate) {
        amounts.dCompetence = *subject.mandate / 12 * s_.refMonth;
        pSheet->StoreNumber(row.row, layout_.colCompetenze, amounts.dCompetence, formats_.fmtAmount);
    }
    return true;
}

bool ReportRun::UpdateDatesOfRow(const RowValues &row, std::vector<std::wstring> &dates)
{
    dates.clear();
    if (!updateDates_) {
        // One read of the table serves every row: the codes compare as clients' codes do
        // ("000902" written by the dates workbook is the report's 902), which no index can.
        if (!RunSql(fmt::format(L"SELECT Codice, DataAggio FROM {}", L"DateAggiornamento"), 1)) {
            Fail(L"Query di ricerca Codice Cliente sul file date errata",
                 fmt::format(L"Riga {}: Query di ricerca Codice Cliente sul file date errata", row.Number()));
            return false;
        }
        updateDates_.emplace();
        db::DataSet *ds = db_.ActiveDataSet();
        for (ds->First(); !ds->Eof(); ds->Next())
            if (!ds->Fields(0).IsNull())
                (*updateDates_)[run::ClientCodeKey(ds->Fields(0).AsWideString())].push_back(
                    ds->Fields(1).AsWideString());
    }
    if (auto found = updateDates_->find(run::ClientCodeKey(row.code)); found != updateDates_->end())
        dates = found->second;
    return true;
}

bool ReportRun::WriteUpdateDate(const RowValues &row)
{
    if (layout_.colPrimaNota < 0)
        return true;
    std::vector<std::wstring> texts;
    if (!UpdateDatesOfRow(row, texts))
        return false;
    // The external files add their dates after the office's own, so a client may have several:
    // its books are up to date to the most recent. A text that is no date is passed over.
    OrvDate latest;
    int dates = 0;
    for (const std::wstring &text : texts) {
        OrvDate date;
        if (text.empty() || !date.ParseMaskW(text.c_str(), L"AAAA-MM-GG") || !date.IsValid())
            continue;
        if (dates++ == 0 || date.DayNumber() > latest.DayNumber())
            latest = date;
    }
    if (dates == 0) {
        pSheet->StoreText(row.row, layout_.colPrimaNota, L"no data", formats_.fmtText);
        return true;
    }
    pSheet->StoreNumber(row.row, layout_.colPrimaNota,
                        book_->SerialFromDate(latest.Year(), latest.Month(), latest.Day()), formats_.fmtDate);
    if (dates > 1 && datesSaid_.insert(run::ClientCodeKey(row.code)).second)
        host_.Log(run::kWarning,
                  fmt::format(L"(W){}: {} date di aggiornamento nella tabella DateAggiornamento: scritta la più "
                              L"recente ({})",
                              row.code, dates, latest.FormatW(L"GG/MM/AAAA")));
    return true;
}

void ReportRun::WriteMarks(int row, const Subject &subject)
{
    pSheet->StoreText(row, layout_.colResponsabile, subject.aliasResp, formats_.fmtText);
    pSheet->StoreText(row, layout_.colCollaboratore, subject.aliasColl, formats_.fmtText);
    pSheet->StoreText(row, layout_.colAdempimento, L"Ok!", formats_.fmtText);
}

bool ReportRun::WriteTimes(const RowValues &row, const Subject &subject, const RowAmounts &amounts)
{
    if (!s_.timesCostsOn)
        return true;
    ReportLookups::WorkingTime time;
    const Lookup lookup = lookups_.CercaTempo(row, subject, time);
    if (lookup == Lookup::Failed)
        return false;
    if (lookup == Lookup::Found) {
        pSheet->StoreText(row.row, layout_.colTempo, fmt::format(L"{}h:{:02d}m", time.hours, time.minutes),
                          formats_.fmtTextCentred);
        pSheet->StoreNumber(row.row, layout_.colTempoMin, time.totalMinutes, formats_.fmtCount);
        WriteCosts(pSheet, row.row, amounts);
    }
    WriteSpecificTime(row.row);
    return true;
}

void ReportRun::WriteSpecificTime(int row)
{
    if (layout_.colTempoRiga < 0)
        return;
    int minutes = pSheet->KindOfCell(row, layout_.colTempoMin) == CELLKIND_NUMBER
                      ? CellInteger(pSheet, row, layout_.colTempoMin)
                      : 0;
    int divisor = CellInteger(pSheet, row, kColDivisor);
    if (minutes == 0 || divisor == 0)
        return;
    int sec = static_cast<int>(RoundDecimals(0, minutes * 60.0 / divisor));
    if (s_.timeInSeconds)
        pSheet->StoreNumber(row, layout_.colTempoRiga, sec, formats_.fmtCountBold);
    else
        pSheet->StoreText(row, layout_.colTempoRiga, fmt::format(L"{}m : {}s", sec / 60, sec % 60),
                          formats_.fmtCountBold);
}

void ReportRun::WriteAccountingLines(int row)
{
    // A number keeps its integer value, a text that is not a number gives 0.
    pSheet->StoreNumber(row, layout_.colRigheContabili, CellInteger(pSheet, row, layout_.colRigheContabili),
                        formats_.fmtCount);
}

ReportRun::Collaborator *ReportRun::CollaboratorSheetFor(const std::wstring &alias, int row)
{
    if (Collaborator *collab = CollaboratorFor(alias))
        return collab;
    // The collaborator's sheet is made at the alias's first row, with the report's header rows.
    std::wstring sheetName = SheetNameFor(alias);
    int position = static_cast<int>(collabs_.size()) + 1;
    SpreadsheetSheet *sheet = book_->InsertSheetAt(position, sheetName);
    if (!sheet) {
        Fail(L"Oops! Qualcosa è andato storto\r\nIl nuovo foglio non è stato creato",
             fmt::format(L"Riga {}: foglio del collaboratore '{}' non creato: {}", row + 1, alias,
                         book_->ErrorText()));
        return nullptr;
    }
    collabs_.push_back({alias, sheet, layout_.nFirstDataRow});
    for (int r = 0; r <= layout_.nHeaderRow; ++r)
        CopyRow(pSheet, sheet, true, r, r);
    for (int c = 0; c <= 3; ++c)
        sheet->HideColumnAt(c);
    return &collabs_.back();
}

bool ReportRun::CopyToCollaborator(Collaborator &collab, bool found, const RowValues &row, const RowAmounts &amounts)
{
    int r = collab.nextFreeRow;
    if (!found) {
        // A subject not found for this obligation is listed once per obligation it has.
        int n = ListOtherAdempimenti(pSheet, collab.sheet, row, r);
        if (n < 0)
            return false;
        collab.nextFreeRow = r + n;
        pSheet->HideRowAt(row.row);
    } else {
        CopyRow(pSheet, collab.sheet, false, r, row.row);
        WriteCosts(collab.sheet, r, amounts);
        collab.nextFreeRow = r + 1;
    }
    return true;
}

void ReportRun::WriteCosts(SpreadsheetSheet *sheet, int row, const RowAmounts &amounts)
{
    const int direct = layout_.colCostoDiretto, company = layout_.colCostoAziendale;
    const int deltaDirect = layout_.colDeltaDiretto, deltaCompany = layout_.colDeltaAziendale;
    if (direct < 0 || company < 0 || deltaDirect < 0 || deltaCompany < 0)
        return;
    SpreadsheetFormat *f = formats_.fmtSignedAmountBold;
    sheet->ClearCells(row, row, direct, company);
    sheet->StoreNumber(row, direct, amounts.dDirectCost, f);
    sheet->StoreNumber(row, company, amounts.dCompanyCost, f);
    sheet->ClearCells(row, row, deltaDirect, deltaCompany);
    if (sheet->KindOfCell(row, layout_.colCompetenze) == CELLKIND_NUMBER && (amounts.dCompetence > 0 || s_.deltaAll)) {
        sheet->StoreNumber(row, deltaDirect, amounts.dCompetence - amounts.dDirectCost, f);
        sheet->StoreNumber(row, deltaCompany, amounts.dCompetence - amounts.dCompanyCost, f);
    }
}

bool ReportRun::CopyRow(SpreadsheetSheet *source, SpreadsheetSheet *target, bool withWidths, int targetRow,
                        int sourceRow)
{
    for (int i = 0; i < layout_.nColLimit; ++i) {
        SpreadsheetFormat *f = source->FormatOfCell(sourceRow, i);
        if (withWidths) {
            target->ShapeColumns(i, i, source->WidthOfColumn(i), formats_.fmtText);
            target->ApplyCellFormat(0, i, f);
        }
        run::CopyCellByKind(source, sourceRow, i, target, targetRow, i, f, formats_.fmtText);
    }
    return true;
}

int ReportRun::ListOtherAdempimenti(SpreadsheetSheet *source, SpreadsheetSheet *target, const RowValues &row,
                                    int firstRow)
{
    // Read whole before writing: the data set stays put while cells are written.
    std::vector<std::wstring> obligations;
    if (!lookups_.OtherAdempimenti(row, obligations))
        return -1;
    int a = firstRow;
    for (const std::wstring &obligation : obligations) {
        SpreadsheetFormat *last = nullptr;
        for (int i = 0; i < layout_.nColLimit; ++i) {
            SpreadsheetFormat *f = source->FormatOfCell(row.row, i);
            const int kind = run::CopyCellByKind(source, row.row, i, target, a, i, f, formats_.fmtText);
            last = kind == CELLKIND_NUMBER || kind == CELLKIND_TEXT || kind == CELLKIND_BOOLEAN ? f : formats_.fmtText;
        }
        target->StoreText(a, layout_.colAdempimento, obligation, last);
        ++a;
    }
    return static_cast<int>(obligations.size());
}
