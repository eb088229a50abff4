// The master-data import of a 20 000-row workbook into a real database file, through the window
// as the user runs it (one transaction per row), beside a bulk load of the same rows in one
// transaction with the sqlite3 C API. Prints rows per second for both, their ratio and the
// peak memory. Usage: bench_import SOURCE_DIR WORKBOOK...
// Knobs for finding what costs: ZT_BENCH_CHECKPOINT=N sets the WAL auto-checkpoint of the
// window's connection to N pages; ZT_BENCH_NOPUMP=1 lets no Qt events run between rows.
#include <QApplication>
#include <QLineEdit>
#include <sqlite3.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/rtl/locale.h"
#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "framework/sqlite_dbutils.h"
#include "platform/ui/ui.h"
#include "ui_zt_interface_frm.h"
#include "zt_interface_frm.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Answers every box, prints it, and lets Qt run its events as the window does.
class SilentUi final : public ui::UserInterface {
public:
    ui::Answer MessageBox(const std::wstring &caption, const std::wstring &text, ui::Icon, ui::Buttons) override
    {
        std::fprintf(stderr, "box [%s] %s\n", rtl::Narrow(caption).c_str(), rtl::Narrow(text).c_str());
        return ui::Answer::Yes;
    }
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    bool ChooseFolder(const std::wstring &, const std::wstring &, std::wstring &) override { return false; }
    bool ChooseFile(const std::wstring &, const std::wstring &, const std::wstring &, std::wstring &) override
    {
        return false;
    }
};

class NoPumpUi final : public ui::UserInterface {
public:
    ui::Answer MessageBox(const std::wstring &, const std::wstring &, ui::Icon, ui::Buttons) override
    {
        return ui::Answer::Yes;
    }
    void ProcessMessages() override {}
    bool ChooseFolder(const std::wstring &, const std::wstring &, std::wstring &) override { return false; }
    bool ChooseFile(const std::wstring &, const std::wstring &, const std::wstring &, std::wstring &) override
    {
        return false;
    }
};

long PeakKb()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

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
    std::ofstream(root / "folders.pat", std::ios::binary)
        << "[DIR_COUNT=3]\r\n1;Lavoro;WORK\r\nPATH=" << root.string() << "/\r\n2;Database;PTRN\r\nPATH="
        << (root / "pattern").string() << "/\r\n3;Impostazioni;DAUX\r\nPATH=" << (root / "ausiliari").string()
        << "/\r\n";
    std::ifstream in(root / "pattern" / "StudioVelmora.sql", std::ios::binary);
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    sqlite3 *db = nullptr;
    sqlite3_open((root / "pattern" / "StudioVelmora.db").string().c_str(), &db);
    Exec(db, script.c_str());
    sqlite3_close(db);
    return root;
}

// The same rows, read with the same workbook layer, into the same table with its indexes, in
// one transaction of prepared INSERTs.
long BulkLoad(const fs::path &db_path, const std::wstring &workbook, double &seconds)
{
    const auto t0 = Clock::now();
    SpreadsheetBookPtr book(CreateBookForPath(workbook));
    if (!book->LoadFile(workbook) || !book->SheetAt(0))
        return -1;
    SpreadsheetSheet *sheet = book->SheetAt(0);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(db_path.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; DELETE FROM Anagrafiche;");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Anagrafiche (Codice, Denominazione, CognomeNome, Responsabile, Collaboratore, "
                       "Adempimento, Nomecampo, Mandato, DataIn) VALUES (?,?,?,?,?,?,?,?,Date('now'))",
                       -1, &st, nullptr);
    auto text = [&](int r, int c) { return rtl::Narrow(sheet->TextOfCell(r, c)); };
    auto bind = [&](int i, const std::string &v) {
        sqlite3_bind_text(st, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    };
    Exec(db, "BEGIN");
    long rows = 0;
    for (int r = 1; r < sheet->RowLimit(); ++r) {
        bind(1, text(r, 0));
        bind(2, text(r, 1));
        bind(3, text(r, 2) + " " + text(r, 3));
        bind(4, text(r, 4));
        bind(5, text(r, 5));
        bind(6, text(r, 6));
        bind(7, text(r, 7));
        sqlite3_bind_double(st, 8, sheet->NumberOfCell(r, 8));
        sqlite3_step(st);
        sqlite3_reset(st);
        ++rows;
    }
    Exec(db, "COMMIT");
    sqlite3_finalize(st);
    sqlite3_close(db);
    seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return rows;
}

// The workbook's cell data: the UTF-8 bytes of its texts and 8 bytes per number, the
// measure the peak memory is compared with.
long CellDataKb(const std::wstring &workbook)
{
    SpreadsheetBookPtr book(CreateBookForPath(workbook));
    if (!book->LoadFile(workbook) || !book->SheetAt(0))
        return 0;
    SpreadsheetSheet *sheet = book->SheetAt(0);
    long bytes = 0;
    for (int r = 0; r < sheet->RowLimit(); ++r)
        for (int c = 0; c < sheet->ColumnLimit(); ++c) {
            const int kind = sheet->KindOfCell(r, c);
            if (kind == CELLKIND_NUMBER)
                bytes += 8;
            else if (kind == CELLKIND_TEXT)
                bytes += static_cast<long>(rtl::Narrow(sheet->TextOfCell(r, c)).size());
        }
    return bytes / 1024;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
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
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    rtl::SetDecimalSeparator(L',');
    SilentUi silent;
    NoPumpUi quiet;
    ui::Install(&silent);
    const fs::path source = argv[1];
    const fs::path start = fs::current_path();
    int rc = 0;
    for (int i = 2; i < argc; ++i) {
        const fs::path workbook = fs::absolute(argv[i]);
        const fs::path root = MakeWorkdir(source);
        fs::current_path(root);
        const fs::path db = root / "pattern" / "StudioVelmora.db";
        long peakBefore = 0, peakAfter = 0;
        double importSeconds = 0, importCpu = 0;
        {
            TfrmMain form;
            form.FormActivate();
            form.SetFileTypeIndex(0);
            form.Form()->tbAux_FileIn->setText(QString::fromStdString(workbook.string()));
            if (const char *ck = std::getenv("ZT_BENCH_CHECKPOINT"))
                form.pDatabase->Connection().Execute(std::string("PRAGMA wal_autocheckpoint=") + ck);
            if (std::getenv("ZT_BENCH_NOPUMP"))
                ui::Install(&quiet);
            peakBefore = PeakKb();
            const auto t0 = Clock::now();
            const double cpu0 = CpuSeconds();
            form.ImportAnagrafiche();
            importSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
            importCpu = CpuSeconds() - cpu0;
            peakAfter = PeakKb();
            form.Form()->chkSaveOpt->setChecked(false);
        }
        const long imported = CountRows(db, "SELECT count(*) FROM Anagrafiche");
        double bulkSeconds = 0;
        const long bulk = BulkLoad(db, rtl::Widen(workbook.string()), bulkSeconds);
        const double importRate = imported / importSeconds, bulkRate = bulk / bulkSeconds;
        const long cellKb = CellDataKb(rtl::Widen(workbook.string()));
        std::printf("%s: import %ld righe in %.2f s (CPU %.2f s) = %.0f righe/s; bulk %ld righe in %.2f s = %.0f "
                    "righe/s; rapporto %.0f%%; picco memoria %ld kB (+%ld kB durante l'importazione; dati delle "
                    "celle %ld kB)\n",
                    workbook.filename().string().c_str(), imported, importSeconds, importCpu, importRate, bulk,
                    bulkSeconds, bulkRate, 100.0 * importRate / bulkRate, peakAfter, peakAfter - peakBefore, cellKb);
        if (imported <= 0 || bulk <= 0)
            rc = 1;
        fs::current_path(start);
        fs::remove_all(root);
    }
    return rc;
}
