#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>

#include "framework/sqlite_dbutils.h"
#include "framework/winstepper.h"
#include "platform/rtl/text.h"
#include "readonly_file.h"
#include "ui_zt_interface_frm.h"
#include "workdir_fixture.h"

using ui::Answer;

namespace {

const char kDefaults[] =
    "DATABAS=StudioVelmora\r\nDATEFMT=GG/MM/AAAA#hh:mm:ss\r\nFLD_DEN=DESCRIZIONE\r\nHID_CLS=W;X;Y\r\n"
    "MAX_LEN=61\r\nTMPOLAT=30\r\nTMPSPEC=0\r\nTIM_SEC=0\r\nCMP_SEP=0\r\nDLT_ALL=0\r\n";

bool Enabled(TfrmMain &form, int step)
{
    return form.findChild<QPushButton *>(QString("Control%1").arg(step + 1))->isEnabled();
}

} // namespace

using StartUpTest = WorkdirTest;

// The road of every day: aliases, database, settings, wizard, first page, report types
// (each with its own identifier), caption and reference date.
TEST_F(StartUpTest, OpensTheDefaultWorkingFolder)
{
    Exec("CREATE TABLE Adempimenti (AdempimentoID INTEGER, Adempimento TEXT);"
         "INSERT INTO Adempimenti VALUES (0, 'CONTABILITA ORDINARIA'), (2, 'Dichiarazioni'), (5, 'SOCIETA SEMPLICE');");
    Spit(SettingsPath(), std::string(kDefaults) + "MAX_LEN=77\r\n");

    TfrmMain form;
    form.FormActivate();
    auto &f = *form.Form();
    EXPECT_FALSE(form.TerminationRequested());
    EXPECT_TRUE(user.Boxes().empty());
    EXPECT_EQ(form.windowTitle(), QString("Studio Velmora - Distribuzione dei ruoli [Rev. 1.9.04a/24]"));
    EXPECT_EQ(form.CurrentPage(), TfrmMain::pgImportAux);
    EXPECT_FALSE(form.bFirstActivation);
    EXPECT_TRUE(f.memUser->toPlainText().contains("Database collegato"));
    EXPECT_EQ(f.udAnaMaxLen->value(), 77);
    EXPECT_EQ(f.tbLogFileFolder->text().toStdString(), root.string() + "/");
    EXPECT_EQ(f.act02_Verify->text(), QString("Importazione dati accessori"));

    // Step 0 current; steps 2 and 3 always available on a procedure page.
    EXPECT_EQ(form.pStepper->CurrentStep(), 0);
    EXPECT_TRUE(Enabled(form, 0));
    EXPECT_FALSE(Enabled(form, 1));
    EXPECT_TRUE(Enabled(form, 2));
    EXPECT_TRUE(Enabled(form, 3));
    EXPECT_EQ(f.StatusBar->currentMessage(), QString("Seleziona file sorgente"));

    ASSERT_EQ(f.cboReportType->count(), 3);
    EXPECT_EQ(f.cboReportType->itemText(0), QString("CONTABILITA' ORDINARIA"));
    EXPECT_EQ(f.cboReportType->itemText(2), QString("SOCIETA' SEMPLICE"));
    EXPECT_EQ(f.cboScarta->count(), 3);
    f.cboReportType->setCurrentIndex(2);
    EXPECT_EQ(form.SelectedAdempimentoID(), 5);

    EXPECT_EQ(f.dtpDataRif->date(), QDate(2024, 5, 15));
    EXPECT_EQ(form.dtReference.Day(), 15);
    EXPECT_EQ(form.dtReference.Month(), 5);
    EXPECT_EQ(form.dtReference.Year(), 2024);

    // A second activation does nothing.
    form.FormActivate();
    EXPECT_EQ(f.cboReportType->count(), 3);
    EXPECT_EQ(user.Verify(), "");
}

// The office's database, used by the program before, that can now only be read (its permissions
// taken away, say) opens all the same: the memo says so at once, since every run that writes
// into it would fail.
TEST_F(StartUpTest, AReadOnlyDatabaseIsSaidAtStartUp)
{
    Spit(SettingsPath(), kDefaults);
    {
        TfrmMain before;
        before.FormActivate();
        before.Form()->chkSaveOpt->setChecked(false);
        ASSERT_EQ(before.Form()->memUser->toPlainText().split('\n').first(), QString("Database collegato"));
    }
    ReadOnlyFile guard(DatabasePath().string());
    if (!guard.Made())
        GTEST_SKIP() << "the database file cannot be made read-only here";
    TfrmMain form;
    form.FormActivate();
    form.Form()->chkSaveOpt->setChecked(false);
    EXPECT_FALSE(form.TerminationRequested());
    EXPECT_TRUE(user.Boxes().empty());
    EXPECT_EQ(form.Form()->memUser->toPlainText().split('\n').first(),
              QString("Database collegato in sola lettura (il file non può essere modificato): "
                      "le importazioni nel database e il report non possono essere eseguiti"));
}

TEST_F(StartUpTest, WithoutFoldersPatOneBoxAndTheEnd)
{
    fs::remove(root / "folders.pat");
    const std::string settings = "DATABAS=Altro\r\n";
    Spit(SettingsPath(), settings);
    user.ExpectBox(L"Errore!", Answer::Ok, L"Cartelle della procedura non definite correttamente");
    {
        TfrmMain form;
        form.FormActivate();
        EXPECT_TRUE(form.TerminationRequested());
        EXPECT_EQ(form.pStepper, nullptr);
        EXPECT_TRUE(form.bFirstActivation);
        form.FormActivate(); // never a second start-up
    }
    EXPECT_EQ(Slurp(SettingsPath()), settings);
    EXPECT_EQ(user.Verify(), "");
}

// A missing database ends the run; the office's settings survive the closing save.
TEST_F(StartUpTest, WithoutDatabaseTheSettingsAreKept)
{
    fs::remove(root / "pattern" / "StudioVelmora.db");
    const std::string settings = std::string(kDefaults) + "; nota dell'ufficio\r\nDST_FLD=/dati/Attività\r\n";
    Spit(SettingsPath(), settings);
    user.ExpectBox(L"Errore!", Answer::Ok, L"IL FILE DATABASE (StudioVelmora) NON ESISTE\r\nDEVE PRIMA ESSERE CREATO");
    user.ExpectBox(L"Errore!", Answer::Ok, L"L'inizializzazione del database è fallita");
    {
        TfrmMain form;
        form.FormActivate();
        EXPECT_TRUE(form.TerminationRequested());
        EXPECT_EQ(form.CurrentPage(), TfrmMain::pgImportAux);
        EXPECT_NE(form.pStepper, nullptr);
        EXPECT_TRUE(form.Form()->memUser->toPlainText().contains("E' necessario caricare le anagrafiche"));
    }
    EXPECT_EQ(Slurp(SettingsPath()), settings);
    EXPECT_EQ(user.Verify(), "");
}

// The database file is the name typed in "Nome Database" with ".db" added, unless ".DB" stands
// anywhere in the upper-cased name: archivio.DB3 opens archivio.DB3, never archivio.DB3.db.
TEST_F(StartUpTest, DatabaseNameGetsItsExtensionOnlyWithoutDotDb)
{
    struct {
        const char *typed, *file;
        bool opens;
    } cases[] = {
        {"archivio.DB3", "archivio.DB3", true},
        {"archivio.DB3", "archivio.DB3.db", false},
        {"Conti.Db", "Conti.Db", true},
        {"conti", "conti.db", true},
    };
    Spit(SettingsPath(), kDefaults);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " -> " + c.file);
        const fs::path file = root / "pattern" / c.file;
        fs::copy_file(root / "pattern" / "StudioVelmora.db", file);
        if (!c.opens) {
            user.ExpectBox(L"Errore!", Answer::Ok, L"IL FILE DATABASE (" + rtl::Widen(c.typed) + L") NON ESISTE");
            user.ExpectBox(L"Errore!", Answer::Ok, L"L'inizializzazione del database è fallita");
        }
        {
            TfrmMain form;
            form.Form()->tbDBase->setText(QString::fromUtf8(c.typed));
            form.FormActivate();
            form.Form()->chkSaveOpt->setChecked(false);
            EXPECT_EQ(form.TerminationRequested(), !c.opens);
            if (c.opens) {
                ASSERT_NE(form.pDatabase, nullptr);
                EXPECT_TRUE(form.pDatabase->IsConnected());
                EXPECT_TRUE(fs::equivalent(form.pDatabase->GetDatabase(), file));
            }
        }
        EXPECT_EQ(user.PendingBoxes(), 0u);
        fs::remove(file);
    }
    EXPECT_EQ(user.Verify(), "");
}

// Without a settings file (the first run, or the file deleted) the program starts at once with
// the form's defaults and says so in the memo; the closing save writes them.
TEST_F(StartUpTest, WithoutSettingsFileStartsWithTheDefaults)
{
    fs::remove(SettingsPath());
    {
        TfrmMain form;
        form.FormActivate();
        EXPECT_FALSE(form.TerminationRequested());
        EXPECT_FALSE(form.bFirstActivation);
        EXPECT_EQ(form.pStepper->CurrentStep(), 0);
        EXPECT_EQ(form.Form()->udAnaMaxLen->value(), 61);
        const QStringList memo = form.Form()->memUser->toPlainText().split('\n');
        ASSERT_GE(memo.size(), 3);
        EXPECT_EQ(memo[1], QString("File delle impostazioni non trovato: si usano le impostazioni predefinite"));
        EXPECT_EQ(memo[2], QString("Il file sarà scritto all'uscita (con 'Salva impostazioni' spuntato) "
                                   "o con 'Salva adesso'"));
    }
    EXPECT_TRUE(user.Boxes().empty());
    EXPECT_EQ(Slurp(SettingsPath()), kDefaults);
}

// "Salva adesso" makes the file this run's own: what the user changes afterwards is saved at
// exit too.
TEST_F(StartUpTest, ChangesAfterSaveNowAreSavedAtExit)
{
    fs::remove(SettingsPath());
    {
        TfrmMain form;
        form.FormActivate();
        form.Form()->btnSaveOptions->click();
        ASSERT_EQ(Slurp(SettingsPath()), kDefaults);
        form.Form()->udAnaMaxLen->setValue(77);
    }
    EXPECT_NE(Slurp(SettingsPath()).find("MAX_LEN=77\r\n"), std::string::npos);
}

// A settings file that is there but cannot be read ends the start-up with a box, and the
// closing save leaves it as it is.
TEST_F(StartUpTest, AnUnreadableSettingsFileIsSaidAndKept)
{
    fs::remove(SettingsPath());
    fs::create_directory(SettingsPath());
    Spit(SettingsPath() / "dentro", "x");
    user.ExpectBox(L"Errore!", Answer::Ok,
                   L"Il file delle impostazioni non può essere letto:\r\n" + rtl::Widen(SettingsPath().string()));
    {
        TfrmMain form;
        form.FormActivate();
        EXPECT_TRUE(form.TerminationRequested());
    }
    EXPECT_TRUE(fs::is_directory(SettingsPath()));
    EXPECT_EQ(Slurp(SettingsPath() / "dentro"), "x");
    EXPECT_EQ(user.Verify(), "");
}

TEST_F(StartUpTest, ClosingWithoutSaveOptionWritesNothing)
{
    fs::remove(SettingsPath());
    {
        TfrmMain form;
        form.FormActivate();
        form.Form()->chkSaveOpt->setChecked(false);
    }
    EXPECT_FALSE(fs::exists(SettingsPath()));
}

// Every key loads; comments, unknown keys and duplicates are read as the file says and
// gone after the save, which writes the values back in their order, accents intact.
TEST_F(StartUpTest, SettingsRoundTrip)
{
    Spit(SettingsPath(), "; commento\r\n"
                         "database=Vecchio\r\n"
                         "DATABAS=StudioVelmora\r\n"
                         "UNKNOWN=1\r\n"
                         "\r\n"
                         "SRC_FL1=/dati/Attività/report.xlsx\r\n"
                         "DST_FLD=/dati/Attività/Output/\r\n"
                         "SRC_AUX=/dati/aux.xls\r\n"
                         "HID_CLS=A;B\r\n"
                         "MAX_LEN=abc\r\n"
                         "TMPOLAT=7\r\n"
                         "CMP_SEP=2\r\n"
                         "DLT_ALL=1\r\n");
    {
        TfrmMain form;
        form.FormActivate();
        auto &f = *form.Form();
        EXPECT_FALSE(form.TerminationRequested());
        EXPECT_EQ(f.tbFileIn->text(), QString::fromUtf8("/dati/Attività/report.xlsx"));
        EXPECT_EQ(f.udAnaMaxLen->value(), 30); // "abc" reads 0, kept within 30-100
        EXPECT_EQ(f.udTempoLatenza->value(), 7);
        EXPECT_TRUE(f.chkCompetExt->isChecked());
        EXPECT_FALSE(form.reportPage.timesCostsOn); // the close-up with no report type switched them off
    }
    EXPECT_EQ(Slurp(SettingsPath()), "DATABAS=StudioVelmora\r\n"
                                     "DATEFMT=GG/MM/AAAA#hh:mm:ss\r\n"
                                     "SRC_FL1=/dati/Attività/report.xlsx\r\n"
                                     "FLD_DEN=DESCRIZIONE\r\n"
                                     "DST_FLD=/dati/Attività/Output/\r\n"
                                     "HID_CLS=A;B\r\n"
                                     "SRC_AUX=/dati/aux.xls\r\n"
                                     "MAX_LEN=30\r\n"
                                     "TMPOLAT=7\r\n"
                                     "TMPSPEC=0\r\n"
                                     "TIM_SEC=0\r\n"
                                     "CMP_SEP=1\r\n"
                                     "DLT_ALL=1\r\n");
}

TEST_F(StartUpTest, FailedSaveIsReportedAndChangesNothing)
{
    Spit(SettingsPath(), kDefaults);
    TfrmMain form;
    form.FormActivate();
    // The settings file's name is taken by a folder: the save cannot replace it.
    fs::remove(SettingsPath());
    fs::create_directory(SettingsPath());
    form.Form()->btnSaveOptions->click();
    EXPECT_EQ(form.Form()->StatusBar->currentMessage(), QString("Impossibile salvare le impostazioni"));
    EXPECT_TRUE(fs::is_directory(SettingsPath()));
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "ausiliari"), fs::directory_iterator{}), 1);
    form.Form()->chkSaveOpt->setChecked(false);
}

// Without the WORK alias the first page cannot be set up: one box, the end, and the
// office's settings untouched (the failed lookup leaves the alias list in error).
TEST_F(StartUpTest, WithoutWorkAliasTheProgramEndsInOrder)
{
    Spit(root / "folders.pat", "[DIR_COUNT=2]\r\n2;Database;PTRN\r\nPATH=" + (root / "pattern").string() +
                                   "/\r\n3;Impostazioni;DAUX\r\nPATH=" + (root / "ausiliari").string() + "/\r\n");
    const std::string settings = std::string(kDefaults) + "; nota\r\n";
    Spit(SettingsPath(), settings);
    user.ExpectBox(L"Errore!", Answer::Ok, L"WORK\r\nNome di oggetto non trovato!");
    {
        TfrmMain form;
        form.FormActivate();
        EXPECT_TRUE(form.TerminationRequested());
        form.FormActivate();
    }
    EXPECT_EQ(Slurp(SettingsPath()), settings);
    EXPECT_EQ(user.Verify(), "");
}
