// What the report stores in the database: the per-responsible table is rebuilt whole or not at
// all, and a database that cannot be written is said once before anything is done.
#include "report_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include "platform/database/dataset.h"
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

// The costs of the working times cannot be copied onto the fees (a disk that is full, a database
// that another program holds, a trigger that refuses the change while every other statement of the
// run would succeed): the run ends as failed before any row is read, with one box that says what
// failed and why, the cause in the run's log and the failure in the memo; the fees keep their
// costs and nothing is saved.
TEST_F(ReportStore, AFailedCostUpdateFailsTheRunAndSaysWhy)
{
    // Fees rows without costs: the costs copied onto them make every row longer, and the
    // database needs pages it does not have yet.
    std::string times, fees;
    for (int i = 0; i < 400; ++i) {
        const std::string key = "'CLIENTE" + std::to_string(1000 + i) + "'";
        times += (i ? ", (" : "(") + key + ", 0, 5, 5, 123.25, 456.75)";
        fees += (i ? ", (" : "(") + key + ", 100)";
    }
    Sql("INSERT INTO Tempistica (Sinonimo, Tempo_HH, Tempo_MM, TotMinuti, CostoDiretto, CostoAziendale) VALUES " +
        times);
    Sql("INSERT INTO Competenze (Sinonimo, Fatturato) VALUES " + fees);
    settings_.sourcePath = rtl::Widen(std::string(std::getenv("ZT_FIXTURES")) + "/report.xlsx");
    settings_.timesCostsOn = true;
    sqlite3 *handle = db_->Connection().Handle();
    auto exec = [](sqlite3 *db, const std::string &sql) {
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    };

    enum Obstacle { kFullDisk, kHeldByAnother, kRefusedByTrigger };
    struct Case {
        Obstacle obstacle;
        std::wstring cause;
    } cases[] = {{kFullDisk, L"il disco è pieno (codice SQLite 13)"},
                 {kHeldByAnother, L"il database è in uso da un altro programma (codice SQLite 5)"},
                 {kRefusedByTrigger,
                  L"istruzione rifiutata dal database (costi in revisione) (codice SQLite 1811)"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.obstacle);
        boxes_.boxes.clear();
        host_->log.clear();
        host_->memo.clear();
        host_->logOpen = false;
        sqlite3 *other = nullptr;
        switch (c.obstacle) {
        case kFullDisk: {
            // The database may not grow beyond the pages it has.
            sqlite3_stmt *st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(handle, "PRAGMA page_count", -1, &st, nullptr), SQLITE_OK);
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
            const std::string pages = std::to_string(sqlite3_column_int(st, 0));
            sqlite3_finalize(st);
            ASSERT_EQ(exec(handle, "PRAGMA max_page_count = " + pages), SQLITE_OK);
            break;
        }
        case kHeldByAnother:
            // Another program writes; the run does not wait for it here.
            ASSERT_EQ(sqlite3_open(dbPath_.c_str(), &other), SQLITE_OK);
            ASSERT_EQ(exec(other, "BEGIN IMMEDIATE"), SQLITE_OK);
            sqlite3_busy_timeout(handle, 0);
            break;
        case kRefusedByTrigger:
            Sql("CREATE TRIGGER costi_in_revisione BEFORE UPDATE ON Competenze BEGIN "
                "SELECT RAISE(ABORT, 'costi in revisione'); END");
            break;
        }
        ReportRun run(settings_, *db_, *host_);
        EXPECT_TRUE(run.ProduceReport());
        switch (c.obstacle) {
        case kFullDisk:
            ASSERT_EQ(exec(handle, "PRAGMA max_page_count = 1073741823"), SQLITE_OK);
            break;
        case kHeldByAnother:
            exec(other, "ROLLBACK");
            sqlite3_close(other);
            sqlite3_busy_timeout(handle, 5000);
            break;
        case kRefusedByTrigger:
            Sql("DROP TRIGGER costi_in_revisione");
            break;
        }
        EXPECT_FALSE(run.Succeeded());
        EXPECT_TRUE(run.OutputPath().empty());
        std::vector<std::wstring> boxes;
        for (const auto &box : boxes_.boxes)
            boxes.push_back(box.text);
        EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Aggiornamento dei costi nella tabella Competenze fallito\r\n" +
                                                        c.cause,
                                                    L"ERRORI DURANTE L'ELABORAZIONE"}));
        EXPECT_TRUE(host_->Logged(L"2 Aggiornamento dei costi nella tabella Competenze fallito: " + c.cause));
        EXPECT_TRUE(host_->Logged(L"2 PRESENZA DI ERRORI DURANTE L'ELABORAZIONE"));
        EXPECT_FALSE(host_->logOpen);
        const std::vector<std::wstring> tail(host_->memo.end() - std::min<size_t>(2, host_->memo.size()),
                                             host_->memo.end());
        EXPECT_EQ(tail, (std::vector<std::wstring>{L"ERRORE! Aggiornamento dei costi nella tabella Competenze fallito",
                                                   L"ERRORE! Elaborazione fallita"}));
        EXPECT_FALSE(host_->InMemo(L"Creazione dei fogli sinottici"));
        std::string kept = "SELECT count(*) FROM Competenze WHERE CostoDiretto IS NULL";
        ASSERT_TRUE(db_->Run(kept, 1, true, -1, true));
        EXPECT_EQ(db_->ActiveDataSet()->Fields(0).AsInteger(), 400);
        for (const auto &entry : std::filesystem::directory_iterator(dir_))
            EXPECT_EQ(entry.path().filename().string().find("_CONT"), std::string::npos) << entry.path();
    }
}

// The file becomes impossible to write during the run, after the check at its start: the tables
// the report rebuilt are committed to the write-ahead log, the copy into the file fails, and the
// memo and the log say so; the report itself is made.
TEST_F(ReportStore, ACopyIntoTheFileThatFailsAfterTheRunIsSaid)
{
    struct GuardingHost : ReportRecordingHost {
        std::string path;
        std::unique_ptr<ReadOnlyFile> guard;
        void Memo(const std::wstring &line) override
        {
            ReportRecordingHost::Memo(line);
            if (!guard && line == L"Creazione dei fogli sinottici")
                guard = std::make_unique<ReadOnlyFile>(path);
        }
    } host;
    host.path = dbPath_;
    settings_.sourcePath = rtl::Widen(std::string(std::getenv("ZT_FIXTURES")) + "/report.xlsx");
    ReportRun run(settings_, *db_, host);
    EXPECT_TRUE(run.ProduceReport());
    ASSERT_TRUE(host.guard);
    if (!host.guard->Immutable())
        GTEST_SKIP() << "a handle opened before still writes the file here";
    EXPECT_TRUE(run.Succeeded());
    const std::wstring said = L"ATTENZIONE: i dati sono stati memorizzati, ma il file del database StudioVelmora.db "
                              L"non è stato aggiornato: ";
    EXPECT_TRUE(host.InMemo(said)) << ::testing::PrintToString(host.memo);
    EXPECT_TRUE(host.Logged(L"1 " + said));
    EXPECT_TRUE(std::filesystem::exists(dbPath_ + "-wal"));
}
