// The imports as the window starts them: the page's settings, the wizard that goes on or stops,
// the window locked while rows are pumped and given back after, the counters, the stop request,
// the report types that follow a master-data import. What each run does with its workbook is
// tested on the runs themselves.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

#include "form_host.h"
#include "framework/sqlite_dbutils.h"
#include "framework/winstepper.h"
#include "import_fixture.h"
#include "window_rules.h"

using ui::Answer;
using Table = std::vector<std::vector<std::string>>;

TEST_F(ImportTest, ARegularImportMovesTheWizardOnAndGivesTheWindowBack)
{
    RunAccessory(kAccessoryMasterData, Fixture("imp_anagrafiche.xlsx"));
    EXPECT_EQ(Rows("SELECT count(*) FROM Anagrafiche")[0][0], "4");
    EXPECT_EQ(LogLines("IMP_Anagrafiche").front(), "FILE DELLE ANNOTAZIONI FASE DI IMPORTAZIONE ANAGRAFICHE");
    EXPECT_EQ(MemoTail(1)[0], "Controlla il file LOG");
    EXPECT_EQ(f->lbeAux_RigheTotali->text(), QString("7"));
    EXPECT_EQ(f->lbeAux_RigheElaborate->text(), QString("7"));
    EXPECT_EQ(f->cboReportType->count(), 3); // the report types follow the new numbering
    EXPECT_FALSE(form->Host().ImportBusy());
    EXPECT_EQ(f->act04_End->text(), QString("Fine Programma"));
    EXPECT_TRUE(f->PageControl->isEnabled());
    EXPECT_EQ(form->pStepper->CurrentStep(), 2); // the wizard went on
}

TEST_F(ImportTest, AFileThatIsNoWorkbookStopsTheWizard)
{
    const fs::path fake = root / "in" / "competenze.xlsx";
    Spit(fake, "non sono un foglio di calcolo\r\n");
    f->chkCompetExt->setChecked(true);
    user.ExpectBox(L"Errore!", Answer::Ok, L"Apertura file di importazione fallita");
    RunAccessory(kAccessoryFees, fake);
    EXPECT_FALSE(form->Host().ImportBusy());
    EXPECT_NE(form->pStepper->CurrentStep(), 2); // a failed import stops the wizard
}

// A fees listing chosen as working times speaks of hours only in its labels: it is refused, and
// the working times stored before stay.
TEST_F(ImportTest, AFeesListingChosenAsWorkingTimesKeepsTheWorkingTimes)
{
    RunAccessory(kAccessoryWorkingTimes, Fixture("imp_tempistica.xlsx"));
    const Table before = Rows("SELECT * FROM Tempistica ORDER BY rowid");
    ASSERT_EQ(before.size(), 6u);
    user.ExpectBox(L"Errore!", Answer::Ok,
                   L"File con i tempi di lavoro: nessuna riga riporta un tempo di lavoro (colonna I, in ore o minuti) "
                   L"o un costo: il file non è un file dei tempi di lavoro");
    RunAccessory(kAccessoryWorkingTimes, Fixture("imp_competenze_commesse.xlsx"));
    EXPECT_EQ(Rows("SELECT * FROM Tempistica ORDER BY rowid"), before);
    EXPECT_EQ(MemoTail(1)[0],
              "File con i tempi di lavoro NON importato: i dati già memorizzati non sono stati modificati");
    EXPECT_FALSE(form->Host().ImportBusy());
}

TEST_F(ImportTest, StopRequestMidImportKeepsTheStoredRowsAndLocksTheWizardMeanwhile)
{
    f->chkCompetExt->setChecked(true);
    const fs::path file = Fixture("imp_competenze.xlsx");
    Exec("CREATE TABLE IF NOT EXISTS Competenze (x); INSERT INTO Competenze VALUES (1);");
    int pumps = 0;
    bool lockedDuringRun = false;
    user.OnProcessMessages([&] {
        if (++pumps != 1)
            return;
        // Everything but the stop request is shut while rows are pumped.
        lockedDuringRun = !f->PageControl->isEnabled() && !f->act01_FileSource->isEnabled() &&
                          !f->act02_Verify->isEnabled() && !f->act03_Transform->isEnabled() &&
                          f->act04_End->text() == QString("Interrompi");
        f->act02_Verify->trigger();                                       // a second import: ignored
        EXPECT_FALSE(form->FormKeyDown(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier)); // no wizard move
        f->Control4->click();                                             // the stop request
    });
    user.ExpectBox(L"Richiesta di arresto rilevata", Answer::Yes, L"Interrompo l'elaborazione?");
    RunAccessory(kAccessoryFees, file);

    EXPECT_TRUE(lockedDuringRun);
    EXPECT_FALSE(form->TerminationRequested());
    // The stop came at the loop's first row: nothing of the run is kept, the fees of before are.
    EXPECT_EQ(Rows("SELECT * FROM Competenze"), (Table{{"1"}}));
    EXPECT_EQ(MemoTail(1)[0], "Importazione interrotta dall'utente: i dati già memorizzati non sono stati modificati");
    EXPECT_FALSE(form->Host().ImportBusy());
    EXPECT_EQ(f->act04_End->text(), QString("Fine Programma"));
    EXPECT_TRUE(f->PageControl->isEnabled());
}

// Closing the window while an import runs asks what "Interrompi" asks. "No": the run goes on and
// the window stays, also when the user stops the run afterwards. "Sì": the run stops as a stop
// does (nothing of it kept, said in the memo and the log) and the window closes as at a normal
// exit, which saves the settings.
TEST_F(ImportTest, ClosingTheWindowDuringAnImportAsksFirst)
{
    f->chkCompetExt->setChecked(true);
    form->show();
    const std::wstring question = L"Interrompo l'elaborazione?";
    int pumps = 0;

    user.OnProcessMessages([&] {
        if (++pumps == 1)
            form->close();
    });
    user.ExpectBox(L"Richiesta di arresto rilevata", Answer::No, question);
    RunAccessory(kAccessoryFees, Fixture("imp_competenze.xlsx"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->pStepper->CurrentStep(), 2);
    const Table stored = Rows("SELECT Codice, Fatturato FROM Competenze ORDER BY rowid");
    ASSERT_GT(stored.size(), 1u);

    pumps = 0;
    user.OnProcessMessages([&] {
        if (++pumps == 1)
            form->close();
        else if (pumps == 2)
            f->Control4->click(); // "Interrompi"
    });
    user.ExpectBox(L"Richiesta di arresto rilevata", Answer::No, question);
    user.ExpectBox(L"Richiesta di arresto rilevata", Answer::Yes, question);
    RunAccessory(kAccessoryFees, Fixture("imp_competenze.xlsx"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(MemoHas("Importazione interrotta dall'utente"));

    f->udAnaMaxLen->setValue(77);
    user.OnProcessMessages([&] { form->close(); });
    user.ExpectBox(L"Richiesta di arresto rilevata", Answer::Yes, question);
    RunAccessory(kAccessoryFees, Fixture("imp_competenze.xlsx"));
    user.OnProcessMessages({});
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Rows("SELECT Codice, Fatturato FROM Competenze ORDER BY rowid"), stored);
    const std::string stop = "Importazione interrotta dall'utente: i dati già memorizzati non sono stati modificati";
    EXPECT_EQ(MemoTail(1)[0], stop);
    EXPECT_NE(Slurp(LogPath("IMP_Competenze")).find(stop), std::string::npos);
    form.reset(); // the program ends
    EXPECT_NE(Slurp(SettingsPath()).find("MAX_LEN=77\r\n"), std::string::npos);
}

TEST_F(ImportTest, FeesNeedTheirSetting)
{
    user.ExpectBox(L"Errore!", Answer::Ok, L"Il flag nelle impostazioni non prevede il caricamento delle competenze");
    RunAccessory(kAccessoryFees, Fixture("imp_competenze.xlsx"));
    EXPECT_FALSE(fs::exists(LogPath("IMP_Competenze")));
}

// The external page: the tank chosen with the first step lists its "...PN" workbooks under the
// update-dates type, whose rows are marked "E"; the log goes to the working folder.
TEST_F(ImportTest, ExternalUpdateDatesFromThePage)
{
    Exec("CREATE TABLE Anagrafiche (Codice TEXT);"
         "CREATE TABLE DateAggiornamento (Codice TEXT, Esterno TEXT, DataAggio TEXT, DataIn TEXT);");
    const fs::path tank = root / "tank";
    fs::create_directories(tank);
    for (const char *letter : {"A", "B"})
        fs::copy_file(std::string(std::getenv("ZT_FIXTURES")) + "/imp_date_est" + letter + ".xlsx",
                      tank / (std::string(letter) + "PN.xlsx"));
    f->PageControl->setCurrentIndex(TfrmMain::pgExternal);
    f->cboExternalExt->setCurrentIndex(1); // XLSX
    user.QueueFolder(rtl::Widen(tank.string()));
    user.ExpectBox(L"Attenzione!", Answer::Ok, L"Il file GeneralXXX non è stato trovato");
    f->act01_FileSource->trigger();
    f->rgpExternalType_1->click();
    ASSERT_EQ(f->lbExternalFiles->count(), 2);
    f->act02_Verify->trigger();
    EXPECT_EQ(Rows("SELECT Codice, Esterno FROM DateAggiornamento ORDER BY rowid"),
              (Table{{"00000011", "E"}, {"00000021", "E"}}));
    EXPECT_TRUE(fs::exists(root / "IMP_DateAggiornamento_Esterni.LOG"));
    EXPECT_EQ(form->pStepper->CurrentStep(), 2);
}

// The rows of the external files are marked "E" whatever the order in which the user fills in
// the page; the rows of the one workbook imported from the accessory page never are.
TEST_F(ImportTest, ExternalUpdateDatesAreMarkedWhateverTheOrderOfChoice)
{
    RunAccessory(kAccessoryMasterData, Fixture("imp_anagrafiche.xlsx"));
    const fs::path tank = root / "tank";
    fs::create_directories(tank);
    for (const char *letter : {"A", "B"})
        fs::copy_file(std::string(std::getenv("ZT_FIXTURES")) + "/imp_date_est" + letter + ".xlsx",
                      tank / (std::string(letter) + "PN.xlsx"));
    const std::wstring folder = rtl::Widen(tank.string());
    auto chooseTank = [&] {
        user.QueueFolder(folder);
        f->Control1->click();
    };
    struct {
        const char *road;
        std::function<void()> fill;
    } roads[] = {
        {"tipo, poi cartella", [&] { f->rgpExternalType_1->click(); chooseTank(); }},
        {"cartella, poi tipo", [&] { chooseTank(); f->rgpExternalType_1->click(); }},
        {"cartella scelta di nuovo", [&] { f->rgpExternalType_1->click(); chooseTank(); chooseTank(); }},
        {"Reset Programma in mezzo", [&] { f->rgpExternalType_1->click(); f->Control3->click(); chooseTank(); }},
    };
    for (const auto &r : roads) {
        SCOPED_TRACE(r.road);
        RunAccessory(kAccessoryUpdateDates, Fixture("imp_date_estC.xlsx")); // re-creates the table
        ASSERT_EQ(Rows("SELECT Codice, Esterno FROM DateAggiornamento"), (Table{{"00000031", ""}}));
        f->PageControl->setCurrentIndex(TfrmMain::pgExternal);
        f->cboExternalExt->setCurrentIndex(1); // XLSX
        r.fill();
        ASSERT_EQ(f->lbExternalFiles->count(), 2);
        f->Control2->click();
        EXPECT_EQ(Rows("SELECT Codice, Esterno FROM DateAggiornamento ORDER BY rowid"),
                  (Table{{"00000031", ""}, {"00000011", "E"}, {"00000021", "E"}}));
        EXPECT_EQ(form->pStepper->CurrentStep(), 2);
    }
}

// The external files list always shows what the type, the suffix, the extension and the tank
// folder select, whichever of them the user changed last, and the import runs what it shows: a
// dates file never stays in the clients' list.
TEST_F(ImportTest, TheExternalListFollowsEveryChoiceOnThePage)
{
    const std::string fx = std::getenv("ZT_FIXTURES");
    const fs::path dir = root / "esterni", tank = dir / "serbatoio", other = dir / "altro";
    fs::create_directories(tank);
    fs::create_directories(other);
    const fs::path general = dir / "Generale.xlsx";
    fs::copy_file(fx + "/imp_generale.xlsx", general);
    fs::copy_file(fx + "/imp_esterno_a.xlsx", tank / "ClientiA.xlsx");
    fs::copy_file(fx + "/imp_esterno_b.xls", tank / "ClientiB.xls");
    fs::copy_file(fx + "/imp_date_estA.xlsx", tank / "DateAlfaPN.xlsx");
    fs::copy_file(fx + "/imp_esterno_b.xlsx", other / "ClientiC.xlsx");
    auto listed = [&] {
        QStringList names;
        for (int i = 0; i < f->lbExternalFiles->count(); ++i)
            names << f->lbExternalFiles->item(i)->text();
        return names;
    };

    f->PageControl->setCurrentIndex(TfrmMain::pgExternal);
    f->cboExternalExt->setCurrentIndex(1); // XLSX
    f->rgpExternalType_0->click();         // "Import Clienti"
    f->cboExternalSuffix->setCurrentIndex(window_rules::kSuffixPN);
    user.QueueFolder(rtl::Widen(tank.string()));
    f->Control1->click();
    ASSERT_EQ(f->tbMainFile->text().toStdString(), general.string());
    EXPECT_EQ(listed(), QStringList{"DateAlfaPN"});
    f->cboExternalSuffix->setCurrentIndex(window_rules::kSuffixNessuno);
    EXPECT_EQ(listed(), QStringList{"ClientiA"});

    // The extension typed and confirmed.
    QLineEdit *ext = f->cboExternalExt->lineEdit();
    ext->selectAll();
    QTest::keyClicks(ext, "XLS");
    QTest::keyClick(ext, Qt::Key_Return);
    EXPECT_EQ(listed(), QStringList{"ClientiB"});
    // Typed without confirming: not an item of the list, so nothing is listed, as the import would
    // find nothing under that extension.
    ext->selectAll();
    QTest::keyClicks(ext, "XLSM");
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(ext, &leave);
    EXPECT_EQ(listed(), QStringList{});
    ext->selectAll();
    QTest::keyClicks(ext, "XLSX");
    QTest::keyClick(ext, Qt::Key_Return);
    EXPECT_EQ(listed(), QStringList{"ClientiA"});

    // Another tank folder typed in, then the first one again.
    f->lbeExternalTank->setText(QString::fromStdString(other.string()));
    EXPECT_EQ(listed(), QStringList{"ClientiC"});
    f->lbeExternalTank->setText(QString::fromStdString(tank.string()));
    EXPECT_EQ(listed(), QStringList{"ClientiA"});

    f->Control2->click();
    EXPECT_EQ(MemoTail(1)[0], "Files delle contabilità esterne 'ClientiA' importato regolarmente");
}

// After "Reset Programma" the external page runs what it shows: its type and tank folder stand,
// and the import step is there again without choosing the folder anew.
TEST_F(ImportTest, AfterResetTheExternalPageRunsWhatItShows)
{
    RunAccessory(kAccessoryMasterData, Fixture("imp_anagrafiche.xlsx"));
    RunAccessory(kAccessoryUpdateDates, Fixture("imp_date_estC.xlsx"));
    const fs::path tank = root / "tank";
    fs::create_directories(tank);
    fs::copy_file(std::string(std::getenv("ZT_FIXTURES")) + "/imp_date_estA.xlsx", tank / "APN.xlsx");
    f->PageControl->setCurrentIndex(TfrmMain::pgExternal);
    f->cboExternalExt->setCurrentIndex(1); // XLSX
    f->rgpExternalType_1->click();
    user.QueueFolder(rtl::Widen(tank.string()));
    f->Control1->click();
    f->Control2->click();
    ASSERT_EQ(form->pStepper->CurrentStep(), 2);

    // The external office sends its file again with a later date.
    fs::copy_file(std::string(std::getenv("ZT_FIXTURES")) + "/imp_date_estA_dopo.xlsx", tank / "APN.xlsx",
                  fs::copy_options::overwrite_existing);
    f->Control3->click(); // "Reset Programma"
    EXPECT_TRUE(f->Control1->isEnabled());
    ASSERT_TRUE(f->Control2->isEnabled());
    f->Control2->click();
    EXPECT_EQ(form->pStepper->CurrentStep(), 2);
    EXPECT_EQ(Rows("SELECT Codice, Esterno, DataAggio FROM DateAggiornamento ORDER BY rowid"),
              (Table{{"00000031", "", "2024-08-31"},
                     {"00000011", "E", "2024-06-30"},
                     {"00000011", "E", "2024-09-30"}}));
}

// The external clients append writes no table: the window lets it run without the database.
TEST_F(ImportTest, TheExternalAppendNeedsNoDatabase)
{
    const fs::path dir = root / "ext";
    fs::create_directories(dir / "tank");
    const std::string fx = std::getenv("ZT_FIXTURES");
    const fs::path general = dir / "Generale.xlsx";
    fs::copy_file(fx + "/imp_generale.xlsx", general);
    fs::copy_file(fx + "/imp_esterno_a.xlsx", dir / "tank" / "a.xlsx");
    const std::string before = Slurp(general);
    f->PageControl->setCurrentIndex(TfrmMain::pgExternal);
    f->cboExternalExt->setCurrentIndex(1); // XLSX
    user.QueueFolder(rtl::Widen((dir / "tank").string()));
    f->act01_FileSource->trigger(); // the tank; the general workbook is found beside it
    ASSERT_EQ(f->tbMainFile->text().toStdString(), general.string());
    f->rgpExternalType_0->click();
    ASSERT_EQ(f->lbExternalFiles->count(), 1);
    form->pDatabase->Connect(false);
    f->act02_Verify->trigger();
    EXPECT_EQ(MemoTail(1)[0], "Files delle contabilità esterne 'a' importato regolarmente");
    EXPECT_NE(Slurp(general), before);
}

// The general workbook found beside one tank is not another tank's: the clients of a tank whose
// folder above holds none are refused, not appended to the workbook found before.
TEST_F(ImportTest, AnotherTanksGeneralWorkbookTakesNoClients)
{
    const std::string fx = std::getenv("ZT_FIXTURES");
    const fs::path tankA = root / "A" / "tank", tankB = root / "B" / "tank", generalA = root / "A" / "Generale.xlsx";
    fs::create_directories(tankA);
    fs::create_directories(tankB);
    fs::copy_file(fx + "/imp_generale.xlsx", generalA);
    fs::copy_file(fx + "/imp_esterno_a.xlsx", tankA / "ClientiA.xlsx");
    fs::copy_file(fx + "/imp_esterno_b.xlsx", tankB / "ClientiB.xlsx");
    const std::string before = Slurp(generalA);

    f->PageControl->setCurrentIndex(TfrmMain::pgExternal);
    f->cboExternalExt->setCurrentIndex(1); // XLSX
    f->rgpExternalType_0->click();
    user.QueueFolder(rtl::Widen(tankA.string()));
    f->Control1->click();
    ASSERT_EQ(f->tbMainFile->text().toStdString(), generalA.string());
    user.QueueFolder(rtl::Widen(tankB.string()));
    user.ExpectBox(L"Attenzione!", Answer::Ok, L"Il file GeneralXXX non è stato trovato");
    f->Control1->click();
    ASSERT_EQ(f->lbExternalFiles->count(), 1);

    user.ExpectBox(L"Errore!", Answer::Ok, L"Il file 'Generale' dichiarato non esiste");
    user.ExpectBox(L"Errore!", Answer::Ok, L"Errore in apertura del file GENERALE_XXXX");
    f->Control2->click();
    EXPECT_EQ(Slurp(generalA), before);
    EXPECT_FALSE(MemoHas("importato regolarmente"));
    EXPECT_NE(form->pStepper->CurrentStep(), 2);
}

// A run that fails, is refused or is stopped leaves every step usable, as a regular run leaves
// "Reset Programma": the user chooses a file again, runs the step again or starts over, without
// a detour through another page. Every refusal says why.
TEST_F(ImportTest, AFailedOrStoppedRunLeavesTheStepsUsable)
{
    f->chkCompetExt->setChecked(true);
    const fs::path tank = root / "tank";
    fs::create_directories(tank);
    struct Case {
        const char *what;
        std::function<void()> run;
    } cases[] = {
        {"esterni senza tipo",
         [&] {
             f->PageControl->setCurrentIndex(TfrmMain::pgExternal);
             user.QueueFolder(rtl::Widen(tank.string()));
             user.ExpectBox(L"Attenzione!", Answer::Ok, L"Il file GeneralXXX non è stato trovato");
             f->Control1->click();
             user.ExpectBox(L"Errore!", Answer::Ok,
                            L"Non è stato selezionato il tipo di file da importare\r\n"
                            L"Scegli 'Import Clienti' o 'Date Aggiornam. prima nota'");
             f->Control2->click();
         }},
        {"accessori senza tipo",
         [&] {
             f->PageControl->setCurrentIndex(TfrmMain::pgImportAux);
             form->SetFileTypeIndex(-1);
             user.QueueFile(rtl::Widen(Fixture("imp_tempistica.xlsx").string()));
             f->Control1->click();
             user.ExpectBox(L"Errore!", Answer::Ok, L"Non è stato selezionato il tipo di file da importare");
             f->Control2->click();
         }},
        {"Competenze senza il flag",
         [&] {
             f->chkCompetExt->setChecked(false);
             user.ExpectBox(L"Errore!", Answer::Ok,
                            L"Il flag nelle impostazioni non prevede il caricamento delle competenze");
             RunAccessory(kAccessoryFees, Fixture("imp_competenze.xlsx"));
             f->chkCompetExt->setChecked(true);
         }},
        {"report senza file sorgente",
         [&] {
             f->PageControl->setCurrentIndex(TfrmMain::pgOperate);
             f->tbFileIn->setText(QString::fromStdString((root / "in" / "manca.xlsx").string()));
             form->FormKeyDown(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier); // to the second step
             user.ExpectBox(L"Errore!", Answer::Ok, L"Il file sorgente non esiste");
             f->Control2->click();
         }},
        {"report verso una cartella relativa",
         [&] {
             f->PageControl->setCurrentIndex(TfrmMain::pgOperate);
             f->tbFileIn->setText(QString::fromStdString(Fixture("report.xlsx").string()));
             f->tbDestFolder->setText(QStringLiteral("Output/"));
             form->pStepper->GoTo(1);
             user.ExpectBox(L"Errore!", Answer::Ok,
                            L"La cartella degli output deve essere indicata con il percorso completo");
             f->Control2->click();
             EXPECT_FALSE(fs::exists(root / "Output"));
         }},
        {"date esterne da una cartella vuota",
         [&] {
             f->PageControl->setCurrentIndex(TfrmMain::pgExternal);
             f->rgpExternalType_1->click();
             user.QueueFolder(rtl::Widen(tank.string()));
             f->Control1->click();
             ASSERT_EQ(f->lbExternalFiles->count(), 0);
             user.ExpectBox(L"Errore!", Answer::Ok, L"Non ci sono file da importare nella lista");
             f->Control2->click();
         }},
        {"clienti esterni senza file 'Generale'",
         [&] {
             const fs::path clients = root / "clienti" / "tank";
             fs::create_directories(clients);
             fs::copy_file(std::string(std::getenv("ZT_FIXTURES")) + "/imp_esterno_b.xls", clients / "ClientiB.xls");
             f->PageControl->setCurrentIndex(TfrmMain::pgExternal);
             f->cboExternalExt->setCurrentIndex(0); // XLS
             f->rgpExternalType_0->click();
             user.QueueFolder(rtl::Widen(clients.string()));
             user.ExpectBox(L"Attenzione!", Answer::Ok, L"Il file GeneralXXX non è stato trovato");
             f->Control1->click();
             ASSERT_EQ(f->lbExternalFiles->count(), 1);
             user.ExpectBox(L"Errore!", Answer::Ok, L"Il file 'Generale' dichiarato non esiste");
             user.ExpectBox(L"Errore!", Answer::Ok, L"Errore in apertura del file GENERALE_XXXX");
             f->Control2->click();
         }},
        {"file rinominato",
         [&] {
             const fs::path file = Fixture("imp_tempistica.xlsx");
             f->PageControl->setCurrentIndex(TfrmMain::pgImportAux);
             form->SetFileTypeIndex(kAccessoryWorkingTimes);
             user.QueueFile(rtl::Widen(file.string()));
             f->Control1->click();
             fs::rename(file, root / "in" / "tempi_2024.xlsx");
             // The box and the memo name the file and give the loader's cause.
             const std::wstring path = rtl::Widen(file.string());
             SpreadsheetBookPtr book(CreateBookForPath(path));
             ASSERT_FALSE(book->LoadFileForReading(path));
             const std::wstring cause = book->ErrorText();
             ASSERT_FALSE(cause.empty());
             user.ExpectBox(L"Errore!", Answer::Ok,
                            L"Apertura file di importazione fallita\r\nFile: " + path + L"\r\n" + cause);
             f->Control2->click();
             EXPECT_EQ(MemoTail(1)[0],
                       "Apertura file di importazione fallita - File: " + file.string() + " - " + rtl::Narrow(cause));
         }},
        {"interrotta",
         [&] {
             user.OnProcessMessages([&] { f->Control4->click(); });
             user.ExpectBox(L"Richiesta di arresto rilevata", Answer::Yes, L"Interrompo l'elaborazione?");
             RunAccessory(kAccessoryFees, Fixture("imp_competenze.xlsx"));
             user.OnProcessMessages({});
         }},
        {"senza riga iniziale",
         [&] {
             user.ExpectBox(L"Errore!", Answer::Ok,
                            L"Impossibile trovare la riga iniziale nella tabella dei tempi e costi");
             RunAccessory(kAccessoryWorkingTimes, Fixture("imp_tempistica_tardi.xlsx"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        EXPECT_EQ(user.PendingBoxes(), 0u);
        EXPECT_FALSE(form->Host().ImportBusy());
        EXPECT_NE(form->pStepper->CurrentStep(), 2); // the wizard did not go on
        for (QPushButton *step : {f->Control1, f->Control2, f->Control3}) {
            EXPECT_TRUE(step->isEnabled()) << step->objectName().toStdString();
            EXPECT_TRUE(step->isVisibleTo(form.get())) << step->objectName().toStdString();
        }
    }

    // Straight from the last failure, the user chooses the right workbook and imports it.
    user.QueueFile(rtl::Widen(Fixture("imp_tempistica.xlsx").string()));
    f->Control1->click();
    f->Control2->click();
    EXPECT_EQ(form->pStepper->CurrentStep(), 2);
    EXPECT_FALSE(Rows("SELECT * FROM Tempistica").empty());
}

// A new run clears the row counters: a run that fails before it counts shows no figures of the
// run before.
TEST_F(ImportTest, AFailedRunShowsNoEarlierRowCounts)
{
    const fs::path fake = root / "in" / "tempi.xlsx";
    Spit(fake, "non sono un foglio di calcolo\r\n");
    struct {
        fs::path file;
        const wchar_t *said;
    } failures[] = {
        {fake, L"Apertura file di importazione fallita"},
        {Fixture("imp_tempistica_tardi.xlsx"), L"Impossibile trovare la riga iniziale nella tabella dei tempi e costi"},
    };
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.file.filename().string());
        RunAccessory(kAccessoryMasterData, Fixture("imp_anagrafiche.xlsx"));
        ASSERT_EQ(f->lbeAux_RigheTotali->text(), QString("7"));
        ASSERT_EQ(f->lbeAux_RigheElaborate->text(), QString("7"));
        user.ExpectBox(L"Errore!", Answer::Ok, failure.said);
        RunAccessory(kAccessoryWorkingTimes, failure.file);
        EXPECT_EQ(f->lbeAux_RigheTotali->text(), QString());
        EXPECT_EQ(f->lbeAux_RigheElaborate->text(), QString());
    }
}

// A workbook refused by its checks is no import: the wizard does not go on to its third step,
// and the user chooses a file again or runs the step again at once.
TEST_F(ImportTest, ARefusedImportLeavesTheFirstTwoStepsFree)
{
    user.ExpectBox(L"Errore!", Answer::Ok, L"ERRORE NELLA RILEVAZIONE DELLE INTESTAZIONI");
    RunAccessory(kAccessoryMasterData, Fixture("imp_anagrafiche_intestazioni.xlsx"));
    EXPECT_TRUE(MemoHas("File delle Anagrafiche NON importato"));
    EXPECT_NE(form->pStepper->CurrentStep(), 2);
    EXPECT_TRUE(f->Control1->isEnabled());
    EXPECT_TRUE(f->Control2->isEnabled());
}
