// The master-data import of a 20 000-row workbook into a real database file, run as a run object
// without a window, beside a bulk load of the rows it stored into the same table with its indexes
// in one transaction through the sqlite3 C API. Prints rows per second for both (each the best of
// seven runs, taking turns), the import's rate as a share of the bulk one, and the import's peak memory over the
// workbook's cell data.
// Usage: bench_import SOURCE_DIR WORKBOOK...
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "app/imports/imports.h"
#include "framework/sqlite_dbutils.h"
#include "platform/rtl/locale.h"
#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/ui/ui.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The processor time of this thread, in seconds: on a loaded machine it varies far less than
// the time on the clock.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

namespace {

// Answers every box with Yes and prints it.
// A host without a window: the run's log is written, the rest dropped.
class QuietImportHost final : public ImportHost {
public:
    void Memo(const std::wstring &) override {}
    void Progress(int, int) override {}
    void ShowTotalRows(int) override {}
    void ShowDoneRows(int) override {}
    void DoneRowsFromTotal() override {}
    void EnterLoop() override {}
    void LeaveLoop() override {}
    void ProcessMessages() override {}
    bool TakeStopRequest() override { return false; }
};

class SilentUi final : public ui::UserInterface {
public:
    ui::Answer MessageBox(const std::wstring &caption, const std::wstring &text, ui::Icon, ui::Buttons) override
    {
        std::fprintf(stderr, "box [%s] %s\n", rtl::Narrow(caption).c_str(), rtl::Narrow(text).c_str());
        return ui::Answer::Yes;
    }
    void ProcessMessages() override {}
    bool ChooseFolder(const std::wstring &, const std::wstring &, std::wstring &) override { return false; }
    bool ChooseFile(const std::wstring &, const std::wstring &, const std::wstring &, std::wstring &) override
    {
        return false;
    }
};

long StatusKb(const char *field)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    return 0;
}

// The peak resident memory from now on: Linux resets VmHWM to the current size on "5".
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

bool Exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
    sqlite3_free(err);
    return false;
}

// A fresh copy of the default working folder with its database, as run.sh prepares it.
fs::path MakeWorkdir(const fs::path &source)
{
    std::string t = (fs::temp_directory_path() / "zt_bench_XXXXXX").string();
    const fs::path root = mkdtemp(t.data());
    fs::copy(source / "resources" / "workdir", root, fs::copy_options::recursive);
    std::ifstream in(root / "pattern" / "StudioVelmora.sql", std::ios::binary);
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    sqlite3 *db = nullptr;
    sqlite3_open((root / "pattern" / "StudioVelmora.db").string().c_str(), &db);
    Exec(db, script.c_str());
    sqlite3_close(db);
    return root;
}

// The rows an import stored, with their values as SQLite holds them.
struct StoredRows {
    std::string insert;  // INSERT INTO Anagrafiche (every column) VALUES (?, ...)
    std::vector<std::vector<sqlite3_value *>> rows;
    ~StoredRows()
    {
        for (auto &row : rows)
            for (sqlite3_value *v : row)
                sqlite3_value_free(v);
    }
};

void ReadStoredRows(const fs::path &db_path, StoredRows &out)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(db_path.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM Anagrafiche ORDER BY rowid", -1, &st, nullptr);
    const int columns = sqlite3_column_count(st);
    std::string names, marks;
    for (int c = 0; c < columns; ++c) {
        names += std::string(c ? ", " : "") + sqlite3_column_name(st, c);
        marks += c ? ", ?" : "?";
    }
    out.insert = "INSERT INTO Anagrafiche (" + names + ") VALUES (" + marks + ")";
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<sqlite3_value *> row;
        for (int c = 0; c < columns; ++c)
            row.push_back(sqlite3_value_dup(sqlite3_column_value(st, c)));
        out.rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The same rows as the import stored them, into the same table with its indexes, in one
// transaction of prepared INSERTs, after loading the same workbook with the same layer: what
// the import would cost without its per-row work and its own transaction's handling.
long BulkLoad(const fs::path &db_path, const std::wstring &workbook, const StoredRows &stored, double &seconds)
{
    const auto t0 = Clock::now();
    SpreadsheetBookPtr book(CreateBookForPath(workbook));
    if (!book->LoadFileForReading(workbook) || !book->SheetAt(0))
        return -1;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(db_path.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; DELETE FROM Anagrafiche;");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, stored.insert.c_str(), -1, &st, nullptr);
    Exec(db, "BEGIN");
    long rows = 0;
    for (const auto &row : stored.rows) {
        for (size_t c = 0; c < row.size(); ++c)
            sqlite3_bind_value(st, static_cast<int>(c + 1), row[c]);
        if (sqlite3_step(st) == SQLITE_DONE)
            ++rows;
        sqlite3_reset(st);
    }
    Exec(db, "COMMIT");
    sqlite3_finalize(st);
    sqlite3_close(db);
    seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return rows;
}

// The workbook's cell data: the UTF-8 bytes of its texts and 8 bytes per number, the measure
// the peak memory is compared with.
long CellDataKb(const std::wstring &workbook)
{
    SpreadsheetBookPtr book(CreateBookForPath(workbook));
    if (!book->LoadFileForReading(workbook) || !book->SheetAt(0))
        return 0;
    SpreadsheetSheet *sheet = book->SheetAt(0);
    long bytes = 0;
    for (int r = 0; r < sheet->RowLimit(); ++r)
        for (const spreadsheet::Cell &cell : sheet->CellsInRow(r)) {
            if (cell.kind == spreadsheet::CellKind::Number)
                bytes += 8;
            else if (cell.kind == spreadsheet::CellKind::Text)
                bytes += static_cast<long>(rtl::Narrow(sheet->TextOf(cell)).size());
        }
    return bytes / 1024;
}

long CountRows(const fs::path &db_path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(db_path.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    long n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "uso: %s CARTELLA_SORGENTI CARTELLA_DI_LAVORO...\n", argv[0]);
        return 2;
    }
    std::setlocale(LC_NUMERIC, "C");
    rtl::SetDecimalSeparator(L',');
    SilentUi silent;
    ui::Install(&silent);
    const fs::path source = argv[1];
    int rc = 0;
    for (int i = 2; i < argc; ++i) {
        // Each workbook in a process of its own: memory a run gave back to the allocator would
        // hide the next run's peak.
        const pid_t child = fork();
        if (child < 0)
            return 2;
        if (child > 0) {
            int status = 0;
            waitpid(child, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                rc = 1;
            continue;
        }
        const fs::path workbook = fs::absolute(argv[i]);
        const fs::path root = MakeWorkdir(source);
        const fs::path db = root / "pattern" / "StudioVelmora.db";
        // The machine is shared: the two sides take turns, several times, and each counts its
        // best time. The peak memory is the first import's, before anything of a run was left
        // to the allocator.
        constexpr int kRuns = 7;
        long rssBefore = 0, peak = 0, imported = 0, bulk = 0;
        double importSeconds = 1e9, bulkSeconds = 1e9, importCpu = 1e9, bulkCpu = 1e9;
        for (int run = 0; run < kRuns; ++run) {
            {
                OrvSQLite_DBUtils base(3, 0);
                base.SetDatabase(db.string().c_str());
                base.Connect(true);
                QuietImportHost host;
                ImportSettings settings;
                settings.path = workbook.wstring();
                settings.logFolder = root.wstring();
                settings.patternFolder = (root / "pattern").string();
                MasterDataImport import(settings, base, host);
                if (run == 0) {
                    ResetPeak();
                    rssBefore = StatusKb("VmRSS:");
                }
                const auto t0 = Clock::now();
                const double cpu0 = CpuSeconds();
                import.ImportAnagrafiche();
                importCpu = std::min(importCpu, CpuSeconds() - cpu0);
                importSeconds = std::min(importSeconds, std::chrono::duration<double>(Clock::now() - t0).count());
                if (run == 0)
                    peak = StatusKb("VmHWM:");
            }
            imported = CountRows(db, "SELECT count(*) FROM Anagrafiche");
            StoredRows stored;
            ReadStoredRows(db, stored);
            double seconds = 0;
            const double cpu0 = CpuSeconds();
            bulk = BulkLoad(db, rtl::Widen(workbook.string()), stored, seconds);
            bulkCpu = std::min(bulkCpu, CpuSeconds() - cpu0);
            bulkSeconds = std::min(bulkSeconds, seconds);
        }
        const double importRate = imported / importSeconds, bulkRate = bulk / bulkSeconds;
        const long cellKb = CellDataKb(rtl::Widen(workbook.string()));
        const long grown = peak - rssBefore;
        std::printf("%s: importazione %ld righe in %.2f s (CPU %.2f s) = %.0f righe/s; in una transazione %ld righe "
                    "in %.2f s (CPU %.2f s) = %.0f righe/s; rapporto %.0f%% (CPU %.0f%%); picco di memoria +%ld kB su "
                    "%ld kB di dati delle celle (%.1f volte)\n",
                    workbook.filename().string().c_str(), imported, importSeconds, importCpu, importRate, bulk,
                    bulkSeconds, bulkCpu, bulkRate, 100.0 * importRate / bulkRate, 100.0 * bulkCpu / importCpu, grown,
                    cellKb, cellKb > 0 ? static_cast<double>(grown) / static_cast<double>(cellKb) : 0.0);
        fs::remove_all(root);
        std::fflush(stdout);
        _exit(imported > 0 && bulk > 0 ? 0 : 1);
    }
    return rc;
}
