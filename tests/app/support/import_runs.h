#pragma once
// The imports run as the window runs them, without the window: a temp working folder, its
// database connected as the window connects it, the settings the pages would give, and a host
// that records what the run says. Helpers read the database file directly, the run logs and
// the memo.
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "app/imports/imports.h"
#include "app/imports/import_kinds.h"
#include "framework/sqlite_dbutils.h"
#include "platform/rtl/locale.h"
#include "platform/rtl/text.h"
#include "recording_host.h"
#include "workdir.h"

using Table = std::vector<std::vector<std::string>>;

class ImportRunTest : public WorkdirBase {
protected:
    void SetUp() override
    {
        WorkdirBase::SetUp();
        fs::create_directories(root / "in");
        rtl::SetDecimalSeparator(L','); // an Italian user
        db = std::make_unique<OrvSQLite_DBUtils>(3, 0);
        db->SetDatabase(DatabasePath().string().c_str());
        db->Connect(true);
    }
    void TearDown() override
    {
        db.reset();
        EXPECT_EQ(user.Verify(), "");
        WorkdirBase::TearDown();
    }

    // What the accessory page gives a run for the workbook: the folder Output beside it (made,
    // as the file picker makes it) for the log, the update dates searched from the top.
    ImportSettings AccessorySettings(AccessoryFile kind, const fs::path &file)
    {
        ImportSettings s;
        s.path = rtl::Widen(file.string());
        s.firstDataRowFromTop = kind == kAccessoryUpdateDates;
        fs::create_directories(file.parent_path() / "Output");
        s.logFolder = rtl::Widen((file.parent_path() / "Output").string()) + L"/";
        s.patternFolder = (root / "pattern").string();
        return s;
    }
    // What the external page gives a run: the listed files of the tank, the working folder for
    // the log, the rows searched from the top.
    ImportSettings ExternalSettings(const std::vector<ImportSettings::ExternalFile> &files)
    {
        ImportSettings s;
        s.externalFiles = files;
        s.firstDataRowFromTop = true;
        s.logFolder = rtl::Widen(root.string()) + L"/";
        s.patternFolder = (root / "pattern").string();
        return s;
    }

    // The run of the accessory page's file kind on the workbook, with a fresh memo (the page's
    // second step clears it); its result (the wizard goes on only after true).
    bool RunAccessory(AccessoryFile kind, const fs::path &file)
    {
        const ImportSettings s = AccessorySettings(kind, file);
        host.memo.clear();
        switch (kind) {
        case kAccessoryMasterData:
            return MasterDataImport(s, *db, host).ImportAnagrafiche();
        case kAccessoryFees:
            return FeesImport(s, *db, host).ImportCompetenze();
        case kAccessoryWorkingTimes:
            return WorkingTimesImport(s, *db, host).ImportTempistica();
        case kAccessoryUpdateDates:
            return UpdateDatesImport(s, *db, host).ImportDateAggiornamento(true);
        }
        ADD_FAILURE() << "no import for the accessory kind " << static_cast<int>(kind);
        return false;
    }

    // What the database holds: its schema and every row of every table, in storage order.
    Table Snapshot()
    {
        auto all = Rows("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
        for (const auto &t : Rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
            all.push_back({"--", t[0]});
            for (auto &row : Rows("SELECT * FROM \"" + t[0] + "\""))
                all.push_back(std::move(row));
        }
        return all;
    }

    const std::vector<std::string> &Memo() const { return host.memo; }
    bool MemoHas(const std::string &part) const { return host.MemoHas(part); }
    std::vector<std::string> MemoTail(size_t n) const { return host.MemoTail(n); }

    std::unique_ptr<OrvSQLite_DBUtils> db;
    RecordingHost host;
};

// The workbook kinds every import is run on. A workbook of either kind that does not load
// fails the test that uses it.
class ImportRunKindTest : public ImportRunTest, public ::testing::WithParamInterface<const char *> {
protected:
    std::string Name(const std::string &stem) const { return stem + "." + GetParam(); }
};
