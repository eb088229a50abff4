// Fuzz entry for the .xlsx loader: the input is written to a scratch file, loaded, every cell of
// every sheet read, and the book saved again; then loaded for reading and visited row by row.
// Any crash, hang or sanitizer report is a fault.
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"

namespace {

// Inputs that are not a zip are taken as XML: the worksheet, then (after a 0x01 byte) the shared
// string table, then (after another) the styles, packed into an otherwise valid workbook. So the
// fuzzer reaches the XML readers instead of stopping at zip checksums.
bool writePackage(const std::string &path, const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    std::string partsXml[3];
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        size_t sep = i < 2 ? text.find('\x01', at) : std::string::npos;
        partsXml[i] = text.substr(at, sep == std::string::npos ? std::string::npos : sep - at);
        if (sep == std::string::npos)
            break;
        at = sep + 1;
    }
    static const char *main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    static const char *rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::string ct = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    std::string rels = std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                   "<Relationship Id=\"rId1\" Type=\"") + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                   "</Relationships>";
    std::string wb = std::string("<workbook xmlns=\"") + main + "\" xmlns:r=\"" + rel +
                     "\"><sheets><sheet name=\"F\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    std::string wbRels = std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                     "<Relationship Id=\"rId1\" Type=\"") + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                                     "<Relationship Id=\"rId2\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                                     "<Relationship Id=\"rId3\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>"
                                     "</Relationships>";
    if (partsXml[1].empty())
        partsXml[1] = std::string("<sst xmlns=\"") + main + "\"><si><t>a</t></si></sst>";
    if (partsXml[2].empty())
        partsXml[2] = std::string("<styleSheet xmlns=\"") + main + "\"/>";
    const std::pair<const char *, const std::string *> parts[] = {
        {"[Content_Types].xml", &ct}, {"_rels/.rels", &rels}, {"xl/workbook.xml", &wb},
        {"xl/_rels/workbook.xml.rels", &wbRels}, {"xl/worksheets/sheet1.xml", &partsXml[0]},
        {"xl/sharedStrings.xml", &partsXml[1]}, {"xl/styles.xml", &partsXml[2]}};
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto &[name, bytes] : parts) {
        zip_source_t *src = zip_source_buffer(z, bytes->data(), bytes->size(), 0);
        if (!src || zip_file_add(z, name, src, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(zip_name_locate(z, name, 0)), ZIP_CM_STORE, 0);
    }
    return zip_close(z) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string in = "/tmp/zt_fuzz_" + std::to_string(::getpid()) + ".xlsx";
    static const std::string out = "/tmp/zt_fuzz_" + std::to_string(::getpid()) + "_out.xlsx";
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
        std::FILE *f = std::fopen(in.c_str(), "wb");
        if (!f)
            return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else if (!writePackage(in, data, size)) {
        return 0;
    }
    SpreadsheetBookPtr book(CreateXlsxBook());
    if (book->LoadFile(rtl::Widen(in))) {
        for (int i = 0; i < book->SheetTotal(); ++i) {
            SpreadsheetSheet *s = book->SheetAt(i);
            const int rows = s->RowLimit(), cols = s->ColumnLimit();
            for (const spreadsheet::Row &r : s->Model().rows)
                for (const spreadsheet::Cell &c : r.cells) {
                    (void)s->TextOfCell(static_cast<int>(r.index), static_cast<int>(c.col));
                    (void)s->FormatOfCell(static_cast<int>(r.index), static_cast<int>(c.col))->FontOfFormat();
                }
            (void)rows;
            (void)cols;
        }
        if (book->SaveFile(rtl::Widen(out))) {
            SpreadsheetBookPtr again(CreateXlsxBook());
            (void)again->LoadFile(rtl::Widen(out));
        }
    }
    // The load for reading takes its own way through the package: every row visited in one pass.
    SpreadsheetBookPtr reading(CreateXlsxBook());
    if (reading->LoadFileForReading(rtl::Widen(in)))
        for (int i = 0; i < reading->SheetTotal(); ++i) {
            SpreadsheetSheet *s = reading->SheetAt(i);
            for (const spreadsheet::Row &r : s->Model().rows)
                for (const spreadsheet::Cell &c : s->CellsInRow(static_cast<int>(r.index)))
                    (void)s->TextOf(c);
        }
    std::remove(in.c_str());
    std::remove(out.c_str());
    return 0;
}
