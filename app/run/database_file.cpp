/*
 * Checkpoints the SQLite write-ahead log into the database file. When the checkpoint fails, the
 * host's memo and log both get a warning naming the file, the cause and the "-wal" file that must
 * stay beside it, and false is returned.
 */
#include "app/run/database_file.h"

#include <filesystem>

#include "app/run/run_host.h"
#include "framework/sqlite_dbutils.h"
#include "platform/rtl/format.h"
#include "platform/rtl/text.h"

namespace run {

bool UpdateDatabaseFile(OrvSQLite_DBUtils &db, RunHost &host)
{
    if (db.Checkpoint())
        return true;
    const std::wstring file = rtl::Widen(std::filesystem::path(db.Connection().Path()).filename().string());
    const std::wstring cause = rtl::Widen(db.Connection().LastCause());
    const std::wstring said = rtl::FormatW(
        L"ATTENZIONE: i dati sono stati memorizzati, ma il file del database %s non è stato aggiornato: %s.\n"
        L"Il file %s-wal, che li contiene, deve restare accanto a %s finché il programma non potrà di nuovo "
        L"scrivere il file: una copia del solo %s non contiene questi dati.",
        file.c_str(), cause.c_str(), file.c_str(), file.c_str(), file.c_str());
    host.Memo(said);
    std::wstring line = said;
    // A log line is one line, so each line break of the memo text becomes a space.
    for (wchar_t &c : line)
        if (c == L'\n')
            c = L' ';
    host.Log(kWarning, line);
    return false;
}

} // namespace run
