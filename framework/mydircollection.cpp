/*
 * Loads a folder list file, "folders.pat" unless another name is given, into items that each carry
 * a description, an alias and a path, and finds items by index or by alias. Load composes the file
 * path with paths_, opens a reusable OrvFile, reads a count header, then reads a fields line and a
 * "PATH=" line for each folder. The status flags record a missing file, a file shorter than its
 * count and a failed alias lookup, and any flag still set makes Load return false. ItemByAlias
 * reports a failed lookup with a message and an exception.
 */
#include "framework/mydircollection.h"

#include <climits>
#include <string>
#include <string_view>

#include "platform/rtl/filelookup.h"
#include "platform/rtl/format.h"
#include "platform/rtl/text.h"
#include "platform/ui/ui.h"

namespace {

constexpr std::string_view kCountKey = "[DIR_COUNT=";
constexpr std::string_view kPathKey = "PATH=";

bool StartsWithIgnoringCase(std::string_view text, std::string_view key)
{
    return text.size() >= key.size() && rtl::EqualsIgnoringAsciiCase(text.substr(0, key.size()), key);
}

// A signed decimal after optional blanks, up to the first non-digit; 0 when there is none.
int LeadingNumber(std::string_view s)
{
    // " -12x" gives -12 and "abc" gives 0; the value is capped at INT_MAX while it is built, so
    // "-99999999999" gives -INT_MAX.
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > INT_MAX)
            v = INT_MAX;
    }
    return static_cast<int>(negative ? -v : v);
}

// Fields separated by ';' where empty fields do not count.
std::vector<std::string_view> Tokens(std::string_view s)
{
    // ";a;;b;" gives {"a", "b"}, so field positions count only the non-empty fields.
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ';')
            ++i;
        if (i >= s.size())
            break;
        size_t j = s.find(';', i);
        if (j == std::string_view::npos)
            j = s.size();
        out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

} // namespace

OrvMyDirCollection::OrvMyDirCollection() { SetName("MyDirCollection"); }

OrvMyDirCollection::~OrvMyDirCollection() { OrvMyDirCollection::FreeItems(); }

const char *OrvMyDirCollection::ErrorText(uint32_t code) const
{
    switch (code) {
    case ErrFileMissing: return "Il file 'folders.pat' non esiste";
    case ErrAliasNotFound: return "Errore creando 'folders.pat'";
    case ErrUnexpectedEof: return "Unexpected EOF sul file 'folders.pat'";
    default: return "Undefined Error";
    }
}

const wchar_t *OrvMyDirCollection::ErrorTextW(uint32_t code) const
{
    switch (code) {
    case ErrFileMissing: return L"Il file 'folders.pat' non esiste";
    case ErrAliasNotFound: return L"Errore creando 'folders.pat'";
    case ErrUnexpectedEof: return L"Unexpected EOF sul file 'folders.pat'";
    default: return L"Undefined Error";
    }
}

void OrvMyDirCollection::FreeItems() { items_.clear(); }

bool OrvMyDirCollection::Load(const char *name, const char *folder)
{
    // Parts left from a previous load are cleared before the new path is composed.
    paths_.Reset();
    if (folder != nullptr)
        paths_.SetFolder(folder);
    else
        paths_.GetCurrentFolder();
    paths_.SetBaseName(name != nullptr && *name != '\0' ? name : "folders.pat");
    const char *composed = paths_.GetPath();
    std::string path = composed ? composed : "";
    // The exact name first, then the same name in any letter case.
    if (const std::string real = rtl::FindFileIgnoringCase(path); !real.empty())
        path = real;

    // One file object is kept across loads and closed before it is set up again.
    if (!file_)
        file_ = std::make_unique<OrvFile>(true);
    else
        file_->Close();
    file_->SetRecordLength(1024);
    file_->SetOpenMode(OrvFile::ModeReadOnly);
    file_->SetFileName(path);

    // A missing file sets ErrFileMissing and returns before any items are cleared, so the previous
    // list stays.
    if (!paths_.FileExists(path.c_str())) {
        status_.Set(ErrFileMissing);
        return false;
    }
    try {
        file_->SetActive(true);
    } catch (const OrvTextException &e) {
        ui::ShowError(e.Text());
        return false;
    }
    status_.Clear(ErrFileMissing);
    // A new load starts from the file's own state; a failed lookup stays on record.
    status_.Clear(ErrUnexpectedEof);

    FreeItems();
    count_ = 0;
    // "[dir_count=3]" gives 3 because the key ignores case and LeadingNumber stops at ']'; a
    // missing or different first line leaves a count of 0, and the load succeeds with no items.
    if (file_->ReadLine(0, true) >= 0) {
        const std::string_view first = file_->Line();
        if (StartsWithIgnoringCase(first, kCountKey))
            count_ = LeadingNumber(first.substr(kCountKey.size()));
    }
    if (count_ < 0)
        count_ = 0;

    int i = 0;
    while (i < count_) {
        auto item = std::make_unique<OrvMyDirItem>(L"ALIAS", L"NO_DIR");
        if (file_->ReadLine(0, true) <= 0)
            break; // no line A, or an empty one
        const std::string lineA(file_->Line());
        const auto tokens = Tokens(lineA);
        // The first field is skipped: "1;Docs;DOC" gives the description "Docs" and the alias
        // "DOC".
        if (tokens.size() < 3)
            break;
        item->SetDescription(rtl::Widen(tokens[1]).c_str());
        item->SetAlias(rtl::Widen(tokens[2]).c_str());

        const int n = file_->ReadLine(0, true);
        if (n == 0)
            break; // an empty line B stops the reading at this folder
        if (n > 0) {
            const std::string_view lineB = file_->Line();
            // Unlike the header, the "PATH=" key must match case; a line B without it leaves the
            // path as the constructor set it.
            if (lineB.substr(0, kPathKey.size()) == kPathKey)
                item->SetPath(rtl::Widen(lineB.substr(kPathKey.size())).c_str());
        }
        // At the end of the file in place of line B the folder counts with its default path.
        items_.push_back(std::move(item));
        ++i;
    }
    // Any early stop leaves fewer items than the count and makes the load fail.
    if (i < count_)
        status_.Set(ErrUnexpectedEof);
    return !status_.Any();
}

OrvMyDirItem *OrvMyDirCollection::Item(int index) const
{
    // items_ can be shorter than count_ after an early stop, so both bounds are checked.
    if (index < 0 || index >= count_ || index >= static_cast<int>(items_.size()))
        return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

int OrvMyDirCollection::IndexOfAlias(const wchar_t *alias) const
{
    const std::wstring_view wanted = alias ? alias : L"";
    // Aliases are compared ignoring case, and with duplicates the first one wins; a nullptr alias
    // matches only an empty one.
    for (size_t i = 0; i < items_.size(); ++i) {
        const wchar_t *a = items_[i]->Alias();
        if (rtl::EqualsIgnoringCase(std::wstring_view(a ? a : L""), wanted))
            return static_cast<int>(i);
    }
    return -1;
}

OrvMyDirItem *OrvMyDirCollection::ItemByAlias(const wchar_t *alias)
{
    const int index = IndexOfAlias(alias);
    if (index >= 0)
        return items_[static_cast<size_t>(index)].get();
    // A failed lookup never returns: it flags the status, shows the message and throws.
    status_.Set(ErrAliasNotFound);
    const std::wstring text = rtl::FormatW(L"%s\r\nNome di oggetto non trovato!", std::wstring(alias ? alias : L""));
    ui::ShowError(text);
    throw OrvTextException(text);
}
