// What the report stores in the database: the per-responsible table is rebuilt whole or not at
// all, and a database that cannot be written is said once before anything is done.
#include "report_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include "readonly_file.h"

using namespace reporttest;

namespace {

class ReportStore : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        Subject("ALFA SRL", "", "ALFASRL", "RB", "ROSSI", "1200", "Bianchi Rita (RB)");
        Subject("BETA SPA", "", "BETASPA", "VN", "VERDI", "2400", "Neri Valeria (VN)");
        Subject("GAMMA SNC", "", "GAMMASNC", "RB", "VERDI", "600", "Bianchi Rita (RB)");
    }

    std::vector<ReportRow> Rows() const
    {
        return {{L"", L"ALFA SRL"}, {L"", L"BETA SPA"}, {L"", L"GAMMA SNC"}, {L"", L"ALFA SRL"}};
    }

    // SinotticaResp as another program reads it: every row, in the order of its key.
    std::vector<std::string> RespTable() const
    {
        std::vector<std::string> rows;
        sqlite3 *raw = nullptr;
        if (sqlite3_open_v2(dbPath_.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(raw);
            return {"(not opened)"};
        }
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(raw,
                               "SELECT progr, Alias_Resp, Responsabile, Posizioni, RigheContabili, Compensi "
                               "FROM SinotticaResp ORDER BY progr",
                               -1, &st, nullptr) != SQLITE_OK) {
            rows.push_back(std::string("(no table) ") + sqlite3_errmsg(raw));
        } else {
            while (sqlite3_step(st) == SQLITE_ROW) {
                std::string row;
                for (int c = 0; c < 6; ++c) {
                    const unsigned char *t = sqlite3_column_text(st, c);
                    row += (t ? reinterpret_cast<const char *>(t) : "NULL") + std::string("|");
                }
                rows.push_back(row);
            }
        }
        sqlite3_finalize(st);
        sqlite3_close(raw);
        return rows;
    }
};

// Counts the rows the connection writes into SinotticaResp and ends the process, as a kill
// would, at the given one.
struct KillAt {
    int at;
    int seen = 0;
};

void KillOnRespChange(void *arg, int, const char *, const char *table, sqlite3_int64)
{
    auto *k = static_cast<KillAt *>(arg);
    if (std::string(table) == "SinotticaResp" && ++k->seen == k->at)
        _exit(0);
}

} // namespace

// A report killed while it rebuilds and sums SinotticaResp leaves the table of the report before
// it, whole, wherever the kill falls: in the rows copied from the master data, in the names
// rewritten, in the figures added per collaborator row.
TEST_F(ReportStore, AKilledRunLeavesTheResponsiblesTableOfTheLastReport)
{
    {
        ReportRun first(settings_, *db_, *host_);
        ASSERT_TRUE(first.ProcessBook(MakeReport(Rows())));
    }
    const std::vector<std::string> before = RespTable();
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(before[0], "1|RB|RB|3|21|750.0|");

    // The next report has another responsible and other figures.
    Subject("DELTA SAS", "", "DELTASAS", "GL", "ROSSI", "1200", "Gialli Luca (GL)");
    std::vector<ReportRow> rows = Rows();
    rows.push_back({L"", L"DELTA SAS"});
    // 3 rows copied, 3 names rewritten, 5 collaborator rows added: a kill at each stage.
    for (int at : {1, 3, 4, 6, 8, 11}) {
        SCOPED_TRACE(at);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KillAt kill{at};
            sqlite3_update_hook(db_->Connection().Handle(), KillOnRespChange, &kill);
            ReportRun run(settings_, *db_, *host_);
            run.ProcessBook(MakeReport(rows));
            _exit(3); // the run ended before the kill
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << "the run wrote fewer rows than the kill waits for";
        EXPECT_EQ(RespTable(), before);
    }

    // Unkilled, the run replaces the table with its own.
    ReportRun run(settings_, *db_, *host_);
    ASSERT_TRUE(run.ProcessBook(MakeReport(rows)));
    const std::vector<std::string> after = RespTable();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], "1|GL|GL|1|7|300.0|");
}

// A database that can only be read: the run says so in one box and one memo line, before it
// reads the source, opens its log or writes anything.
TEST_F(ReportStore, ADatabaseThatCannotBeWrittenIsSaidOnceAndNothingIsDone)
{
    db_->Connect(false);
    ReadOnlyFile guard(dbPath_);
    if (!guard.Made())
        GTEST_SKIP() << "the database cannot be made read-only here";
    db_->Connect(true);
    ASSERT_TRUE(db_->ReadOnly());

    settings_.sourcePath = rtl::Widen(dir_ + "/report.xlsx");
    settings_.timesCostsOn = true;
    host_->logOpen = false;
    ReportRun run(settings_, *db_, *host_);
    EXPECT_FALSE(run.ProduceReport());
    EXPECT_FALSE(run.Succeeded());
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text,
              L"Il database non può essere modificato: il file è in sola lettura.\r\nIl report non è stato elaborato.");
    EXPECT_EQ(host_->memo, std::vector<std::wstring>{L"Report NON elaborato: il database è in sola lettura"});
    EXPECT_TRUE(host_->logPath.empty());
    EXPECT_TRUE(host_->log.empty());
}
