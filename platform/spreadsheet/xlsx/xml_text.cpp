/*
 * Converts cell text between UTF-8 and the form it takes in the XML parts, and reads and writes
 * numbers and booleans. AppendXmlEscaped replaces markup characters. AppendOoxmlText also turns
 * characters XML cannot carry into _xHHHH_ escapes, and DecodeOoxmlEscapes turns those escapes
 * back into characters when reading. escapeAt is the one recogniser of the seven-byte escape, and
 * both the writer and the reader use it, so they agree on what counts as an escape. The parsers
 * accept a text only when all of it is consumed.
 */
#include "platform/spreadsheet/xlsx/xml_text.h"

#include "platform/rtl/text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace spreadsheet::xlsx {

namespace {
// Value of one hexadecimal digit in either case; -1 for any other character, which makes escapeAt
// reject the escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Length of an "_xHHHH_" escape at i, or 0.
bool escapeAt(std::string_view s, size_t i, uint32_t &unit)
{
    // Needs seven bytes from i: '_', 'x', four hex digits and '_'; for example "_x0041_" gives
    // unit 0x41.
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_')
        return false;
    unit = 0;
    for (size_t k = 2; k < 6; ++k) {
        int h = hexValue(s[i + k]);
        if (h < 0)
            return false;
        // Accumulates one nibble per digit, most significant first, so the unit is at most 0xFFFF.
        unit = unit * 16 + static_cast<uint32_t>(h);
    }
    return true;
}
} // namespace

// Works byte by byte, so UTF-8 sequences pass through unchanged. Quote, LF and tab are kept
// literally outside attributes, because XML readers normalise white space only in attribute
// values.
void AppendXmlEscaped(std::string &out, std::string_view text, bool attribute)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (attribute)
                out += "&quot;";
            else
                out += c;
            break;
        case '\n':
            if (attribute)
                out += "&#10;";
            else
                out += c;
            break;
        case '\t':
            if (attribute)
                out += "&#9;";
            else
                out += c;
            break;
        default: out += c;
        }
    }
}

void AppendOoxmlText(std::string &out, std::string_view s)
{
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t unit;
        // Bytes below 0x20 other than tab and LF, CR included, and DEL become _x00HH_; for example
        // CR (0x0D) is written _x000D_.
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
            out += "_x00";
            out += hex[c >> 4];
            out += hex[c & 15];
            out += '_';
        } else if (c == '_' && escapeAt(s, i, unit)) {
            out += "_x005F_";
        } else if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(s[i + 2]) == 0xBE || static_cast<unsigned char>(s[i + 2]) == 0xBF)) {
            // U+FFFE / U+FFFF are not XML characters
            out += static_cast<unsigned char>(s[i + 2]) == 0xBE ? "_xFFFE_" : "_xFFFF_";
            // Skips the two continuation bytes already represented by the escape.
            i += 2;
        } else {
            // Every other byte goes through the XML escaping, so & < > still become entities.
            AppendXmlEscaped(out, s.substr(i, 1), false);
        }
    }
}

std::string DecodeOoxmlEscapes(std::string_view s)
{
    // Fast path: without "_x" there can be no escape.
    if (s.find("_x") == std::string_view::npos)
        return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        uint32_t unit;
        if (escapeAt(s, i, unit)) {
            i += 7;
            // A high surrogate joins a following low one: "_xD83D__xDE00_" gives 0x10000 + (0x3D
            // << 10) + 0x200 = 0x1F600.
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                uint32_t low;
                if (escapeAt(s, i, low) && low >= 0xDC00 && low <= 0xDFFF) {
                    i += 7;
                    rtl::AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                } else {
                    // A lone high surrogate gives U+FFFD, and whatever follows it is left to the
                    // next iteration.
                    rtl::AppendUtf8(out, 0xFFFD);
                }
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                rtl::AppendUtf8(out, 0xFFFD);
            } else {
                rtl::AppendUtf8(out, unit);
            }
        } else {
            out += s[i++];
        }
    }
    return out;
}

bool NeedsSpacePreserve(std::string_view t)
{
    if (t.empty())
        return false;
    auto sp = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    // True only when the first or last character is space, tab, LF or CR; white space inside the
    // text doesn't count.
    return sp(t.front()) || sp(t.back());
}

std::string NumberText(double v)
{
    char buf[64];
    // to_chars without a format writes the shortest text that reads back to the same double, and
    // 64 bytes is enough for it.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

bool ParseDouble(std::string_view t, double &v)
{
    // Trims spaces, tabs and LF at both ends; CR is not trimmed, so a text ending in CR fails.
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\n'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\n'))
        t.remove_suffix(1);
    // from_chars accepts no leading '+', so one is removed first; isfinite then rejects "inf" and
    // "nan".
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    if (t.empty())
        return false;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(v);
}

bool ParseUint(std::string_view t, uint64_t &v)
{
    if (t.empty())
        return false;
    // No sign, spaces or trailing characters are accepted, and a value beyond 64 bits fails with
    // an error code.
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

bool ParseBoolAttribute(std::string_view t, bool &v)
{
    // Matches exactly and is case-sensitive, so "True" is rejected.
    if (t == "1" || t == "true") {
        v = true;
        return true;
    }
    if (t == "0" || t == "false") {
        v = false;
        return true;
    }
    return false;
}

} // namespace spreadsheet::xlsx
