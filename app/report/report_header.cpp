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

// True only for a text cell whose trimmed, upper-cased text equals wanted, so wanted must itself
// be in upper case to match: a cell holding " codice " matches L"CODICE", while a numeric cell
// never matches.
bool CellTextIs(SpreadsheetSheet *sheet, int row, int col, const std::wstring &wanted)
{
    if (sheet->KindOfCell(row, col) != CELLKIND_TEXT)
        return false;
    return run::Upper(ReportTrim(sheet->TextOfCell(row, col))) == wanted;
}

} // namespace

// Scans only the first five rows of the sheet. The row holding CODICE becomes the header row, and
// the rows after it are taken as data. Returns false, after a box and a log line, when any of the
// three columns is missing.
bool ReportRun::FindHeaderColumns()
{
    // Every column this run may make starts absent.
    layout_ = ReportLayout{};
    layout_.nFirstCol = pSheet->FirstUsedColumn();
    layout_.nFirstRow = pSheet->FirstUsedRow();
    layout_.nRowLimit = pSheet->RowLimit();
    layout_.nColLimit = pSheet->ColumnLimit();

    const std::wstring name = s_.denominazione;
    int row = 0;
    // The loop finishes the row in which CODICE is found and then stops. The name column is
    // therefore searched only in that row and the rows above it. The cell's text is upper-cased,
    // while the setting is compared as it stands.
    while (layout_.colCodice < 0 && row < 5) {
        for (int j = 0; j < layout_.nColLimit && layout_.colCodice < 0; ++j)
            if (CellTextIs(pSheet, row, j, L"CODICE")) {
                layout_.colCodice = j;
                layout_.nHeaderRow = row;
            }
        for (int j = 0; j < layout_.nColLimit && layout_.colDenominazione < 0; ++j)
            if (!name.empty() && CellTextIs(pSheet, row, j, name))
                layout_.colDenominazione = j;
        ++row;
    }
    // Searched apart from the header row: the first DIC in row order wins, and the accounting
    // lines are the column to its right. For example, DIC in column 7 gives colRigheContabili 8.
    for (int i = 0; i < 5 && layout_.colRigheContabili < 0; ++i)
        for (int j = 0; j < layout_.nColLimit; ++j)
            if (CellTextIs(pSheet, i, j, L"DIC")) {
                layout_.colRigheContabili = j + 1;
                break;
            }
    // If CODICE is in row 2, the loop ends with row 3, so data start at row 3. If CODICE is
    // absent, this is 5, but the check below refuses the report anyway.
    layout_.nFirstDataRow = row;

    if (layout_.colCodice < 0) {
        Fail(L"Non è stato individuata la colonna del codice cliente nel report in elaborazione",
             L"Colonna codice assente sul file Excel analizzato");
        return false;
    }
    // Without these two the rows would be read from a wrong column: the report is refused.
    if (layout_.colDenominazione < 0) {
        Fail(fmt::format(L"Non è stata individuata la colonna della denominazione ('{}') nel report in elaborazione",
                         name),
             fmt::format(L"Colonna denominazione ('{}') assente sul file Excel analizzato", name));
        return false;
    }
    if (layout_.colRigheContabili < 0) {
        Fail(L"Non è stata individuata la colonna 'DIC' delle righe contabili nel report in elaborazione",
             L"Colonna 'DIC' assente sul file Excel analizzato");
        return false;
    }
    return true;
}

// Every format made here shares one face and size. Each has a thin border. A vertical alignment or
// number format of -1 is left unset, so the three text formats keep only the horizontal alignment.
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
    // A font whose size is not positive, or whose face is empty, keeps the 10-point Arial fallback
    // for that value alone.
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
    formats_.fontPlain = makeFont(false);
    formats_.fmtText = makeFormat(formats_.fontPlain, ALIGNH_LEFT, -1, -1);
    formats_.fmtTextCentred = makeFormat(formats_.fontPlain, ALIGNH_CENTER, -1, -1);
    formats_.fontBold = makeFont(true);
    formats_.fmtAmount = makeFormat(formats_.fontPlain, ALIGNH_RIGHT, ALIGNV_CENTER, NUMFORMAT_NUMBER_SEP_D2);
    formats_.fmtCount = makeFormat(formats_.fontPlain, ALIGNH_RIGHT, ALIGNV_CENTER, NUMFORMAT_NUMBER_SEP);
    formats_.fmtAmountBold = makeFormat(formats_.fontBold, ALIGNH_RIGHT, ALIGNV_CENTER, NUMFORMAT_NUMBER_SEP_D2);
    formats_.fmtCountBold = makeFormat(formats_.fontBold, ALIGNH_RIGHT, ALIGNV_CENTER, NUMFORMAT_NUMBER_SEP);
    formats_.fmtSignedAmountBold =
        makeFormat(formats_.fontBold, ALIGNH_RIGHT, ALIGNV_CENTER, NUMFORMAT_NUMBER_SEP_D2_NEGRED);
    formats_.fmtDate = makeFormat(formats_.fontPlain, ALIGNH_CENTER, ALIGNV_CENTER, NUMFORMAT_DATE);
}

// Must follow a successful FindHeaderColumns, since it relies on colCodice being at least 0. Three
// columns are inserted where the code column was, and the known columns shift right. For example,
// c=2 gives Collaboratore 2, Responsabile 3, Adempimento 4 and Codice 5.
bool ReportRun::InsertNewColumns()
{
    const int c = layout_.colCodice;
    layout_.colCollaboratore = c;
    layout_.colResponsabile = c + 1;
    layout_.colAdempimento = c + 2;
    layout_.colCodice = c + 3;
    layout_.colDenominazione += 3;
    layout_.colRigheContabili += 3;

    // Read from A1 before the insertion changes the sheet. A missing format stops the run before
    // anything is inserted.
    formats_.fmtHeader = pSheet->FormatOfCell(0, 0);
    if (!formats_.fmtHeader) {
        Fail(L"Impossibile copiare il formato celle intestazione",
             L"InsertNewColumns:: Formato celle intestazione non copiato");
        return false;
    }
    // The range is inclusive: c to c+2 makes three columns, matching the shift of 3 above.
    if (!pSheet->InsertColumnsAt(c, c + 2)) {
        Fail(L"Impossibile inserire le celle con Collaboratore e Adempimento",
             L"InsertCol:: Inserimento colonne iniziali fallito");
        return false;
    }
    pSheet->ShapeColumns(c, c + 2, 14, formats_.fmtText);
    // Appended columns are numbered from the grown limit. For example, a limit of 12 with update
    // dates gives Prima Nota 12, Competenze 13 and Tempo 14.
    layout_.nColLimit += 3;

    // Appended columns lie past the used range: nothing moves, they only get width and format.
    if (s_.withUpdateDates) {
        layout_.colPrimaNota = layout_.nColLimit++;
        pSheet->ShapeColumns(layout_.colPrimaNota, layout_.colPrimaNota, 11, formats_.fmtText);
    }
    layout_.colCompetenze = layout_.nColLimit++;
    pSheet->ShapeColumns(layout_.colCompetenze, layout_.colCompetenze, 11, formats_.fmtText);
    if (s_.timesCostsOn) {
        layout_.colTempo = layout_.nColLimit++;
        layout_.colTempoMin = layout_.nColLimit++;
        layout_.colCostoDiretto = layout_.nColLimit++;
        layout_.colCostoAziendale = layout_.nColLimit++;
        layout_.colDeltaDiretto = layout_.nColLimit++;
        layout_.colDeltaAziendale = layout_.nColLimit++;
        if (s_.specificTime)
            layout_.colTempoRiga = layout_.nColLimit++;
        pSheet->ShapeColumns(layout_.colTempo, layout_.colTempo, 11, formats_.fmtTextCentred);
        pSheet->ShapeColumns(layout_.colTempoMin, layout_.colTempoMin, 11, formats_.fmtCount);
        // The four cost and delta columns are consecutive (157–160), so one range shapes them all.
        pSheet->ShapeColumns(layout_.colCostoDiretto, layout_.colDeltaAziendale, 11, formats_.fmtTextCentred);
        if (layout_.colTempoRiga >= 0)
            pSheet->ShapeColumns(layout_.colTempoRiga, layout_.colTempoRiga, 11, formats_.fmtTextCentred);
    }

    // Read after the shift, so this is the format of the original code header cell, now three
    // columns to the right.
    formats_.fmtCodeHeader = pSheet->FormatOfCell(layout_.nHeaderRow, layout_.colCodice);
    const int newColumns[] = {layout_.colResponsabile,   layout_.colCollaboratore, layout_.colAdempimento,
                              layout_.colCompetenze,     layout_.colTempo,         layout_.colTempoMin,
                              layout_.colCostoDiretto,   layout_.colCostoAziendale, layout_.colDeltaDiretto,
                              layout_.colDeltaAziendale, layout_.colTempoRiga,     layout_.colPrimaNota};
    // Rows 0 up to the header row of every new column take the code header's format. Columns left
    // at -1, because their option is off, are skipped.
    for (int r = 0; r <= layout_.nHeaderRow; ++r)
        for (int col : newColumns)
            if (col >= 0)
                pSheet->ApplyCellFormat(r, col, formats_.fmtCodeHeader);

    struct Header {
        int col;
        const wchar_t *text;
    };
    // The competences column is titled "Importo Pagato" when competences come from a file, and
    // "Competenze" otherwise. The titles go only in the header row.
    const Header headers[] = {
        {layout_.colCollaboratore, L"Collaboratore"},
        {layout_.colResponsabile, L"Responsabile"},
        {layout_.colAdempimento, L"Adempimento"},
        {layout_.colCompetenze, s_.competencesFromFile ? L"Importo Pagato" : L"Competenze"},
        {layout_.colPrimaNota, L"Prima Nota"},
        {layout_.colTempo, L"Tempo"},
        {layout_.colTempoMin, L"Tempo Min."},
        {layout_.colCostoDiretto, L"C.Diretto"},
        {layout_.colCostoAziendale, L"C.Aziendale"},
        {layout_.colDeltaDiretto, L"Delta Dir."},
        {layout_.colDeltaAziendale, L"Delta Az."},
        {layout_.colTempoRiga, L"Tempo Riga"},
    };
    for (const Header &h : headers)
        if (h.col >= 0)
            pSheet->StoreText(layout_.nHeaderRow, h.col, h.text);
    return true;
}

namespace {

// The listed columns that may be blanked and hidden: B to CV. Column A and the columns from index
// 100 on are never touched; CV lies within the columns of both workbook kinds (IV is the last
// column of an .xls sheet), so a letter beyond a kind's last column is always outside too.
constexpr int kFirstHideColumn = 1;
// Exclusive bound: index 99 is the last column that may be hidden.
constexpr int kHideColumnLimit = 100;

// columns keeps repeats in the order typed, so a column listed twice is cleared and hidden twice.
// ignored drops only exact repeats, so "x" and "X" both appear.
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
    // Using <= also reads the entry after the last separator; an empty text yields one empty
    // entry, which is skipped. Example: "b;;ZZ;cv;a" keeps B and CV, while "ZZ" falls at or beyond
    // the limit and "a" (index 0) falls below it, so both are ignored.
    while (start <= text.size()) {
        size_t end = text.find(L';', start);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring entry = text.substr(start, end - start);
        start = end + 1;
        if (entry.empty())
            continue;
        const std::wstring letters = run::Upper(entry);
        // Entries longer than two characters are not decoded at all and count as ignored.
        const int index = letters.size() <= 2 ? decoder.ColumnIndexW(letters.c_str()) : -1;
        if (index >= kFirstHideColumn && index < kHideColumnLimit)
            list.columns.push_back(index);
        else if (std::find(list.ignored.begin(), list.ignored.end(), entry) == list.ignored.end())
            list.ignored.push_back(entry);
    }
    return list;
}

} // namespace

// Warns once, in both the log and the memo, about every ignored entry. It then blanks and hides
// each listed column on the report sheet and on every collaborator's sheet.
void ReportRun::HideListedColumns()
{
    const HideList list = ReadHideList(s_.hideColumns, xlColumn_);
    if (!list.ignored.empty()) {
        std::wstring names;
        for (const std::wstring &entry : list.ignored)
            names += (names.empty() ? L"'" : L", '") + entry + L"'";
        // The bounds in the message come from the decoder, so they follow the two constants if
        // those change.
        const std::wstring first = xlColumn_.ColumnNameW(kFirstHideColumn);
        const std::wstring last = xlColumn_.ColumnNameW(kHideColumnLimit - 1);
        // Singular or plural wording depends only on how many distinct ignored entries there are.
        const std::wstring text =
            list.ignored.size() == 1
                ? fmt::format(L"Nascondi colonne: la voce {} non indica una colonna da {} a {} ed è stata ignorata",
                              names, first, last)
                : fmt::format(L"Nascondi colonne: le voci {} non indicano una colonna da {} a {} e sono state ignorate",
                              names, first, last);
        host_.Log(run::kWarning, L"(W)" + text);
        host_.Memo(text);
    }
    // The report sheet comes first. Collaborator sheets that are null are skipped below.
    std::vector<SpreadsheetSheet *> sheets{pSheet};
    for (const Collaborator &c : collabs_)
        sheets.push_back(c.sheet);
    for (SpreadsheetSheet *sheet : sheets) {
        if (!sheet)
            continue;
        for (int index : list.columns) {
            // Cells are cleared over all rows from 0 to RowLimit-1. A sheet with no rows is not
            // cleared, but its column is still hidden.
            const int limit = sheet->RowLimit();
            if (limit > 0)
                sheet->ClearCells(0, limit - 1, index, index);
            sheet->HideColumnAt(index);
        }
    }
}
