// Timed halves of the .xls speed comparison (xls_speed.py runs them beside
// xlrd and xlwt):
//   xls_speed write OUT ROWS COLS  writes ROWS rows of COLS of the benchmark's cells
//   xls_speed read IN              loads IN to be read and visits every cell, row by row
//   xls_speed streams IN           only reads the compound file's streams (the floor of a load)
// Prints the seconds taken and the process's peak memory in kB on stdout.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/spreadsheet/xls/compound_file.h"

namespace {

long PeakKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "uso: xls_speed write OUT RIGHE COLONNE | read IN | streams IN\n");
        return 2;
    }
    const std::string mode = argv[1];
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<SpreadsheetBook, SpreadsheetBookDisposer> book(CreateXlsBook());
    if (mode == "write" && argc >= 5) {
        const int rows = std::atoi(argv[3]), cols = std::atoi(argv[4]);
        SpreadsheetSheet* sheet = book->InsertSheetAt(0, L"Dati");
        // Groups of five cells: a repeated text, three numbers, a text of its own.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                switch (c % 5) {
                    case 0: sheet->StoreText(r, c, L"Cliente " + std::to_wstring(r % 1000)); break;
                    case 1: sheet->StoreNumber(r, c, r * 1.25); break;
                    case 2: sheet->StoreNumber(r, c, r); break;
                    case 3: sheet->StoreText(r, c, L"Descrizione della voce numero " + std::to_wstring(r)); break;
                    default: sheet->StoreNumber(r, c, r / 7.0); break;
                }
            }
        if (!book->SaveFile(rtl::Widen(argv[2]))) {
            std::fprintf(stderr, "%s\n", rtl::Narrow(book->ErrorText()).c_str());
            return 1;
        }
    } else if (mode == "read") {
        if (!book->LoadFileForReading(rtl::Widen(argv[2]))) {
            std::fprintf(stderr, "%s\n", rtl::Narrow(book->ErrorText()).c_str());
            return 1;
        }
        double sum = 0;
        std::size_t chars = 0;
        for (int s = 0; s < book->SheetTotal(); ++s) {
            SpreadsheetSheet* sheet = book->SheetAt(s);
            for (int r = sheet->FirstUsedRow(), limit = sheet->RowLimit(); r < limit; ++r)
                for (const spreadsheet::Cell& c : sheet->CellsInRow(r)) {
                    if (c.kind == spreadsheet::CellKind::Number) sum += c.number;
                    else if (c.kind == spreadsheet::CellKind::Text) chars += sheet->TextOf(c).size();
                }
        }
        std::fprintf(stderr, "%g %zu\n", sum, chars);
    } else if (mode == "streams") {
        try {
            const auto content = spreadsheet::xls::ReadCompoundFile(argv[2]);
            std::fprintf(stderr, "%zu\n", content.workbook.size());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    } else {
        return 2;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.4f %ld\n", seconds, PeakKilobytes());
    return 0;
}
