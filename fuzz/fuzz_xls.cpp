// The .xls reader on arbitrary bytes: open the container, load the workbook,
// and write the loaded book back out (the saver walks every sheet and cell).
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/spreadsheet/model.h"
#include "platform/spreadsheet/xls/compound_file.h"
#include "platform/spreadsheet/xls/workbook_reader.h"
#include "platform/spreadsheet/xls/workbook_writer.h"
#include "platform/spreadsheet/xls/xls_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace spreadsheet;
    try {
        auto content = xls::ReadCompoundMemory(std::span(reinterpret_cast<const std::byte*>(data), size));
        Book book;
        xls::LoadWorkbook(std::move(content), book);
        xls::BuildWorkbookStream(book);
    } catch (const xls::XlsError&) {
    }
    return 0;
}
