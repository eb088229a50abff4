// The report's header: where the code, the name and the accounting lines are, the output's fonts
// and formats, the inserted and appended columns, and the hiding of the listed columns.
#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "app/report/report.h"
#include "app/run/text_case.h"
#include "platform/ui/ui.h"

namespace {

bool CellTextIs(SpreadsheetSheet *sheet, int row, int col, const std::wstring &wanted)
{
    if (sheet->KindOfCell(row, col) != CELLKIND_TEXT)
        return false;
    return run::Upper(ReportTrim(sheet->TextOfCell(row, col))) == wanted;
}

} // namespace

bool ReportRun::FindHeaderColumns()
{
    const int r0 = nRow;
    nFirstCol = pSheet->FirstUsedColumn();
    nFirstRow = pSheet->FirstUsedRow();
    nRowLimit = pSheet->RowLimit();
    nColLimit = pSheet->ColumnLimit();
    nFirstDataRow = nRow = nHeaderRow = 0;
    // Every column this run may make starts absent.
    colCodice = colDenominazione = colResponsabile = colCollaboratore = colAdempimento = -1;
    colRigheContabili = colCompetenze = colTempo = colTempoMin = colCostoDiretto = -1;
    colCostoAziendale = colDeltaDiretto = colDeltaAziendale = colTempoRiga = colPrimaNota = -1;

    const std::wstring name = s_.denominazione;
    while (colCodice < 0 && nRow < 5) {
        for (int j = 0; j < nColLimit && colCodice < 0; ++j)
            if (CellTextIs(pSheet, nRow, j, L"CODICE")) {
                colCodice = j;
                nHeaderRow = nRow;
            }
        for (int j = 0; j < nColLimit && colDenominazione < 0; ++j)
            if (!name.empty() && CellTextIs(pSheet, nRow, j, name))
                colDenominazione = j;
        ++nRow;
    }
    for (int i = r0; i < 5 && colRigheContabili < 0; ++i)
        for (int j = 0; j < nColLimit; ++j)
            if (CellTextIs(pSheet, i, j, L"DIC")) {
                colRigheContabili = j + 1;
                break;
            }
    nFirstDataRow = nRow;

    if (colCodice < 0) {
        Fail(L"Non è stato individuata la colonna del codice cliente nel report in elaborazione",
             L"Colonna codice assente sul file Excel analizzato");
        return false;
    }
    // Without these two the rows would be read from a wrong column: the report is refused.
    if (colDenominazione < 0) {
        Fail(fmt::format(L"Non è stata individuata la colonna della denominazione ('{}') nel report in elaborazione",
                         name),
             fmt::format(L"Colonna denominazione ('{}') assente sul file Excel analizzato", name));
        return false;
    }
    if (colRigheContabili < 0) {
        Fail(L"Non è stata individuata la colonna 'DIC' delle righe contabili nel report in elaborazione",
             L"Colonna 'DIC' assente sul file Excel analizzato");
        return false;
    }
    return true;
}

void ReportRun::MakeFormats()
{
    // Size and face of every output font come from cell E5; a report without it takes the
    // book's default font.
    double size = 10;
    std::wstring face = L"Arial";
    SpreadsheetFont *source = nullptr;
    if (SpreadsheetFormat *f = pSheet->FormatOfCell(4, 4))
        source = f->FontOfFormat();
    if (!source)
        source = book_->FontAt(0);
    if (source) {
        if (source->PointSize() > 0)
            size = source->PointSize();
        if (!source->FaceName().empty())
            face = source->FaceName();
    }
    auto makeFont = [&](bool bold) {
        SpreadsheetFont *font = book_->NewFont();
        font->SetPointSize(size);
        font->SetFaceName(face);
        font->SetBoldface(bold);
        return font;
    };
    auto makeFormat = [&](SpreadsheetFont *font, int horizontal, int vertical, int number) {
        SpreadsheetFormat *f = book_->NewFormat();
        f->AssignFont(font);
        f->AlignHorizontally(horizontal);
        if (vertical >= 0)
            f->AlignVertically(vertical);
        if (number >= 0)
            f->AssignNumberFormat(number);
        f->AssignBorder(BORDERSTYLE_THIN);
        return f;
    };
    fontPlain = makeFont(false);
    fmtText = makeFormat(fontPlain, ALIGNH_LEFT, -1, -1);
    fmtTextCentred = makeFormat(fontPlain, ALIGNH_CENTER, -1, -1);
    fontBold = makeFont(true);
    fmtAmount = makeFormat(fontPlain, ALIGNH_RIGHT, ALIGNV_CENTER, NUMFORMAT_NUMBER_SEP_D2);
    fmtCount = makeFormat(fontPlain, ALIGNH_RIGHT, ALIGNV_CENTER, NUMFORMAT_NUMBER_SEP);
    fmtAmountBold = makeFormat(fontBold, ALIGNH_RIGHT, ALIGNV_CENTER, NUMFORMAT_NUMBER_SEP_D2);
    fmtCountBold = makeFormat(fontBold, ALIGNH_RIGHT, ALIGNV_CENTER, NUMFORMAT_NUMBER_SEP);
    fmtSignedAmountBold = makeFormat(fontBold, ALIGNH_RIGHT, ALIGNV_CENTER, NUMFORMAT_NUMBER_SEP_D2_NEGRED);
    fmtDate = makeFormat(fontPlain, ALIGNH_CENTER, ALIGNV_CENTER, NUMFORMAT_DATE);
}

bool ReportRun::InsertNewColumns()
{
    const int c = colCodice;
    colCollaboratore = c;
    colResponsabile = c + 1;
    colAdempimento = c + 2;
    colCodice = c + 3;
    colDenominazione += 3;
    colRigheContabili += 3;

    fmtHeader = pSheet->FormatOfCell(0, 0);
    if (!fmtHeader) {
        Fail(L"Impossibile copiare il formato celle intestazione",
             L"InsertNewColumns:: Formato celle intestazione non copiato");
        return false;
    }
    if (!pSheet->InsertColumnsAt(c, c + 2)) {
        Fail(L"Impossibile inserire le celle con Collaboratore e Adempimento",
             L"InsertCol:: Inserimento colonne iniziali fallito");
        return false;
    }
    pSheet->ShapeColumns(c, c + 2, 14, fmtText);
    nColLimit += 3;

    // Appended columns lie past the used range: nothing moves, they only get width and format.
    if (s_.withUpdateDates) {
        colPrimaNota = nColLimit++;
        pSheet->ShapeColumns(colPrimaNota, colPrimaNota, 11, fmtText);
    }
    colCompetenze = nColLimit++;
    pSheet->ShapeColumns(colCompetenze, colCompetenze, 11, fmtText);
    if (s_.timesCostsOn) {
        colTempo = nColLimit++;
        colTempoMin = nColLimit++;
        colCostoDiretto = nColLimit++;
        colCostoAziendale = nColLimit++;
        colDeltaDiretto = nColLimit++;
        colDeltaAziendale = nColLimit++;
        if (s_.specificTime)
            colTempoRiga = nColLimit++;
        pSheet->ShapeColumns(colTempo, colTempo, 11, fmtTextCentred);
        pSheet->ShapeColumns(colTempoMin, colTempoMin, 11, fmtCount);
        pSheet->ShapeColumns(colCostoDiretto, colDeltaAziendale, 11, fmtTextCentred);
        if (colTempoRiga >= 0)
            pSheet->ShapeColumns(colTempoRiga, colTempoRiga, 11, fmtTextCentred);
    }

    fmtCodeHeader = pSheet->FormatOfCell(nHeaderRow, colCodice);
    const int newColumns[] = {colResponsabile, colCollaboratore, colAdempimento, colCompetenze, colTempo,
                              colTempoMin,     colCostoDiretto,  colCostoAziendale, colDeltaDiretto,
                              colDeltaAziendale, colTempoRiga,   colPrimaNota};
    for (int r = 0; r <= nHeaderRow; ++r)
        for (int col : newColumns)
            if (col >= 0)
                pSheet->ApplyCellFormat(r, col, fmtCodeHeader);

    struct Header {
        int col;
        const wchar_t *text;
    };
    const Header headers[] = {
        {colCollaboratore, L"Collaboratore"},
        {colResponsabile, L"Responsabile"},
        {colAdempimento, L"Adempimento"},
        {colCompetenze, s_.competencesFromFile ? L"Importo Pagato" : L"Competenze"},
        {colPrimaNota, L"Prima Nota"},
        {colTempo, L"Tempo"},
        {colTempoMin, L"Tempo Min."},
        {colCostoDiretto, L"C.Diretto"},
        {colCostoAziendale, L"C.Aziendale"},
        {colDeltaDiretto, L"Delta Dir."},
        {colDeltaAziendale, L"Delta Az."},
        {colTempoRiga, L"Tempo Riga"},
    };
    for (const Header &h : headers)
        if (h.col >= 0)
            pSheet->StoreText(nHeaderRow, h.col, h.text);
    return true;
}

namespace {

// The listed columns that may be blanked and hidden: B to CV. Column A and the columns from index
// 100 on are never touched; CV lies within the columns of both workbook kinds (IV is the last
// column of an .xls sheet), so a letter beyond a kind's last column is always outside too.
constexpr int kFirstHideColumn = 1;
constexpr int kHideColumnLimit = 100;

struct HideList {
    std::vector<int> columns;
    std::vector<std::wstring> ignored; // as typed, each once
};

// The entries of the list are separated by ";"; an empty entry is no entry. An entry names a
// column by one or two letters, in either case; anything else is ignored.
HideList ReadHideList(const std::wstring &text, OrvXLColumn &decoder)
{
    HideList list;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L';', start);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring entry = text.substr(start, end - start);
        start = end + 1;
        if (entry.empty())
            continue;
        const std::wstring letters = run::Upper(entry);
        const int index = letters.size() <= 2 ? decoder.ColumnIndexW(letters.c_str()) : -1;
        if (index >= kFirstHideColumn && index < kHideColumnLimit)
            list.columns.push_back(index);
        else if (std::find(list.ignored.begin(), list.ignored.end(), entry) == list.ignored.end())
            list.ignored.push_back(entry);
    }
    return list;
}

} // namespace

void ReportRun::HideListedColumns()
{
    const HideList list = ReadHideList(s_.hideColumns, xlColumn_);
    if (!list.ignored.empty()) {
        std::wstring names;
        for (const std::wstring &entry : list.ignored)
            names += (names.empty() ? L"'" : L", '") + entry + L"'";
        const std::wstring first = xlColumn_.ColumnNameW(kFirstHideColumn);
        const std::wstring last = xlColumn_.ColumnNameW(kHideColumnLimit - 1);
        const std::wstring text =
            list.ignored.size() == 1
                ? fmt::format(L"Nascondi colonne: la voce {} non indica una colonna da {} a {} ed è stata ignorata",
                              names, first, last)
                : fmt::format(L"Nascondi colonne: le voci {} non indicano una colonna da {} a {} e sono state ignorate",
                              names, first, last);
        host_.Log(run::kWarning, L"(W)" + text);
        host_.Memo(text);
    }
    std::vector<SpreadsheetSheet *> sheets{pSheet};
    for (const Collaborator &c : collabs_)
        sheets.push_back(c.sheet);
    for (SpreadsheetSheet *sheet : sheets) {
        if (!sheet)
            continue;
        for (int index : list.columns) {
            const int limit = sheet->RowLimit();
            if (limit > 0)
                sheet->ClearCells(0, limit - 1, index, index);
            sheet->HideColumnAt(index);
        }
    }
}
