// The report's refusals and the mended faults, on reports built in memory.
#include "report_support.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/database/dataset.h"

using namespace reporttest;

namespace {

class ReportFaults : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        Subject("ALFA SRL", "", "ALFASRL", "RB", "ROSSI", "1200");
    }
    // The log lines that hold any of the parts, in their order.
    std::vector<std::wstring> LogLinesWith(std::initializer_list<std::wstring_view> parts) const
    {
        std::vector<std::wstring> lines;
        for (const std::wstring &l : host_->log)
            if (std::any_of(parts.begin(), parts.end(), [&](std::wstring_view p) { return l.find(p) != l.npos; }))
                lines.push_back(l);
        return lines;
    }
};

} // namespace

// A report without the code, name or "DIC" header is refused before anything is written into it;
// the synoptic sheets follow all the same.
TEST_F(ReportFaults, RefusesAReportWithoutItsHeaders)
{
    struct Case {
        bool code, name, dic;
        const wchar_t *box, *log;
    } cases[] = {
        {false, true, true, L"colonna del codice cliente", L"Colonna codice assente"},
        {true, false, true, L"colonna della denominazione ('DESCRIZIONE')", L"Colonna denominazione"},
        {true, true, false, L"colonna 'DIC'", L"Colonna 'DIC' assente"},
    };
    for (const Case &c : cases) {
        boxes_.boxes.clear();
        host_->log.clear();
        SpreadsheetBook *book = MakeReport({{L"", L"ALFA SRL"}}, c.name, c.dic);
        if (!c.code)
            book->SheetAt(0)->StoreText(1, kSrcCodice, L"COD. CLIENTE");
        ReportRun run(settings_, *db_, *host_);
        EXPECT_FALSE(run.ProcessBook(book));
        EXPECT_TRUE(boxes_.Shown(c.box)) << rtl::Narrow(c.box);
        EXPECT_TRUE(host_->Logged(c.log)) << rtl::Narrow(c.log);
        // Nothing was inserted or distributed.
        EXPECT_EQ(run.Book()->SheetAt(0)->TextOfCell(1, kSrcCodice), c.code ? L"Codice " : L"COD. CLIENTE");
        ASSERT_EQ(run.Book()->SheetTotal(), 3);
        EXPECT_EQ(run.Book()->SheetAt(1)->SheetTitle(), L"Sinottico COLLAB");
        EXPECT_EQ(run.Book()->SheetAt(2)->SheetTitle(), L"Sinottico RESP");
    }
}

// A report without cells A1 and E5 takes the book's default format for its headers, and the
// size and face of the book's default font for every font of the output.
TEST_F(ReportFaults, MissingA1AndE5TakeDefaults)
{
    SpreadsheetBook *book = MakeReport({{L"", L"ALFA SRL"}});
    SpreadsheetSheet *sheet = book->SheetAt(0);
    sheet->ClearCells(0, 4, 0, 4);
    book->FontAt(0)->SetPointSize(13);
    book->FontAt(0)->SetFaceName(L"Verdana");
    // The header row has a look of its own, which must not be taken instead.
    SpreadsheetFont *big = book->NewFont();
    big->SetPointSize(20);
    big->SetFaceName(L"Courier New");
    SpreadsheetFormat *headerLook = book->NewFormat();
    headerLook->AssignFont(big);
    sheet->StoreText(1, kSrcCodice, L"CODICE", headerLook);
    sheet->StoreText(1, kSrcName, L"DESCRIZIONE", headerLook);

    ReportRun run(settings_, *db_, *host_);
    ASSERT_TRUE(run.ProcessBook(book));
    const uint32_t defaultFormat = run.Book()->DefaultFormat()->Index();
    const ReportFormats &formats = run.Formats();
    ASSERT_NE(formats.fmtHeader, nullptr);
    EXPECT_EQ(formats.fmtHeader->Index(), defaultFormat);
    EXPECT_EQ(run.Book()->SheetAt(1)->FormatOfCell(0, 0)->Index(), defaultFormat); // "Nr." of the synoptic sheet
    for (SpreadsheetFont *font : {formats.fontPlain, formats.fontBold}) {
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->PointSize(), 13);
        EXPECT_EQ(font->FaceName(), L"Verdana");
    }
    EXPECT_FALSE(formats.fontPlain->Boldface());
    EXPECT_TRUE(formats.fontBold->Boldface());
    EXPECT_EQ(formats.fmtCountBold->FontOfFormat()->Index(), formats.fontBold->Index());
}

// A failed lookup statement fails the run instead of leaving the rest undistributed (the
// synoptic sheets follow, of the rows distributed before it).
TEST_F(ReportFaults, FailedUpdateDateLookupFailsTheRun)
{
    Sql("DROP TABLE DateAggiornamento");
    settings_.withUpdateDates = true;
    ReportRun run(settings_, *db_, *host_);
    EXPECT_FALSE(run.ProcessBook(MakeReport({{L"", L"ALFA SRL"}, {L"", L"ALFA SRL"}})));
    EXPECT_TRUE(boxes_.Shown(L"Query di ricerca Codice Cliente sul file date errata"));
    EXPECT_EQ(run.Book()->SheetTotal(), 3);
    EXPECT_EQ(run.Book()->SheetAt(1)->RowLimit(), 1); // no collaborator row
}

// Update dates are found by a quoted code; a number code is zero-padded to eight digits.
TEST_F(ReportFaults, UpdateDatesByQuotedCode)
{
    Subject("BETA D'ORO", "", "BETADORO", "RB", "ROSSI", "1200");
    Sql("INSERT INTO DateAggiornamento (Codice, DataAggio) VALUES ('00001234', '2024-05-31'), "
        "('D''1', '2024-06-30')");
    settings_.withUpdateDates = true;
    ReportRun run(settings_, *db_, *host_);
    ASSERT_TRUE(run.ProcessBook(MakeReport({{L"", L"ALFA SRL"}, {L"D'1", L"BETA D'ORO"}, {L"X", L"ALFA SRL"}})))
        << (boxes_.boxes.empty() ? "" : rtl::Narrow(boxes_.boxes.back().text));
    SpreadsheetSheet *report = run.Book()->SheetAt(0);
    const int col = run.Layout().colPrimaNota;
    ASSERT_GE(col, 0);
    EXPECT_EQ(report->NumberOfCell(2, col), run.Book()->SerialFromDate(2024, 5, 31));
    EXPECT_EQ(report->FormatOfCell(2, col)->NumberFormat(), NUMFORMAT_DATE);
    EXPECT_EQ(report->NumberOfCell(3, col), run.Book()->SerialFromDate(2024, 6, 30));
    EXPECT_EQ(report->TextOfCell(4, col), L"no data");
}

// Column members belong to one run: a run with times and costs off after one with them on
// makes none of those columns and writes nothing into the report's own columns.
TEST_F(ReportFaults, EveryRunStartsWithItsColumnsAbsent)
{
    settings_.timesCostsOn = true;
    settings_.specificTime = true;
    ReportRun first(settings_, *db_, *host_);
    ASSERT_TRUE(first.ProcessBook(MakeReport({{L"", L"ALFA SRL"}})));
    EXPECT_GE(first.Layout().colTempo, 0);

    settings_.timesCostsOn = false;
    ReportRun second(settings_, *db_, *host_);
    // A run that fails its analysis still leaves every column absent.
    EXPECT_FALSE(second.ProcessBook(MakeReport({{L"", L"ALFA SRL"}}, false)));
    const ReportLayout &absent = second.Layout();
    for (int c : {absent.colTempo, absent.colTempoMin, absent.colCostoDiretto, absent.colCostoAziendale,
                  absent.colDeltaDiretto, absent.colDeltaAziendale, absent.colTempoRiga, absent.colPrimaNota,
                  absent.colCompetenze})
        EXPECT_EQ(c, -1);
    ReportRun third(settings_, *db_, *host_);
    ASSERT_TRUE(third.ProcessBook(MakeReport({{L"", L"ALFA SRL"}})));
    EXPECT_EQ(third.Layout().colTempo, -1);
    EXPECT_EQ(third.Layout().colCompetenze, 31);
    EXPECT_EQ(third.Book()->SheetAt(0)->ColumnLimit(), 32);
}

// Competences from the fees table: the master data's whole key finds the fees and working-times
// rows whose keys were cut to the name-length setting; the second key serves when the first fails.
TEST_F(ReportFaults, KeysAreCutAlikeOnBothSides)
{
    const std::string longKey = "STUDIOASSOCIATODEIDOTTORICOMMERCIALISTIEREVISORILEGALIDIROMANORD"; // 64
    settings_.anaMaxLen = 40;
    Subject("STUDIO LUNGO", "", longKey, "RB", "ROSSI", "1200");
    Subject("DELTA SRL", "", "DELTAPRIMA", "RB", "ROSSI", "1200", "", 0, "DELTASRL");
    Sql("INSERT INTO Competenze (Sinonimo, Fatturato, CostoDiretto, CostoAziendale) VALUES ('" + longKey.substr(0, 40) +
        "', 1500.25, 100, 120), ('DELTASRL', 80, 1, 2)");
    Sql("INSERT INTO Tempistica (Sinonimo, Tempo_HH, Tempo_MM, TotMinuti) VALUES ('" + longKey.substr(0, 40) +
        "', 2, 0, 120)");
    settings_.timesCostsOn = true;
    settings_.competencesFromFile = true;
    settings_.competenzeFresh = true;
    ReportRun run(settings_, *db_, *host_);
    ASSERT_TRUE(run.ProcessBook(MakeReport({{L"", L"STUDIO LUNGO"}, {L"", L"DELTA SRL"}})));
    SpreadsheetSheet *report = run.Book()->SheetAt(0);
    EXPECT_EQ(run.Book()->SheetAt(0)->TextOfCell(1, run.Layout().colCompetenze), L"Importo Pagato");
    EXPECT_DOUBLE_EQ(report->NumberOfCell(2, run.Layout().colCompetenze), 1500.25);
    EXPECT_EQ(report->NumberOfCell(2, run.Layout().colCostoDiretto), 100);
    EXPECT_EQ(report->NumberOfCell(2, run.Layout().colTempoMin), 120);
    EXPECT_DOUBLE_EQ(report->NumberOfCell(2, run.Layout().colDeltaAziendale), 1380.25);
    EXPECT_DOUBLE_EQ(report->NumberOfCell(3, run.Layout().colCompetenze), 80);
    EXPECT_FALSE(host_->Logged(L"Competenze"));
}

// Aliases that are no valid sheet name, or that differ only in case from a taken name, get a
// sheet of their own; each alias's rows land on its own sheet.
TEST_F(ReportFaults, CollaboratorSheetNamesAreValidAndUnique)
{
    Subject("UNO SRL", "", "UNOSRL", "RB", "A/B", "12");
    Subject("DUE SRL", "", "DUESRL", "RB", "A_B", "12");
    Subject("TRE SRL", "", "TRESRL", "RB", "report", "12");
    Subject("QUATTRO SRL", "", "QUATTROSRL", "RB", "Sinottico Resp", "12");
    Subject("CINQUE SRL", "", "CINQUESRL", "RB", "UN NOME DI COLLABORATORE DAVVERO TROPPO LUNGO", "12");
    ReportRun run(settings_, *db_, *host_);
    ASSERT_TRUE(run.ProcessBook(MakeReport(
        {{L"", L"UNO SRL"}, {L"", L"DUE SRL"}, {L"", L"TRE SRL"}, {L"", L"QUATTRO SRL"}, {L"", L"CINQUE SRL"}, {L"", L"UNO SRL"}})));
    std::map<std::wstring, std::wstring> sheetOf;
    for (const auto &c : run.Collaborators())
        sheetOf[c.alias] = c.sheet->SheetTitle();
    EXPECT_EQ(sheetOf[L"A/B"], L"A_B");
    EXPECT_EQ(sheetOf[L"A_B"], L"A_B (2)");
    EXPECT_EQ(sheetOf[L"report"], L"report (2)");
    EXPECT_EQ(sheetOf[L"Sinottico Resp"], L"Sinottico Resp (2)");
    EXPECT_EQ(sheetOf[L"UN NOME DI COLLABORATORE DAVVERO TROPPO LUNGO"], L"UN NOME DI COLLABORATORE DAVVER");
    for (const auto &c : run.Collaborators()) {
        int rows = 0;
        for (int r = 2; r < c.sheet->RowLimit(); ++r)
            if (c.sheet->KindOfCell(r, 1) == CELLKIND_TEXT && c.sheet->TextOfCell(r, 1) == c.alias)
                ++rows;
        EXPECT_EQ(rows, c.alias == L"A/B" ? 2 : 1) << rtl::Narrow(c.alias);
    }
}

// Specific time per accounting line, the periodicity counts of the declarations job, and total
// formulas of columns far to the right.
TEST_F(ReportFaults, SpecificTimeCountsAndFarColumns)
{
    Sql("INSERT INTO Tempistica (Sinonimo, Tempo_HH, Tempo_MM, TotMinuti) VALUES ('ALFASRL', 0, 7, 7)");
    settings_.timesCostsOn = true;
    settings_.specificTime = true;
    settings_.jobType = kJobDeclarations;
    SpreadsheetBook *book = MakeReport({{L"", L"ALFA SRL", L"trimestrale mens.", L"", L"", 3},
                                        {L"", L"ALFA SRL", L"ATS", L"", L"", 0},
                                        {L"", L"ALFA SRL", L"TS 2024", L"", L"", 3}});
    book->SheetAt(0)->StoreText(1, 60, L"ULTIMA"); // appended columns from BL on
    ReportRun run(settings_, *db_, *host_);
    ASSERT_TRUE(run.ProcessBook(book));
    SpreadsheetSheet *report = run.Book()->SheetAt(0);
    EXPECT_EQ(run.Layout().colCompetenze, 64);
    EXPECT_EQ(report->TextOfCell(2, run.Layout().colTempoRiga), L"2m : 20s");
    EXPECT_EQ(report->KindOfCell(3, run.Layout().colTempoRiga), CELLKIND_EMPTY);
    EXPECT_EQ(report->FormulaOfCell(5, run.Layout().colCompetenze), L"SUM(BM3:BM5)");
    EXPECT_EQ(report->FormulaOfCell(5, run.Layout().colTempo), L"INT(BO6/60)");
    EXPECT_EQ(report->FormulaOfCell(6, run.Layout().colTempo), L"BO6-(BN6*60)");
    SpreadsheetSheet *collab = run.Book()->SheetAt(1);
    EXPECT_EQ(collab->TextOfCell(0, 5), L"Mensili");
    EXPECT_EQ(collab->NumberOfCell(1, 5), 1);
    EXPECT_EQ(collab->NumberOfCell(1, 6), 0);
    EXPECT_EQ(collab->NumberOfCell(1, 7), 1);
    EXPECT_EQ(collab->NumberOfCell(1, 8), 1);
    EXPECT_EQ(collab->NumberOfCell(1, 4), 3);
    EXPECT_TRUE(boxes_.Shown(L"Il foglio sinottico 'COLLABORATORI' contiene meno di due righe!"));
}

// Clients who share a name under one obligation are told apart by the row's client code, found
// by the name as the report writes it or by surname and first name alike; a row whose code
// singles out none of them is logged once, without a box, and left as it is, and the report is
// made. A namesake not found for the obligation lists only its own other obligations.
TEST_F(ReportFaults, ClientsOfOneNameAreToldApartByTheirCode)
{
    const std::string name = "Immobiliare San Giorgio S.n.c.";
    Subject(name, "", "IMMOBILIARESANGIORGIOSNC", "RB", "ROSSI", "1200", "", 0, "", "00001234");
    Subject(name, "", "IMMOBILIARESANGIORGIOSNC", "VN", "VERDI", "2400", "", 0, "", "c2");
    Subject(name, "", "IMMOBILIARESANGIORGIOSNC", "VN", "VERDI", "600", "", 0, "", "C3");
    Subject(name, "", "IMMOBILIARESANGIORGIOSNC", "VN", "VERDI", "600", "", 0, "", "C3");
    Subject("Studio Bianchi", "BIANCHI MARIO", "BIANCHIMARIO", "RB", "ROSSI", "120", "", 0, "", "P1");
    Subject("Bianchi e Figli", "BIANCHI MARIO", "BIANCHIMARIO", "VN", "NERI", "240", "", 0, "", "P2");
    Subject("SAN MARCO SAS", "", "SANMARCOSAS", "RB", "ROSSI", "100", "", 1, "", "M1");
    Subject("San Marco Sas", "", "SANMARCOSAS", "RB", "ROSSI", "100", "", 2, "", "M2");
    Subject("SAN MARCO SAS", "", "SANMARCOSAS", "RB", "ROSSI", "100", "", 3, "", "M2");

    const std::wstring wname = rtl::Widen(name);
    ReportRun run(settings_, *db_, *host_);
    ASSERT_TRUE(run.ProcessBook(MakeReport({{L"", wname},
                                            {L"C2", wname},
                                            {L"C9", wname},
                                            {L"C3", wname},
                                            {L"P2", L"BIANCHI MARIO"},
                                            {L"M2", L"SAN MARCO SAS"},
                                            {L"M1", L"SAN MARCO SAS"},
                                            {L"M9", L"SAN MARCO SAS"}})))
        << (boxes_.boxes.empty() ? "" : rtl::Narrow(boxes_.boxes.back().text));

    constexpr int kCollab = 1, kMark = 3, kCode = 4;
    SpreadsheetSheet *report = run.Book()->SheetAt(0);
    struct Expected {
        int row;
        const wchar_t *collab; // nullptr: the row is left as it is
        double competence;
    } expected[] = {{2, L"ROSSI", 300}, {3, L"VERDI", 600}, {4, nullptr, 0}, {5, nullptr, 0}, {6, L"NERI", 60}};
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.row);
        if (e.collab) {
            EXPECT_EQ(report->TextOfCell(e.row, kMark), L"Ok!");
            EXPECT_EQ(report->TextOfCell(e.row, kCollab), e.collab);
            EXPECT_DOUBLE_EQ(report->NumberOfCell(e.row, run.Layout().colCompetenze), e.competence);
        } else {
            EXPECT_EQ(report->KindOfCell(e.row, kMark), CELLKIND_EMPTY);
            EXPECT_EQ(report->KindOfCell(e.row, kCollab), CELLKIND_EMPTY);
            EXPECT_EQ(report->KindOfCell(e.row, run.Layout().colCompetenze), CELLKIND_EMPTY);
            EXPECT_FALSE(report->IsRowHidden(e.row));
        }
    }
    // Each collaborator's sheet holds its own client's row only.
    std::map<std::wstring, std::vector<std::wstring>> codesOf;
    for (const auto &c : run.Collaborators())
        for (int r = 2; r < c.sheet->RowLimit(); ++r)
            if (c.sheet->KindOfCell(r, kMark) == CELLKIND_TEXT)
                codesOf[c.alias].push_back(c.sheet->KindOfCell(r, kCode) == CELLKIND_NUMBER
                                               ? L"1234"
                                               : c.sheet->TextOfCell(r, kCode) + L" " +
                                                     c.sheet->TextOfCell(r, kMark));
    EXPECT_EQ(codesOf[L"ROSSI"], (std::vector<std::wstring>{L"1234"}));
    EXPECT_EQ(codesOf[L"VERDI"], (std::vector<std::wstring>{L"C2 Ok!"}));
    EXPECT_EQ(codesOf[L"NERI"], (std::vector<std::wstring>{L"P2 Ok!"}));
    // The namesakes not found: each with its own obligations; a code of neither lists them all.
    std::vector<std::wstring> zzz = codesOf[L"ZZZ"];
    std::sort(zzz.begin(), zzz.end());
    EXPECT_EQ(zzz, (std::vector<std::wstring>{L"M1 Modello 730", L"M2 Adempimento 2", L"M2 Adempimento 3",
                                              L"M9 Adempimento 2", L"M9 Adempimento 3", L"M9 Modello 730"}));

    // One log line for each row left as it is, and one memo line that counts them; no box.
    const std::vector<std::wstring> lines = LogLinesWith({L"più ricorrenze per questo adempimento"});
    EXPECT_EQ(lines, (std::vector<std::wstring>{
                         L"2 Riga 5: Soggetto anagrafico con più ricorrenze per questo adempimento e nessuna con il "
                         L"codice C9: riga non distribuita",
                         L"2 Riga 6: Soggetto anagrafico con più ricorrenze per questo adempimento e più d'una con il "
                         L"codice C3: riga non distribuita"}));
    EXPECT_TRUE(host_->InMemo(L"Righe non distribuite (soggetto anagrafico con più ricorrenze per questo adempimento, "
                              L"non individuato dal codice): 2; vedere il file di log"));
    for (const auto &box : boxes_.boxes)
        EXPECT_EQ(box.text.find(L"ricorrenze"), std::wstring::npos) << rtl::Narrow(box.text);
}

// Two clients of one name, 00001234 and C2, with working times and fees of their own or only C2
// with them: each report row shows its own client's figures or none, with the message that says
// which client was looked for. A client without a code among the master data's rows of the key
// finds nobody's figures; a client whose key is its own finds its rows whatever code they carry,
// and the messages of a lookup in Tempistica name that table.
TEST_F(ReportFaults, NamesakesGetOnlyTheirOwnFigures)
{
    const std::string name = "Immobiliare San Giorgio S.n.c.", key = "IMMOBILIARESANGIORGIOSNC";
    struct Row {
        const wchar_t *time; // nullptr: none
        double paid, direct, company;
    };
    struct Case {
        const char *label;
        std::string tempistica, competenze; // the namesakes' rows of both tables
        Row own1234, ownC2;
        std::vector<std::wstring> said;
    } cases[] = {
        {"only C2",
         "('C2', '" + key + "', 5, 30, 330, 500, 700)",
         "('C2', '" + key + "', 3000, 500, 700)",
         {nullptr, 0, 0, 0},
         {L"5h:30m", 3000, 500, 700},
         {L"2 Riga 3: Soggetto anagrafico (IMMOBILIARESANGIORGIOSNC, codice 00001234) non trovato nella tabella "
          L"Competenze",
          L"2 Riga 3: Soggetto anagrafico (IMMOBILIARESANGIORGIOSNC, codice 00001234) non trovato nella tabella "
          L"Tempistica",
          L"2 Riga 3: Soggetto anagrafico (IMMOBILIARESANGIORGIOSNC, codice 00001234) non trovato nella tabella "
          L"tempistica"}},
        {"both",
         "('1234', '" + key + "', 1, 0, 60, 100, 150), ('c2', '" + key + "', 5, 30, 330, 500, 700)",
         "('00001234', '" + key + "', 1000, 100, 150), ('C2', '" + key + "', 3000, 500, 700)",
         {L"1h:00m", 1000, 100, 150},
         {L"5h:30m", 3000, 500, 700},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Sql("DELETE FROM Anagrafiche");
        Sql("DELETE FROM Tempistica");
        Sql("DELETE FROM Competenze");
        host_->log.clear();
        Subject("ALFA SRL", "", "ALFASRL", "RB", "ROSSI", "1200", "", 0, "", "00000001");
        Subject(name, "", key, "RB", "ROSSI", "1200", "", 0, "", "00001234");
        Subject(name, "", key, "VN", "VERDI", "2400", "", 0, "", "C2");
        // Namesakes under another obligation: the one without a code is the report's subject.
        Subject("BETA SNC", "", "BETASNC", "RB", "ROSSI", "100", "", 0, "", "");
        Subject("BETA SNC", "", "BETASNC", "RB", "ROSSI", "100", "", 1, "", "B1");
        Subject("GAMMA SRL", "", "GAMMASRL", "RB", "ROSSI", "100", "", 0, "GAMMADUE", "G1");
        Sql("INSERT INTO Tempistica (Codice, Sinonimo, Tempo_HH, Tempo_MM, TotMinuti, CostoDiretto, CostoAziendale) "
            "VALUES ('A-1', 'ALFASRL', 0, 10, 10, 1, 2), ('B1', 'BETASNC', 0, 20, 20, 3, 4), "
            "('G1', 'GAMMADUE', 0, 1, 1, 5, 6), ('G1', 'GAMMADUE', 0, 2, 2, 7, 8), " + c.tempistica);
        Sql("INSERT INTO Competenze (Codice, Sinonimo, Fatturato, CostoDiretto, CostoAziendale) "
            "VALUES ('X1', 'ALFASRL', 50, 1, 2), ('B1', 'BETASNC', 70, 3, 4), " + c.competenze);
        settings_.timesCostsOn = true;
        settings_.competencesFromFile = true;
        settings_.competenzeFresh = true;
        ReportRun run(settings_, *db_, *host_);
        ASSERT_TRUE(run.ProcessBook(MakeReport({{L"", rtl::Widen(name)},
                                                {L"C2", rtl::Widen(name)},
                                                {L"A1", L"ALFA SRL"},
                                                {L"", L"BETA SNC"},
                                                {L"G1", L"GAMMA SRL"}})))
            << (boxes_.boxes.empty() ? "" : rtl::Narrow(boxes_.boxes.back().text));
        SpreadsheetSheet *report = run.Book()->SheetAt(0);
        const std::pair<int, Row> expected[] = {
            {2, c.own1234}, {3, c.ownC2}, {4, {L"0h:10m", 50, 1, 2}}, {5, {nullptr, 0, 0, 0}},
            {6, {nullptr, 0, 0, 0}}};
        for (const auto &[row, e] : expected) {
            SCOPED_TRACE(row);
            EXPECT_EQ(report->NumberOfCell(row, run.Layout().colCompetenze), e.paid);
            EXPECT_EQ(report->NumberOfCell(row, run.Layout().colCostoDiretto), e.direct);
            EXPECT_EQ(report->NumberOfCell(row, run.Layout().colCostoAziendale), e.company);
            if (e.time) {
                EXPECT_EQ(report->TextOfCell(row, run.Layout().colTempo), e.time);
                EXPECT_DOUBLE_EQ(report->NumberOfCell(row, run.Layout().colDeltaDiretto), e.paid - e.direct);
            } else {
                EXPECT_EQ(report->KindOfCell(row, run.Layout().colTempo), CELLKIND_EMPTY);
                EXPECT_EQ(report->KindOfCell(row, run.Layout().colTempoMin), CELLKIND_EMPTY);
                EXPECT_EQ(report->KindOfCell(row, run.Layout().colDeltaDiretto), CELLKIND_EMPTY);
            }
        }
        std::vector<std::wstring> said;
        for (const std::wstring &l : host_->log)
            if (l.starts_with(L"2 Riga 3:") || l.starts_with(L"2 Riga 4:"))
                said.push_back(l);
        EXPECT_EQ(said, c.said);
        EXPECT_TRUE(host_->Logged(L"Riga 6: Soggetto anagrafico (BETASNC, senza codice) non trovato nella tabella "
                                  L"tempistica"));
        EXPECT_TRUE(host_->Logged(L"Riga 7: Soggetto anagrafico (GAMMADUE) con più ricorrenze nella tabella "
                                  L"Tempistica"));
    }
}

// A client's update dates, when the external files added a later one: the most recent is written
// on each of its rows, and the log says so once per client, without a box; a text that is no date
// is passed over, and a client without a valid date gets "no data". A code of digits finds its
// dates however many leading zeros each workbook wrote it with.
TEST_F(ReportFaults, TheMostRecentUpdateDateIsWritten)
{
    // The later date came from a workbook that writes the code as a text with its own padding.
    Sql("INSERT INTO DateAggiornamento (Codice, DataAggio) VALUES ('00001234', '2024-01-31'), "
        "('001234', '2024-12-31'), ('00001234', '2025-02-30'), ('Y', '2023-05-31'), ('y', '2022-01-01'), "
        "('X', 'non è una data')");
    settings_.withUpdateDates = true;
    ReportRun run(settings_, *db_, *host_);
    ASSERT_TRUE(run.ProcessBook(MakeReport(
        {{L"", L"ALFA SRL"}, {L"", L"ALFA SRL"}, {L"X", L"ALFA SRL"}, {L"Y", L"ALFA SRL"}, {L"", L"ALFA SRL"}})));
    SpreadsheetSheet *report = run.Book()->SheetAt(0);
    const int col = run.Layout().colPrimaNota;
    ASSERT_GE(col, 0);
    const double latest = run.Book()->SerialFromDate(2024, 12, 31);
    for (int row : {2, 3, 6}) {
        EXPECT_EQ(report->NumberOfCell(row, col), latest) << row;
        EXPECT_EQ(report->FormatOfCell(row, col)->NumberFormat(), NUMFORMAT_DATE) << row;
    }
    EXPECT_EQ(report->TextOfCell(4, col), L"no data");
    EXPECT_EQ(report->NumberOfCell(5, col), run.Book()->SerialFromDate(2023, 5, 31));
    const std::vector<std::wstring> said = LogLinesWith({L"date di aggiornamento", L"Aggiornamento"});
    EXPECT_EQ(said, (std::vector<std::wstring>{
                        L"1 (W)00001234: 2 date di aggiornamento nella tabella DateAggiornamento: scritta la più "
                        L"recente (31/12/2024)",
                        L"1 (W)Y: 2 date di aggiornamento nella tabella DateAggiornamento: scritta la più recente "
                        L"(31/05/2023)"}));
    // One collaborator: the synoptic sheet's box is the only one.
    for (const auto &box : boxes_.boxes)
        EXPECT_NE(box.text.find(L"Il foglio sinottico"), std::wstring::npos) << rtl::Narrow(box.text);
}

// A number cell that is no client code (negative, beyond fifteen digits) leaves the row without
// a code: its subject is found by its name, and no update date is found for it.
TEST_F(ReportFaults, ANumberThatIsNoCodeGivesNoCode)
{
    Sql("INSERT INTO DateAggiornamento (Codice, DataAggio) VALUES ('00001234', '2024-05-31'), "
        "('-0001234', '2024-06-30'), ('10000000000000000', '2024-07-31')");
    settings_.withUpdateDates = true;
    const double codes[] = {1234.9, -1234, 1e16};
    std::vector<ReportRow> rows;
    for (size_t i = 0; i < std::size(codes); ++i)
        rows.push_back({L"", L"ALFA SRL"});
    SpreadsheetBook *book = MakeReport(rows);
    for (size_t i = 0; i < std::size(codes); ++i)
        book->SheetAt(0)->StoreNumber(2 + static_cast<int>(i), kSrcCodice, codes[i]);
    ReportRun run(settings_, *db_, *host_);
    ASSERT_TRUE(run.ProcessBook(book));
    SpreadsheetSheet *report = run.Book()->SheetAt(0);
    EXPECT_EQ(report->NumberOfCell(2, run.Layout().colPrimaNota), run.Book()->SerialFromDate(2024, 5, 31));
    for (int row : {3, 4}) {
        EXPECT_EQ(report->TextOfCell(row, run.Layout().colPrimaNota), L"no data") << row;
        EXPECT_EQ(report->TextOfCell(row, 3), L"Ok!") << row;
    }
}

// A row without a code cannot tell clients of one name apart: it is left undistributed, and the
// log says that the row has no code rather than quoting an empty one.
TEST_F(ReportFaults, ARowWithoutACodeLeavesNamesakesUndecided)
{
    Subject("ALFA SRL", "", "ALFASRL", "VN", "VERDI", "2400", "", 0, "", "C2");
    SpreadsheetBook *book = MakeReport({{L"", L"ALFA SRL"}, {L"", L"ALFA SRL"}});
    book->SheetAt(0)->StoreNumber(2, kSrcCodice, -1);
    book->SheetAt(0)->StoreText(3, kSrcCodice, L"C2");
    ReportRun run(settings_, *db_, *host_);
    ASSERT_TRUE(run.ProcessBook(book));
    EXPECT_TRUE(host_->Logged(L"2 Riga 3: Soggetto anagrafico con più ricorrenze per questo adempimento e la riga "
                              L"non ha un codice cliente: riga non distribuita"));
    EXPECT_EQ(run.Book()->SheetAt(0)->TextOfCell(2, 3), L"");
    EXPECT_EQ(run.Book()->SheetAt(0)->TextOfCell(3, 3), L"Ok!");
}

// Entries of the list of columns to hide that name no column from B to CV are said once, in the
// log and in the memo, as typed; the letters among them still blank and hide their columns on the
// report and on every collaborator sheet.
TEST_F(ReportFaults, IgnoredHideEntriesAreSaidOnce)
{
    Subject("BETA SRL", "", "BETASRL", "RB", "VERDI", "1200");
    struct Case {
        const wchar_t *list;
        const wchar_t *said; // nullptr: nothing to say
        std::set<int> hidden;
    } cases[] = {
        {L"ZZ;1;;A B;XFD;AAAA",
         L"le voci 'ZZ', '1', 'A B', 'XFD', 'AAAA' non indicano una colonna da B a CV e sono state ignorate", {}},
        {L"w;ZZ; X;A;cv;CW;zz;ZZ;y",
         L"le voci 'ZZ', ' X', 'A', 'CW', 'zz' non indicano una colonna da B a CV e sono state ignorate",
         {22, 24, 99}},
        {L"IV;W", L"la voce 'IV' non indica una colonna da B a CV ed è stata ignorata", {22}},
        {L"W;X;Y;", nullptr, {22, 23, 24}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rtl::Narrow(c.list));
        host_->log.clear();
        host_->memo.clear();
        settings_.hideColumns = c.list;
        ReportRun run(settings_, *db_, *host_);
        ASSERT_TRUE(run.ProcessBook(MakeReport({{L"", L"ALFA SRL"}, {L"", L"BETA SRL"}})));
        std::vector<std::wstring> memo;
        for (const std::wstring &l : host_->memo)
            if (l.starts_with(L"Nascondi colonne"))
                memo.push_back(l);
        const std::vector<std::wstring> log = LogLinesWith({L"Nascondi colonne"});
        if (c.said) {
            EXPECT_EQ(memo, std::vector<std::wstring>{L"Nascondi colonne: " + std::wstring(c.said)});
            EXPECT_EQ(log, std::vector<std::wstring>{L"1 (W)Nascondi colonne: " + std::wstring(c.said)});
        } else {
            EXPECT_TRUE(memo.empty());
            EXPECT_TRUE(log.empty());
        }
        ASSERT_EQ(run.Collaborators().size(), 2u);
        for (SpreadsheetSheet *sheet :
             {run.Book()->SheetAt(0), run.Collaborators()[0].sheet, run.Collaborators()[1].sheet}) {
            for (int col = 4; col < 120; ++col) {
                EXPECT_EQ(sheet->IsColumnHidden(col), c.hidden.count(col) == 1) << col;
                if (c.hidden.count(col)) {
                    for (int r = 0; r < sheet->RowLimit(); ++r)
                        EXPECT_EQ(sheet->KindOfCell(r, col), CELLKIND_EMPTY) << r << "," << col;
                }
            }
        }
        EXPECT_FALSE(run.Book()->SheetAt(0)->IsColumnHidden(0));
        EXPECT_FALSE(run.Book()->SheetAt(0)->IsColumnHidden(1));
    }
}

// Blanks around a client code are no part of it: a report's code cell " 00000201 " singles out its
// own client among namesakes, as does "00000903 " that an older import stored in the master data
// (the client 903); each row gets its own client's figures and update date, lands on its own
// collaborator's sheet and in both synoptic sheets, and the messages show the codes without their
// blanks. A code cell of blanks alone is no code.
TEST_F(ReportFaults, BlanksAroundAClientCodeAreNoPartOfIt)
{
    const std::string name = "Immobiliare San Giorgio S.n.c.", key = "IMMOBILIARESANGIORGIOSNC";
    Subject(name, "", key, "RB", "ROSSI", "1200", "Rossi Bruno (RB)", 0, "", "00000201");
    Subject(name, "", key, "VN", "VERDI", "2400", "Verdi Nadia (VN)", 0, "", "00000903 ");
    Sql("INSERT INTO Tempistica (Codice, Sinonimo, Tempo_HH, Tempo_MM, TotMinuti, CostoDiretto, CostoAziendale) "
        "VALUES ('201', '" + key + "', 1, 0, 60, 10, 20), ('903', '" + key + "', 2, 0, 120, 30, 40)");
    Sql("INSERT INTO Competenze (Codice, Sinonimo, Fatturato, CostoDiretto, CostoAziendale) VALUES ('00000201', '" +
        key + "', 1000, 10, 20)");
    Sql("INSERT INTO DateAggiornamento (Codice, DataAggio) VALUES ('00000201', '2024-05-31'), "
        "('201', '2024-01-31'), ('903', '2024-06-30')");
    settings_.timesCostsOn = true;
    settings_.competencesFromFile = true;
    settings_.competenzeFresh = true;
    settings_.withUpdateDates = true;
    const std::wstring wname = rtl::Widen(name);
    ReportRun run(settings_, *db_, *host_);
    ASSERT_TRUE(run.ProcessBook(MakeReport(
        {{L" 00000201 ", wname}, {L"\t903\u00A0", wname}, {L" C9 ", wname}, {L"   ", wname}})))
        << (boxes_.boxes.empty() ? "" : rtl::Narrow(boxes_.boxes.back().text));

    const ReportLayout &cols = run.Layout();
    SpreadsheetSheet *report = run.Book()->SheetAt(0);
    struct Expected {
        int row;
        const wchar_t *collab, *time;
        double paid, direct, date;
    } expected[] = {
        {2, L"ROSSI", L"1h:00m", 1000, 10, run.Book()->SerialFromDate(2024, 5, 31)},
        {3, L"VERDI", L"2h:00m", 0, 30, run.Book()->SerialFromDate(2024, 6, 30)},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.row);
        EXPECT_EQ(report->TextOfCell(e.row, 3), L"Ok!");
        EXPECT_EQ(report->TextOfCell(e.row, 1), e.collab);
        EXPECT_EQ(report->TextOfCell(e.row, cols.colTempo), e.time);
        EXPECT_EQ(report->NumberOfCell(e.row, cols.colCompetenze), e.paid);
        EXPECT_EQ(report->NumberOfCell(e.row, cols.colCostoDiretto), e.direct);
        EXPECT_EQ(report->NumberOfCell(e.row, cols.colPrimaNota), e.date);
    }
    for (int row : {4, 5})
        EXPECT_EQ(report->KindOfCell(row, 3), CELLKIND_EMPTY) << row;

    // Each row on its own collaborator's sheet, and in both synoptic sheets.
    ASSERT_EQ(run.Collaborators().size(), 2u);
    for (const auto &c : run.Collaborators()) {
        SCOPED_TRACE(rtl::Narrow(c.alias));
        EXPECT_EQ(c.sheet->TextOfCell(2, 4), c.alias == L"ROSSI" ? L" 00000201 " : L"\t903\u00A0");
        EXPECT_EQ(c.sheet->KindOfCell(3, 4), CELLKIND_EMPTY);
    }
    SpreadsheetSheet *collab = run.Book()->SheetAt(1);
    SpreadsheetSheet *resp = run.Book()->SheetAt(2);
    for (int r : {1, 2}) {
        EXPECT_EQ(collab->TextOfCell(r, 1), r == 1 ? L"ROSSI" : L"VERDI");
        EXPECT_EQ(collab->NumberOfCell(r, 4), 1);
        EXPECT_EQ(resp->TextOfCell(r, 1), r == 1 ? L"RB" : L"VN");
        EXPECT_EQ(resp->NumberOfCell(r, 4), 1);
    }

    const std::vector<std::wstring> said = LogLinesWith({L"codice", L"date di aggiornamento"});
    EXPECT_EQ(said, (std::vector<std::wstring>{
                        L"1 (W)00000201: 2 date di aggiornamento nella tabella DateAggiornamento: scritta la più "
                        L"recente (31/05/2024)",
                        L"2 Riga 4: Soggetto anagrafico (IMMOBILIARESANGIORGIOSNC, codice 00000903) non trovato "
                        L"nella tabella Competenze",
                        L"2 Riga 5: Soggetto anagrafico con più ricorrenze per questo adempimento e nessuna con il "
                        L"codice C9: riga non distribuita",
                        L"2 Riga 6: Soggetto anagrafico con più ricorrenze per questo adempimento e la riga non ha "
                        L"un codice cliente: riga non distribuita"}));
}
