// The BIFF8 record layer on arbitrary bytes taken as the workbook stream
// itself, past the container: load, then write the loaded book back out.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/spreadsheet/model.h"
#include "platform/spreadsheet/xls/compound_file.h"
#include "platform/spreadsheet/xls/workbook_reader.h"
#include "platform/spreadsheet/xls/workbook_writer.h"
#include "platform/spreadsheet/xls/xls_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace spreadsheet;
    try {
        xls::CompoundContent content;
        const auto* bytes = reinterpret_cast<const std::byte*>(data);
        content.workbook.assign(bytes, bytes + size);
        Book book;
        xls::LoadWorkbook(std::move(content), book);
        xls::BuildWorkbookStream(book);
    } catch (const xls::XlsError&) {
    }
    return 0;
}
