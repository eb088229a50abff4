/*
 * Checks the Windows-1252 helpers. Every defined byte maps to a code point and back, and no other
 * code point below U+10000 can be encoded. Text conversion puts one space for each character it
 * cannot carry and reports whether it did so.
 */
#include <gtest/gtest.h>

#include "platform/rtl/windows1252.h"

TEST(Windows1252, EveryDefinedByteRoundTripsAndNothingElseHasOne)
{
    int defined = 0;
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = rtl::Windows1252Char(static_cast<unsigned char>(b));
        // Windows1252Char returns 0 for an undefined byte, so 0 stands for a character only when
        // it comes from byte 0. 251 is the 256 bytes less the five undefined ones.
        if (b != 0 && cp == 0)
            continue;
        ++defined;
        EXPECT_EQ(rtl::Windows1252Byte(cp), b) << b;
    }
    EXPECT_EQ(defined, 251);
    int encodable = 0;
    for (char32_t cp = 0; cp < 0x10000; ++cp)
        encodable += rtl::Windows1252Byte(cp) >= 0;
    EXPECT_EQ(encodable, 251);
}

TEST(Windows1252, TextBothWays)
{
    struct Case {
        std::string utf8;
        std::string bytes;
        bool replaced;
    } cases[] = {
        {"Per\xC3\xB9 n\xC2\xB0 5", "Per\xF9 n\xB0 5", false},
        {"\xE2\x82\xAC D\xE2\x80\x99" "Amico \xC5\xBD", "\x80 D\x92" "Amico \x8E", false},
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", " \xF3" "d ", true},        // Polish letters outside it
        {"a\xF0\x9F\x98\x80" "b", "a b", true},                     // one blank for one character
        {"a\xFF" "b", "a b", true},                                  // invalid UTF-8
        {"", "", false},
    };
    for (const auto &c : cases) {
        // Starting from the opposite value proves that ToWindows1252 sets the flag either way.
        bool replaced = !c.replaced;
        EXPECT_EQ(rtl::ToWindows1252(c.utf8, &replaced), c.bytes) << c.utf8;
        EXPECT_EQ(replaced, c.replaced) << c.utf8;
        if (!c.replaced) {
            EXPECT_EQ(rtl::FromWindows1252(c.bytes), c.utf8) << c.utf8;
        }
    }
    // Undefined bytes decode to a space.
    EXPECT_EQ(rtl::FromWindows1252("a\x81" "b\x9D"), "a b ");
}
