#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace testutil {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zt-test-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir()
    {
        std::error_code ec;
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
    return std::string(src ? src : ".") + "/tests/framework/data/" + name;
}

// Records every box instead of showing it; answers from a queue (Ok when empty).
class RecordingUi : public ui::UserInterface {
public:
    struct Box {
        std::wstring caption, text;
        ui::Icon icon;
        ui::Buttons buttons;
    };
    RecordingUi() { previous_ = ui::Install(this); }
    ~RecordingUi() override { ui::Install(previous_); }

    ui::Answer MessageBox(const std::wstring &caption, const std::wstring &text, ui::Icon icon,
                          ui::Buttons buttons) override
    {
        boxes.push_back({caption, text, icon, buttons});
        return ui::Answer::Ok;
    }
    void ProcessMessages() override {}
    bool ChooseFolder(const std::wstring &, const std::wstring &, std::wstring &) override { return false; }
    bool ChooseFile(const std::wstring &, const std::wstring &, const std::wstring &, std::wstring &) override
    {
        return false;
    }

    std::vector<Box> boxes;

private:
    ui::UserInterface *previous_ = nullptr;
};

// Runs code with the process's current folder set to dir, restoring it afterwards.
class CurrentFolder {
public:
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
