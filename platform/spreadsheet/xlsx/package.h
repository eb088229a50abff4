#pragma once
// The zip container of an .xlsx file: every part read whole into memory, with bounds on the
// number of parts and on each part's inflated size (a zip bomb fails the load, it does not
// exhaust memory), and the atomic write of a list of parts.
#include <string>
#include <string_view>
#include <vector>

namespace spreadsheet::xlsx {

constexpr size_t kMaxPartBytes = 256u << 20;    // inflated size of one part
constexpr size_t kMaxPackageBytes = 1536u << 20; // of all parts together
constexpr size_t kMaxParts = 20000;

struct PackagePart {
    std::string name;   // without leading '/', as stored in the zip
    std::string bytes;
};

// Reads every part. Errors say what is wrong (Italian): not a zip, a compound file (encrypted
// workbook or .xls), a damaged entry, a part beyond the size bounds.
bool ReadPackage(const std::string &path, std::vector<PackagePart> &parts, std::string &error);

// Finds a part by name, case-insensitively (part names are case-insensitive); null when absent.
const PackagePart *FindPart(const std::vector<PackagePart> &parts, std::string_view name);
PackagePart *FindPart(std::vector<PackagePart> &parts, std::string_view name);

// Writes the parts in order into a temporary zip beside `path`, then renames it over `path`.
bool WritePackage(const std::string &path, const std::vector<PackagePart> &parts, std::string &error);

} // namespace spreadsheet::xlsx
