#pragma once
#include <string>
#include <string_view>

namespace db {

// The cause of a failure SQLite reported, as the user reads it: an Italian phrase chosen by the
// extended result code (a full disk, a read or a write that the disk refused, a file that cannot
// be opened, is damaged or is no database, a database another program holds, a file that can
// only be read, ...). For a statement the database refused, SQLite's own message tells which
// table, column or word: its common forms are put into Italian, any other is kept after the phrase.
std::string ErrorCause(int extendedCode, std::string_view sqliteMessage);

} // namespace db
