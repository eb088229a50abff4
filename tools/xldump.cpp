// xldump FILE: prints a workbook as the program reads it, one record a line (UTF-8):
//   sheet<TAB>index<TAB>name                   for each worksheet, index from 0
//   index<TAB>A1ref<TAB>kind<TAB>value         each cell with a value, row-major
// kind N number (dates too: the serial), T text, B boolean, E error, D an ISO 8601 date text
// cell (OOXML t="d"). Blank cells and formula cells without a cached value are not printed.
#include <cstdio>
#include <string>

#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/spreadsheet/xlsx/xml_text.h"

namespace {

// Makes text fit on one line of the dump: backslash, tab, newline and carriage return become
// two-character escapes, and other control bytes and 0x7F become \xNN. Bytes from 0x80 up pass
// through unchanged, so UTF-8 sequences stay whole; for example, byte 0x01 becomes "\x01".
std::string escaped(std::string_view text)
{
    std::string out;
    for (char ch : text) {
        // The cast makes bytes of 0x80 and above compare as large values rather than negative
        // ones, so they are not taken for control characters.
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: xldump FILE\n");
        return 2;
    }
    std::wstring path = rtl::Widen(argv[1]);
    SpreadsheetBookPtr book(CreateBookForPath(path));
    // CreateBookForPath can give back null, so ErrorText is read only when a book exists.
    if (!book || !book->LoadFile(path)) {
        std::fprintf(stderr, "%s\n", book ? rtl::Narrow(book->ErrorText()).c_str() : "workbook non creato");
        return 1;
    }
    spreadsheet::Book &model = book->Model();
    std::string out;
    // Counts worksheets only, so sheets of other kinds leave no gap in the printed indexes.
    int index = 0;
    for (const auto &sheet : model.sheets) {
        if (sheet->kind != spreadsheet::SheetKind::Worksheet)
            continue;
        out += "sheet\t" + std::to_string(index) + "\t" + escaped(sheet->name) + "\n";
        for (const spreadsheet::Row &row : sheet->rows) {
            for (const spreadsheet::Cell &c : row.cells) {
                // Cells without a cached value are left out, as are formula cells never
                // calculated.
                if (!c.hasCachedValue)
                    continue;
                std::string kind, value;
                switch (c.kind) {
                case spreadsheet::CellKind::Number:
                    if (c.isoDate) {
                        kind = "D";
                        value = model.String(c.text);
                    } else {
                        kind = "N";
                        value = spreadsheet::xlsx::NumberText(c.number);
                    }
                    break;
                case spreadsheet::CellKind::Text:
                    kind = "T";
                    value = escaped(model.String(c.text));
                    break;
                case spreadsheet::CellKind::Boolean:
                    kind = "B";
                    // Booleans are held in the number field, and any nonzero value prints as TRUE.
                    value = c.number != 0 ? "TRUE" : "FALSE";
                    break;
                case spreadsheet::CellKind::Error:
                    kind = "E";
                    value = escaped(model.String(c.text));
                    break;
                // Cells of any other kind are skipped and get no line.
                default: continue;
                }
                out += std::to_string(index) + "\t" + spreadsheet::CellName(row.index, c.col) + "\t" + kind + "\t" +
                       value + "\n";
            }
        }
        ++index;
        // Output is written out once the buffer passes 1 MiB (1048576 bytes). This is checked only
        // after a whole sheet, so one large sheet can grow it well past that.
        if (out.size() > (1u << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    // A failed final flush gives exit status 1, so a write error shows in the result.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
