#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The settings file "QNT_StudioVelmora.PRS": lines of a seven-letter key, "=" and a
// value, CR LF endings. The program writes it in UTF-8; reading keeps every valid
// UTF-8 sequence as written and reads any other byte by the 7-bit rule of the
// system's text files (a byte outside the printable ASCII range, CR aside, is a blank),
// so an old 8-bit file still loads.
namespace settings_file {

inline constexpr const char *kBaseName = "QNT_StudioVelmora";
inline constexpr const char *kExtension = "PRS";
inline constexpr size_t kMaxLineBytes = 1024;  // a written line, CR LF excluded
inline constexpr size_t kReadLineBytes = 1026; // a longer line read is split

// One line of the file (without its LF, a CR before it already dropped) to wide text.
std::wstring DecodeLine(std::string_view raw);

// Reads every line of the file (byte-order mark skipped, split at kReadLineBytes).
// False when the file cannot be opened.
bool ReadLines(const std::string &path, std::vector<std::wstring> &lines);

// The known keys found in the lines: key (upper case, with its "=") to value; the
// later line wins; empty lines, ";" comments and unknown keys are skipped.
std::map<std::string, std::wstring> ParseKnownKeys(const std::vector<std::wstring> &lines,
                                                   const std::vector<std::string> &keys);

// The run-time library's atol on a value: leading blanks and a sign, then digits;
// 0 when there is no number. Clamped to the int range.
int LeadingNumber(std::wstring_view value);

// One line as written: UTF-8, CR and LF inside the value replaced by blanks (they
// would start a new line, that is a new key), cut to kMaxLineBytes without splitting
// a character.
std::string EncodeLine(std::wstring_view line);

// Writes the lines (each ending CR LF) to a temporary file in the same folder and
// renames it over path only when everything was written. On failure the old file is
// untouched, no temporary is left and error holds the reason.
bool WriteLinesAtomically(const std::string &path, const std::vector<std::wstring> &lines,
                          std::string &error);

// The settings file in folder: the exact name when it exists, else a file of the folder
// whose name matches it ignoring case, else the exact name.
std::string LocateInFolder(const std::string &folder, const std::string &fileName);

} // namespace settings_file
