#pragma once
// A file format's loader and saver over the shared model. One per workbook kind.
#include <memory>
#include <span>
#include <string>

#include "platform/spreadsheet/model.h"

namespace spreadsheet {

// What a file's bytes are to a back end: its own (a workbook of its kind, good or damaged), the
// encrypted package of a password-protected workbook, which no back end reads, or not its own.
enum class FileClaim { NotMine, Mine, EncryptedPackage };

class Backend {
public:
    virtual ~Backend() = default;
    // Tells from the file's first bytes (`head`, up to 8) and, for a container of its own, from
    // the container's directory, whatever the file's name. Never throws.
    virtual FileClaim ClaimOf(const std::string &path, std::span<const unsigned char> head) const = 0;
    // Fills `book`, a fresh Book, from the file at `path` (UTF-8). On failure returns false with an
    // Italian error text; the caller then throws `book` away.
    virtual bool Load(const std::string &path, Book &book, std::string &error) = 0;
    // Writes `book` to `path` atomically (temporary file in the same folder, renamed over the
    // target only when complete). On failure the old file is untouched and an Italian error is set.
    virtual bool Save(Book &book, const std::string &path, std::string &error) = 0;
    // Puts the parts a new, empty book of this kind needs into `book` (defaults, native fields).
    virtual void Initialise(Book &book) = 0;
    virtual const char *Kind() const = 0;  // "xlsx" or "xls"
};

std::unique_ptr<Backend> MakeXlsxBackend();
std::unique_ptr<Backend> MakeXlsBackend();   // platform/spreadsheet/xls/

// For a saver that writes through a library taking a file name: an empty temporary file
// beside `path` to write ("" with `error` set when none can be made), and the final step that
// flushes it, gives it the mode of the file it replaces and renames it over `path`
// (platform/rtl/filereplace.h).
std::string TemporaryPathBeside(const std::string &path, std::string &error);
bool ReplaceWithTemporary(const std::string &temporary, const std::string &path, std::string &error);

} // namespace spreadsheet
