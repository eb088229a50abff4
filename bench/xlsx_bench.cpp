// Load + iterate and load + save of one .xlsx workbook (path in ZT_BENCH_XLSX).
// Run through compare_xlsx.py, which makes the workbook and times openpyxl beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"

namespace {

std::wstring benchPath()
{
    const char *p = std::getenv("ZT_BENCH_XLSX");
    return rtl::Widen(p ? p : "bench.xlsx");
}

void LoadAndIterate(benchmark::State &state)
{
    for (auto _ : state) {
        SpreadsheetBookPtr book(CreateXlsxBook());
        if (!book->LoadFile(benchPath())) {
            state.SkipWithError(rtl::Narrow(book->ErrorText()).c_str());
            return;
        }
        SpreadsheetSheet *s = book->SheetAt(0);
        double sum = 0;
        size_t texts = 0;
        const int rows = s->RowLimit(), cols = s->ColumnLimit();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                switch (s->KindOfCell(r, c)) {
                case CELLKIND_NUMBER: sum += s->NumberOfCell(r, c); break;
                case CELLKIND_TEXT: texts += s->TextOfCell(r, c).size(); break;
                default: break;
                }
            }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(texts);
    }
}

void LoadAndSave(benchmark::State &state)
{
    std::wstring out = benchPath() + L".saved.xlsx";
    for (auto _ : state) {
        SpreadsheetBookPtr book(CreateXlsxBook());
        if (!book->LoadFile(benchPath())) {
            state.SkipWithError(rtl::Narrow(book->ErrorText()).c_str());
            return;
        }
        // A change, so that the sheet is written anew rather than copied.
        book->SheetAt(0)->StoreText(0, 0, L"modificato");
        if (!book->SaveFile(out)) {
            state.SkipWithError(rtl::Narrow(book->ErrorText()).c_str());
            return;
        }
    }
    std::remove(rtl::Narrow(out).c_str());
}

BENCHMARK(LoadAndIterate)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAndSave)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // "--peak-memory": load once and print the peak resident size in KiB, nothing else.
    if (argc == 2 && std::string(argv[1]) == "--peak-memory") {
        SpreadsheetBookPtr book(CreateXlsxBook());
        if (!book->LoadFile(benchPath()))
            return 1;
        // VmHWM, not getrusage: ru_maxrss survives exec and would report the parent's peak.
        std::FILE *f = std::fopen("/proc/self/status", "r");
        char line[256];
        long kib = -1;
        while (f && std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
                break;
        if (f)
            std::fclose(f);
        std::printf("%ld\n", kib);
        return kib < 0 ? 1 : 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
