// xlroundtrip IN OUT: loads IN and saves it unchanged as OUT (the same kind as IN).
#include <cstdio>

#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "uso: xlroundtrip IN OUT\n");
        return 2;
    }
    std::wstring in = rtl::Widen(argv[1]), out = rtl::Widen(argv[2]);
    SpreadsheetBookPtr book(CreateBookForPath(in));
    if (!book || !book->LoadFile(in)) {
        std::fprintf(stderr, "%s\n", book ? rtl::Narrow(book->ErrorText()).c_str() : "workbook non creato");
        return 1;
    }
    if (!book->SaveFile(out)) {
        std::fprintf(stderr, "%s\n", rtl::Narrow(book->ErrorText()).c_str());
        return 1;
    }
    return 0;
}
