// Timed halves of the .xls speed comparison (xls_speed.py runs them beside
// xlrd and xlwt):
//   xls_speed write OUT ROWS   writes ROWS rows of the benchmark's cells
//   xls_speed read IN          loads IN and visits every cell
// Prints the seconds taken on stdout.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "uso: xls_speed write OUT RIGHE | read IN\n");
        return 2;
    }
    const std::string mode = argv[1];
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<SpreadsheetBook, SpreadsheetBookDisposer> book(CreateXlsBook());
    if (mode == "write" && argc >= 4) {
        const int rows = std::atoi(argv[3]);
        SpreadsheetSheet* sheet = book->InsertSheetAt(0, L"Dati");
        for (int r = 0; r < rows; ++r) {
            sheet->StoreText(r, 0, L"Cliente " + std::to_wstring(r % 1000));
            sheet->StoreNumber(r, 1, r * 1.25);
            sheet->StoreNumber(r, 2, r);
            sheet->StoreText(r, 3, L"Descrizione della voce numero " + std::to_wstring(r));
            sheet->StoreNumber(r, 4, r / 7.0);
        }
        if (!book->SaveFile(rtl::Widen(argv[2]))) {
            std::fprintf(stderr, "%s\n", rtl::Narrow(book->ErrorText()).c_str());
            return 1;
        }
    } else if (mode == "read") {
        if (!book->LoadFile(rtl::Widen(argv[2]))) {
            std::fprintf(stderr, "%s\n", rtl::Narrow(book->ErrorText()).c_str());
            return 1;
        }
        double sum = 0;
        std::size_t chars = 0;
        for (int s = 0; s < book->SheetTotal(); ++s) {
            SpreadsheetSheet* sheet = book->SheetAt(s);
            // The limits are computed from the cells: ask once per sheet.
            const int rowLimit = sheet->RowLimit(), colLimit = sheet->ColumnLimit();
            const int firstRow = sheet->FirstUsedRow(), firstCol = sheet->FirstUsedColumn();
            for (int r = firstRow; r < rowLimit; ++r)
                for (int c = firstCol; c < colLimit; ++c) {
                    const int kind = sheet->KindOfCell(r, c);
                    if (kind == CELLKIND_NUMBER) sum += sheet->NumberOfCell(r, c);
                    else if (kind == CELLKIND_TEXT) chars += sheet->TextOfCell(r, c).size();
                }
        }
        std::fprintf(stderr, "%g %zu\n", sum, chars);
    } else {
        return 2;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.4f\n", seconds);
    return 0;
}
