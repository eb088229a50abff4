#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "framework/fastobject.h"
#include "platform/rtl/filelookup.h"

// The path toolkit: keeps a path as four parts (drive, folder, name, extension), composes
// them with the right separators, splits paths into parts and into sections, tests and
// creates folders, and lists the files of a folder through a stack of directory searches.
//
// Paths are UTF-8 with '/' as the separator. A drive part is what precedes the folder: a
// drive letter with its colon, or "//server/share"; ordinary paths have none. Texts have
// no length limit. Returned pointers point into the object and stay valid until the next
// call of the same family (composed paths, wide results).
class OrvFileUtilities : public OrvFastObject {
public:
    static constexpr int kMaxSearchLevels = 20;
    // Search kinds.
    enum : int { FindFolders = 0, FindFilteredFiles = 1, FindAnyFile = 2 };

    OrvFileUtilities();
    ~OrvFileUtilities() override;
    OrvFileUtilities(const OrvFileUtilities &) = delete;
    OrvFileUtilities &operator=(const OrvFileUtilities &) = delete;

    const char *ErrorText(uint32_t code) const override;
    const wchar_t *ErrorTextW(uint32_t code) const override;
    // 0: the composed path into the stored path; 1: the stored path split into the parts.
    virtual void SyncPathBuffer(int mode);

    // Parts.
    void SetDrive(const char *text);
    void SetFolder(const char *text);
    void SetFolderW(const wchar_t *text);
    void AppendFolder(const char *text);
    void AppendFolderW(const wchar_t *text);
    void SetBaseName(const char *text);
    void SetBaseNameW(const wchar_t *text);
    void SetExtension(const char *text);
    void SetExtensionW(const wchar_t *text);
    const wchar_t *GetExtensionW();
    // The parts as stored, nullptr for a part never set (or released).
    const char *Drive() const { return Part(drive_); }
    const char *Folder() const { return Part(folder_); }
    const char *BaseName() const { return Part(name_); }
    const char *Extension() const { return Part(extension_); }

    // Composing.
    const char *GetPath();        // nullptr when the result is empty
    const wchar_t *GetPathW();    // nullptr when the result is empty
    const char *GetFolder();      // never nullptr
    const wchar_t *GetFolderW();  // never nullptr
    // A part given as nullptr counts as never set. Returns -1 when the result is empty, else 0.
    static int MakePath(std::string &out, const char *drive, const char *folder, const char *name,
                        const char *extension);
    int ComposePath(std::string &out) const;
    // The length of a drive at the start of a folder text (0 when none).
    static size_t DrivePartLength(const std::string &folder);

    // Splitting.
    int ParsePath(const char *path);
    int ParsePathW(const wchar_t *path);
    void SplitPath(const char *path, std::string *drive, std::string *folder, std::string *name,
                   std::string *extension);
    void SplitPathW(const wchar_t *path, std::wstring *drive, std::wstring *folder, std::wstring *name,
                    std::wstring *extension);
    void SplitIntoParts(const char *path);
    int SplitSections(const char *path);
    bool JoinSections(std::string &out, int first, int last);
    const std::vector<std::string> &Sections() const { return sections_; }
    void Reset();
    void FreeParts();

    // Testing and creating.
    bool FileExists(const char *path);
    bool FolderExistsW(const wchar_t *path);
    bool IsFolder(const char *path);
    bool IsFolderW(const wchar_t *path);
    bool CreateFolders(const char *path);
    bool CreateFoldersW(const wchar_t *path);
    const char *GetCurrentFolder();

    // Searching. FindFirstEntry returns the level, -1 when all levels are in use, -2 when
    // nothing matches; name and extension are patterns on the way in, the entry found on
    // the way out.
    int FindFirstEntry(const char *folder, std::string &name, int kind, std::string &extension);
    bool FindNextEntry(std::string &name, std::string &extension, int level = -1);
    void EndFind(int which);
    int ListFiles(std::vector<std::string> &list, const char *folder, const char *namePattern,
                  const char *extensionPattern, bool withoutExtension);
    // Extensions (with their dot) that searches of kind FindFilteredFiles return; case ignored.
    std::vector<std::string> &ExtensionFilter() { return extensionFilter_; }
    int SearchTop() const { return searchTop_; }

private:
    struct Search {
        int kind = FindAnyFile;
        std::vector<rtl::FolderEntry> entries;
        size_t next = 0;
    };

    static const char *Part(const std::optional<std::string> &p) { return p ? p->c_str() : nullptr; }
    bool Fits(const Search &s, const rtl::FolderEntry &e) const;
    bool NextOf(Search &s, std::string &name, std::string &extension);
    const wchar_t *Wide(const std::string &text);

    int searchTop_ = -1;
    std::array<Search, kMaxSearchLevels> searches_;
    std::optional<std::string> drive_, folder_, name_, extension_;
    std::string storedPath_;
    std::string pathBuffer_;
    std::wstring wideBuffer_;
    std::vector<std::string> sections_;
    bool hasSections_ = false;
    std::vector<std::string> extensionFilter_;
};
