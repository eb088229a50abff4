/*
 * Finds files by name ignoring letter case. FoldCase lowers ASCII and Latin-1 capitals, and
 * EqualsIgnoringCase and the wildcard matcher compare through it. ListFolder returns a folder's
 * entries sorted by name. FindFileIgnoringCase tries the exact name first and then scans that
 * sorted list, and ListFilesByExtension filters the same list, so both report names as spelled on
 * disk.
 */
#include "platform/rtl/filelookup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/rtl/text.h"

namespace fs = std::filesystem;

namespace rtl {

wchar_t FoldCase(wchar_t c)
{
    // Each mapping adds 32: 'Q' 0x51 becomes 'q' 0x71, and 'À' 0xC0 becomes 'à' 0xE0; letters
    // beyond Latin-1 compare exactly.
    if (c >= L'A' && c <= L'Z')
        return static_cast<wchar_t>(c + 32);
    // Latin-1 capitals À..Þ fold to à..þ, except the multiplication sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<wchar_t>(c + 32);
    return c;
}

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    // Folding maps one character to one, so texts of different lengths cannot be equal.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    return EqualsIgnoringCase(std::wstring_view(Widen(a)), std::wstring_view(Widen(b)));
}

namespace {

bool Match(std::wstring_view p, std::wstring_view s, bool ignoreCase)
{
    // Iterative matcher with one back-tracking point per '*': linear in practice, no recursion.
    size_t pi = 0, si = 0, starP = std::wstring_view::npos, starS = 0;
    auto same = [&](wchar_t a, wchar_t b) { return ignoreCase ? FoldCase(a) == FoldCase(b) : a == b; };
    while (si < s.size()) {
        // On a mismatch the last '*' absorbs one more character and matching resumes after it:
        // "a*c" against "abbc" tries 'c' at offsets 1, 2 and 3 before it matches.
        if (pi < p.size() && (p[pi] == L'?' || (p[pi] != L'*' && same(p[pi], s[si])))) {
            ++pi;
            ++si;
        } else if (pi < p.size() && p[pi] == L'*') {
            starP = pi++;
            starS = si;
        } else if (starP != std::wstring_view::npos) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // Trailing stars match nothing, so "ab*" matches "ab".
    while (pi < p.size() && p[pi] == L'*')
        ++pi;
    return pi == p.size();
}

} // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name, bool ignoreCase)
{
    if (pattern == "*.*")
        pattern = "*";
    return Match(Widen(pattern), Widen(name), ignoreCase);
}

std::vector<FolderEntry> ListFolder(const std::string &folder)
{
    std::vector<FolderEntry> out;
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder.empty() ? "." : folder), ec);
    if (ec)
        return out;
    // A failing step ends the listing with the entries read so far.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        std::error_code ec2;
        out.push_back({it->path().filename().string(), it->is_directory(ec2)});
    }
    // Names sort in byte order of their UTF-8, so capitals come before small letters: "B" sorts
    // ahead of "a".
    std::sort(out.begin(), out.end(), [](const FolderEntry &a, const FolderEntry &b) { return a.name < b.name; });
    return out;
}

std::string FindFileIgnoringCase(const std::string &folder, const std::string &name)
{
    if (name.empty())
        return {};
    const fs::path dir(folder.empty() ? "." : folder);
    auto inFolder = [&](const std::string &n) { return folder.empty() ? n : (fs::path(folder) / n).string(); };
    std::error_code ec;
    if (fs::exists(dir / name, ec))
        return inFolder(name);
    const std::wstring wanted = Widen(name);
    // The first case-insensitive hit in that order wins: asked for "DATA.xls" beside "Data.xls"
    // and "data.xls", it returns "Data.xls".
    for (const auto &e : ListFolder(folder))
        if (EqualsIgnoringCase(std::wstring_view(Widen(e.name)), std::wstring_view(wanted)))
            return inFolder(e.name);
    return {};
}

std::string FindFileIgnoringCase(const std::string &path)
{
    std::error_code ec;
    if (fs::exists(fs::path(path), ec))
        return path;
    // Only the last component is matched ignoring case: "dir/File.txt" looks for "File.txt" in
    // "dir/", whose own name must already be exact.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return FindFileIgnoringCase(std::string(), path);
    return FindFileIgnoringCase(path.substr(0, slash + 1), path.substr(slash + 1));
}

std::vector<std::string> ListFilesByExtension(const std::string &folder, std::string_view extension)
{
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    std::vector<std::string> out;
    for (const auto &e : ListFolder(folder)) {
        if (e.isFolder)
            continue;
        const size_t dot = e.name.find_last_of('.');
        const std::string_view ext =
            dot == std::string::npos ? std::string_view() : std::string_view(e.name).substr(dot + 1);
        // A name without a dot is listed only for an empty extension. A name like "report.", with
        // empty text after the dot, is listed for neither.
        if (dot == std::string::npos ? extension.empty() : (!extension.empty() && EqualsIgnoringCase(ext, extension)))
            out.push_back(e.name);
    }
    return out;
}

} // namespace rtl
