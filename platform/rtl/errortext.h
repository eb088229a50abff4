#pragma once
#include <string>
#include <string_view>

// What the user reads about a failure the system reports: the cause in Italian, and names read
// from files shown as they are.
namespace rtl {

// The cause of a failed system call from its errno value ("file o cartella inesistente",
// "permesso negato", "disco pieno", ...); a value without a phrase of its own gives
// "errore di sistema n. <value>".
std::string SystemErrorText(int errnum);

// The text with each control character (U+0000-U+001F, U+007F-U+009F) written as \xHH and each
// byte that is not valid UTF-8 as \xHH: a stream, part, sheet or file name read from a file
// shows in a message without a raw control character.
std::string ReadableText(std::string_view utf8);

} // namespace rtl
