/*
 * Checks the two text helpers used in error messages. rtl::SystemErrorText gives an Italian cause
 * for an errno value, with a numbered fallback for values the system does not know.
 * rtl::ReadableText escapes what could not be shown inside a quoted name.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/rtl/errortext.h"

TEST(ErrorText, SystemCausesInItalian)
{
    const struct {
        int errnum;
        const char *text;
    } cases[] = {
        {ENOENT, "file o cartella inesistente"},
        {EACCES, "permesso negato"},
        {EPERM, "permesso negato"},
        {EISDIR, "il percorso indica una cartella, non un file"},
        {ENOTDIR, "una parte del percorso non è una cartella"},
        {ENOSPC, "disco pieno"},
        {EROFS, "file system in sola lettura"},
        {ENAMETOOLONG, "nome del file troppo lungo"},
        {EIO, "errore di lettura o scrittura sul dispositivo"},
        {98765, "errore di sistema n. 98765"},  // none of the system's: no English text either
    };
    for (const auto &c : cases)
        EXPECT_EQ(rtl::SystemErrorText(c.errnum), c.text) << c.errnum;
}

// Control characters and bytes that are not valid UTF-8 become \xHH with upper-case hex digits,
// while valid UTF-8 stays, even U+FFFD. U+0085 arrives as the two bytes C2 85, yet it is written
// as a single escape of its code point, \x85.
TEST(ErrorText, NamesShowTheirControlCharactersAndStrayBytes)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"\x05SummaryInformation", "\\x05SummaryInformation"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"riga\r\nnuova\t\x7F", "riga\\x0D\\x0Anuova\\x09\\x7F"},
        {"Societ\xC3\xA0 \xE2\x82\xAC \xEF\xBF\xBD", "Societ\xC3\xA0 \xE2\x82\xAC \xEF\xBF\xBD"},  // kept as it is
        {"x\xC2\x85y", "x\\x85y"},                            // U+0085, a control character too
        {"cp437 \x82\xFF", "cp437 \\x82\\xFF"},               // no UTF-8
        {"\xC3", "\\xC3"},                                    // a sequence cut short
    };
    for (const auto &c : cases)
        EXPECT_EQ(rtl::ReadableText(c.in), c.out) << c.in;
}
