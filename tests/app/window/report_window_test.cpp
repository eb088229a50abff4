// The report from the window: master data and working times through the real imports, then the
// report page's second step, as the user runs it.
#include <QComboBox>
#include <QDateEdit>

#include <optional>

#include "framework/sqlite_dbutils.h"
#include "framework/winstepper.h"
#include "import_fixture.h"
#include "readonly_file.h"

using ui::Answer;

class ReportWindowTest : public ImportKindTest {};

TEST_P(ReportWindowTest, ImportsThenReportFromTheSecondStep)
{
    RunAccessory(kAccessoryMasterData, Fixture(Name("rep_anagrafiche")));
    RunAccessory(kAccessoryWorkingTimes, Fixture(Name("rep_tempistica")));
    ASSERT_EQ(Rows("SELECT count(*) FROM Anagrafiche")[0][0], "6");
    ASSERT_EQ(Rows("SELECT count(*) FROM Tempistica")[0][0], "3");
    // A report type with characters a file name cannot hold still names the output and the log.
    Exec("UPDATE Adempimenti SET Adempimento = Adempimento || ' 1/2: \"TRIM\"' "
         "WHERE AdempimentoID = (SELECT MIN(AdempimentoID) FROM Adempimenti)");

    const fs::path report = Fixture(std::string("report.") + GetParam());
    f->PageControl->setCurrentIndex(TfrmMain::pgOperate);
    // No update dates were imported: the user goes on without them when first asked.
    user.ExpectBox(L"Attenzione", Answer::Yes, L"Non tutte le tabelle accessorie sono aggiornate");
    user.QueueFile(rtl::Widen(report.string()));
    f->act01_FileSource->trigger();
    ASSERT_EQ(f->tbFileIn->text().toStdString(), report.string());
    const fs::path out = root / "Uscita";
    f->tbDestFolder->setText(QString::fromStdString(out.string()));
    form->LoadReportTypes();
    ASSERT_GE(f->cboReportType->count(), 1);
    f->cboReportType->setCurrentIndex(0);
    f->cboJobType->setCurrentIndex(0);
    // The report type's close-up asks again.
    user.ExpectBox(L"Attenzione", Answer::Yes, L"Non tutte le tabelle accessorie sono aggiornate");
    form->cboReportTypeCloseUp();
    f->dtpDataRif->setDate(QDate(2024, 3, 31));
    f->act02_Verify->trigger();

    std::string type = f->cboReportType->currentText().toStdString();
    ASSERT_NE(type.find(" 1/2: \"TRIM\""), std::string::npos);
    type.replace(type.find(" 1/2: \"TRIM\""), 12, " 1_2_ _TRIM_");
    const fs::path output = out / (type + "_2024-05-15_CONT_CONT." + (std::string(GetParam()) == "xlsx" ? "XLSX" : "XLS"));
    EXPECT_TRUE(fs::exists(output)) << output;
    EXPECT_TRUE(MemoHas("Creato nella cartella di output"));
    EXPECT_EQ(form->pStepper->CurrentStep(), 2);
    EXPECT_EQ(form->nRefMonth, 3);
    {
        // One sheet per collaborator (five) beside the report and the two synoptic sheets.
        SpreadsheetBookPtr book(CreateBookForPath(rtl::Widen(output.string())));
        ASSERT_TRUE(book->LoadFile(rtl::Widen(output.string())));
        EXPECT_EQ(book->SheetTotal(), 8);
    }

    // The log keeps the warning of the subject not found and the closing line.
    const std::string log = Slurp(out / ("ECONT_" + type + ".LOG"));
    EXPECT_NE(log.find("FILE DELLE ANNOTAZIONI"), std::string::npos);
    EXPECT_NE(log.find("SCONOSCIUTO SAS soggetto mancante per questo adempimento"), std::string::npos) << log;
    EXPECT_NE(log.find("Creato nella cartella di output"), std::string::npos) << log;

    // The per-responsible table, rebuilt from the imported master data.
    auto resp = Rows("SELECT Responsabile, Posizioni, RigheContabili, Compensi FROM SinotticaResp ORDER BY Responsabile");
    ASSERT_EQ(resp.size(), 3u);
    EXPECT_EQ(resp[0][0], "DA");
    EXPECT_EQ(resp[2][0], "RB");
    EXPECT_EQ(resp[2][1], "2");
    EXPECT_EQ(resp[2][2], "15");
    EXPECT_EQ(resp[2][3], "900.0");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReportWindowTest, ::testing::Values("xlsx", "xls"));

// A report that fails, or cannot start, leaves the wizard as a failed import does: steps 0 and 1
// usable, and no move to the step of a run that is over.
TEST_F(ImportTest, AFailedReportLeavesTheStepsUsable)
{
    // Fresh accessory tables: the run asks nothing before it starts.
    Exec("CREATE TABLE Adempimenti (AdempimentoID INTEGER, Adempimento TEXT);"
         "INSERT INTO Adempimenti VALUES (0, 'CONTABILITA ORDINARIA');"
         "CREATE TABLE Anagrafiche (DataIn TEXT); INSERT INTO Anagrafiche VALUES ('2024-05-15');"
         "CREATE TABLE Tempistica (DataIn TEXT); INSERT INTO Tempistica VALUES ('2024-05-15');"
         "CREATE TABLE DateAggiornamento (DataIn TEXT); INSERT INTO DateAggiornamento VALUES ('2024-05-15');");
    const fs::path notWorkbook = root / "in" / "illeggibile.xlsx";
    Spit(notWorkbook, "non sono un foglio di calcolo\r\n");
    const struct {
        const char *what;
        fs::path source;
        bool readOnlyDatabase;
        const wchar_t *said;
    } cases[] = {
        {"sorgente illeggibile", notWorkbook, false, L"ERRORI DURANTE L'ELABORAZIONE"},
        // Last: where the file cannot be made read-only the test ends here.
        {"database in sola lettura", Fixture("report.xlsx"), true, L"Il database non può essere modificato"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<ReadOnlyFile> guard;
        if (c.readOnlyDatabase) {
            form->pDatabase->Connect(false);
            guard.emplace(DatabasePath().string());
            if (!guard->Made())
                GTEST_SKIP() << "the database file cannot be made read-only here";
            form->pDatabase->Connect(true);
            ASSERT_TRUE(form->pDatabase->ReadOnly());
        }
        f->PageControl->setCurrentIndex(TfrmMain::pgOperate);
        f->tbFileIn->setText(QString::fromStdString(c.source.string()));
        f->tbDestFolder->setText(QString::fromStdString((root / "Uscita").string()));
        form->LoadReportTypes();
        f->cboReportType->setCurrentIndex(0);
        f->cboJobType->setCurrentIndex(0);
        form->pStepper->GoTo(1);
        user.ExpectBox(L"Errore!", Answer::Ok, c.said);
        f->Control2->click();
        EXPECT_EQ(user.PendingBoxes(), 0u);
        EXPECT_EQ(form->pStepper->CurrentStep(), 1);
        EXPECT_TRUE(f->Control1->isEnabled());
        EXPECT_TRUE(f->Control2->isEnabled());
    }
}
