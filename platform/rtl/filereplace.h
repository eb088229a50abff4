#pragma once
#include <string>
#include <string_view>

// Replacing a file that already holds data in one step, for every save of the program
// (workbooks, the settings file): the new content goes to a temporary file in the same
// folder, reaches the disk, takes the permission bits of the file it replaces and is renamed
// over it. A failure before the rename leaves the old file as it was.
//
// A temporary is named ".NAME.tmpPID.XXXXXX" (NAME cut to 200 bytes): a save killed halfway
// leaves it behind, and the next save of the same file removes it once process PID is gone.
// A library writing the temporary by its name may add a suffix ".XXXXXX" of its own while it
// writes (libzip does); such leftovers go the same way. Paths are UTF-8 with '/'.
namespace rtl {

// Removes the leftovers of earlier saves of `target`, then creates an empty temporary
// beside it and returns its path; "" with `error` set when it cannot.
std::string CreateTemporaryBeside(const std::string &target, std::string &error);

// Flushes the temporary to disk, gives it the mode (and, when allowed, the group) of the
// file it replaces, or the mode a new file gets, and renames it over `target`. On failure
// the temporary is removed and `error` says why.
bool ReplaceWithTemporary(const std::string &temporary, const std::string &target, std::string &error);

// The two around writing `bytes`.
bool ReplaceFileContents(const std::string &target, std::string_view bytes, std::string &error);

} // namespace rtl
