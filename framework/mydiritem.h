#pragma once
#include <string>

// One folder of the alias list: its alias, its path and a description (kept, not used).
// Texts are stored wide; an empty text is no text (the accessors return nullptr).
class OrvMyDirItem {
public:
    OrvMyDirItem(const wchar_t *alias, const wchar_t *path);
    virtual ~OrvMyDirItem() = default;

    void SetAlias(const wchar_t *text) { alias_ = text ? text : L""; }
    void SetPath(const wchar_t *text) { path_ = text ? text : L""; }
    void SetDescription(const wchar_t *text) { description_ = text ? text : L""; }

    const wchar_t *Alias() const { return alias_.empty() ? nullptr : alias_.c_str(); }
    const wchar_t *Path() const { return path_.empty() ? nullptr : path_.c_str(); }
    const wchar_t *Description() const { return description_.empty() ? nullptr : description_.c_str(); }
    // A narrow (UTF-8) copy of the path, valid until the next call; nullptr without a path.
    const char *PathA();

private:
    std::wstring alias_;
    std::wstring path_;
    std::string pathA_;
    std::wstring description_;
};
