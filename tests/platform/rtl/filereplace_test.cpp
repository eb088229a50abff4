/*
 * Checks rtl::ReplaceFileContents, which writes through a temporary beside the target and then
 * puts that temporary in the target's place. The replaced file keeps its permission bits, and a
 * new file gets what the umask leaves. Leftovers of saves whose process has died are removed,
 * while anything else with a similar name is kept. A failure leaves the old file and no temporary,
 * and gives the cause in Italian.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/rtl/filereplace.h"

namespace fs = std::filesystem;

namespace {
// A unique temporary folder, removed with its contents when the test ends. Names gives the set of
// entry names, so any leftover temporary shows up in a comparison.
struct Folder {
    Folder()
    {
        std::string t = (fs::temp_directory_path() / "zt-replace-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~Folder() { fs::remove_all(path); }
    std::set<std::string> Names() const
    {
        std::set<std::string> out;
        for (const auto &e : fs::directory_iterator(path))
            out.insert(e.path().filename().string());
        return out;
    }
    std::string path;
};

mode_t ModeOf(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Keeps only the permission, setuid, setgid and sticky bits, so the file-type bits of st_mode
    // do not spoil the comparison.
    return st.st_mode & 07777;
}

std::string Slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A save of `target` killed after it made its temporary: a process that creates the
// temporary and dies. Returns the temporary's name.
std::string TemporaryOfAKilledSave(const std::string &target)
{
    int link[2];
    EXPECT_EQ(::pipe(link), 0);
    const pid_t child = ::fork();
    // The child makes the temporary and leaves with _exit, so nothing of its own cleans it up. It
    // sends the temporary's name to the parent through the pipe.
    if (child == 0) {
        std::string error;
        const std::string name = rtl::CreateTemporaryBeside(target, error);
        if (::write(link[1], name.data(), name.size()) < 0)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(link[1]);
    char buf[4096];
    const ssize_t n = ::read(link[0], buf, sizeof buf);
    ::close(link[0]);
    ::waitpid(child, nullptr, 0);
    // Only the file name is returned, and a failed read gives an empty string.
    return fs::path(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0)).filename().string();
}
} // namespace

TEST(FileReplace, KeepsTheModeOfTheFileItReplaces)
{
    Folder f;
    const std::string target = f.path + "/libro.xls";
    for (mode_t mode : {0640, 0600, 0444}) {
        std::ofstream(target) << "vecchio";
        ::chmod(target.c_str(), mode);
        std::string error;
        ASSERT_TRUE(rtl::ReplaceFileContents(target, "nuovo", error)) << error;
        EXPECT_EQ(ModeOf(target), mode);
        EXPECT_EQ(Slurp(target), "nuovo");
    }
    // A new file gets what the umask leaves.
    const mode_t old = ::umask(027);
    std::string error;
    EXPECT_TRUE(rtl::ReplaceFileContents(f.path + "/nuovo.xls", "x", error)) << error;
    ::umask(old);
    EXPECT_EQ(ModeOf(f.path + "/nuovo.xls"), 0640u);
    EXPECT_EQ(f.Names(), (std::set<std::string>{"libro.xls", "nuovo.xls"}));
}

TEST(FileReplace, RemovesLeftoversOfKilledSavesOfTheSameFileOnly)
{
    Folder f;
    const std::string target = f.path + "/libro.xlsx";
    const std::string left = TemporaryOfAKilledSave(target);
    ASSERT_TRUE(fs::exists(f.path + "/" + left)) << left;
    // The temporary is named .libro.xlsx.tmp, then the process number, a dot and six characters,
    // and 15 + 7 = 22. For .libro.xlsx.tmp4321.Ab12Cd (26 characters), this takes 4 characters
    // from index 15, which gives 4321.
    const std::string dead = left.substr(std::string(".libro.xlsx.tmp").size(), left.size() - 22);
    // What a library writing through the temporary leaves when killed in the middle.
    const std::string libraryLeft = left + ".k3j9x2";
    // Names that only look like the temporary of a dead save, each differing in one way. The last
    // but one carries the number of the test's parent, a process that is alive.
    const std::string kept[] = {
        ".altro.xlsx.tmp" + dead + ".Ab12Cd",      // another file's
        "libro.xlsx.tmp" + dead + ".Ab12Cd",       // not hidden
        ".libro.xlsx.tmp" + dead + ".Ab12C",       // suffix too short
        ".libro.xlsx.tmp" + dead + ".Ab12Cd.txt",  // more after it
        ".libro.xlsx.tmpx.Ab12Cd",                 // no process number
        ".libro.xlsx.tmp" + std::to_string(::getppid()) + ".Ab12Cd",  // a live process's
        ".libro.xlsx.old",
    };
    std::ofstream(f.path + "/" + libraryLeft) << "mezzo archivio";
    for (const auto &name : kept)
        std::ofstream(f.path + "/" + name) << "altrui";
    fs::create_directory(f.path + "/.libro.xlsx.tmp" + dead + ".Zz99zz");  // a folder, not ours

    std::string error;
    ASSERT_TRUE(rtl::ReplaceFileContents(target, "contenuto", error)) << error;
    std::set<std::string> expected(std::begin(kept), std::end(kept));
    // The killed save's temporary and the library's leftover beside it are gone, while everything
    // in kept, the target and the folder remain.
    expected.insert({"libro.xlsx", ".libro.xlsx.tmp" + dead + ".Zz99zz"});
    EXPECT_EQ(f.Names(), expected);
}

TEST(FileReplace, AFailedReplaceLeavesTheOldFileAndNoTemporary)
{
    Folder f;
    std::string error;
    EXPECT_FALSE(rtl::ReplaceFileContents(f.path + "/manca/libro.xls", "x", error));
    EXPECT_NE(error.find("impossibile creare un file temporaneo"), std::string::npos) << error;
    EXPECT_NE(error.find("(file o cartella inesistente)"), std::string::npos) << error;  // the cause in Italian
    // The target is a folder: the rename fails after the write.
    fs::create_directory(f.path + "/libro.xls");
    std::ofstream(f.path + "/libro.xls/dentro") << "resta";
    error.clear();
    EXPECT_FALSE(rtl::ReplaceFileContents(f.path + "/libro.xls", "x", error));
    EXPECT_EQ(error, "impossibile sostituire il file con quello temporaneo (il percorso indica una cartella, non un file)");
    EXPECT_EQ(Slurp(f.path + "/libro.xls/dentro"), "resta");
    // Neither failure leaves a temporary behind.
    EXPECT_EQ(f.Names(), (std::set<std::string>{"libro.xls"}));
}
