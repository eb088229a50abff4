/*
 * Helpers for tests that touch the disk: a temporary folder deleted with its contents, whole-file
 * byte writes and reads, an existence check that does not throw, the path of a data file kept
 * beside the tests, and a guard that changes the current folder for its lifetime.
 */
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "recording_ui.h"

namespace testutil {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the six X characters in place and creates the folder, so the template
        // must be a writable buffer, here the string's own data.
        std::string tmpl = (std::filesystem::temp_directory_path() / "zt-test-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::filesystem::remove_all(path_, ec);
    }
    const std::string &Path() const { return path_; }
    std::string File(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads to end of stream; a file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string &path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// The fixtures kept beside the tests.
inline std::string DataFile(const std::string &name)
{
    const char *src = std::getenv("ZT_SOURCE_DIR");
    // Without ZT_SOURCE_DIR the path is relative to the current folder.
    return std::string(src ? src : ".") + "/tests/framework/data/" + name;
}

// Runs code with the process's current folder set to dir, restoring it afterwards.
class CurrentFolder {
public:
    // old_ is taken before the change; if the change throws, no destructor runs.
    explicit CurrentFolder(const std::string &dir) : old_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~CurrentFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }

private:
    std::filesystem::path old_;
};

} // namespace testutil
