#pragma once
// A copy of the default working folder in a temp folder, with absolute folder aliases and the
// database built from its script, as run.sh prepares it; the test runs inside it with a fixed
// today and the scripted user. No window here: the runs' tests and the window's share it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/ui/scripted_ui.h"

namespace fs = std::filesystem;

// Rows of a query on a database file, opened as another program would, every value as text
// ("" for NULL).
inline std::vector<std::vector<std::string>> QueryFile(const fs::path &file, const std::string &sql)
{
    std::vector<std::vector<std::string>> rows;
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const unsigned char *t = sqlite3_column_text(st, i);
            row.emplace_back(t ? reinterpret_cast<const char *>(t) : "");
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

class WorkdirBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string t = (fs::temp_directory_path() / "zt_workdir_XXXXXX").string();
        root = mkdtemp(t.data());
        const char *src = std::getenv("ZT_SOURCE_DIR");
        ASSERT_NE(src, nullptr);
        fs::copy(fs::path(src) / "resources" / "workdir", root, fs::copy_options::recursive);
        WriteFoldersPat();
        BuildDatabase();
        oldCwd = fs::current_path();
        fs::current_path(root);
        rtl::SetFixedToday({2024, 5, 15});
        user.OnFailure([](const std::string &what) { ADD_FAILURE() << what; });
    }
    void TearDown() override
    {
        fs::current_path(oldCwd);
        rtl::ClearFixedToday();
        fs::remove_all(root);
    }

    void WriteFoldersPat()
    {
        std::ofstream out(root / "folders.pat", std::ios::binary);
        out << "[DIR_COUNT=3]\r\n"
            << "1;Cartella di lavoro;WORK\r\nPATH=" << root.string() << "/\r\n"
            << "2;Database e prototipi;PTRN\r\nPATH=" << (root / "pattern").string() << "/\r\n"
            << "3;Impostazioni;DAUX\r\nPATH=" << (root / "ausiliari").string() << "/\r\n";
    }

    void BuildDatabase()
    {
        std::ifstream in(root / "pattern" / "StudioVelmora.sql", std::ios::binary);
        const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Exec(script);
    }

    // Runs SQL on the database file directly, as another program would.
    void Exec(const std::string &sql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(DatabasePath().string().c_str(), &db), SQLITE_OK);
        char *err = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }

    fs::path DatabasePath() const { return root / "pattern" / "StudioVelmora.db"; }
    // Rows of a query on the database file, every value as text ("" for NULL).
    std::vector<std::vector<std::string>> Rows(const std::string &sql) { return QueryFile(DatabasePath(), sql); }

    // A copy of a generated workbook in the test's own folder, in/ (an accessory import writes
    // its log beside it, in Output/).
    fs::path Fixture(const std::string &name)
    {
        const char *dir = std::getenv("ZT_FIXTURES");
        EXPECT_NE(dir, nullptr);
        fs::create_directories(root / "in");
        const fs::path to = root / "in" / name;
        fs::copy_file(fs::path(dir) / name, to, fs::copy_options::overwrite_existing);
        return to;
    }
    // The log of an accessory import, and any log's lines without their CR LF.
    fs::path LogPath(const std::string &name) const { return root / "in" / "Output" / (name + ".LOG"); }
    static std::vector<std::string> LinesOf(const fs::path &log)
    {
        std::vector<std::string> lines;
        std::istringstream in(Slurp(log));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    std::vector<std::string> LogLines(const std::string &name) const { return LinesOf(LogPath(name)); }
    fs::path SettingsPath() const { return root / "ausiliari" / "QNT_StudioVelmora.PRS"; }

    static std::string Slurp(const fs::path &p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void Spit(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }

    fs::path root;
    fs::path oldCwd;
    ui::ScriptedUi user;
};
