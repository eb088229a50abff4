// rtl's case mapping against Qt's, which the imports and the report used before: the same text
// for every code point and for whole words, and the same results from the runs' own helpers.
#include <gtest/gtest.h>

#include <QString>

#include "app/imports/import_support.h"
#include "app/run/text_case.h"
#include "platform/rtl/casemap.h"

namespace {

// UTF-16 built by hand: Qt's decoder of wide text would drop a leading U+FEFF.
QString Utf16(std::wstring_view text)
{
    QString s;
    for (wchar_t c : text) {
        const char32_t cp = static_cast<char32_t>(c);
        if (QChar::requiresSurrogates(cp)) {
            s.append(QChar(QChar::highSurrogate(cp)));
            s.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            s.append(QChar(static_cast<char16_t>(cp)));
        }
    }
    return s;
}

std::wstring QtUpper(std::wstring_view text) { return Utf16(text).toUpper().toStdWString(); }
std::wstring QtLower(std::wstring_view text) { return Utf16(text).toLower().toStdWString(); }

} // namespace

TEST(CaseMapAsQt, EveryCodePointAlone)
{
    int differences = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const std::wstring one(1, static_cast<wchar_t>(cp));
        const bool upperSame = rtl::UpperCase(one) == QtUpper(one);
        const bool lowerSame = rtl::LowerCase(one) == QtLower(one);
        if ((!upperSame || !lowerSame) && ++differences <= 20)
            ADD_FAILURE() << std::hex << "U+" << static_cast<uint32_t>(cp) << (upperSame ? "" : " upper")
                          << (lowerSame ? "" : " lower");
    }
    EXPECT_EQ(differences, 0);
}

TEST(CaseMapAsQt, WholeWords)
{
    const std::wstring words[] = {
        L"ΟΔΟΣ", L"οδος", L"ΣΊΣΥΦΟΣ Σ ΑΣ", L"Straße FLUẞ", L"ﬁnanziaria ﬀ", L"İzmir ıi",
        L"Società Perché Più", L"ǅemal ǈ ǋ", L"\U00010400\U00010428 中文", L"\uFEFFCodice a\uFEFFb",
        L"ΐΰ ᾳ ᾼ", L"ŉ ǰ", L"",
    };
    for (const std::wstring &w : words) {
        EXPECT_EQ(rtl::UpperCase(w), QtUpper(w));
        EXPECT_EQ(rtl::LowerCase(w), QtLower(w));
    }
}

// The runs' helpers give what their earlier Qt conversion gave, a leading U+FEFF left out.
TEST(CaseMapAsQt, RunHelpersAsBefore)
{
    const std::wstring texts[] = {L"\uFEFFcodice", L"\uFEFF\uFEFFtotale", L"a\uFEFFb", L"Adempimento Più ß",
                                  L"\uFEFF", L""};
    for (const std::wstring &t : texts) {
        const QString before = QString::fromWCharArray(t.data(), static_cast<qsizetype>(t.size()));
        EXPECT_EQ(imports::Upper(t), before.toUpper().toStdWString());
        EXPECT_EQ(imports::Lower(t), before.toLower().toStdWString());
        EXPECT_EQ(run::Upper(t), QString::fromStdWString(t).toUpper().toStdWString());
    }
    EXPECT_EQ(imports::Upper(L"\uFEFFcodice"), L"CODICE");
}
