#include "platform/rtl/filereplace.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtl/errortext.h"
#include "platform/rtl/text.h"

namespace rtl {
namespace {

// Room for ".tmpPID.XXXXXX" and a library's ".XXXXXX" within a file name's 255 bytes.
constexpr size_t kMaxNameBytes = 200;

std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What every temporary of `target` is named from: ".NAME.tmp".
std::string TemporaryStem(const std::string &target)
{
    const size_t slash = target.rfind('/');
    const std::string_view name = std::string_view(target).substr(slash == std::string::npos ? 0 : slash + 1);
    return '.' + std::string(Utf8CutBytes(name, kMaxNameBytes)) + ".tmp";
}

// ".XXXXXX" as mkstemp and libzip fill it in.
bool IsRandomSuffix(std::string_view s)
{
    if (s.size() != 7 || s[0] != '.')
        return false;
    for (char c : s.substr(1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

// The process that made `name`, when it is a temporary of ours with this stem; else 0.
pid_t OwnerOfTemporary(std::string_view name, std::string_view stem)
{
    if (!name.starts_with(stem))
        return 0;
    name.remove_prefix(stem.size());
    long long pid = 0;
    size_t digits = 0;
    for (; digits < name.size() && digits < 10 && name[digits] >= '0' && name[digits] <= '9'; ++digits)
        pid = pid * 10 + (name[digits] - '0');
    name.remove_prefix(digits);
    if (digits == 0 || pid <= 0 || pid > INT32_MAX || name.size() < 7 || !IsRandomSuffix(name.substr(0, 7)))
        return 0;
    name.remove_prefix(7);
    return name.empty() || IsRandomSuffix(name) ? static_cast<pid_t>(pid) : 0;
}

// A save of another process still running may be writing its temporary right now.
bool ProcessGone(pid_t pid)
{
    return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

void RemoveLeftovers(const std::string &folder, const std::string &stem)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent *e = ::readdir(dir)) {
        const pid_t owner = OwnerOfTemporary(e->d_name, stem);
        if (owner == 0 || !ProcessGone(owner))
            continue;
        const std::string path = folder + "/" + e->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

// Sets `error` from errno, removes the temporary and reports the failure.
bool Fail(const std::string &temporary, const char *what, std::string &error)
{
    error = fmt::format("{} ({})", what, SystemErrorText(errno));
    ::unlink(temporary.c_str());
    return false;
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::string CreateTemporaryBeside(const std::string &target, std::string &error)
{
    const std::string folder = FolderOf(target);
    const std::string stem = TemporaryStem(target);
    RemoveLeftovers(folder, stem);
    std::string name = folder + "/" + stem + std::to_string(::getpid()) + ".XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = fmt::format("impossibile creare un file temporaneo nella cartella {} ({})", folder,
                            SystemErrorText(errno));
        return {};
    }
    ::close(fd);
    return name;
}

bool ReplaceWithTemporary(const std::string &temporary, const std::string &target, std::string &error)
{
    // The temporary is opened again by its name: a library may have written it through a
    // file of its own renamed over ours.
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(temporary, "file temporaneo non trovato", error);
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        // The group first: changing it may clear the set-group-ID bit the mode then
        // restores. Where we may not give the file that group, it keeps ours.
        if (old.st_gid != ::getegid() && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // not a member of that group
        }
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        ::fchmod(fd, NewFileMode());
    }
    if (::fsync(fd) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return Fail(temporary, "scrittura su disco non riuscita", error);
    }
    if (::close(fd) != 0)
        return Fail(temporary, "scrittura su disco non riuscita", error);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return Fail(temporary, "impossibile sostituire il file con quello temporaneo", error);
    // The rename itself reaches the disk with the folder; the new file is in place either way.
    const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool ReplaceFileContents(const std::string &target, std::string_view bytes, std::string &error)
{
    const std::string temporary = CreateTemporaryBeside(target, error);
    if (temporary.empty())
        return false;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return Fail(temporary, "file temporaneo non trovato", error);
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int saved = n == 0 ? EIO : errno;
            ::close(fd);
            errno = saved;
            return Fail(temporary, "scrittura del file temporaneo non riuscita", error);
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0)
        return Fail(temporary, "scrittura del file temporaneo non riuscita", error);
    return ReplaceWithTemporary(temporary, target, error);
}

} // namespace rtl
