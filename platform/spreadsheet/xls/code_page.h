#pragma once
// The 8-bit texts of Excel 5.0/95 workbooks: bytes in the code page that the
// CODEPAGE record names (Windows, DOS and Macintosh code pages, single- and
// double-byte), decoded into UTF-8 through the C library's iconv.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/spreadsheet/xls/record_cursor.h"

namespace spreadsheet::xls {

class CodePage {
public:
    // Fails with an XlsError (Italian) for a code page it cannot decode.
    explicit CodePage(std::uint16_t number);

    // A byte the code page does not define becomes U+FFFD.
    std::string ToUtf8(std::span<const std::byte> bytes) const;
    // Byte strings: an 8-bit or a 16-bit byte count, then the bytes.
    std::string Read8(RecordCursor& cur) const;
    std::string Read16(RecordCursor& cur) const;

private:
    struct Closer {
        void operator()(void* cd) const;
    };
    std::unique_ptr<void, Closer> cd_;  // an iconv_t
};

}  // namespace spreadsheet::xls
