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
#include <sstream>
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

    // A copy of a generated workbook in the test's own folder (the run writes its log beside
    // it, in Output/).
    fs::path Fixture(const std::string &name)
    {
        const char *dir = std::getenv("ZT_FIXTURES");
        EXPECT_NE(dir, nullptr);
        const fs::path to = root / "in" / name;
        fs::copy_file(fs::path(dir) / name, to, fs::copy_options::overwrite_existing);
        return to;
    }

    // Rows of a query on the database file, every value as text ("" for NULL).
    std::vector<std::vector<std::string>> Rows(const std::string &sql)
    {
        return QueryFile(root / "pattern" / "StudioVelmora.db", sql);
    }

    // What the database holds: its schema and every row of every table, in storage order.
    std::vector<std::vector<std::string>> Snapshot()
    {
        auto all = Rows("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
        for (const auto &t : Rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
            all.push_back({"--", t[0]});
            for (auto &row : Rows("SELECT * FROM \"" + t[0] + "\""))
                all.push_back(std::move(row));
        }
        return all;
    }

    fs::path LogPath(const std::string &name) const { return root / "in" / "Output" / (name + ".LOG"); }

    // The log's lines without their CR LF.
    std::vector<std::string> LogLines(const std::string &name) const
    {
        std::vector<std::string> lines;
        std::istringstream in(Slurp(LogPath(name)));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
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
    void RunAccessory(int kind, const fs::path &file)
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
