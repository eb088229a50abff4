#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

#include "framework/winstepper.h"
#include "import_fixture.h"

using ui::Answer;

class PickersTest : public StartedFormTest {
protected:
    QStringList Listed() const
    {
        QStringList names;
        for (int i = 0; i < f->lbExternalFiles->count(); ++i)
            names << f->lbExternalFiles->item(i)->text();
        return names;
    }
};

// Choosing an import's source moves the output and log folders beside it, creating them.
TEST_F(PickersTest, SourceFileSetsTheOutputFolders)
{
    const fs::path source = root / "Dati" / "Clienti.xls";
    fs::create_directories(source.parent_path());
    Spit(source, "x");
    user.QueueFile(source.wstring());
    f->act01_FileSource->trigger();
    const QString output = QString::fromStdString((root / "Dati" / "Output").string() + "/");
    EXPECT_EQ(f->tbAux_FileIn->text(), QString::fromStdString(source.string()));
    EXPECT_EQ(f->tbDestFolder->text(), output);
    EXPECT_EQ(f->tbLogFileFolder->text(), output);
    EXPECT_TRUE(fs::is_directory(root / "Dati" / "Output"));
    EXPECT_EQ(form->pStepper->CurrentStep(), 1);

    // Cancelling the dialog changes nothing and stays at step 0.
    user.QueueFile(L"");
    f->act03_Transform->trigger();
    f->act01_FileSource->trigger();
    EXPECT_EQ(f->tbAux_FileIn->text(), QString::fromStdString(source.string()));
    EXPECT_EQ(form->pStepper->CurrentStep(), 0);
}

// The tank folder lists its external workbooks by suffix and extension (both in any case: a
// file sits in one list only), without an office program's owner files, and finds the one
// Generale workbook in the folder above it by its real name.
TEST_F(PickersTest, TankFolderListsExternalWorkbooks)
{
    const fs::path tank = root / "Esterni" / "Serbatoio";
    fs::create_directories(tank);
    for (const char *name : {"ClientiPN.xls", "Clienti.XLS", "Clientipn.xls", "Altro.xlsx", "Note.txt",
                             "~$Clienti.xls", "~$ClientiPN.xls"})
        Spit(tank / name, "x");
    Spit(root / "Esterni" / "Generale2024.xls", "x");

    f->PageControl->setCurrentIndex(TfrmMain::pgExternal);
    f->rgpExternalType_0->click(); // "Import Clienti": suffix "Nessuno"
    EXPECT_EQ(f->cboExternalSuffix->currentText(), QString("Nessuno"));
    user.QueueFolder(tank.wstring());
    f->act01_FileSource->trigger();
    EXPECT_EQ(f->lbeExternalTank->text(), QString::fromStdString(tank.string()));
    EXPECT_EQ(f->tbMainFile->text(), QString::fromStdString((root / "Esterni" / "Generale2024.xls").string()));
    EXPECT_EQ(Listed(), (QStringList{"Clienti"}));

    f->rgpExternalType_1->click(); // "Date Aggiornam. prima nota": suffix "PN"
    EXPECT_EQ(Listed(), (QStringList{"ClientiPN", "Clientipn"}));

    f->cboExternalExt->setCurrentIndex(1);
    form->cboExternalExtCloseUp();
    EXPECT_EQ(Listed(), QStringList{});

    // Two Generale workbooks: a warning, and the one the search put there before leaves the field:
    // which of the two is meant is for the user to say.
    Spit(root / "Esterni" / "Generale2023.xls", "x");
    f->cboExternalExt->setCurrentIndex(0);
    user.ExpectBox(L"Attenzione!", Answer::Ok, L"Più di un file GeneralXXX");
    form->FindGeneralFile();
    EXPECT_TRUE(f->tbMainFile->text().isEmpty());

    // A tank folder without a folder above it: the Generale workbook is not found.
    f->lbeExternalTank->setText("Serbatoio");
    user.ExpectBox(L"Attenzione!", Answer::Ok, L"Il file GeneralXXX non è stato trovato");
    form->FindGeneralFile();
}

// The update dates need no general workbook: choosing the tank under their type says nothing of
// it; under "Import Clienti" a missing one is said.
TEST_F(PickersTest, OnlyTheClientsAppendLooksForTheGeneralWorkbook)
{
    const fs::path tank = root / "Esterni" / "Serbatoio";
    fs::create_directories(tank);
    Spit(tank / "APN.xls", "x");
    f->PageControl->setCurrentIndex(TfrmMain::pgExternal);
    f->rgpExternalType_1->click();
    user.QueueFolder(tank.wstring());
    f->Control1->click();
    EXPECT_EQ(Listed(), QStringList{"APN"});
    EXPECT_TRUE(user.Boxes().empty());

    f->rgpExternalType_0->click();
    user.QueueFolder(tank.wstring());
    user.ExpectBox(L"Attenzione!", Answer::Ok, L"Il file GeneralXXX non è stato trovato");
    f->Control1->click();
    EXPECT_TRUE(f->tbMainFile->text().isEmpty());
}

// The general workbook follows the tank: the one the search found for a tank leaves the field
// when a later tank has none or several above it, also when that tank is chosen under the update
// dates' type, which says nothing of it. One the user chose with "Modifica" stays, even the very
// one the search had found.
TEST_F(PickersTest, TheGeneralWorkbookFollowsTheTank)
{
    const fs::path tankA = root / "A" / "Serbatoio", generalA = root / "A" / "Generale.xls";
    const fs::path none = root / "B" / "Serbatoio", two = root / "C" / "Serbatoio";
    const fs::path mine = root / "Mio" / "Generale2024.xls";
    for (const fs::path &tank : {tankA, none, two})
        fs::create_directories(tank);
    fs::create_directories(mine.parent_path());
    for (const fs::path &general : {generalA, mine, root / "C" / "Generale2023.xls", root / "C" / "Generale2024.xls"})
        Spit(general, "x");
    auto chooseTank = [&](const fs::path &tank, const wchar_t *warning) {
        user.QueueFolder(tank.wstring());
        if (warning)
            user.ExpectBox(L"Attenzione!", Answer::Ok, warning);
        f->Control1->click();
    };
    auto field = [&] { return f->tbMainFile->text().toStdString(); };

    f->PageControl->setCurrentIndex(TfrmMain::pgExternal);
    f->cboExternalExt->setCurrentIndex(0); // XLS
    const struct {
        const char *what;
        fs::path tank;
        const wchar_t *said;
    } cases[] = {
        {"nessun Generale", none, L"Il file GeneralXXX non è stato trovato"},
        {"due Generale", two, L"Più di un file GeneralXXX"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        f->rgpExternalType_0->click();
        chooseTank(tankA, nullptr);
        ASSERT_EQ(field(), generalA.string());
        chooseTank(c.tank, c.said);
        EXPECT_EQ(field(), "");

        // Under the update dates' type: nothing said, the field emptied all the same.
        chooseTank(tankA, nullptr);
        f->rgpExternalType_1->click();
        chooseTank(c.tank, nullptr);
        f->rgpExternalType_0->click();
        EXPECT_EQ(field(), "");

        // A tank folder typed by hand is followed alike, without a box.
        chooseTank(tankA, nullptr);
        ASSERT_EQ(field(), generalA.string());
        f->lbeExternalTank->setText(QString::fromStdString(c.tank.string()));
        EXPECT_EQ(field(), "");
        f->lbeExternalTank->setText(QString::fromStdString(tankA.string()));
        EXPECT_EQ(field(), generalA.string());
        f->lbeExternalTank->clear();
        EXPECT_EQ(field(), "");

        // The user's choice stays.
        for (const fs::path &chosen : {mine, generalA}) {
            chooseTank(tankA, nullptr);
            user.QueueFile(chosen.wstring());
            f->btnMainFile->click(); // "Modifica"
            ASSERT_EQ(field(), chosen.string());
            chooseTank(c.tank, c.said);
            EXPECT_EQ(field(), chosen.string());
        }
    }
}

// Cancelling the tank folder's chooser says once that there is no tank folder.
TEST_F(PickersTest, CancelledTankFolderIsSaidOnce)
{
    f->PageControl->setCurrentIndex(TfrmMain::pgExternal);
    f->rgpExternalType_1->click();
    user.QueueFolder(L"");
    user.ExpectBox(L"Errore!", Answer::Ok, L"Seleziona la cartella serbatoio");
    f->act01_FileSource->trigger();
    EXPECT_EQ(user.Boxes().size(), 1u);
}

// After "Reset Programma" the OK beside "Scegli il file" confirms a typed workbook and leads to
// the import step, which then imports it.
TEST_F(ImportTest, ConfirmedFileAfterResetGoesToTheImportStep)
{
    RunAccessory(kAccessoryWorkingTimes, Fixture("imp_tempistica.xlsx"));
    ASSERT_EQ(form->pStepper->CurrentStep(), 2);
    ASSERT_TRUE(f->Control3->isEnabled());
    f->Control3->click(); // "Reset Programma"
    ASSERT_EQ(form->pStepper->CurrentStep(), 0);

    form->SetFileTypeIndex(kAccessoryMasterData);
    f->tbAux_FileIn->setText(QString::fromStdString(Fixture("imp_anagrafiche.xlsx").string()));
    f->SpeedButton1->click();
    EXPECT_EQ(form->pStepper->CurrentStep(), 1);
    ASSERT_TRUE(f->Control2->isEnabled());
    f->Control2->click();
    EXPECT_EQ(form->pStepper->CurrentStep(), 2);
    EXPECT_FALSE(Rows("SELECT * FROM Anagrafiche").empty());
}

// The OK beside "Scegli il file" confirms the page's own source as the chooser does there: on
// the report page the report's workbook, never the accessory page's. A field that is empty or
// names no folder changes nothing and says why; the external page's source is its tank folder,
// which the button leaves alone. No folder field ever becomes a relative path.
TEST_F(PickersTest, ConfirmButtonConfirmsThePagesOwnSource)
{
    const fs::path aux = root / "Accessori" / "Clienti.xls";
    fs::create_directories(aux.parent_path());
    Spit(aux, "x");
    f->tbAux_FileIn->setText(QString::fromStdString(aux.string()));
    f->PageControl->setCurrentIndex(TfrmMain::pgOperate);
    f->Control3->click(); // "Reset Programma"
    const QString dest = f->tbDestFolder->text(), log = f->tbLogFileFolder->text();
    auto unchanged = [&] {
        EXPECT_EQ(f->tbDestFolder->text(), dest);
        EXPECT_EQ(f->tbLogFileFolder->text(), log);
        EXPECT_EQ(form->pStepper->CurrentStep(), 0);
    };

    struct {
        const char *typed;
        const wchar_t *said;
    } refused[] = {
        {"", L"Il file sorgente non è stato dichiarato"},
        {"report.xlsx", L"Il file sorgente deve essere indicato con il percorso completo"},
        {"Dati/report.xlsx", L"Il file sorgente deve essere indicato con il percorso completo"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.typed);
        f->tbFileIn->setText(QString::fromUtf8(r.typed));
        user.ExpectBox(L"Errore!", Answer::Ok, r.said);
        f->SpeedButton1->click();
        unchanged();
    }
    // Nor does a chosen name without its folder move them.
    user.QueueFile(L"report.xlsx");
    user.ExpectBox(L"Errore!", Answer::Ok, L"Cartella di output non generata");
    f->Control1->click();
    unchanged();
    EXPECT_FALSE(fs::exists(root / "Output"));
    EXPECT_FALSE(fs::exists(aux.parent_path() / "Output"));

    // The report's own source: its folder Output becomes the output and the log folder.
    const fs::path source = root / "Report" / "report.xlsx";
    fs::create_directories(source.parent_path());
    Spit(source, "x");
    f->tbFileIn->setText(QString::fromStdString(source.string()));
    user.ExpectBox(L"Errore!", Answer::Ok, L"La tabella tempi e costi non è popolata");
    user.ExpectBox(L"Attenzione", Answer::No, L"Non tutte le tabelle accessorie sono aggiornate");
    f->SpeedButton1->click();
    const QString output = QString::fromStdString((root / "Report" / "Output").string() + "/");
    EXPECT_EQ(f->tbDestFolder->text(), output);
    EXPECT_EQ(f->tbLogFileFolder->text(), output);
    EXPECT_TRUE(fs::is_directory(root / "Report" / "Output"));
    EXPECT_EQ(form->pStepper->CurrentStep(), 1);

    // The external page: nothing to confirm by hand.
    f->PageControl->setCurrentIndex(TfrmMain::pgExternal);
    f->SpeedButton1->click();
    EXPECT_EQ(f->tbDestFolder->text(), output);
    EXPECT_EQ(form->pStepper->CurrentStep(), 0);
}
