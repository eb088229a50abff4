// The whole report run on reports written by openpyxl and xlwt, its output read back by
// openpyxl and xlrd.
#include "report_support.h"

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/database/dataset.h"

using namespace reporttest;

namespace {

std::string Env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

struct Dump {
    std::vector<std::string> sheets;
    std::set<std::string> hiddenCols, hiddenRows;  // "Sheet!D", "Sheet!7"
    std::map<std::string, std::pair<std::string, std::string>> cells;  // "Sheet!A1" -> value, format
    std::map<std::string, std::string> formulas;                       // "Sheet!A1" -> text without "="
    std::string Value(const std::string &ref) const
    {
        auto it = cells.find(ref);
        return it == cells.end() ? "<none>" : it->second.first;
    }
    std::string Format(const std::string &ref) const
    {
        auto it = cells.find(ref);
        return it == cells.end() ? "<none>" : it->second.second;
    }
};

bool ReadBack(const std::string &path, Dump &dump)
{
    std::string script = Env("ZT_SOURCE_DIR") + "/tests/app/report/report_dump.py";
    std::string cmd = Env("ZT_PYTHON") + " '" + script + "' '" + path + "'";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return false;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    if (pclose(p) != 0)
        return false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ls(line);
        std::string part;
        while (std::getline(ls, part, '\t'))
            f.push_back(part);
        if (f[0] == "sheet")
            dump.sheets.push_back(f[1]);
        else if (f[0] == "hiddencol")
            dump.hiddenCols.insert(f[1] + "!" + f[2]);
        else if (f[0] == "hiddenrow")
            dump.hiddenRows.insert(f[1] + "!" + f[2]);
        else if (f[0] == "cell" && f.size() >= 5)
            dump.cells[f[1] + "!" + f[2]] = {f[3], f[4]};
        else if (f[0] == "formula" && f.size() >= 4)
            dump.formulas[f[1] + "!" + f[2]] = f[3];
    }
    return true;
}

// A cell or a range of cells: columns from 0, rows from 1 as A1 references write them.
struct Area {
    int col1, row1, col2, row2;
    bool Holds(int col, int row) const
    {
        return col >= std::min(col1, col2) && col <= std::max(col1, col2) && row >= std::min(row1, row2) &&
               row <= std::max(row1, row2);
    }
};

int ColumnOfLetters(const std::string &letters)
{
    int col = 0;
    for (char c : letters)
        col = col * 26 + (c - 'A' + 1);
    return col - 1;
}

// The cell of "A1" (after the sheet's name and "!").
Area CellOf(const std::string &ref)
{
    const std::string a1 = ref.substr(ref.rfind('!') + 1);
    const size_t digits = a1.find_first_of("0123456789");
    const int col = ColumnOfLetters(a1.substr(0, digits)), row = std::stoi(a1.substr(digits));
    return {col, row, col, row};
}

// Every cell and range a formula refers to.
std::vector<Area> AreasOf(const std::string &formula)
{
    static const std::regex ref(R"(\$?([A-Z]{1,3})\$?([0-9]+)(?::\$?([A-Z]{1,3})\$?([0-9]+))?)");
    std::vector<Area> areas;
    for (std::sregex_iterator it(formula.begin(), formula.end(), ref), end; it != end; ++it) {
        const std::smatch &m = *it;
        const int col = ColumnOfLetters(m[1]), row = std::stoi(m[2]);
        areas.push_back(m[3].matched ? Area{col, row, ColumnOfLetters(m[3]), std::stoi(m[4])}
                                     : Area{col, row, col, row});
    }
    return areas;
}

class ReportFiles : public ReportFixture, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        host_->logOpen = false;
        Subject("ALFA SRL", "", "ALFASRL", "RB", "ROSSI", "1234.56", "Rossi Bruno (RB)");
        Subject("Studio Bianchi", "BIANCHI MARIO", "BIANCHIMARIO", "RB", "verdi", "2400", "Rossi Bruno (RB");
        Subject("GAMMA SPA", "", "GAMMASPA", "VN", "Rossi", "", "Verdi Nadia");
        Subject("D'ANGELO SNC", "", "DANGELOSNC", "D'A", "D'ANGELO", "120", "D'Angelo Anna (D'A)");
        Subject("SCONOSCIUTO SAS", "", "SCONOSCIUTOSAS", "RB", "ROSSI", "100", "", 1);
        Subject("Società Più", "", "SocietaPiù", "VN", "NERI", "600", "Verdi Nadia (VN)");
        Sql("INSERT INTO Tempistica (Sinonimo, Tempo_HH, Tempo_MM, TotMinuti) VALUES ('ALFASRL', 1, 30, 90), "
            "('GAMMASPA', 0, 5, 5), ('DANGELOSNC', 0, 7, 7)");
        settings_.timesCostsOn = true;
        settings_.specificTime = true;
        settings_.sourcePath = rtl::Widen(Env("ZT_FIXTURES") + "/report." + GetParam());
    }
    bool Xlsx() const { return std::string(GetParam()) == "xlsx"; }
};

} // namespace

TEST_P(ReportFiles, ProducesTheDistributionWorkbook)
{
    ReportRun run(settings_, *db_, *host_);
    ASSERT_TRUE(run.ProduceReport());
    ASSERT_TRUE(run.Succeeded()) << (boxes_.boxes.empty() ? "" : rtl::Narrow(boxes_.boxes.back().text));
    const std::string file = std::string("Contabilita_2024-09-11_CONT_CONT.") + (Xlsx() ? "XLSX" : "XLS");
    const std::string path = dir_ + "/" + file;
    EXPECT_EQ(rtl::Narrow(run.OutputPath()), path);
    EXPECT_TRUE(host_->InMemo(rtl::Widen(file) + L" Creato nella cartella di output"));
    EXPECT_EQ(host_->logPath, rtl::Widen(dir_) + L"/ECONT_Contabilita.LOG");
    EXPECT_EQ(host_->logTitle, L"FASE DI ELABORAZIONE DEL REPORT DATEV SU \"CONTABILITA'\"");
    EXPECT_TRUE(host_->Logged(L"0 " + rtl::Widen(file) + L" Creato nella cartella di output"));
    EXPECT_FALSE(host_->logOpen);

    Dump d;
    ASSERT_TRUE(ReadBack(path, d));
    EXPECT_EQ(d.sheets, (std::vector<std::string>{"Report", "Sinottico COLLAB", "Sinottico RESP", "D'ANGELO", "NERI",
                                                  "ROSSI", "verdi", "ZZZ"}));
    // The report sheet: new columns, the dropped "NON" row, marks, hidden row and columns.
    EXPECT_EQ(d.Value("Report!B2"), "Collaboratore");
    EXPECT_EQ(d.Value("Report!E2"), "Codice");
    EXPECT_EQ(d.Value("Report!F5"), "gamma spa");
    EXPECT_EQ(d.Value("Report!B3"), "ROSSI");
    EXPECT_EQ(d.Value("Report!C3"), "RB");
    EXPECT_EQ(d.Value("Report!AF2"), "Competenze");
    EXPECT_EQ(d.Value("Report!AF3"), "308.64");
    EXPECT_EQ(d.Format("Report!AF3"), "#,##0.00");
    EXPECT_EQ(d.Value("Report!AG3"), "1h:30m");
    EXPECT_EQ(d.Value("Report!AH3"), "90");
    EXPECT_EQ(d.Value("Report!AM3"), "30m : 0s");
    EXPECT_EQ(d.Value("Report!AM6"), "3m : 30s");
    EXPECT_EQ(d.Value("Report!K6"), "7");
    EXPECT_EQ(d.Value("Report!K5"), "0");
    EXPECT_EQ(d.Value("Report!D7"), "Ko?");
    EXPECT_TRUE(d.hiddenRows.count("Report!7"));
    for (const char *c : {"D", "W", "X", "Y"})
        EXPECT_TRUE(d.hiddenCols.count(std::string("Report!") + c)) << c;
    EXPECT_EQ(d.Value("Report!W3"), "<none>");

    // A collaborator sheet: its header rows, its rows, its total rows.
    EXPECT_EQ(d.Value("ROSSI!E2"), "Codice");
    EXPECT_EQ(d.Value("ROSSI!F3"), "ALFA SRL");
    EXPECT_EQ(d.Value("ROSSI!F4"), "gamma spa");
    EXPECT_EQ(d.Value("ROSSI!AH6"), "[min]");
    for (const char *c : {"A", "B", "C", "D", "W", "X", "Y"})
        EXPECT_TRUE(d.hiddenCols.count(std::string("ROSSI!") + c)) << c;
    EXPECT_EQ(d.Value("NERI!F3"), "Società Più");
    EXPECT_EQ(d.Value("ZZZ!D3"), "Modello 730");
    if (Xlsx()) {
        EXPECT_EQ(d.Value("ROSSI!K5"), "=SUM(K3:K4)");
        EXPECT_EQ(d.Value("ROSSI!AF5"), "=SUM(AF3:AF4)");
        EXPECT_EQ(d.Value("ROSSI!AG5"), "=INT(AH5/60)");
        EXPECT_EQ(d.Value("ROSSI!AG6"), "=AH5-(AG5*60)");
        EXPECT_EQ(d.Value("Report!AF9"), "=SUM(AF3:AF8)");
        EXPECT_EQ(d.Value("Report!AI9"), "=SUM(AI2:AI8)");
        EXPECT_EQ(d.Value("ROSSI!AI5"), "=SUM(AI3:AI4)");
        EXPECT_EQ(d.Value("Sinottico COLLAB!C7"), "=SUM(C2:C6)");
        EXPECT_EQ(d.Value("Sinottico RESP!C5"), "=SUM(C2:C4)");
    }

    // The synoptic sheets.
    EXPECT_EQ(d.Value("Sinottico COLLAB!B1"), "Collaboratore");
    EXPECT_EQ(d.Value("Sinottico COLLAB!B4"), "ROSSI");
    EXPECT_EQ(d.Value("Sinottico COLLAB!C4"), "12");
    EXPECT_EQ(d.Value("Sinottico COLLAB!E4"), "2");
    EXPECT_EQ(d.Value("Sinottico COLLAB!F4"), "1h:35m");
    EXPECT_TRUE(d.hiddenCols.count("Sinottico COLLAB!D"));
    EXPECT_EQ(d.Value("Sinottico RESP!B2"), "D'A");
    EXPECT_EQ(d.Value("Sinottico RESP!B3"), "RB");
    EXPECT_EQ(d.Value("Sinottico RESP!B4"), "VN");
    EXPECT_EQ(d.Value("Sinottico RESP!C3"), "15");
    EXPECT_EQ(d.Value("Sinottico RESP!E3"), "2");
    EXPECT_EQ(d.Value("Sinottico RESP!E4"), "2");
}

// A sheet without data rows: "ZZZ" opened by a subject that has no other obligation, the report
// sheet of a report whose header has no rows below it (below a title row, or in the first row,
// where the cost sums that start at row 2 whatever the header row would take in their own row).
// Its totals are the sum of no rows, 0, in the totals' formats, and refer to no cell of their own
// row; no formula of the output refers to its own cell, and the sheets with rows keep their sums.
TEST_P(ReportFiles, TotalsOfASheetWithoutRowsReferToNoCellOfTheirRow)
{
    struct Case {
        const char *source;
        std::string emptySheet;
        int totalRow; // from 1
        std::vector<std::pair<std::string, std::string>> kept;
    } cases[] = {
        {"report", "ZZZ", 3, {{"ROSSI!K5", "SUM(K3:K4)"}, {"ROSSI!AI5", "SUM(AI3:AI4)"},
                              {"Report!K9", "SUM(K3:K8)"}, {"Report!AI9", "SUM(AI2:AI8)"},
                              {"Sinottico RESP!C5", "SUM(C2:C4)"}}},
        {"report_vuoto", "Report", 3, {{"Sinottico RESP!C5", "SUM(C2:C4)"}}},
        {"report_vuoto_riga1", "Report", 2, {{"Sinottico RESP!C5", "SUM(C2:C4)"}}},
    };
    // The subject not found has no other obligation: its row opens "ZZZ" and lists nothing there.
    Sql("DELETE FROM Anagrafiche WHERE Denominazione = 'SCONOSCIUTO SAS'");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        settings_.sourcePath = rtl::Widen(Env("ZT_FIXTURES") + "/" + c.source + "." + GetParam());
        ReportRun run(settings_, *db_, *host_);
        ASSERT_TRUE(run.ProduceReport());
        ASSERT_TRUE(run.Succeeded()) << (boxes_.boxes.empty() ? "" : rtl::Narrow(boxes_.boxes.back().text));
        Dump d;
        ASSERT_TRUE(ReadBack(rtl::Narrow(run.OutputPath()), d));
        ASSERT_FALSE(d.formulas.empty());
        for (const auto &[cell, formula] : d.formulas) {
            const Area own = CellOf(cell);
            for (const Area &area : AreasOf(formula))
                EXPECT_FALSE(area.Holds(own.col1, own.row1)) << cell << " =" << formula;
            if (cell.starts_with(c.emptySheet + "!") && (own.row1 == c.totalRow || own.row1 == c.totalRow + 1))
                ADD_FAILURE() << "a formula among the totals of a sheet without rows: " << cell << " =" << formula;
        }
        const std::string row = std::to_string(c.totalRow), next = std::to_string(c.totalRow + 1);
        const std::string sheet = c.emptySheet + "!";
        const std::pair<std::string, const char *> totals[] = {
            {"K" + row, "#,##0"},   {"AF" + row, "#,##0.00"}, {"AG" + row, "#,##0"}, {"AH" + row, "#,##0"},
            {"AG" + next, "#,##0"}, {"AI" + row, "#,##0.00_);[Red](#,##0.00)"},
            {"AL" + row, "#,##0.00_);[Red](#,##0.00)"}};
        for (const auto &[cell, format] : totals) {
            EXPECT_EQ(d.Value(sheet + cell), "0") << sheet + cell;
            EXPECT_EQ(d.Format(sheet + cell), format) << sheet + cell;
        }
        EXPECT_EQ(d.Value(sheet + "AH" + next), "[min]");
        for (const auto &[cell, formula] : c.kept)
            EXPECT_EQ(d.formulas[cell], formula) << cell;
        // The sheet is there, with its line in the synoptic sheet.
        if (c.emptySheet == "ZZZ") {
            EXPECT_EQ(d.sheets.back(), "ZZZ");
            EXPECT_EQ(d.Value("Sinottico COLLAB!B6"), "ZZZ");
            EXPECT_EQ(d.Value("Sinottico COLLAB!E6"), "0");
        }
        std::filesystem::remove(run.OutputPath());
    }
}

// An office's backup copies the database file alone, while the program is open: the table the
// report rebuilt is in that file, not only in the write-ahead log beside it.
TEST_P(ReportFiles, TheDatabaseFileAloneHoldsTheTableTheReportRebuilt)
{
    ReportRun run(settings_, *db_, *host_);
    ASSERT_TRUE(run.ProduceReport());
    const std::string copy = dir_ + "/copia.db";
    std::filesystem::copy_file(dbPath_, copy);
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(copy.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(raw, "SELECT count(*) FROM SinotticaResp", -1, &stmt, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw);
    if (stmt) {
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_GT(sqlite3_column_int(stmt, 0), 0);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
}

TEST_P(ReportFiles, AFailedSaveIsReportedAndAnnouncesNothing)
{
    const std::string blocker = dir_ + "/occupato";
    std::ofstream(blocker) << "x";
    settings_.destFolder = rtl::Widen(blocker + "/uscita");
    ReportRun run(settings_, *db_, *host_);
    ASSERT_TRUE(run.ProduceReport());
    EXPECT_FALSE(run.Succeeded());
    EXPECT_TRUE(boxes_.Shown(L"Salvataggio del report fallito"));
    EXPECT_TRUE(host_->InMemo(L"ERRORE! Salvataggio del report fallito"));
    EXPECT_FALSE(host_->InMemo(L"Creato nella cartella di output"));
    EXPECT_TRUE(run.OutputPath().empty());
}

TEST_P(ReportFiles, AnUnreadableSourceEndsWithTheFailureTexts)
{
    const std::string bad = dir_ + "/rotto." + GetParam();
    std::ofstream(bad) << "non sono un file excel";
    settings_.sourcePath = rtl::Widen(bad);
    ReportRun run(settings_, *db_, *host_);
    ASSERT_TRUE(run.ProduceReport());
    EXPECT_FALSE(run.Succeeded());
    EXPECT_TRUE(boxes_.Shown(L"ERRORI DURANTE L'ELABORAZIONE"));
    EXPECT_TRUE(host_->InMemo(L"ERRORE! Elaborazione fallita"));
    EXPECT_FALSE(host_->InMemo(L"Creazione dei fogli sinottici"));
    EXPECT_EQ(host_->logPath, L""); // no log opened for a report that was never read
    for (const auto &entry : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find("_CONT"), std::string::npos) << entry.path();
}

// A run whose header check or whose lookups fail still makes the synoptic phase (the
// per-responsible table is rebuilt), then ends with the failure texts and saves nothing.
TEST_P(ReportFiles, AFailedRunStillSumsUpAndSavesNothing)
{
    struct {
        const char *spoil;
        const wchar_t *box;
    } cases[] = {
        {"header", L"colonna della denominazione"},
        {"lookup", L"Query di ricerca Codice Cliente sul file date errata"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.spoil);
        boxes_.boxes.clear();
        host_->memo.clear();
        host_->log.clear();
        ReportSettings settings = settings_;
        if (std::string(c.spoil) == "header") {
            settings.denominazione = L"RAGIONE SOCIALE";
        } else {
            Sql("DROP TABLE DateAggiornamento");
            settings.withUpdateDates = true;
        }
        Sql("DROP TABLE IF EXISTS SinotticaResp");
        ReportRun run(settings, *db_, *host_);
        ASSERT_TRUE(run.ProduceReport());
        EXPECT_FALSE(run.Succeeded());
        EXPECT_TRUE(boxes_.Shown(c.box));
        ASSERT_FALSE(boxes_.boxes.empty());
        EXPECT_EQ(boxes_.boxes.back().text, L"ERRORI DURANTE L'ELABORAZIONE");
        const std::vector<std::wstring> tail(host_->memo.end() - 4, host_->memo.end());
        EXPECT_EQ(tail, (std::vector<std::wstring>{L"Creazione dei fogli sinottici",
                                                   L"Calcolo dei totali nel sinottico collaboratori...",
                                                   L"Compilazione sinottico responsabili...",
                                                   L"ERRORE! Elaborazione fallita"}));
        EXPECT_TRUE(host_->Logged(L"PRESENZA DI ERRORI DURANTE L'ELABORAZIONE"));
        EXPECT_TRUE(run.OutputPath().empty());
        for (const auto &entry : std::filesystem::directory_iterator(dir_))
            EXPECT_EQ(entry.path().filename().string().find("_CONT"), std::string::npos) << entry.path();
        std::string count = "SELECT count(*) FROM SinotticaResp";
        ASSERT_TRUE(db_->Run(count, 1, true, -1, true));
        db::DataSet *ds = db_->ActiveDataSet();
        ds->First();
        EXPECT_EQ(ds->Fields(0).AsInteger(), 3);
    }
}

// Clients who share a name under one obligation, in a report written by openpyxl or xlwt: each
// row lands on its own client's collaborator, a row whose code singles out none of them stays on
// the report sheet as it is, and the report is saved; entries of the list of columns to hide that
// name no column are said, and the listed letter still hides its column.
TEST_P(ReportFiles, NamesakesAreToldApartByTheirCode)
{
    const std::string name = "Immobiliare San Giorgio S.n.c.";
    Subject(name, "", "IMMOBILIARESANGIORGIOSNC", "RB", "ROSSI", "1200", "", 0, "", "00001234");
    Subject(name, "", "IMMOBILIARESANGIORGIOSNC", "VN", "VERDI", "2400", "", 0, "", "C2");
    Subject("SAN MARCO SAS", "", "SANMARCOSAS", "RB", "ROSSI", "100", "", 1, "", "M1");
    Subject("SAN MARCO SAS", "", "SANMARCOSAS", "RB", "ROSSI", "100", "", 2, "", "M2");
    settings_.sourcePath = rtl::Widen(Env("ZT_FIXTURES") + "/report_omonimi." + GetParam());
    settings_.hideColumns = L"W;ZZ;1;;A B;XFD;AAAA";
    ReportRun run(settings_, *db_, *host_);
    ASSERT_TRUE(run.ProduceReport());
    ASSERT_TRUE(run.Succeeded()) << (boxes_.boxes.empty() ? "" : rtl::Narrow(boxes_.boxes.back().text));
    for (const auto &box : boxes_.boxes)
        EXPECT_EQ(box.text.find(L"ricorrenze"), std::wstring::npos) << rtl::Narrow(box.text);
    EXPECT_TRUE(host_->Logged(L"2 Riga 5: Soggetto anagrafico con più ricorrenze per questo adempimento e nessuna "
                              L"con il codice C9: riga non distribuita"));
    EXPECT_TRUE(host_->InMemo(L"): 1; vedere il file di log"));
    EXPECT_TRUE(host_->InMemo(L"Nascondi colonne: le voci 'ZZ', '1', 'A B', 'XFD', 'AAAA' non indicano una colonna "
                              L"da B a CV e sono state ignorate"));

    Dump d;
    ASSERT_TRUE(ReadBack(rtl::Narrow(run.OutputPath()), d));
    EXPECT_EQ(d.sheets, (std::vector<std::string>{"Report", "Sinottico COLLAB", "Sinottico RESP", "ROSSI", "VERDI",
                                                  "ZZZ"}));
    // Each namesake on its own collaborator's sheet; the undecided row C9 without marks, visible;
    // the namesake not found (M2) on "ZZZ" once, with its own other obligation only.
    const std::pair<const char *, const char *> cells[] = {
        {"Report!B3", "ROSSI"},  {"Report!AF3", "300"},  {"Report!B4", "VERDI"},  {"Report!AF4", "600"},
        {"Report!B5", "<none>"}, {"Report!C5", "<none>"}, {"Report!D5", "<none>"}, {"Report!AF5", "<none>"},
        {"Report!F5", "Immobiliare San Giorgio S.n.c."},  {"ROSSI!E3", "1234"},    {"ROSSI!E4", "<none>"},
        {"VERDI!E3", "C2"},      {"VERDI!E4", "<none>"},  {"ZZZ!E3", "M2"},        {"ZZZ!D3", "Adempimento 2"},
        {"ZZZ!D4", "<none>"},
    };
    for (const auto &[cell, value] : cells)
        EXPECT_EQ(d.Value(cell), value) << cell;
    EXPECT_FALSE(d.hiddenRows.count("Report!5"));
    EXPECT_TRUE(d.hiddenRows.count("Report!6"));
    for (const char *sheet : {"Report", "ROSSI", "VERDI", "ZZZ"}) {
        EXPECT_TRUE(d.hiddenCols.count(std::string(sheet) + "!W")) << sheet;
        EXPECT_FALSE(d.hiddenCols.count(std::string(sheet) + "!X")) << sheet;
        EXPECT_EQ(d.Value(std::string(sheet) + "!W3"), "<none>") << sheet;
        EXPECT_EQ(d.Value(std::string(sheet) + "!X3"), "100.5") << sheet;
    }
}

// Clients who share a name get only their own figures, told apart by their codes however many
// leading zeros each workbook writes: the master data's text codes 000901 and 000902 single out
// the report's number codes 901 and 902, and the working times' and fees' rows are each client's
// own. The cost update gives each fees row the costs of its own client's working times, none to
// a client that has none (C2).
TEST_P(ReportFiles, NamesakesKeepTheirOwnFigures)
{
    const std::string name = "Immobiliare San Giorgio S.n.c.", key = "IMMOBILIARESANGIORGIOSNC";
    Subject(name, "", key, "RB", "ROSSI", "1200", "", 0, "", "00001234");
    Subject(name, "", key, "VN", "VERDI", "2400", "", 0, "", "C2");
    Subject("Condominio Aurora", "", "CONDOMINIOAURORA", "RB", "ROSSI", "", "", 0, "", "000901");
    Subject("Condominio Aurora", "", "CONDOMINIOAURORA", "VN", "VERDI", "", "", 0, "", "000902");
    Sql("INSERT INTO Tempistica (Codice, Sinonimo, Tempo_HH, Tempo_MM, TotMinuti, CostoDiretto, CostoAziendale) "
        "VALUES ('1234', '" + key + "', 1, 30, 90, 100, 150), ('901', 'CONDOMINIOAURORA', 1, 0, 60, 10, 20), "
        "('902', 'CONDOMINIOAURORA', 2, 0, 120, 30, 40)");
    Sql("INSERT INTO Competenze (Codice, Sinonimo, Fatturato) VALUES ('00001234', '" + key + "', 1000), ('C2', '" +
        key + "', 3000), ('00000901', 'CONDOMINIOAURORA', 100), ('00000902', 'CONDOMINIOAURORA', 200)");
    settings_.competencesFromFile = true;
    settings_.competenzeFresh = true;
    settings_.sourcePath = rtl::Widen(Env("ZT_FIXTURES") + "/report_omonimi." + GetParam());
    ReportRun run(settings_, *db_, *host_);
    ASSERT_TRUE(run.ProduceReport());
    ASSERT_TRUE(run.Succeeded()) << (boxes_.boxes.empty() ? "" : rtl::Narrow(boxes_.boxes.back().text));

    std::string costs = "SELECT group_concat(Codice || ':' || ifnull(CostoDiretto, '-') || '/' || "
                        "ifnull(CostoAziendale, '-'), ' ') FROM (SELECT * FROM Competenze ORDER BY Codice)";
    ASSERT_TRUE(db_->Run(costs, 1, true, -1, true));
    EXPECT_EQ(db_->ActiveDataSet()->Fields(0).AsString(),
              "00000901:10.0/20.0 00000902:30.0/40.0 00001234:100.0/150.0 C2:-/-");

    Dump d;
    ASSERT_TRUE(ReadBack(rtl::Narrow(run.OutputPath()), d));
    // Collaborator, paid amount, time, minutes, costs and deltas of the rows of 1234, C2, 901, 902.
    const char *const columns[] = {"B", "AF", "AG", "AH", "AI", "AJ", "AK", "AL"};
    const std::pair<int, std::vector<std::string>> rows[] = {
        {3, {"ROSSI", "1000", "1h:30m", "90", "100", "150", "900", "850"}},
        {4, {"VERDI", "3000", "<none>", "<none>", "0", "0", "<none>", "<none>"}},
        {7, {"ROSSI", "100", "1h:00m", "60", "10", "20", "90", "80"}},
        {8, {"VERDI", "200", "2h:00m", "120", "30", "40", "170", "160"}},
    };
    for (const auto &[row, values] : rows)
        for (size_t i = 0; i < values.size(); ++i) {
            const std::string cell = "Report!" + std::string(columns[i]) + std::to_string(row);
            EXPECT_EQ(d.Value(cell), values[i]) << cell;
        }
    const std::pair<const char *, const char *> copies[] = {
        {"ROSSI!E3", "1234"}, {"ROSSI!E4", "901"}, {"ROSSI!AI4", "10"},
        {"VERDI!E3", "C2"},   {"VERDI!E4", "902"}, {"VERDI!AI4", "30"},
    };
    for (const auto &[cell, value] : copies)
        EXPECT_EQ(d.Value(cell), value) << cell;
    EXPECT_TRUE(host_->Logged(L"2 Riga 4: Soggetto anagrafico (IMMOBILIARESANGIORGIOSNC, codice C2) non trovato "
                              L"nella tabella tempistica"));
    EXPECT_FALSE(host_->Logged(L"ricorrenze nella tabella"));
    EXPECT_FALSE(host_->Logged(L"codice 0000090"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReportFiles, ::testing::Values("xlsx", "xls"));
