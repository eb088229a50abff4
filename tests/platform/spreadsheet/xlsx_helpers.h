#pragma once
// Shared bits of the workbook tests: fixture paths, a scratch folder, and running a Python
// snippet (the independent reader) with its output captured.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testutil {

inline std::string Env(const char *name, const char *fallback = "")
{
    const char *v = std::getenv(name);
    return v && *v ? v : fallback;
}

inline std::string Fixture(const std::string &name) { return Env("ZT_FIXTURES", "fixtures") + "/" + name; }

inline std::filesystem::path ScratchDir(const std::string &tag)
{
    auto dir = std::filesystem::temp_directory_path() / ("zt_" + tag + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string ReadFile(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::filesystem::path &p, const std::string &bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// Runs `code` with Debian's python and returns its standard output; exit status in `status`.
inline std::string RunPython(const std::string &code, const std::string &args, int &status)
{
    auto dir = ScratchDir("py");
    auto script = dir / "snippet.py";
    auto output = dir / "out.txt";
    WriteFile(script, code);
    std::string cmd = Env("ZT_PYTHON", "/usr/bin/python3") + " " + script.string() + " " + args + " > " +
                      output.string() + " 2>&1";
    status = std::system(cmd.c_str());
    return ReadFile(output);
}

} // namespace testutil
