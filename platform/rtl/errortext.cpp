/*
 * Turns failures into text for the user: SystemErrorText maps an errno value to an Italian phrase,
 * and ReadableText escapes what cannot be shown raw in a name quoted inside such a message.
 * Neither keeps state.
 */
#include "platform/rtl/errortext.h"

#include <cerrno>
#include <fmt/format.h>

#include "platform/rtl/text.h"

namespace rtl {

std::string SystemErrorText(int errnum)
{
    // Related codes share a phrase (EACCES and EPERM, EMFILE and ENFILE, and others); any other
    // value keeps its number, so 9999 gives "errore di sistema n. 9999".
    switch (errnum) {
    case ENOENT:
        return "file o cartella inesistente";
    case EACCES:
    case EPERM:
        return "permesso negato";
    case EISDIR:
        return "il percorso indica una cartella, non un file";
    case ENOTDIR:
        return "una parte del percorso non è una cartella";
    case ENOSPC:
        return "disco pieno";
    case EDQUOT:
        return "spazio su disco concesso all'utente esaurito";
    case EROFS:
        return "file system in sola lettura";
    case EEXIST:
        return "il file esiste già";
    case ENOTEMPTY:
        return "la cartella non è vuota";
    case ENAMETOOLONG:
        return "nome del file troppo lungo";
    case ELOOP:
        return "troppi collegamenti simbolici nel percorso";
    case EMFILE:
    case ENFILE:
        return "troppi file aperti";
    case EIO:
        return "errore di lettura o scrittura sul dispositivo";
    case EBUSY:
    case ETXTBSY:
        return "file o dispositivo occupato";
    case EXDEV:
        return "il file e la sua destinazione sono su dispositivi diversi";
    case EFBIG:
        return "file troppo grande";
    case ENOMEM:
        return "memoria insufficiente";
    case ESTALE:
        return "file di rete non più disponibile";
    case ENODEV:
    case ENXIO:
        return "dispositivo non disponibile";
    case EINVAL:
        return "operazione non valida su questo file";
    case EAGAIN:
        return "risorsa momentaneamente non disponibile";
    case ETIMEDOUT:
        return "tempo di attesa scaduto";
    case ENOTSUP:
        return "operazione non supportata dal file system";
    default:
        return fmt::format("errore di sistema n. {}", errnum);
    }
}

std::string ReadableText(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const size_t start = i;
        const char32_t cp = DecodeUtf8(utf8, i);
        // A decoded 0xFFFD counts as invalid input unless the bytes consumed were U+FFFD's own
        // three-byte encoding, so a real replacement character in a name passes through unchanged.
        const bool invalid = cp == 0xFFFD && utf8.substr(start, i - start) != "\xEF\xBF\xBD";
        // For invalid input only the byte at start is written. Otherwise a control character
        // becomes its code point in hex: U+0085, two bytes in UTF-8, gives \x85. Anything else is
        // copied byte for byte.
        if (invalid)
            out += fmt::format("\\x{:02X}", static_cast<unsigned char>(utf8[start]));
        else if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
            out += fmt::format("\\x{:02X}", static_cast<unsigned>(cp));
        else
            out.append(utf8, start, i - start);
    }
    return out;
}

} // namespace rtl
