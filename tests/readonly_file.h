#pragma once
// Makes a file impossible to write for this process, as a file of a read-only share or with its
// permissions taken away is for an office's user: read-only permissions, and, for a process
// that runs as root (which permissions do not stop), the file made immutable. The file is given
// back as it was when the object goes. Made() is false where neither could be done (a file
// system without the immutable flag): the test that needs it is then skipped.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::string path) : path_(std::move(path))
    {
        ::chmod(path_.c_str(), 0444);
        if (!Writable())
            return;
        immutable_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
    }
    ~ReadOnlyFile()
    {
        if (immutable_)
            (void)std::system(("chattr -i '" + path_ + "' 2>/dev/null").c_str());
        ::chmod(path_.c_str(), 0644);
    }
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    bool Made() const { return !Writable(); }
    // Made immutable: even a handle opened before can no longer write it.
    bool Immutable() const { return immutable_; }

private:
    bool Writable() const
    {
        const int fd = ::open(path_.c_str(), O_WRONLY);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }

    std::string path_;
    bool immutable_ = false;
};
