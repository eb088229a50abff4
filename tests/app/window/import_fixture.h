#pragma once
// A started window in a temp working folder, with the helpers the import tests share: copies
// of the generated workbooks, the database file read directly, the run logs and the memo.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <sqlite3.h>

#include <cstdlib>
#include <vector>

#include "form_fixture.h"
#include "platform/rtl/locale.h"
#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"

class ImportTest : public StartedFormTest {
protected:
    void SetUp() override
    {
        StartedFormTest::SetUp();
        fs::create_directories(root / "in");
        rtl::SetDecimalSeparator(L','); // an Italian user
    }

    std::vector<std::string> Memo() const
    {
        std::vector<std::string> lines;
        for (const QString &l : f->memUser->toPlainText().split('\n'))
            lines.push_back(l.toStdString());
        return lines;
    }
    bool MemoHas(const std::string &part) const
    {
        return f->memUser->toPlainText().contains(QString::fromStdString(part));
    }
    std::vector<std::string> MemoTail(size_t n) const
    {
        auto all = Memo();
        return std::vector<std::string>(all.end() - static_cast<long>(std::min(n, all.size())), all.end());
    }

    // The user's road on the accessory page: page, file kind, file through the picker,
    // second step.
    void RunAccessory(AccessoryFile kind, const fs::path &file)
    {
        f->PageControl->setCurrentIndex(TfrmMain::pgSettings);
        f->PageControl->setCurrentIndex(TfrmMain::pgImportAux);
        form->SetFileTypeIndex(kind);
        user.QueueFile(rtl::Widen(file.string()));
        f->act01_FileSource->trigger();
        f->act02_Verify->trigger();
    }
};

// The workbook kinds every import is run on. A workbook of either kind that does not load
// fails the test that uses it.
class ImportKindTest : public ImportTest, public ::testing::WithParamInterface<const char *> {
protected:
    std::string Name(const std::string &stem) const { return stem + "." + GetParam(); }
};
