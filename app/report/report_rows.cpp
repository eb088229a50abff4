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
#include "framework/apex.h"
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
    lookupFailed_ = false;
    updateDates_.reset();
    datesSaid_.clear();
    int progressMax = nRowLimit;
    Progress(0, progressMax);
    int progress = 0;
    int undecided = 0; // rows whose subject neither the name nor the code singles out

    for (nRow = nFirstDataRow; nRow < nRowLimit; ++nRow) {
        dCompetence = dDirectCost = dCompanyCost = 0;
        if (DropRowIfMarked(progressMax)) {
            Progress(progress, progressMax);
            continue;
        }
        Progress(++progress, progressMax);

        std::wstring name;
        if (!ReadRowCodeAndName(name))
            continue;
        Subject subject;
        const Lookup lookup = FindSubject(name, subject);
        if (lookup == Lookup::Failed)
            return false;
        if (lookup == Lookup::SkipRow) {
            // FindSubject has logged the row; the row stays on the report sheet as it is.
            ++undecided;
            continue;
        }
        const bool found = lookup == Lookup::Found;
        if (found) {
            if (!WriteCompetence(subject) || !WriteUpdateDate())
                return false;
            WriteMarks(subject);
            if (!WriteTimes(subject))
                return false;
        } else {
            MarkNotFound(name);
        }
        WriteAccountingLines();

        Collaborator *collab = CollaboratorSheetFor(found ? subject.aliasColl : kNotFoundAlias);
        if (!collab || !CopyToCollaborator(*collab, found, name))
            return false;
    }
    pSheet->HideColumnAt(kColCodeMark);
    Progress(nRowLimit, nRowLimit);
    if (undecided > 0)
        host_.Memo(fmt::format(L"Righe non distribuite (soggetto anagrafico con più ricorrenze per questo "
                               L"adempimento, non individuato dal codice): {}; vedere il file di log",
                               undecided));
    return true;
}

bool ReportRun::DropRowIfMarked(int &progressMax)
{
    if (pSheet->KindOfCell(nRow, kColNonMark) != CELLKIND_TEXT ||
        run::Upper(pSheet->TextOfCell(nRow, kColNonMark)).find(L"NON ") == std::wstring::npos)
        return false;
    // The row after it takes its place and is the next one looked at.
    pSheet->RemoveRowsAt(nRow, nRow);
    --nRow;
    --nRowLimit;
    --progressMax;
    return true;
}

bool ReportRun::ReadRowCodeAndName(std::wstring &name)
{
    const std::wstring missing = fmt::format(L"Riga {}: campo denominazione mancante", nRow + 1);
    switch (pSheet->KindOfCell(nRow, colCodice)) {
    case CELLKIND_NUMBER:
        // A figure that is no code leaves the row without one: it is found by its name alone.
        sRowCode = run::CodeOfNumberCell(pSheet->NumberOfCell(nRow, colCodice));
        break;
    case CELLKIND_TEXT:
        sRowCode = pSheet->TextOfCell(nRow, colCodice);
        break;
    default:
        host_.Log(run::kError, missing);
        return false;
    }
    if (pSheet->KindOfCell(nRow, colDenominazione) != CELLKIND_TEXT) {
        host_.Log(run::kError, missing);
        return false;
    }
    name = pSheet->TextOfCell(nRow, colDenominazione);
    return true;
}

void ReportRun::MarkNotFound(const std::wstring &name)
{
    host_.Log(run::kWarning, fmt::format(L"(W)Riga {}: {} soggetto mancante per questo adempimento", nRow + 1, name));
    pSheet->StoreText(nRow, colResponsabile, L"---", fmtText);
    pSheet->StoreText(nRow, colCollaboratore, L"---", fmtText);
    pSheet->StoreText(nRow, colAdempimento, L"Ko?", fmtText);
}

bool ReportRun::WriteCompetence(const Subject &subject)
{
    // The paid amount from the fees table, or the share of the yearly mandate.
    if (s_.competencesFromFile) {
        if (s_.competenzeFresh && !CercaImportoPagato(subject) && !lookupFailed_)
            CercaCosti(subject);
        if (lookupFailed_)
            return false;
        pSheet->StoreNumber(nRow, colCompetenze, dCompetence, fmtAmount);
        if (colCostoDiretto >= 0)
            pSheet->StoreNumber(nRow, colCostoDiretto, dDirectCost, fmtAmount);
        if (colCostoAziendale >= 0)
            pSheet->StoreNumber(nRow, colCostoAziendale, dCompanyCost, fmtAmount);
    } else if (subject.mandate) {
        dCompetence = *subject.mandate / 12 * s_.refMonth;
        pSheet->StoreNumber(nRow, colCompetenze, dCompetence, fmtAmount);
    }
    return true;
}

bool ReportRun::UpdateDatesOfRow(std::vector<std::wstring> &dates)
{
    dates.clear();
    if (!updateDates_) {
        // One read of the table serves every row: the codes compare as clients' codes do
        // ("000902" written by the dates workbook is the report's 902), which no index can.
        if (!RunSql(fmt::format(L"SELECT Codice, DataAggio FROM {}", L"DateAggiornamento"), 1)) {
            Fail(L"Query di ricerca Codice Cliente sul file date errata",
                 fmt::format(L"Riga {}: Query di ricerca Codice Cliente sul file date errata", nRow + 1));
            return false;
        }
        updateDates_.emplace();
        db::DataSet *ds = db_.ActiveDataSet();
        for (ds->First(); !ds->Eof(); ds->Next())
            if (!ds->Fields(0).IsNull())
                (*updateDates_)[run::ClientCodeKey(ds->Fields(0).AsWideString())].push_back(
                    ds->Fields(1).AsWideString());
    }
    if (auto found = updateDates_->find(run::ClientCodeKey(sRowCode)); found != updateDates_->end())
        dates = found->second;
    return true;
}

bool ReportRun::WriteUpdateDate()
{
    if (colPrimaNota < 0)
        return true;
    std::vector<std::wstring> texts;
    if (!UpdateDatesOfRow(texts))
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
        pSheet->StoreText(nRow, colPrimaNota, L"no data", fmtText);
        return true;
    }
    pSheet->StoreNumber(nRow, colPrimaNota, book_->SerialFromDate(latest.Year(), latest.Month(), latest.Day()),
                        fmtDate);
    if (dates > 1 && datesSaid_.insert(run::ClientCodeKey(sRowCode)).second)
        host_.Log(run::kWarning,
                  fmt::format(L"(W){}: {} date di aggiornamento nella tabella DateAggiornamento: scritta la più "
                              L"recente ({})",
                              sRowCode, dates, latest.FormatW(L"GG/MM/AAAA")));
    return true;
}

void ReportRun::WriteMarks(const Subject &subject)
{
    pSheet->StoreText(nRow, colResponsabile, subject.aliasResp, fmtText);
    pSheet->StoreText(nRow, colCollaboratore, subject.aliasColl, fmtText);
    pSheet->StoreText(nRow, colAdempimento, L"Ok!", fmtText);
}

bool ReportRun::WriteTimes(const Subject &subject)
{
    if (!s_.timesCostsOn)
        return true;
    WorkingTime time;
    const Lookup lookup = CercaTempo(subject, time);
    if (lookup == Lookup::Failed)
        return false;
    if (lookup == Lookup::Found) {
        pSheet->StoreText(nRow, colTempo, fmt::format(L"{}h:{:02d}m", time.hours, time.minutes), fmtTextCentred);
        pSheet->StoreNumber(nRow, colTempoMin, time.totalMinutes, fmtCount);
        WriteCosts(pSheet, nRow);
    }
    WriteSpecificTime();
    return true;
}

void ReportRun::WriteSpecificTime()
{
    if (colTempoRiga < 0)
        return;
    int minutes = pSheet->KindOfCell(nRow, colTempoMin) == CELLKIND_NUMBER ? CellInteger(pSheet, nRow, colTempoMin) : 0;
    int divisor = CellInteger(pSheet, nRow, kColDivisor);
    if (minutes == 0 || divisor == 0)
        return;
    int sec = static_cast<int>(RoundDecimals(0, minutes * 60.0 / divisor));
    if (s_.timeInSeconds)
        pSheet->StoreNumber(nRow, colTempoRiga, sec, fmtCountBold);
    else
        pSheet->StoreText(nRow, colTempoRiga, fmt::format(L"{}m : {}s", sec / 60, sec % 60), fmtCountBold);
}

void ReportRun::WriteAccountingLines()
{
    // A number keeps its integer value, a text that is not a number gives 0.
    pSheet->StoreNumber(nRow, colRigheContabili, CellInteger(pSheet, nRow, colRigheContabili), fmtCount);
}

ReportRun::Collaborator *ReportRun::CollaboratorSheetFor(const std::wstring &alias)
{
    if (Collaborator *collab = CollaboratorFor(alias))
        return collab;
    // The collaborator's sheet is made at the alias's first row, with the report's header rows.
    std::wstring sheetName = SheetNameFor(alias);
    int position = static_cast<int>(collabs_.size()) + 1;
    SpreadsheetSheet *sheet = book_->InsertSheetAt(position, sheetName);
    if (!sheet) {
        Fail(L"Oops! Qualcosa è andato storto\r\nIl nuovo foglio non è stato creato",
             fmt::format(L"Riga {}: foglio del collaboratore '{}' non creato: {}", nRow + 1, alias,
                         book_->ErrorText()));
        return nullptr;
    }
    collabs_.push_back({alias, sheet, nFirstDataRow});
    for (int r = 0; r <= nHeaderRow; ++r)
        CopyRow(pSheet, sheet, true, r, r);
    for (int c = 0; c <= 3; ++c)
        sheet->HideColumnAt(c);
    return &collabs_.back();
}

bool ReportRun::CopyToCollaborator(Collaborator &collab, bool found, const std::wstring &name)
{
    int r = collab.nextFreeRow;
    if (!found) {
        // A subject not found for this obligation is listed once per obligation it has.
        int n = ListOtherAdempimenti(pSheet, collab.sheet, name, r, nRow);
        if (n < 0)
            return false;
        collab.nextFreeRow = r + n;
        pSheet->HideRowAt(nRow);
    } else {
        CopyRow(pSheet, collab.sheet, false, r, nRow);
        WriteCosts(collab.sheet, r);
        collab.nextFreeRow = r + 1;
    }
    return true;
}

void ReportRun::WriteCosts(SpreadsheetSheet *sheet, int row)
{
    if (row < 0)
        row = nRow;
    if (colCostoDiretto < 0 || colCostoAziendale < 0 || colDeltaDiretto < 0 || colDeltaAziendale < 0)
        return;
    sheet->ClearCells(row, row, colCostoDiretto, colCostoAziendale);
    sheet->StoreNumber(row, colCostoDiretto, dDirectCost, fmtSignedAmountBold);
    sheet->StoreNumber(row, colCostoAziendale, dCompanyCost, fmtSignedAmountBold);
    sheet->ClearCells(row, row, colDeltaDiretto, colDeltaAziendale);
    if (sheet->KindOfCell(row, colCompetenze) == CELLKIND_NUMBER && (dCompetence > 0 || s_.deltaAll)) {
        sheet->StoreNumber(row, colDeltaDiretto, dCompetence - dDirectCost, fmtSignedAmountBold);
        sheet->StoreNumber(row, colDeltaAziendale, dCompetence - dCompanyCost, fmtSignedAmountBold);
    }
}

bool ReportRun::CopyRow(SpreadsheetSheet *source, SpreadsheetSheet *target, bool withWidths, int targetRow,
                        int sourceRow)
{
    for (int i = 0; i < nColLimit; ++i) {
        SpreadsheetFormat *f = source->FormatOfCell(sourceRow, i);
        if (withWidths) {
            target->ShapeColumns(i, i, source->WidthOfColumn(i), fmtText);
            target->ApplyCellFormat(0, i, f);
        }
        run::CopyCellByKind(source, sourceRow, i, target, targetRow, i, f, fmtText);
    }
    return true;
}

int ReportRun::ListOtherAdempimenti(SpreadsheetSheet *source, SpreadsheetSheet *target, const std::wstring &name,
                                    int firstRow, int sourceRow)
{
    std::wstring cut = name.size() > static_cast<size_t>(s_.anaMaxLen) ? name.substr(0, s_.anaMaxLen) : name;
    std::wstring sql = fmt::format(L"SELECT Adempimento FROM {} WHERE Denominazione='{}' COLLATE NOCASE",
                                   L"Anagrafiche", QuoteSqlText(cut));
    // Read whole before writing: the data set stays put while cells are written.
    std::vector<std::wstring> obligations;
    auto read = [&](const std::wstring &statement) {
        if (!RunSql(statement, 1)) {
            Fail(L"Query di ricerca Codice Cliente errata",
                 fmt::format(L"Riga {}: Query di ricerca Codice Cliente errata", sourceRow + 1));
            return false;
        }
        obligations.clear();
        db::DataSet *ds = db_.ActiveDataSet();
        for (ds->First(); !ds->Eof(); ds->Next())
            obligations.push_back(ds->Fields(0).AsWideString());
        return true;
    };
    if (!read(sql))
        return -1;
    // Several rows may belong to several clients of this name: the row's client code keeps its
    // own; when no row carries the code, every obligation of the name is listed.
    if (obligations.size() > 1) {
        const std::vector<std::wstring> byName = obligations;
        if (!read(sql + RowCodeCondition()))
            return -1;
        if (obligations.empty())
            obligations = byName;
    }
    int a = firstRow;
    for (const std::wstring &obligation : obligations) {
        SpreadsheetFormat *last = nullptr;
        for (int i = 0; i < nColLimit; ++i) {
            SpreadsheetFormat *f = source->FormatOfCell(sourceRow, i);
            const int kind = run::CopyCellByKind(source, sourceRow, i, target, a, i, f, fmtText);
            last = kind == CELLKIND_NUMBER || kind == CELLKIND_TEXT || kind == CELLKIND_BOOLEAN ? f : fmtText;
        }
        target->StoreText(a, colAdempimento, obligation, last);
        ++a;
    }
    return static_cast<int>(obligations.size());
}
