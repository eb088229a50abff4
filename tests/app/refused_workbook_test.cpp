// A file that is no workbook is refused before an import re-creates its tables: what the
// database already holds stays as it was.
#include <QCheckBox>

#include "import_fixture.h"

using ui::Answer;

TEST_F(ImportTest, AFileThatIsNoWorkbookLeavesTheStoredTablesAlone)
{
    const fs::path fake = root / "in" / "non un foglio.xls";
    Spit(fake, "non sono un foglio di calcolo\r\n");
    f->chkCompetExt->setChecked(true);
    struct Case {
        int kind;
        const char *table;
    };
    for (const Case c : {Case{0, "Anagrafiche"}, Case{1, "Competenze"}, Case{2, "Tempistica"},
                         Case{3, "DateAggiornamento"}}) {
        SCOPED_TRACE(c.table);
        Exec(std::string("DROP TABLE IF EXISTS ") + c.table + "; CREATE TABLE " + c.table + " (x); INSERT INTO " +
             c.table + " VALUES ('dato')");
        user.ExpectBox(L"Errore!", Answer::Ok, L"Apertura file di importazione fallita");
        RunAccessory(c.kind, fake);
        EXPECT_EQ(Rows(std::string("SELECT x FROM ") + c.table), (std::vector<std::vector<std::string>>{{"dato"}}));
        EXPECT_EQ(form->pBook, nullptr);
        EXPECT_EQ(form->pReader, nullptr);
        EXPECT_FALSE(form->bImportBusy);
    }
}
