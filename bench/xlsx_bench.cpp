// Loading one .xlsx workbook (path in ZT_BENCH_XLSX), beside the two floors any loader stands on:
// inflating every part, and inflating them plus a hand-written scan of the sheet and shared-string
// XML that finds every cell's value and every string. Run through compare_xlsx.py, which makes the
// workbooks, times openpyxl beside us and prints the ratios.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"

namespace {

std::string benchPath()
{
    const char *p = std::getenv("ZT_BENCH_XLSX");
    return p ? p : "bench.xlsx";
}

// Cell by cell, as the program's report reads (two searches per cell).
void visitCells(SpreadsheetSheet *s)
{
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

// Row by row, as the imports and the typed reader read.
void visitRows(SpreadsheetSheet *s)
{
    double sum = 0;
    size_t texts = 0;
    const int rows = s->RowLimit();
    for (int r = 0; r < rows; ++r)
        for (const spreadsheet::Cell &c : s->CellsInRow(r)) {
            if (c.kind == spreadsheet::CellKind::Number)
                sum += c.number;
            else if (c.kind == spreadsheet::CellKind::Text)
                texts += s->TextOf(c).size();
        }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(texts);
}

bool load(SpreadsheetBookPtr &book, bool forReading, benchmark::State *state)
{
    book.reset(CreateXlsxBook());
    const std::wstring path = rtl::Widen(benchPath());
    if (forReading ? book->LoadFileForReading(path) : book->LoadFile(path))
        return true;
    if (state)
        state->SkipWithError(rtl::Narrow(book->ErrorText()).c_str());
    return false;
}

void LoadAndIterate(benchmark::State &state)
{
    for (auto _ : state) {
        SpreadsheetBookPtr book;
        if (!load(book, false, &state))
            return;
        visitCells(book->SheetAt(0));
    }
}

void ReadAndVisitRows(benchmark::State &state)
{
    for (auto _ : state) {
        SpreadsheetBookPtr book;
        if (!load(book, true, &state))
            return;
        visitRows(book->SheetAt(0));
    }
}

void LoadAndSave(benchmark::State &state)
{
    std::wstring out = rtl::Widen(benchPath()) + L".saved.xlsx";
    for (auto _ : state) {
        SpreadsheetBookPtr book;
        if (!load(book, false, &state))
            return;
        // A change, so that the sheet is written anew rather than copied.
        book->SheetAt(0)->StoreText(0, 0, L"modificato");
        if (!book->SaveFile(out)) {
            state.SkipWithError(rtl::Narrow(book->ErrorText()).c_str());
            return;
        }
    }
    std::remove(rtl::Narrow(out).c_str());
}

// A one-cell change right after a load, the load itself not timed.
void FirstStoreAfterLoad(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        SpreadsheetBookPtr book;
        if (!load(book, false, &state))
            return;
        state.ResumeTiming();
        book->SheetAt(0)->StoreText(0, 0, L"modificato");
        state.PauseTiming();
        book.reset();
        state.ResumeTiming();
    }
}

// The hand-written scan: the least a loader does with the XML. In the sheets every cell's
// reference (column and row), its type and its value (a number parsed, a string index); in the
// shared strings every string's text.
size_t scanPart(std::string_view name, std::string_view xml)
{
    size_t found = 0;
    if (name.find("worksheets/") != std::string_view::npos) {
        double sum = 0;
        uint64_t where = 0;
        for (size_t at = xml.find("<c "); at != std::string_view::npos; at = xml.find("<c ", at)) {
            size_t close = xml.find('>', at);
            std::string_view tag = xml.substr(at, close - at);
            uint32_t col = 0, row = 0;
            size_t r = tag.find(" r=\"");
            for (size_t i = r + 4; r != std::string_view::npos && i < tag.size() && tag[i] != '"'; ++i) {
                if (tag[i] >= 'A')
                    col = col * 26 + static_cast<uint32_t>(tag[i] - 'A' + 1);
                else
                    row = row * 10 + static_cast<uint32_t>(tag[i] - '0');
            }
            size_t t = tag.find(" t=\"");
            const char type = t == std::string_view::npos ? 'n' : tag[t + 4];
            at = close;
            if (tag.back() == '/')
                continue;
            if (type == 'i') {   // an inline string: its text
                size_t t0 = xml.find('>', xml.find("<t", at)) + 1;
                at = xml.find("</t>", t0);
                std::string text(xml.substr(t0, at - t0));
                where += text.size();
                ++found;
                continue;
            }
            size_t v = xml.find("<v>", at);
            size_t end = xml.find('<', v + 3);
            if (type == 'n') {
                double d = 0;
                std::from_chars(xml.data() + v + 3, xml.data() + end, d);
                sum += d;
            } else {
                uint32_t index = 0;
                std::from_chars(xml.data() + v + 3, xml.data() + end, index);
                where += index;
            }
            where += col + row;
            ++found;
            at = end;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(where);
    } else if (name.find("sharedStrings") != std::string_view::npos) {
        std::string text;
        for (size_t at = xml.find("<t"); at != std::string_view::npos; at = xml.find("<t", at)) {
            at = xml.find('>', at) + 1;
            size_t end = xml.find("</t>", at);
            text.assign(xml.substr(at, end - at));
            found += text.size();
        }
    }
    return found;
}

// Inflates every part whole; with `scan`, scans the sheet and string parts as well.
void inflateParts(benchmark::State &state, bool scan)
{
    std::string bytes;
    for (auto _ : state) {
        int err = 0;
        zip_t *z = zip_open(benchPath().c_str(), ZIP_RDONLY, &err);
        if (!z) {
            state.SkipWithError("zip_open");
            return;
        }
        size_t found = 0;
        for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
            zip_stat_t st;
            zip_file_t *f = zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) == 0
                                ? zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0)
                                : nullptr;
            if (!f)
                continue;
            bytes.resize(st.size);
            zip_int64_t got = zip_fread(f, bytes.data(), st.size);
            zip_fclose(f);
            if (scan && got > 0)
                found += scanPart(st.name, std::string_view(bytes.data(), static_cast<size_t>(got)));
        }
        zip_discard(z);
        benchmark::DoNotOptimize(found);
    }
}

void InflateFloor(benchmark::State &state) { inflateParts(state, false); }
void InflateScanFloor(benchmark::State &state) { inflateParts(state, true); }

BENCHMARK(LoadAndIterate)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadAndVisitRows)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAndSave)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstStoreAfterLoad)->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK(InflateFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(InflateScanFloor)->Unit(benchmark::kMillisecond);

long peakKib()
{
    // VmHWM, not getrusage: ru_maxrss survives exec and would report the parent's peak.
    std::FILE *f = std::fopen("/proc/self/status", "r");
    char line[256];
    long kib = -1;
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            break;
    if (f)
        std::fclose(f);
    return kib;
}

} // namespace

int main(int argc, char **argv)
{
    // "--peak-memory load|read": load once (for saving, or for reading only), visit every cell as
    // that load's users do, and print the peak resident size in KiB, nothing else.
    if (argc == 3 && std::string(argv[1]) == "--peak-memory") {
        const bool reading = std::string(argv[2]) == "read";
        SpreadsheetBookPtr book;
        if (!load(book, reading, nullptr))
            return 1;
        if (reading)
            visitRows(book->SheetAt(0));
        else
            visitCells(book->SheetAt(0));
        long kib = peakKib();
        std::printf("%ld\n", kib);
        return kib < 0 ? 1 : 0;
    }
    // "--refusal": load once for saving and print the seconds taken, the peak resident size in
    // KiB and whether the load was refused (for the zip bombs).
    if (argc == 2 && std::string(argv[1]) == "--refusal") {
        auto start = std::chrono::steady_clock::now();
        SpreadsheetBookPtr book;
        bool loaded = load(book, false, nullptr);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%.3f %ld %s\n", took.count(), peakKib(), loaded ? "loaded" : "refused");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
