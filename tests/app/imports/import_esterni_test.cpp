// The external clients append run as the window runs it: rows appended to the general workbook
// and saved once, checked by an independent reader; a failing workbook and a failing save leave
// the general workbook as it was.
#include <cstdio>

#include "app/support/import_runs.h"

using ui::Answer;

namespace {
// The general workbook as openpyxl or xlrd reads it after the rows of imp_esterno_a and
// imp_esterno_b went in.
const char *const kWithAAndB = "T:Tipo\tT:Codice\tT:Cliente\tT:Importo\tT:Pagato\n"
                               "T:I\tN:1\tT:UNO\tN:100\tB:TRUE\n"
                               "T:I\tN:2\tT:DUE\tN:200\tB:FALSE\n"
                               "T:I\tN:3\tT:TRE\tN:300\tB:TRUE\n"
                               "T:E\tN:101\tT:ALFA\tN:10.5\tB:TRUE\n"
                               "T:E\tT:102\tT:BETA; D'ORO\t\tB:FALSE\n"
                               "T:E\tN:201\tT:GAMMA\tN:3\tB:TRUE\n";
} // namespace

class ExternalAppendTest : public ImportRunKindTest {
protected:
    // The tank (with the listed workbooks) inside the folder of the general workbook; a name
    // without a fixture gets a file that is no workbook.
    void Prepare(const std::string &generale, const std::vector<std::pair<std::string, std::string>> &files)
    {
        const fs::path dir = root / "ext";
        fs::create_directories(dir / "tank");
        const std::string fx = std::getenv("ZT_FIXTURES");
        general = dir / ("Generale." + std::string(GetParam()));
        fs::copy_file(fx + "/" + Name(generale), general);
        for (const auto &[name, stem] : files) {
            const fs::path to = dir / "tank" / (name + "." + GetParam());
            if (stem.empty())
                Spit(to, "rotto");
            else
                fs::copy_file(fx + "/" + Name(stem), to);
        }
        before = Slurp(general);
        std::vector<ImportSettings::ExternalFile> listed;
        for (const auto &[name, stem] : files)
            listed.push_back({rtl::Widen((dir / "tank" / (name + "." + GetParam())).string()), rtl::Widen(name)});
        settings = ExternalSettings(listed);
        settings.generalPath = rtl::Widen(general.string());
    }
    bool Append() { return ExternalClientsAppend(settings, host).ImportEsterni(); }

    // Sheet 0 of the general workbook as openpyxl or xlrd reads it: its values, or the number
    // formats and bold fonts of the row's five cells.
    std::string Dump() const { return Python('\'' + general.string() + '\''); }
    std::string Formats(int row) const { return Python("--formats " + std::to_string(row) + " 5 '" + general.string() + "'"); }
    std::string Python(const std::string &args) const
    {
        const std::string cmd = std::string(std::getenv("ZT_PYTHON")) + " " + std::getenv("ZT_SOURCE_DIR") +
                                "/tests/fixtures/dump_first_sheet.py " + args;
        std::string out;
        if (FILE *p = popen(cmd.c_str(), "r")) {
            char buf[512];
            while (size_t n = fread(buf, 1, sizeof buf, p))
                out.append(buf, n);
            pclose(p);
        }
        return out;
    }

    std::vector<std::string> Log() const { return LinesOf(root / "IMP_Clienti_Esterni.LOG"); }

    fs::path general;
    std::string before;
    ImportSettings settings;
};

TEST_P(ExternalAppendTest, RowsGoAfterTheDataMarkedAndTheWorkbookIsSavedOnce)
{
    Prepare("imp_generale", {{"a", "imp_esterno_a"}, {"b", "imp_esterno_b"}, {"c", "imp_esterno_4col"}});
    user.ExpectBox(L"Errore!", Answer::Ok, L"n. Col. incongruente con il file GENERALE_XXXX");
    EXPECT_TRUE(Append());
    EXPECT_EQ(Dump(), kWithAAndB);
    // Each appended row takes the formats of the row above it, so all of them those of the last
    // data row; its column A the format of column B above.
    ASSERT_EQ(Formats(3), "General\t000\tGeneral bold\t#,##0.00\tGeneral\n");
    for (int row : {4, 5, 6})
        EXPECT_EQ(Formats(row), "000\t000\tGeneral bold\t#,##0.00\tGeneral\n") << row;
    // The workbook of another column count is skipped: the log and the memo name it, and the
    // run does not pass for a regular one.
    const std::string skipped = "File " + (general.parent_path() / "tank" / Name("c")).string() +
                                ": n. Col. incongruente con il file GENERALE_XXXX";
    EXPECT_EQ(Log(), (std::vector<std::string>{"FILE DELLE ANNOTAZIONI FASE DI ACCODAMENTI DATI DEI CLIENTI ESTERNI",
                                               skipped, "Importazione Files delle contabilità esterne 'c' CON ERRORI",
                                               "Si sono verificati Errori (1) e/o Warnings(0)"}));
    // Each file tells its own story, once the saved workbook holds its rows.
    EXPECT_EQ(Memo(), (std::vector<std::string>{skipped, "Files delle contabilità esterne 'a' importato regolarmente",
                                                "Files delle contabilità esterne 'b' importato regolarmente",
                                                "Importazione Files delle contabilità esterne 'c' CON ERRORI",
                                                "Si sono verificati Errori (1) e/o Warnings(0)",
                                                "Controlla il file LOG"}));
}

// A general workbook that cannot be loaded is named in the box with the loader's cause, and is
// left as it was.
TEST_P(ExternalAppendTest, AGeneralWorkbookThatCannotBeLoadedIsNamedWithItsCause)
{
    Prepare("imp_generale", {{"a", "imp_esterno_a"}});
    Spit(general, "non sono una cartella di lavoro");
    before = Slurp(general);
    std::unique_ptr<SpreadsheetBook> probe(CreateBookForPath(rtl::Widen(general.string())));
    ASSERT_FALSE(probe->LoadFile(rtl::Widen(general.string())));
    user.ExpectBox(L"Errore!", Answer::Ok,
                   L"Errore in apertura del file GENERALE_XXXX\r\nFile: " + rtl::Widen(general.string()) + L"\r\n" +
                       probe->ErrorText());
    EXPECT_FALSE(Append());
    EXPECT_EQ(Slurp(general), before);
    EXPECT_EQ(Memo(), (std::vector<std::string>{
                          "Accodamento dei clienti esterni NON eseguito: il file 'Generale' non è stato modificato"}));
}

TEST_P(ExternalAppendTest, AllWorkbooksAppendedIsARegularRun)
{
    Prepare("imp_generale", {{"a", "imp_esterno_a"}});
    EXPECT_TRUE(Append());
    EXPECT_NE(Slurp(general), before);
    EXPECT_EQ(MemoTail(1)[0], "Files delle contabilità esterne 'a' importato regolarmente");
    EXPECT_FALSE(fs::exists(root / "IMP_Clienti_Esterni.LOG")); // a clean run
}

// A file of the tank that is no workbook costs only itself: it is named, the others appended.
TEST_P(ExternalAppendTest, AnUnreadableWorkbookIsSkippedAndTheOthersAppended)
{
    Prepare("imp_generale", {{"a", "imp_esterno_a"}, {"b", ""}, {"c", "imp_esterno_b"}});
    user.ExpectBox(L"Errore!", Answer::Ok, L"Apertura file di importazione fallita");
    EXPECT_TRUE(Append());
    EXPECT_EQ(Dump(), kWithAAndB);
    const std::string prefix = "File " + (general.parent_path() / "tank" / Name("b")).string() + ": non leggibile (";
    const std::string suffix = ") => saltato, le sue righe non sono state accodate";
    const auto log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1].rfind(prefix, 0), 0u) << log[1];
    EXPECT_EQ(log[1].substr(log[1].size() - suffix.size()), suffix) << log[1];
    EXPECT_EQ(Memo().front(), log[1]);
    EXPECT_TRUE(MemoHas("'c' importato regolarmente"));
}

// A stop keeps the files appended before it and leaves out the one being read, named; a stop in
// the first file leaves the general workbook as it was.
TEST_P(ExternalAppendTest, AStopKeepsTheFilesBeforeItAndLeavesOutTheOneBeingRead)
{
    Prepare("imp_generale", {{"a", "imp_esterno_a"}, {"b", "imp_esterno_a"}, {"c", "imp_esterno_b"}});
    int pumps = 0;
    host.onPump = [&] {
        if (++pumps == 4) // the second row of the second file: its first row is appended already
            host.stopRequested = true;
    };
    user.ExpectBox(L"Richiesta di arresto rilevata", Answer::Yes, L"Interrompo l'elaborazione?");
    EXPECT_FALSE(Append());
    EXPECT_EQ(Dump(), "T:Tipo\tT:Codice\tT:Cliente\tT:Importo\tT:Pagato\n"
                      "T:I\tN:1\tT:UNO\tN:100\tB:TRUE\n"
                      "T:I\tN:2\tT:DUE\tN:200\tB:FALSE\n"
                      "T:I\tN:3\tT:TRE\tN:300\tB:TRUE\n"
                      "T:E\tN:101\tT:ALFA\tN:10.5\tB:TRUE\n"
                      "T:E\tT:102\tT:BETA; D'ORO\t\tB:FALSE\n");
    EXPECT_EQ(Memo(), (std::vector<std::string>{"b: Importazione interrotta dall'utente: le sue righe non sono state accodate",
                                                "Files delle contabilità esterne 'a' importato regolarmente"}));
    EXPECT_FALSE(host.busy);

    fs::remove_all(root / "ext");
    Prepare("imp_generale", {{"a", "imp_esterno_a"}});
    pumps = 2; // the second row of the first file
    host.memo.clear();
    user.ExpectBox(L"Richiesta di arresto rilevata", Answer::Yes, L"Interrompo l'elaborazione?");
    EXPECT_FALSE(Append());
    EXPECT_EQ(Slurp(general), before);
    EXPECT_EQ(Memo(), (std::vector<std::string>{
                          "a: Importazione interrotta dall'utente: le sue righe non sono state accodate",
                          "Accodamento dei clienti esterni NON eseguito: il file 'Generale' non è stato modificato"}));
}

// A value below the data (a totals row whose column B is empty) would be overwritten by the
// first appended row: the append is refused before anything is read.
TEST_P(ExternalAppendTest, AValueBelowTheDataIsNeverOverwritten)
{
    Prepare("imp_generale_totali", {{"a", "imp_esterno_a"}});
    const std::wstring refused = L"Il file 'Generale' contiene valori sotto l'ultima riga dei dati (cella A5): le righe "
                                 L"accodate li sovrascriverebbero.\r\nSposta o cancella quei valori e ripeti l'accodamento";
    user.ExpectBox(L"Errore!", Answer::Ok, refused);
    EXPECT_FALSE(Append());
    EXPECT_EQ(Slurp(general), before);
    EXPECT_EQ(Memo(), (std::vector<std::string>{
                          "Accodamento dei clienti esterni NON eseguito: il file 'Generale' non è stato modificato"}));
    const auto log = Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3], Memo()[0]);
}

TEST_P(ExternalAppendTest, AFailedSaveIsReportedAndLeavesTheGeneralWorkbookUntouched)
{
    Prepare("imp_generale", {{"a", "imp_esterno_a"}});
    // The folder of the general workbook goes away while the rows are appended (a network
    // share dropping out): the save cannot write there.
    const fs::path dir = general.parent_path(), moved = root / "ext_spostata";
    host.onPump = [&] {
        if (fs::exists(dir))
            fs::rename(dir, moved);
    };
    user.ExpectBox(L"Errore!", Answer::Ok, L"Salvataggio del file 'Generale' non riuscito");
    EXPECT_FALSE(Append());
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_EQ(Slurp(moved / general.filename()), before);
    const auto log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2].rfind("Salvataggio del file 'Generale' non riuscito", 0), 0u) << log[log.size() - 2];
    // The file's rows never reached the disk: no "importato regolarmente" for them.
    EXPECT_EQ(Memo(), (std::vector<std::string>{
                          "Accodamento dei clienti esterni NON eseguito: il file 'Generale' non è stato modificato"}));
}

// Declining to append again is the user's choice, said as such: no error box.
TEST_P(ExternalAppendTest, EarlierAppendsAreConfirmedFirst)
{
    Prepare("imp_generale_con_esterni", {{"a", "imp_esterno_a"}});
    user.ExpectBox(L"Attenzione", Answer::No, L"Il file 'Generale' contiene già righe di 'Esterni'");
    EXPECT_FALSE(Append());
    EXPECT_EQ(Slurp(general), before);
    EXPECT_EQ(Memo(), (std::vector<std::string>{
                          "Accodamento annullato dall'utente: il file 'Generale' non è stato modificato"}));
}

// A general workbook drawn with borders on empty rows far below its data: the rows go after the
// data, and a second append of the same files is noticed there, not at the sheet's last row.
TEST_P(ExternalAppendTest, ASecondAppendIsNoticedAboveBorderedEmptyRows)
{
    Prepare("imp_generale_bordi", {{"a", "imp_esterno_a"}, {"b", "imp_esterno_b"}});
    EXPECT_TRUE(Append());
    EXPECT_EQ(Dump(), kWithAAndB);
    const std::string once = Slurp(general);

    host.memo.clear();
    user.ExpectBox(L"Attenzione", Answer::No,
                   L"Il file 'Generale' contiene già righe di 'Esterni'\r\nProseguo ugualmente l'importazione?");
    EXPECT_FALSE(Append());
    EXPECT_TRUE(Slurp(general) == once) << "the general workbook was written again";
    EXPECT_EQ(Memo(), (std::vector<std::string>{
                          "Accodamento annullato dall'utente: il file 'Generale' non è stato modificato"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExternalAppendTest, ::testing::Values("xlsx", "xls"));
