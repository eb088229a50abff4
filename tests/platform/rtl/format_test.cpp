/*
 * Checks rtl::Format and rtl::FormatW, printf-style templates whose conversions are checked
 * against the argument types. The templates the program uses give the usual printf output. A wrong
 * type, a wrong argument count, a cut-off or %n conversion, a non-integer width or a null template
 * each throws rtl::FormatError.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/format.h"

TEST(Format, TemplatesOfTheProgram)
{
    EXPECT_EQ(rtl::Format("%.8d", 1234), "00001234");
    EXPECT_EQ(rtl::Format("IMP=%.2f", 1234.5), "IMP=1234.50");
    EXPECT_EQ(rtl::Format("Riga %d: %s", 7, std::string("D'Amico")), "Riga 7: D'Amico");
    EXPECT_EQ(rtl::Format("%s importato regolarmente", "Competenze"), "Competenze importato regolarmente");
    // %-4s pads ab on the right to four characters, and %% is a literal percent sign. %5.1f turns
    // 2.25, which is exact in binary, into 2.2, right-aligned in five characters.
    EXPECT_EQ(rtl::Format("(%c) %-4s|%5.1f%%", 'E', "ab", 2.25), "(E) ab  |  2.2%");
    EXPECT_EQ(rtl::Format("%*d", 4, 7), "   7");
    EXPECT_EQ(rtl::Format("%ld %zu %lld", 1L, size_t(2), -3LL), "1 2 -3");
    EXPECT_EQ(rtl::Format("Attivit\xC3\xA0 %s", "pi\xC3\xB9"), "Attivit\xC3\xA0 pi\xC3\xB9");
    // A null char pointer given for %s prints (null) instead of failing.
    EXPECT_EQ(rtl::Format("%s", static_cast<const char *>(nullptr)), "(null)");

    EXPECT_EQ(rtl::FormatW(L"Impossibile creare:\r\n%s", L"/a/b"), L"Impossibile creare:\r\n/a/b");
    EXPECT_EQ(rtl::FormatW(L"%s\r\nNome di oggetto non trovato!", std::wstring(L"W\u00D6RK")),
              L"W\u00D6RK\r\nNome di oggetto non trovato!");
    EXPECT_EQ(rtl::FormatW(L"Errori (%d) e/o Warnings(%d) %.3f", 2, 0, 0.5), L"Errori (2) e/o Warnings(0) 0.500");
}

TEST(Format, MismatchedConversionIsAProgrammingError)
{
    EXPECT_THROW(rtl::Format("%d", "text"), rtl::FormatError);
    EXPECT_THROW(rtl::Format("%s", 12), rtl::FormatError);
    EXPECT_THROW(rtl::Format("%f", 12), rtl::FormatError);
    EXPECT_THROW(rtl::Format("%d", 1.5), rtl::FormatError);
    EXPECT_THROW(rtl::Format("%d %d", 1), rtl::FormatError);       // too few arguments
    EXPECT_THROW(rtl::Format("%d", 1, 2), rtl::FormatError);        // too many
    EXPECT_THROW(rtl::Format("%d%", 1), rtl::FormatError);          // cut-off conversion
    EXPECT_THROW(rtl::Format("%n", 1), rtl::FormatError);           // never writes through a pointer
    EXPECT_THROW(rtl::Format("%*d", 1.0, 2), rtl::FormatError);     // width must be an integer
    EXPECT_THROW(rtl::Format(nullptr), rtl::FormatError);
    EXPECT_THROW(rtl::FormatW(L"%d", L"wide"), rtl::FormatError);
    // The error is the library's own kind, so generic handlers catch it too.
    EXPECT_THROW(rtl::Format("%s", 1), fmt::format_error);
}
