/*
 * Turns a SQLite failure into an Italian phrase of its cause. ErrorCause chooses by the primary
 * code. Disk I/O failures go to DiskCause, which reads the full extended code to tell a read from
 * a write. Constraint failures, generic errors, misuse and every unlisted code go to
 * StatementCause. StatementCause rewrites SQLite's English message when it starts with a known
 * form; otherwise it wraps the message whole in parentheses.
 */
#include "platform/database/error_cause.h"

#include <sqlite3.h>

namespace db {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// SQLite's message for a statement it refused, in Italian where its form is a common one.
std::string StatementCause(std::string_view message)
{
    struct Form {
        std::string_view english, italian;
    };
    static constexpr Form kPrefixes[] = {
        {"no such table: ", "tabella inesistente: "},
        {"no such column: ", "colonna inesistente: "},
        {"no such index: ", "indice inesistente: "},
        {"no such function: ", "funzione inesistente: "},
        {"UNIQUE constraint failed: ", "valore già presente in una colonna a valori unici: "},
        {"NOT NULL constraint failed: ", "valore mancante in una colonna obbligatoria: "},
        {"CHECK constraint failed: ", "valore non ammesso dal controllo: "},
        {"FOREIGN KEY constraint failed", "riferimento a una riga inesistente"},
    };
    // The first matching prefix wins, and the rest of the message (the names) is kept as written:
    // "no such column: nome" becomes "colonna inesistente: nome".
    for (const Form &f : kPrefixes)
        if (StartsWith(message, f.english))
            return std::string(f.italian) + std::string(message.substr(f.english.size()));
    // "table X already exists", "table X has no column named Y", "near \"X\": syntax error"
    if (StartsWith(message, "table ") || StartsWith(message, "index ")) {
        // "table " and "index " are both six characters long, so substr(6) skips either one:
        // "table clienti already exists" gives rest "clienti already exists", which becomes "la
        // tabella clienti esiste già".
        const bool table = StartsWith(message, "table ");
        const std::string_view rest = message.substr(6);
        if (const size_t at = rest.find(" already exists"); at != std::string_view::npos)
            return std::string(table ? "la tabella " : "l'indice ") + std::string(rest.substr(0, at)) + " esiste già";
        constexpr std::string_view kNoColumn = " has no column named ";
        // Only a table has the "has no column named" form; an index message that matches neither
        // form falls through to the generic wrap.
        if (const size_t at = rest.find(kNoColumn); table && at != std::string_view::npos)
            return "la tabella " + std::string(rest.substr(0, at)) + " non ha la colonna " +
                   std::string(rest.substr(at + kNoColumn.size()));
    }
    if (StartsWith(message, "near ")) {
        // The quoted token keeps its quotes: "near \"X\": syntax error" keeps the text from index
        // 5 up to the colon, which is "\"X\"".
        if (const size_t at = message.find(": syntax error"); at != std::string_view::npos)
            return "errore di sintassi vicino a " + std::string(message.substr(5, at - 5));
    }
    if (message == "incomplete input")
        return "istruzione SQL incompleta";
    // A message that matches no known form is kept whole, so no detail is lost.
    return "istruzione rifiutata dal database (" + std::string(message) + ")";
}

// The phrase of a disk's failure: the extended code tells a read from a write.
const char *DiskCause(int extendedCode)
{
    // Cases are chosen by extended code; an I/O code not listed here gets the phrase that names
    // neither reading nor writing.
    switch (extendedCode) {
    case SQLITE_IOERR_READ:
    case SQLITE_IOERR_SHORT_READ:
        return "errore di lettura sul disco";
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_DIR_FSYNC:
    case SQLITE_IOERR_TRUNCATE:
        return "errore di scrittura sul disco";
    case SQLITE_IOERR_NOMEM:
        return "memoria insufficiente";
    default:
        return "errore di lettura o scrittura sul disco";
    }
}

} // namespace

std::string ErrorCause(int extendedCode, std::string_view sqliteMessage)
{
    // The low 8 bits of an extended result code are its primary code: SQLITE_IOERR_READ masks to
    // SQLITE_IOERR, which then goes to DiskCause with the full code.
    switch (extendedCode & 0xFF) {
    case SQLITE_FULL:
        return "il disco è pieno";
    case SQLITE_IOERR:
        return DiskCause(extendedCode);
    case SQLITE_CANTOPEN:
        return "il file del database non può essere aperto";
    case SQLITE_CORRUPT:
        return "il file del database è danneggiato";
    case SQLITE_NOTADB:
        return "il file non è un database";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "il database è in uso da un altro programma";
    case SQLITE_READONLY:
        return "il file del database può essere solo letto";
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "accesso al file del database negato";
    case SQLITE_NOMEM:
        return "memoria insufficiente";
    case SQLITE_NOLFS:
        return "il file del database è troppo grande per il disco";
    case SQLITE_PROTOCOL:
        return "il blocco del file del database non è riuscito";
    case SQLITE_INTERRUPT:
    case SQLITE_ABORT:
        return "operazione interrotta";
    case SQLITE_TOOBIG:
        return "testo o dato troppo grande per il database";
    case SQLITE_SCHEMA:
        return "la struttura del database è cambiata durante l'operazione";
    case SQLITE_MISMATCH:
        return "tipo di dato non ammesso dalla colonna";
    case SQLITE_RANGE:
        return "parametro dell'istruzione fuori intervallo";
    case SQLITE_CONSTRAINT:
    case SQLITE_ERROR:
    case SQLITE_MISUSE:
    // For these codes the detail is only in the message text, so the message is parsed; a code not
    // listed above also lands here.
    default:
        return StatementCause(sqliteMessage);
    }
}

} // namespace db
