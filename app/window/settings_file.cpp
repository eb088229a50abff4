/*
 * Reads and writes the settings file as lines of text. ReadLines loads the whole file, drops a
 * UTF-8 byte-order mark, splits at LF and turns each piece into wide text with DecodeLine;
 * ParseKnownKeys then matches the first eight characters of each line against the caller's keys,
 * and LeadingNumber turns a value into an int. Writing goes the other way: EncodeLine makes each
 * line one capped UTF-8 line, and WriteLinesAtomically joins the lines with CR LF and hands the
 * body to a whole-file replacement. LocateInFolder picks the name both sides use.
 */
#include "settings_file.h"

#include <climits>
#include <filesystem>
#include <fstream>

#include "platform/rtl/filelookup.h"
#include "platform/rtl/filereplace.h"
#include "platform/rtl/text.h"

namespace settings_file {

std::wstring DecodeLine(std::string_view raw)
{
    std::wstring out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size();) {
        const auto b = static_cast<unsigned char>(raw[i]);
        // A CR that reaches here sits inside the line, since ReadLines has already dropped the one
        // before LF; a tab (0x09) or any other control byte falls through to a blank.
        if ((b >= 0x20 && b <= 0x7E) || b == '\r') {
            out.push_back(static_cast<wchar_t>(b));
            ++i;
            continue;
        }
        if (b >= 0x80) {
            // A well-formed sequence takes two bytes or more; a bad byte decodes alone.
            size_t next = i;
            const char32_t cp = rtl::DecodeUtf8(raw, next);
            // For example, C3 A9 decodes to the single character U+00E9, while a lone E9 from an
            // 8-bit file consumes one byte and becomes a blank below.
            if (next - i > 1) {
                out.push_back(static_cast<wchar_t>(cp));
                i = next;
                continue;
            }
        }
        out.push_back(L' ');
        ++i;
    }
    return out;
}

bool ReadLines(const std::string &path, std::vector<std::wstring> &lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // The whole file is read into memory before any line is split.
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    std::string_view rest(data);
    if (rest.substr(0, 3) == "\xEF\xBB\xBF")
        rest.remove_prefix(3);
    lines.clear();
    while (!rest.empty()) {
        size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        // A last line with no LF is taken whole, and the view is emptied so the loop ends.
        rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // An over-long line reads as several lines, none of which splits a character.
        do {
            std::string_view piece = line.size() > kReadLineBytes ? rtl::Utf8CutBytes(line, kReadLineBytes) : line;
            // Taking one byte when the cut keeps nothing makes each turn of the loop shorten the
            // line, so the loop always ends.
            if (piece.empty())
                piece = line.substr(0, 1);
            lines.push_back(DecodeLine(piece));
            line.remove_prefix(piece.size());
        } while (!line.empty());
    }
    return true;
}

std::map<std::string, std::wstring> ParseKnownKeys(const std::vector<std::wstring> &lines,
                                                   const std::vector<std::string> &keys)
{
    std::map<std::string, std::wstring> found;
    for (const std::wstring &line : lines) {
        // Eight characters is the length of a key with its "=": "MAX_LEN=" alone passes and gives
        // an empty value.
        if (line.empty() || line[0] == L';' || line.size() < 8)
            continue;
        const std::string head = rtl::Narrow(line.substr(0, 8));
        for (const std::string &key : keys) {
            if (rtl::EqualsIgnoringAsciiCase(head, key)) {
                // Storing under the caller's spelling lets lookups by the table's key work
                // whatever case the file used.
                found[key] = line.substr(8);
                break;
            }
        }
    }
    return found;
}

int LeadingNumber(std::wstring_view value)
{
    size_t i = 0;
    // Skips a space and the characters tab through CR, as C's isspace does.
    while (i < value.size() && (value[i] == L' ' || (value[i] >= L'\t' && value[i] <= L'\r')))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == L'+' || value[i] == L'-'))
        negative = value[i++] == L'-';
    long long n = 0;
    for (; i < value.size() && value[i] >= L'0' && value[i] <= L'9'; ++i) {
        n = n * 10 + (value[i] - L'0');
        // The cap is INT_MAX+1 rather than INT_MAX so that "-2147483648" negates to INT_MIN
        // exactly; "99999999999" caps and is then clamped to INT_MAX, and its negative becomes
        // INT_MIN.
        if (n > static_cast<long long>(INT_MAX) + 1)
            n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        n = -n;
    if (n > INT_MAX)
        n = INT_MAX;
    return static_cast<int>(n);
}

std::string EncodeLine(std::wstring_view line)
{
    std::wstring clean(line);
    for (wchar_t &c : clean)
        if (c == L'\r' || c == L'\n')
            c = L' ';
    std::string utf8 = rtl::Narrow(clean);
    // The cap counts bytes after encoding, so a value written with many non-ASCII characters is
    // cut sooner than its character count suggests.
    return std::string(rtl::Utf8CutBytes(utf8, kMaxLineBytes));
}

bool WriteLinesAtomically(const std::string &path, const std::vector<std::wstring> &lines,
                          std::string &error)
{
    std::string body;
    for (const std::wstring &line : lines) {
        body += EncodeLine(line);
        // Every line ends with CR LF, the last one included.
        body += "\r\n";
    }
    return rtl::ReplaceFileContents(path, body, error);
}

std::string LocateInFolder(const std::string &folder, const std::string &fileName)
{
    const std::string found = rtl::FindFileIgnoringCase(folder, fileName);
    // The exact name is returned even when no such file exists, so a first save creates it under
    // that name.
    return found.empty() ? (std::filesystem::path(folder) / fileName).string() : found;
}

} // namespace settings_file
