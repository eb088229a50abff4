/*
 * Keeps a path as four optional parts (drive, folder, name, extension) that the setters fill and
 * MakePath joins. It also splits any path back into those parts and into '/'-separated sections,
 * creates a folder chain one section at a time, and runs nested folder searches. Only '/'
 * separates, and a drive is either a letter with ':' or a '//server/share' prefix. ParsePath
 * replaces parts and sections together, and JoinSections needs a split first. Returned texts point
 * into pathBuffer_ or wideBuffer_, which the next call using that buffer overwrites, and searches
 * form a stack of levels ended from the top down.
 */
#include "framework/fileutils.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/rtl/format.h"
#include "platform/rtl/text.h"
#include "platform/ui/ui.h"

namespace fs = std::filesystem;

namespace {

// Only the forward slash separates; a backslash is an ordinary character to every helper below.
bool IsSep(char c) { return c == '/'; }
bool EndsInSep(const std::string &s) { return !s.empty() && IsSep(s.back()); }
bool StartsWithDoubleSep(std::string_view s) { return s.size() >= 2 && IsSep(s[0]) && IsSep(s[1]); }

// A null wide text yields an empty narrow one, so callers need no null check before converting.
std::string Narrow(const wchar_t *w) { return w ? rtl::Narrow(w) : std::string(); }

// The position of the n-th separator (1-based), npos when there are fewer.
size_t NthSep(const std::string &s, int n)
{
    // Counts n down at each separator. For "//srv/share/x" with n = 4 the separators sit at 0, 1,
    // 5 and 11, so the result is 11; an n of 0 or less never reaches zero and gives npos.
    for (size_t i = 0; i < s.size(); ++i)
        if (IsSep(s[i]) && --n == 0)
            return i;
    return std::string::npos;
}

bool EntryExists(const std::string &p)
{
    // The error_code overload turns a file system error into false instead of an exception, and an
    // empty path is false without any lookup.
    std::error_code ec;
    return !p.empty() && fs::exists(fs::path(p), ec);
}

} // namespace

OrvFileUtilities::OrvFileUtilities() = default;

// Ends every open search level so that no listing outlives the object.
OrvFileUtilities::~OrvFileUtilities() { EndFind(-1); }

// The code is ignored, so every code gets the same text.
const char *OrvFileUtilities::ErrorText(uint32_t) const { return "Errore non definito"; }
const wchar_t *OrvFileUtilities::ErrorTextW(uint32_t) const { return L"Errore non definito"; }

void OrvFileUtilities::SyncPathBuffer(int mode)
{
    // Mode 0 saves the composed path, or an empty text when none can be composed; mode 1 re-parses
    // the saved text, replacing parts and sections; any other mode does nothing.
    if (mode == 0) {
        const char *p = GetPath();
        storedPath_ = p ? p : "";
    } else if (mode == 1) {
        const std::string copy = storedPath_;
        ParsePath(copy.c_str());
    }
}

const wchar_t *OrvFileUtilities::Wide(const std::string &text)
{
    // The pointer stays valid only until the next Wide call or Reset, since both rewrite
    // wideBuffer_.
    wideBuffer_ = rtl::Widen(text);
    return wideBuffer_.c_str();
}

// ---- parts -----------------------------------------------------------------------------

void OrvFileUtilities::SetDrive(const char *text) { drive_ = text ? text : ""; }

void OrvFileUtilities::SetFolder(const char *text)
{
    const std::string t = text ? text : "";
    // A drive-letter or server folder carries its own drive. "C:/data/x" gives drive "C:" and
    // folder "/data/x"; for "//srv/share/dir" the first '/' from position 2 is at 5, so the drive
    // is "//srv" and the folder "/share/dir".
    if ((t.size() > 2 && t[1] == ':') || StartsWithDoubleSep(t)) {
        const size_t sep = t.find('/', 2);
        if (sep == std::string::npos)
            return; // "C:x" or "//server" alone: nothing is stored
        drive_ = t.substr(0, sep);
        folder_ = t.substr(sep);
        return;
    }
    folder_ = t;
}

void OrvFileUtilities::SetFolderW(const wchar_t *text) { SetFolder(Narrow(text).c_str()); }

void OrvFileUtilities::AppendFolder(const char *text)
{
    // Appends only to a folder already set; an absent folder or an empty text changes nothing.
    if (!folder_ || text == nullptr || *text == '\0')
        return;
    std::string &f = *folder_;
    if (!EndsInSep(f))
        f += '/';
    // Leading separators of the addition are dropped so that no slash is doubled, and the result
    // always ends in a separator: folder "/a" plus "//b" gives "/a/b/".
    std::string_view add(text);
    while (!add.empty() && IsSep(add.front()))
        add.remove_prefix(1);
    f += add;
    if (!EndsInSep(f))
        f += '/';
}

void OrvFileUtilities::AppendFolderW(const wchar_t *text)
{
    if (text == nullptr)
        return;
    AppendFolder(Narrow(text).c_str());
}

void OrvFileUtilities::SetBaseName(const char *text) { name_ = text ? text : ""; }
void OrvFileUtilities::SetBaseNameW(const wchar_t *text) { SetBaseName(Narrow(text).c_str()); }

void OrvFileUtilities::SetExtension(const char *text)
{
    // Null never removes an extension: it only makes an absent one present and empty, and it
    // leaves an existing one as it is.
    if (text == nullptr) {
        if (!extension_)
            extension_ = std::string();
        return;
    }
    extension_ = text;
}

void OrvFileUtilities::SetExtensionW(const wchar_t *text)
{
    if (text == nullptr) {
        SetExtension(nullptr);
        return;
    }
    SetExtension(Narrow(text).c_str());
}

const wchar_t *OrvFileUtilities::GetExtensionW()
{
    // Null only when no extension part exists; a present but empty one gives an empty text.
    if (!extension_)
        return nullptr;
    return Wide(*extension_);
}

// ---- composing -------------------------------------------------------------------------

size_t OrvFileUtilities::DrivePartLength(const std::string &folder)
{
    // Returns how many leading characters of a folder form its drive. That is 2 for "C:..."; when
    // the second character is a separator, it is everything before the fourth separator, so
    // "//srv/share/dir" gives 11 ("//srv/share"), and a shorter server text is all drive.
    if (folder.size() < 2)
        return 0;
    if (folder[1] == ':')
        return 2;
    if (IsSep(folder[1])) {
        const size_t fourth = NthSep(folder, 4);
        return fourth == std::string::npos ? folder.size() : fourth;
    }
    return 0;
}

int OrvFileUtilities::MakePath(std::string &out, const char *drive, const char *folder, const char *name,
                               const char *extension)
{
    out.clear();
    // When nameRequired is set, a missing name suppresses the extension as well, and leading
    // separators are stripped from the name. Otherwise the extension is added even without a name.
    auto addNameAndExtension = [&](bool nameRequired) {
        const bool hasName = name != nullptr && *name != '\0';
        if (nameRequired && !hasName)
            return;
        if (hasName) {
            std::string_view n(name);
            while (nameRequired && !n.empty() && IsSep(n.front()))
                n.remove_prefix(1);
            out += n;
        }
        // A dot is inserted only when the extension lacks one, so "txt" and ".txt" both give
        // ".txt".
        if (extension != nullptr && *extension != '\0') {
            if (extension[0] != '.')
                out += '.';
            out += extension;
        }
    };

    std::string rest = folder ? folder : "";
    const bool hasFolder = folder != nullptr;
    if (drive != nullptr && *drive != '\0') {
        // A letter drive ends the composition here, and only its first two characters are used:
        // "C:" with folder "/data", name "f" and extension "txt" gives "C:/data/f.txt".
        if (drive[1] == ':') {
            out.assign(drive, 2);
            if (!rest.empty()) {
                out += rest;
                if (!EndsInSep(rest))
                    out += '/';
            }
            addNameAndExtension(false);
            return out.empty() ? -1 : 0;
        }
        // Any other drive must be a server prefix, or the path cannot be composed.
        if (!StartsWithDoubleSep(drive))
            return -1;
        std::string d(drive);
        // Trailing separators are trimmed but the leading "//" is kept, so "//srv/share/" becomes
        // "//srv/share".
        while (EndsInSep(d) && d.size() > 2)
            d.pop_back();
        out = d;
    } else if (hasFolder) {
        // Without a drive, a drive part embedded in the folder is split off first, so the folder
        // rules below apply only to the remainder.
        const size_t len = DrivePartLength(rest);
        out = rest.substr(0, len);
        rest = rest.substr(len);
    }

    if (hasFolder) {
        // An empty folder stands for the root, and a one-character folder is copied as is. A
        // longer folder gets a leading separator when it lacks one, and every folder ends in a
        // separator: "//srv/share/dir" with "a" and ".b" gives "//srv/share/dir/a.b".
        if (rest.empty())
            out += '/';
        else if (rest.size() == 1)
            out += rest;
        else {
            if (!IsSep(rest.front()))
                out += '/';
            out += rest;
        }
        if (!EndsInSep(out))
            out += '/';
    }
    addNameAndExtension(true);
    // With neither drive nor folder only the name and extension remain, and -1 reports that
    // nothing at all was produced.
    return out.empty() ? -1 : 0;
}

int OrvFileUtilities::ComposePath(std::string &out) const
{
    return MakePath(out, Part(drive_), Part(folder_), Part(name_), Part(extension_));
}

const char *OrvFileUtilities::GetPath()
{
    // Null when composing fails or yields nothing. The text lives in pathBuffer_, which GetFolder,
    // GetCurrentFolder, Reset or the next GetPath overwrite.
    if (ComposePath(pathBuffer_) != 0 || pathBuffer_.empty())
        return nullptr;
    return pathBuffer_.c_str();
}

const wchar_t *OrvFileUtilities::GetPathW()
{
    const char *p = GetPath();
    return p ? Wide(p) : nullptr;
}

const char *OrvFileUtilities::GetFolder()
{
    // The status is ignored, so a folder that cannot be composed comes back as an empty text
    // rather than null.
    MakePath(pathBuffer_, Part(drive_), Part(folder_), nullptr, nullptr);
    return pathBuffer_.c_str();
}

const wchar_t *OrvFileUtilities::GetFolderW() { return Wide(GetFolder()); }

// ---- splitting -------------------------------------------------------------------------

void OrvFileUtilities::SplitPath(const char *path, std::string *drive, std::string *folder, std::string *name,
                                 std::string *extension)
{
    const std::string p = path ? path : "";
    std::string d, f, n, e;
    size_t start = 0;
    // A letter drive is taken only at the very start. The folder runs from there to the last
    // separator inclusive, and the name and extension are the rest.
    if (p.size() >= 2 && p[1] == ':') {
        d = p.substr(0, 2);
        start = 2;
    }
    const size_t lastSep = p.find_last_of('/');
    size_t nameStart = start;
    if (lastSep != std::string::npos && lastSep >= start) {
        f = p.substr(start, lastSep + 1 - start);
        nameStart = lastSep + 1;
    }
    const std::string tail = p.substr(nameStart);
    // The extension starts at the last dot and keeps it: "a.tar.gz" gives name "a.tar" and
    // extension ".gz", and ".profile" gives an empty name.
    const size_t dot = tail.find_last_of('.');
    if (dot == std::string::npos) {
        n = tail;
    } else {
        n = tail.substr(0, dot);
        e = tail.substr(dot);
    }
    // A server path moves its first two sections from the folder into the drive.
    // "//srv/share/dir/file.txt" first yields folder "//srv/share/dir/", whose fourth separator is
    // at 11, so the drive is "//srv/share" and the folder "/dir/"; with fewer separators the whole
    // folder becomes the drive.
    if (StartsWithDoubleSep(p) && d.empty()) {
        const size_t fourth = NthSep(f, 4);
        if (fourth == std::string::npos) {
            d = f;
            f.clear();
        } else {
            d = f.substr(0, fourth);
            f = f.substr(fourth);
        }
        while (EndsInSep(d) && d.size() > 2)
            d.pop_back();
    }
    // This test reads the file system. An existing root-level folder stays a folder, not a name:
    // "/tmp" first splits into folder "/" and name "tmp", and when /tmp is a directory the folder
    // becomes "/tmp" with no name.
    if (f.size() == 1 && IsFolder(p.c_str())) {
        f = p.substr(d.size());
        n.clear();
        e.clear();
    }
    if (drive) *drive = d;
    if (folder) *folder = f;
    if (name) *name = n;
    if (extension) *extension = e;
}

void OrvFileUtilities::SplitPathW(const wchar_t *path, std::wstring *drive, std::wstring *folder,
                                  std::wstring *name, std::wstring *extension)
{
    std::string d, f, n, e;
    // Goes through narrow text, so the split rules are exactly those of SplitPath.
    SplitPath(Narrow(path).c_str(), &d, &f, &n, &e);
    if (drive) *drive = rtl::Widen(d);
    if (folder) *folder = rtl::Widen(f);
    if (name) *name = rtl::Widen(n);
    if (extension) *extension = rtl::Widen(e);
}

void OrvFileUtilities::SplitIntoParts(const char *path)
{
    FreeParts();
    // All four parts are made present before the split, so afterwards each one exists even when
    // empty, unlike after FreeParts.
    drive_ = folder_ = name_ = extension_ = std::string();
    SplitPath(path, &*drive_, &*folder_, &*name_, &*extension_);
}

int OrvFileUtilities::SplitSections(const char *path)
{
    std::string text;
    if (path != nullptr) {
        text = path;
    } else {
        // Without a path the sections come from the drive and folder parts, joined by a separator
        // when the folder lacks one; name and extension are ignored.
        text = drive_ ? *drive_ : "";
        if (folder_) {
            if (!text.empty() && !folder_->empty() && !IsSep(folder_->front()))
                text += '/';
            text += *folder_;
        }
    }
    sections_.clear();
    // Sections count as available even when none are found, so JoinSections then shows a range box
    // instead of failing silently.
    hasSections_ = true;
    // "//srv/share/dir" gives "//srv", "share", "dir"; "/home/u" gives "/home", "u"; "C:/x" gives
    // "C:", "x".
    const bool colon = text.size() >= 2 && text[1] == ':';
    const bool server = StartsWithDoubleSep(text);
    const bool rooted = !server && !text.empty() && IsSep(text.front());
    size_t i = 0;
    while (i < text.size()) {
        // A run of separators counts as one, so empty sections never appear.
        while (i < text.size() && IsSep(text[i]))
            ++i;
        if (i >= text.size())
            break;
        size_t j = text.find('/', i);
        if (j == std::string::npos)
            j = text.size();
        std::string piece = text.substr(i, j - i);
        i = j;
        if (sections_.empty()) {
            // The first section carries what makes the path absolute: "//server", "/home", "C:".
            if (server)
                piece = "//" + piece;
            else if (rooted && !colon)
                piece = "/" + piece;
        } else {
            // Trailing blanks are trimmed from every section except the first.
            while (!piece.empty() && piece.back() == ' ')
                piece.pop_back();
        }
        sections_.push_back(piece);
    }
    return static_cast<int>(sections_.size());
}

bool OrvFileUtilities::JoinSections(std::string &out, int first, int last)
{
    // Fails without a box when no split has happened yet.
    if (!hasSections_)
        return false;
    const int count = static_cast<int>(sections_.size());
    // Sections are numbered from 1 and the range is inclusive. A low first or a high last is
    // clamped, but a first past the end or after last shows a box and fails.
    if (first < 1)
        first = 1;
    if (first > count) {
        ui::Current().MessageBox(L"Errore", L"Sez.Iniziale > Tot.Sezioni", ui::Icon::Stop, ui::Buttons::Ok);
        return false;
    }
    if (last > count)
        last = count;
    if (first > last) {
        ui::Current().MessageBox(L"Errore", L"Sez.Iniziale > Sezione finale", ui::Icon::Stop, ui::Buttons::Ok);
        return false;
    }
    out.clear();
    // Because the first section keeps its "/" or "//", joining sections 1 to 2 of
    // "//srv/share/dir" gives "//srv/share".
    for (int k = first; k <= last; ++k) {
        if (k > first)
            out += '/';
        out += sections_[static_cast<size_t>(k - 1)];
    }
    return true;
}

int OrvFileUtilities::ParsePath(const char *path)
{
    const std::string copy = path ? path : ""; // path may point into our own buffers
    Reset();
    SplitIntoParts(copy.c_str());
    return SplitSections(copy.c_str());
}

int OrvFileUtilities::ParsePathW(const wchar_t *path) { return ParsePath(Narrow(path).c_str()); }

void OrvFileUtilities::Reset()
{
    FreeParts();
    wideBuffer_.clear();
    pathBuffer_.clear();
    sections_.clear();
}

void OrvFileUtilities::FreeParts() { drive_.reset(), folder_.reset(), name_.reset(), extension_.reset(); }

// ---- testing and creating --------------------------------------------------------------

bool OrvFileUtilities::FileExists(const char *path)
{
    // Without a path the composed one is tested, and a path that cannot be composed counts as
    // absent.
    if (path == nullptr) {
        const char *composed = GetPath();
        return composed != nullptr && EntryExists(composed);
    }
    return EntryExists(path);
}

bool OrvFileUtilities::FolderExistsW(const wchar_t *path)
{
    // Without a path the folder part is composed and tested, and any existing entry counts,
    // whether file or folder.
    if (path == nullptr)
        return EntryExists(GetFolder());
    return EntryExists(rtl::Narrow(path));
}

bool OrvFileUtilities::IsFolder(const char *path)
{
    std::string p = path ? path : "";
    // Trailing separators are dropped before the test, so "/" alone becomes empty and is reported
    // as no folder.
    while (EndsInSep(p))
        p.pop_back();
    if (p.empty())
        return false;
    std::error_code ec;
    return fs::is_directory(fs::path(p), ec);
}

bool OrvFileUtilities::IsFolderW(const wchar_t *path) { return IsFolder(Narrow(path).c_str()); }

bool OrvFileUtilities::CreateFolders(const char *path)
{
    const std::string text = path ? path : "";
    // As a side effect this replaces the object's parts and sections with the given path.
    const int count = ParsePath(text.c_str());
    if (count == 0)
        return false;
    // A server path's first two sections (server, share) are never created.
    const int firstToTest = StartsWithDoubleSep(text) ? 3 : 1;
    // Each prefix is tested and created in turn, so "/a/b/c" checks "/a", then "/a/b", then
    // "/a/b/c".
    for (int i = 1; i <= count; ++i) {
        std::string joined;
        if (!JoinSections(joined, 1, i))
            return false;
        if (i < firstToTest)
            continue;
        std::error_code ec;
        if (!fs::exists(fs::path(joined), ec))
            fs::create_directory(fs::path(joined), ec);
        // Success only when the folder is really there: an entry of that name that is a
        // file, or a creation that silently failed, stops the chain.
        std::error_code ec2;
        if (!fs::is_directory(fs::path(joined), ec2)) {
            ui::ShowError(rtl::FormatW(L"Impossibile creare:\r\n%s", rtl::Widen(joined)));
            return false;
        }
    }
    return true;
}

bool OrvFileUtilities::CreateFoldersW(const wchar_t *path) { return CreateFolders(Narrow(path).c_str()); }

const char *OrvFileUtilities::GetCurrentFolder()
{
    pathBuffer_.clear();
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    // On failure an empty text is returned and the parts stay unchanged.
    if (ec)
        return pathBuffer_.c_str();
    // The drive is cleared so that the whole working folder sits in the folder part, while name
    // and extension stay. GetFolder adds the trailing separator, so "/home/u" gives "/home/u/".
    drive_.reset();
    folder_ = cwd.string();
    return GetFolder();
}

// ---- searching -------------------------------------------------------------------------

bool OrvFileUtilities::Fits(const Search &s, const rtl::FolderEntry &e) const
{
    switch (s.kind) {
    // Folders whose name starts with a dot, such as "." and "..", are skipped.
    case FindFolders:
        return e.isFolder && !e.name.empty() && e.name.front() != '.';
    case FindFilteredFiles: {
        if (e.isFolder)
            return false;
        // The compared extension includes the dot, so filter entries must include it too; a file
        // without a dot never fits.
        const size_t dot = e.name.find_last_of('.');
        if (dot == std::string::npos)
            return false;
        const std::string_view ext = std::string_view(e.name).substr(dot);
        return std::any_of(extensionFilter_.begin(), extensionFilter_.end(),
                           [&](const std::string &f) { return rtl::EqualsIgnoringCase(ext, f); });
    }
    default:
        return !e.isFolder;
    }
}

bool OrvFileUtilities::NextOf(Search &s, std::string &name, std::string &extension)
{
    // s.next also advances past entries that do not fit, so each entry is looked at once per
    // search.
    while (s.next < s.entries.size()) {
        const rtl::FolderEntry &e = s.entries[s.next++];
        if (!Fits(s, e))
            continue;
        const size_t dot = e.name.find_last_of('.');
        // A leading dot is not an extension here: ".bashrc" comes back as a name with no
        // extension, unlike in SplitPath.
        if (dot == std::string::npos || dot == 0) {
            name = e.name;
            extension.clear();
        } else {
            name = e.name.substr(0, dot);
            extension = e.name.substr(dot);
        }
        return true;
    }
    return false;
}

int OrvFileUtilities::FindFirstEntry(const char *folder, std::string &name, int kind, std::string &extension)
{
    // A new search takes the level above the top, and -1 reports that all kMaxSearchLevels are in
    // use.
    const int level = searchTop_ + 1;
    if (level >= kMaxSearchLevels)
        return -1;
    std::string pattern;
    MakePath(pattern, nullptr, folder, name.c_str(), extension.c_str());
    const size_t sep = pattern.find_last_of('/');
    const std::string dir = sep == std::string::npos ? std::string() : pattern.substr(0, sep + 1);
    std::string filePattern = sep == std::string::npos ? pattern : pattern.substr(sep + 1);
    // An empty file pattern matches everything.
    if (filePattern.empty())
        filePattern = "*";

    Search s;
    s.kind = kind;
    for (auto &e : rtl::ListFolder(dir))
        if (rtl::WildcardMatch(filePattern, e.name, true))
            s.entries.push_back(std::move(e));
    // -2 when nothing matches the pattern, and the level is not taken.
    if (s.entries.empty())
        return -2;
    searches_[static_cast<size_t>(level)] = std::move(s);
    searchTop_ = level;
    if (NextOf(searches_[static_cast<size_t>(level)], name, extension))
        return level;
    // Some entries matched but none fit the kind, so the outputs are cleared and the new level is
    // ended again.
    name.clear();
    extension.clear();
    EndFind(level);
    return -2;
}

bool OrvFileUtilities::FindNextEntry(std::string &name, std::string &extension, int level)
{
    // -1 means the most recent search, and a level that is not on the stack gives false.
    if (level == -1)
        level = searchTop_;
    if (level < 0 || level > searchTop_)
        return false;
    return NextOf(searches_[static_cast<size_t>(level)], name, extension);
}

void OrvFileUtilities::EndFind(int which)
{
    if (searchTop_ < 0)
        return;
    // -1 ends every level. Any other value ends only the topmost one, whichever level it names, so
    // nested searches are ended innermost first.
    if (which == -1) {
        for (int i = 0; i <= searchTop_; ++i)
            searches_[static_cast<size_t>(i)] = Search();
        searchTop_ = -1;
        return;
    }
    searches_[static_cast<size_t>(searchTop_)] = Search();
    --searchTop_;
}

int OrvFileUtilities::ListFiles(std::vector<std::string> &list, const char *folder, const char *namePattern,
                                const char *extensionPattern, bool withoutExtension)
{
    std::string name = namePattern ? namePattern : "";
    std::string extension = extensionPattern ? extensionPattern : "";
    // The list is only appended to, never cleared. -1 means no search level was free, and 0 that
    // nothing matched.
    const int level = FindFirstEntry(folder, name, FindAnyFile, extension);
    if (level == -1)
        return -1;
    if (level < 0)
        return 0;
    int added = 0;
    do {
        // The first match is already in name and extension, so the body runs once before the first
        // FindNextEntry.
        list.push_back(withoutExtension ? name : name + extension);
        ++added;
    } while (FindNextEntry(name, extension, level));
    EndFind(level);
    return added;
}
