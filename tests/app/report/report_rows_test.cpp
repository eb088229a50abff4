// The report's phases on a workbook built in memory: header analysis, new columns, the row
// distribution, lookups, synoptic sheets and totals.
#include "report_support.h"

#include "platform/database/dataset.h"

using namespace reporttest;

namespace {

// Output columns with the code in column B, times and costs on, no update dates.
constexpr int kCollab = 1, kResp = 2, kMark = 3, kLines = 10, kHiddenW = 22, kCompet = 31, kTempo = 32,
              kTempoMin = 33, kCostoDir = 34, kDeltaDir = 36;

class ReportRows : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        // Companies and a person; two collaborators spelled in two cases; a responsible without
        // a short form; apostrophes in names and aliases.
        Subject("ALFA SRL", "", "ALFASRL", "RB", "ROSSI", "1234.56", "Rossi Bruno (RB)");
        Subject("Studio Bianchi", "BIANCHI MARIO", "BIANCHIMARIO", "RB", "verdi", "2400", "Rossi Bruno (RB");
        Subject("GAMMA SPA", "", "GAMMASPA", "VN", "Rossi", "", "Verdi Nadia");
        Subject("D'ANGELO SNC", "", "DANGELOSNC", "D'A", "D'ANGELO", "120", "D'Angelo Anna (D'A)");
        Subject("SCONOSCIUTO SAS", "", "SCONOSCIUTOSAS", "RB", "ROSSI", "100", "", 1);
        Sql("INSERT INTO Tempistica (Sinonimo, Tempo_HH, Tempo_MM, TotMinuti, CostoDiretto, CostoAziendale) "
            "VALUES ('ALFASRL', 1, 30, 90, 50.5, 60), ('GAMMASPA', 0, 5, 5, 10, 12)");
        settings_.timesCostsOn = true;
        settings_.specificTime = false;
    }

    std::unique_ptr<ReportRun> Run(std::vector<ReportRow> rows)
    {
        auto run = std::make_unique<ReportRun>(settings_, *db_, *host_);
        ok_ = run->ProcessBook(MakeReport(rows));
        return run;
    }
    bool ok_ = false;
};

std::vector<ReportRow> StandardRows()
{
    return {
        {L"", L"ALFA SRL", L"Mensile", L"", L"12"},
        {L"C2", L"BIANCHI MARIO", L"Trimestrale", L"", L"3"},
        {L"C3", L"ESCLUSO SRL", L"", L"non attivo", L""},
        {L"C4", L"gamma spa", L"TS 2024", L"", L"x"},
        {L"C5", L"D'ANGELO SNC", L"", L"", L""},
        {L"C6", L"SCONOSCIUTO SAS", L"", L"", L"1"},
    };
}

} // namespace

TEST_F(ReportRows, DistributesRowsOntoCollaboratorSheetsInAliasOrder)
{
    auto run = Run(StandardRows());
    ASSERT_TRUE(ok_) << (boxes_.boxes.empty() ? "" : rtl::Narrow(boxes_.boxes.back().text));
    SpreadsheetBook *book = run->Book();

    std::vector<std::wstring> names;
    for (int i = 0; i < book->SheetTotal(); ++i)
        names.push_back(book->SheetAt(i)->SheetTitle());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Report", L"Sinottico COLLAB", L"Sinottico RESP", L"D'ANGELO",
                                                L"ROSSI", L"verdi", L"ZZZ"}));

    SpreadsheetSheet *report = book->SheetAt(0);
    // The "NON " row is gone; the following rows moved up.
    EXPECT_EQ(report->TextOfCell(3, 5), L"BIANCHI MARIO");
    EXPECT_EQ(report->TextOfCell(4, 5), L"gamma spa");
    // New headers and marks.
    EXPECT_EQ(report->TextOfCell(1, kCollab), L"Collaboratore");
    EXPECT_EQ(report->TextOfCell(1, kCompet), L"Competenze");
    EXPECT_EQ(report->TextOfCell(1, kDeltaDir + 1), L"Delta Az.");
    EXPECT_EQ(report->TextOfCell(2, kMark), L"Ok!");
    EXPECT_EQ(report->TextOfCell(2, kResp), L"RB");
    EXPECT_EQ(report->NumberOfCell(2, 4), 1234);

    // Values of the new columns.
    EXPECT_DOUBLE_EQ(report->NumberOfCell(2, kCompet), 1234.56 / 12 * 3);
    EXPECT_EQ(report->TextOfCell(2, kTempo), L"1h:30m");
    EXPECT_EQ(report->NumberOfCell(2, kTempoMin), 90);
    // Without competences from the fees table the costs stay 0 and the deltas are the competence.
    EXPECT_EQ(report->KindOfCell(2, kCostoDir), CELLKIND_NUMBER);
    EXPECT_EQ(report->NumberOfCell(2, kCostoDir), 0);
    EXPECT_NEAR(report->NumberOfCell(2, kDeltaDir), 308.64, 1e-9);
    EXPECT_EQ(report->FormatOfCell(2, kCostoDir)->NumberFormat(), NUMFORMAT_NUMBER_SEP_D2_NEGRED);
    EXPECT_EQ(report->FormatOfCell(2, kCompet)->NumberFormat(), NUMFORMAT_NUMBER_SEP_D2);
    EXPECT_EQ(report->TextOfCell(4, kTempo), L"0h:05m");
    EXPECT_EQ(report->KindOfCell(4, kCompet), CELLKIND_EMPTY);    // no mandate
    EXPECT_EQ(report->KindOfCell(4, kDeltaDir), CELLKIND_EMPTY);  // no competence, no delta
    // Accounting lines: a text number, a text that is none, a number cell.
    EXPECT_EQ(report->NumberOfCell(2, kLines), 12);
    EXPECT_EQ(report->NumberOfCell(4, kLines), 0);
    EXPECT_EQ(report->NumberOfCell(5, kLines), 7);
    EXPECT_EQ(report->FormatOfCell(5, kLines)->NumberFormat(), NUMFORMAT_NUMBER_SEP);
    // The subject not found: marked, hidden, listed once per other obligation on "ZZZ".
    EXPECT_EQ(report->TextOfCell(6, kMark), L"Ko?");
    EXPECT_TRUE(report->IsRowHidden(6));
    SpreadsheetSheet *zzz = book->SheetAt(6);
    EXPECT_EQ(zzz->TextOfCell(2, kMark), L"Modello 730");
    EXPECT_EQ(zzz->TextOfCell(2, 5), L"SCONOSCIUTO SAS");
    EXPECT_TRUE(host_->Logged(L"1 (W)Riga 7: SCONOSCIUTO SAS soggetto mancante per questo adempimento"));
    EXPECT_TRUE(host_->Logged(L"Riga 4: Soggetto anagrafico (BIANCHIMARIO) non trovato nella tabella tempistica"));

    // ROSSI and Rossi share one sheet: the header rows, two data rows, the total rows.
    SpreadsheetSheet *rossi = book->SheetAt(4);
    EXPECT_EQ(rossi->TextOfCell(1, 4), L"Codice ");
    EXPECT_EQ(rossi->TextOfCell(2, 5), L"ALFA SRL");
    EXPECT_EQ(rossi->TextOfCell(3, 5), L"gamma spa");
    EXPECT_NEAR(rossi->NumberOfCell(2, kDeltaDir), 308.64, 1e-9);
    EXPECT_EQ(rossi->FormulaOfCell(4, kLines), L"SUM(K3:K4)");
    EXPECT_EQ(rossi->FormulaOfCell(4, kCompet), L"SUM(AF3:AF4)");
    EXPECT_EQ(rossi->FormulaOfCell(4, kTempoMin), L"SUM(AH3:AH4)");
    EXPECT_EQ(rossi->FormulaOfCell(4, kTempo), L"INT(AH5/60)");
    EXPECT_EQ(rossi->FormulaOfCell(4, kCostoDir), L"SUM(AI3:AI4)");
    EXPECT_EQ(rossi->TextOfCell(5, kTempo + 1), L"[min]");
    // On the report sheet the four cost and delta sums start at row 2, the others after the header.
    EXPECT_EQ(report->FormulaOfCell(7, kLines), L"SUM(K3:K7)");
    EXPECT_EQ(report->FormulaOfCell(7, kCostoDir), L"SUM(AI2:AI7)");
    EXPECT_EQ(report->FormulaOfCell(7, kDeltaDir + 1), L"SUM(AL2:AL7)");
    for (int c = 0; c <= 3; ++c)
        EXPECT_TRUE(rossi->IsColumnHidden(c)) << c;

    // The listed columns are blank and hidden on the report and on every collaborator sheet,
    // for every row alike.
    for (SpreadsheetSheet *sheet : {report, rossi, book->SheetAt(5)}) {
        for (int c = kHiddenW; c <= kHiddenW + 2; ++c) {
            EXPECT_TRUE(sheet->IsColumnHidden(c)) << c;
            for (int r = 0; r < sheet->RowLimit(); ++r)
                EXPECT_EQ(sheet->KindOfCell(r, c), CELLKIND_EMPTY) << r << "," << c;
        }
    }
    EXPECT_TRUE(report->IsColumnHidden(3));

    // "Sinottico COLLAB": one row per collaborator in sheet order, data rows counted.
    SpreadsheetSheet *collab = book->SheetAt(1);
    EXPECT_EQ(collab->TextOfCell(0, 4), L"Num.Posizioni");
    EXPECT_EQ(collab->TextOfCell(2, 0), L"2)");
    EXPECT_EQ(collab->TextOfCell(2, 1), L"ROSSI");
    EXPECT_EQ(collab->NumberOfCell(2, 2), 12);
    EXPECT_EQ(collab->NumberOfCell(2, 4), 2);
    EXPECT_EQ(collab->TextOfCell(2, 5), L"1h:35m");
    EXPECT_EQ(collab->NumberOfCell(2, 6), 95);
    EXPECT_EQ(collab->TextOfCell(4, 1), L"ZZZ");
    EXPECT_EQ(collab->FormulaOfCell(5, 2), L"SUM(C2:C5)");
    EXPECT_TRUE(collab->IsColumnHidden(3));
    EXPECT_EQ(collab->KindOfCell(2, 3), CELLKIND_EMPTY);

    // SinotticaResp: one row per responsible alias, amounts with their cents.
    std::string sql = "SELECT Alias_Resp, Responsabile, Posizioni, RigheContabili, Compensi FROM SinotticaResp "
                      "ORDER BY Responsabile";
    ASSERT_TRUE(db_->Run(sql, 1, true, -1, true));
    db::DataSet *ds = db_->ActiveDataSet();
    ASSERT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(ds->Fields(1).AsString(), "!Verdi Nadia");
    ds->Next();
    EXPECT_EQ(ds->Fields(1).AsString(), "D'A");
    EXPECT_EQ(ds->Fields(2).AsInteger(), 1);
    EXPECT_EQ(ds->Fields(3).AsInteger(), 7);
    ds->Next();
    EXPECT_EQ(ds->Fields(0).AsString(), "RB");
    EXPECT_EQ(ds->Fields(1).AsString(), "RB");
    EXPECT_EQ(ds->Fields(2).AsInteger(), 2);
    EXPECT_EQ(ds->Fields(3).AsInteger(), 15);
    EXPECT_NEAR(ds->Fields(4).AsFloat(), 908.64, 1e-9);

    SpreadsheetSheet *resp = book->SheetAt(2);
    EXPECT_EQ(resp->TextOfCell(3, 1), L"RB");
    EXPECT_NEAR(resp->NumberOfCell(3, 3), 0, 1e-9);   // competences hidden and blanked
    EXPECT_TRUE(resp->IsColumnHidden(3));
    EXPECT_EQ(resp->FormulaOfCell(4, 2), L"SUM(C2:C4)");
}
