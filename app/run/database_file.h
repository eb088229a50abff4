#pragma once
// What a run that stored data owes the office's backup, which copies the database file alone:
// that file itself holds what the run stored, not only the database's write-ahead log beside it.
class OrvSQLite_DBUtils;
class RunHost;

namespace run {

// Copies the database's write-ahead log into the database file, after a run's commits. When the
// copy fails (a full disk, a file made read-only while the program runs), the memo and the log
// (a warning, so that the log is kept) say that the data are stored but the database file could
// not be updated, and that its "-wal" file must stay beside it until the program can write the
// file again. False in that case.
bool UpdateDatabaseFile(OrvSQLite_DBUtils &db, RunHost &host);

} // namespace run
