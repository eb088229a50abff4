// Folders and files named with accented letters, as an Italian office names them
// ("Attività 2024", "Società Più.xls"), work through every picker and the imports' logs.
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>

#include "framework/winstepper.h"
#include "import_fixture.h"

using ui::Answer;

// The master-data import from a folder with an accented name: the output folder is made
// beside the workbook, the rows are stored and the run's log is written there.
TEST_F(ImportTest, AccentedFolderOfTheSourceWorkbook)
{
    const fs::path folder = root / "Attività 2024";
    fs::create_directories(folder);
    const fs::path file = folder / "Anagrafiche Società.xlsx";
    fs::copy_file(Fixture("imp_anagrafiche.xlsx"), file);

    RunAccessory(kAccessoryMasterData, file);

    const QString output = QString::fromStdString((folder / "Output").string() + "/");
    EXPECT_EQ(f->tbLogFileFolder->text(), output);
    EXPECT_EQ(f->tbDestFolder->text(), output);
    EXPECT_TRUE(fs::is_directory(folder / "Output"));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Anagrafiche"), (std::vector<std::vector<std::string>>{{"4"}}));
    EXPECT_TRUE(MemoHas("Importazione File delle Anagrafiche CON ERRORI"));
    const std::string log = Slurp(folder / "Output" / "IMP_Anagrafiche.LOG");
    EXPECT_EQ(log.rfind("FILE DELLE ANNOTAZIONI FASE DI IMPORTAZIONE ANAGRAFICHE\r\n", 0), 0u) << log;
}

// A tank folder with an accented name lists its accented workbooks and finds its Generale.
TEST_F(ImportTest, AccentedTankFolder)
{
    const fs::path tank = root / "Attività" / "Serbatoio Più";
    fs::create_directories(tank);
    Spit(tank / "Società Più.xls", "x");
    Spit(tank / "Caffè.XLS", "x");
    Spit(root / "Attività" / "Generale Città.xls", "x");

    f->PageControl->setCurrentIndex(TfrmMain::pgExternal);
    f->rgpExternalType_0->click();
    user.QueueFolder(rtl::Widen(tank.string()));
    f->act01_FileSource->trigger();

    QStringList listed;
    for (int i = 0; i < f->lbExternalFiles->count(); ++i)
        listed << f->lbExternalFiles->item(i)->text();
    EXPECT_EQ(listed, (QStringList{QString::fromUtf8("Caffè"), QString::fromUtf8("Società Più")}));
    EXPECT_EQ(f->tbMainFile->text(), QString::fromStdString((root / "Attività" / "Generale Città.xls").string()));
}
