#pragma once
#include <string>
#include <string_view>
#include <vector>

// Case-insensitive file lookup and listing over a case-sensitive file system. The program's
// fixed file names (folders.pat, table prototypes, the settings file) may reach us with
// any letter case; we look them up exactly first, then ignoring case in their folder, and
// always report the names as they really are on disk. Paths are UTF-8 with '/'.
namespace rtl {

// Lower-case fold used for every comparison here: ASCII and the Latin-1 letters.
wchar_t FoldCase(wchar_t c);
bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b);
bool EqualsIgnoringCase(std::string_view utf8a, std::string_view utf8b);

// '*' matches any run of characters, '?' exactly one; "*.*" matches every name, with or
// without a dot (as the desktop convention has it).
bool WildcardMatch(std::string_view pattern, std::string_view name, bool ignoreCase);

// The real path of `name` in `folder`: the exact name when an entry of that name exists,
// otherwise the first entry (in name order) whose name equals it ignoring case; "" when none.
std::string FindFileIgnoringCase(const std::string &folder, const std::string &name);
// The same for a whole path: its last component is looked up in its folder.
std::string FindFileIgnoringCase(const std::string &path);

struct FolderEntry {
    std::string name; // the real name on disk
    bool isFolder = false;
};
// The entries of a folder in name order ("." and ".." not included); empty when unreadable.
std::vector<FolderEntry> ListFolder(const std::string &folder);

// Names of the regular files in `folder` whose extension equals `extension` ignoring case
// ("xls" or ".xls"; "" lists the files without an extension), in name order, real names.
std::vector<std::string> ListFilesByExtension(const std::string &folder, std::string_view extension);

} // namespace rtl
