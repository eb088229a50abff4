#include "platform/spreadsheet/xls/code_page.h"

#include <fmt/format.h>
#include <iconv.h>

#include <cerrno>

#include "platform/spreadsheet/xls/xls_error.h"

namespace spreadsheet::xls {
namespace {

// The code pages Excel names in a CODEPAGE record, by the name iconv knows
// them by. Anything else (an EBCDIC page, a number no Excel writes) is refused
// rather than guessed at.
struct KnownCodePage {
    std::uint16_t number;
    const char* name;
};
constexpr KnownCodePage kCodePages[] = {
    {367, "ASCII"},    {437, "CP437"},    {737, "CP737"},    {775, "CP775"},    {850, "CP850"},
    {852, "CP852"},    {855, "CP855"},    {857, "CP857"},    {858, "CP858"},    {860, "CP860"},
    {861, "CP861"},    {862, "CP862"},    {863, "CP863"},    {864, "CP864"},    {865, "CP865"},
    {866, "CP866"},    {869, "CP869"},    {874, "CP874"},    {932, "CP932"},    {936, "CP936"},
    {949, "CP949"},    {950, "CP950"},    {1250, "CP1250"},  {1251, "CP1251"},  {1252, "CP1252"},
    {1253, "CP1253"},  {1254, "CP1254"},  {1255, "CP1255"},  {1256, "CP1256"},  {1257, "CP1257"},
    {1258, "CP1258"},  {1361, "JOHAB"},   {10000, "MACINTOSH"}, {10007, "MAC-CYRILLIC"},
    {10029, "MAC-CENTRALEUROPE"}, {10079, "MAC-IS"},
    // Older numbers for Macintosh Roman and Windows Latin 1.
    {32768, "MACINTOSH"}, {32769, "CP1252"},
};

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

void CodePage::Closer::operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }

CodePage::CodePage(std::uint16_t number) {
    for (const auto& known : kCodePages) {
        if (known.number != number) continue;
        const iconv_t cd = iconv_open("UTF-8", known.name);
        if (cd != reinterpret_cast<iconv_t>(-1)) cd_.reset(cd);
        break;
    }
    if (!cd_)
        throw XlsError(fmt::format("Formato Excel non supportato: file di Excel 5.0/95 con una codifica dei caratteri "
                                   "sconosciuta (code page {}); salvarlo come Excel 97-2003",
                                   number));
}

std::string CodePage::ToUtf8(std::span<const std::byte> bytes) const {
    const char* in = reinterpret_cast<const char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    // Every code page above keeps ASCII as it is.
    std::size_t ascii = 0;
    while (ascii < inLeft && static_cast<unsigned char>(in[ascii]) < 0x80) ++ascii;
    if (ascii == inLeft) return std::string(in, inLeft);

    const auto cd = static_cast<iconv_t>(cd_.get());
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for each text
    std::string out(inLeft * 3 + 8, '\0');
    std::size_t used = 0;
    while (inLeft > 0) {
        char* to = out.data() + used;
        std::size_t toLeft = out.size() - used;
        const std::size_t rc = iconv(cd, const_cast<char**>(&in), &inLeft, &to, &toLeft);
        used = out.size() - toLeft;
        if (rc != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // A byte the code page leaves undefined, or a double-byte character
        // cut short at the end: one replacement character, then on.
        if (out.size() - used < 3) out.resize(out.size() + 8);
        out.replace(used, 3, kReplacement, 3);
        used += 3;
        ++in;
        --inLeft;
    }
    out.resize(used);
    return out;
}

std::string CodePage::Read8(RecordCursor& cur) const {
    const std::size_t n = cur.U8();
    return ToUtf8(cur.Bytes(n));
}

std::string CodePage::Read16(RecordCursor& cur) const {
    const std::size_t n = cur.U16();
    return ToUtf8(cur.Bytes(n));
}

}  // namespace spreadsheet::xls
