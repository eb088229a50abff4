#pragma once
#include <memory>
#include <vector>

#include "framework/fastobject.h"
#include "framework/fileutils.h"
#include "framework/mydiritem.h"
#include "framework/orvfile.h"

// The folder aliases of the working folder's "folders.pat":
//
//   [DIR_COUNT=<n>
//   <unused>;<description>;<alias>      (n times, each followed by)
//   PATH=<folder>
//
// read as 7-bit text lines. Lookups by alias ignore case and find the first folder in file
// order. Only the folders actually read are kept, so a file shorter than it declares never
// leaves unread entries behind.
class OrvMyDirCollection : public OrvFastObject {
public:
    // Status bits.
    enum : uint32_t { ErrFileMissing = 0, ErrAliasNotFound = 1, ErrUnexpectedEof = 2 };

    OrvMyDirCollection();
    ~OrvMyDirCollection() override;
    OrvMyDirCollection(const OrvMyDirCollection &) = delete;
    OrvMyDirCollection &operator=(const OrvMyDirCollection &) = delete;

    const char *ErrorText(uint32_t code) const override;
    const wchar_t *ErrorTextW(uint32_t code) const override;

    // Reads `name` (nullptr: "folders.pat") from `folder` (nullptr: the process's current
    // folder). The exact name is looked up first, then ignoring case. True when the status
    // word is 0 afterwards.
    bool Load(const char *name = nullptr, const char *folder = nullptr);

    // The number of folders the file declared.
    int Count() const { return count_; }
    // The number of folders actually read.
    int LoadedCount() const { return static_cast<int>(items_.size()); }
    // nullptr for an index outside the folders read.
    OrvMyDirItem *Item(int index) const;
    // The first folder with that alias (case ignored). When none: bit 1, the box
    // "<alias>\r\nNome di oggetto non trovato!" and an OrvTextException with that text.
    OrvMyDirItem *ItemByAlias(const wchar_t *alias);
    // The index of the first folder with that alias, -1 when none; no box, no status change.
    int IndexOfAlias(const wchar_t *alias) const;

protected:
    virtual void FreeItems();

private:
    int count_ = 0;
    OrvFileUtilities paths_;
    std::unique_ptr<OrvFile> file_;
    std::vector<std::unique_ptr<OrvMyDirItem>> items_;
};
