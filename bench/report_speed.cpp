// Times one whole report run (load, distribution, synoptic sheets, save) on a prepared database
// and report. report_speed.py prepares both and prints the ratio to openpyxl's load + save.
//   report_speed DATABASE REPORT OUTPUT_FOLDER PATTERN_FOLDER
#include <chrono>
#include <cstdio>
#include <string>

#include "app/report/report.h"
#include "framework/sqlite_dbutils.h"
#include "platform/rtl/text.h"
#include "platform/ui/ui.h"

namespace {

// The run's log is written as the window would write it; the memo and the progress bar are
// dropped.
class QuietHost : public RunHost {
public:
    void Memo(const std::wstring &) override {}
    void Progress(int, int) override {}
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "uso: %s DATABASE REPORT CARTELLA_OUTPUT CARTELLA_PROTOTIPI\n", argv[0]);
        return 2;
    }
    OrvSQLite_DBUtils db(3, 0);
    db.SetDatabase(argv[1]);
    try {
        db.Connect(true);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    QuietHost host;
    ReportSettings s;
    s.sourcePath = rtl::Widen(argv[2]);
    s.destFolder = rtl::Widen(argv[3]);
    s.reportType = L"Contabilita";
    s.jobType = kJobAccounting;
    s.refMonth = 6;
    s.timesCostsOn = true;
    s.specificTime = true;
    s.outputDate = L"2024-06-30";
    s.patternFolder = argv[4];

    const auto start = std::chrono::steady_clock::now();
    ReportRun run(s, db, host);
    run.ProduceReport();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!run.Succeeded()) {
        std::fprintf(stderr, "elaborazione fallita\n");
        return 1;
    }
    std::printf("%.4f\n", seconds);
    return 0;
}
