// What a failed load or save tells the user: the cause in Italian, never the system's or a
// library's English, and the names it quotes without raw control characters.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "xlsx_helpers.h"

namespace {

namespace fs = std::filesystem;

bool HasControlCharacter(const std::string &text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

TEST(ErrorTexts, ALoadThatFailsSaysWhyInItalian)
{
    auto dir = testutil::ScratchDir("error_texts_load");
    fs::create_directories(dir / "cartella.xls");
    fs::create_directories(dir / "cartella.xlsx");
    const std::string kinds = testutil::ReadFile(testutil::Fixture("xlsx_kinds.xlsx"));
    testutil::WriteFile(dir / "troncato.xlsx", kinds.substr(0, kinds.size() / 2));
    const struct {
        std::string path;
        const char *cause;  // the end of the error text
    } cases[] = {
        {(dir / "manca.xls").string(), ": file o cartella inesistente"},
        {(dir / "manca.xlsx").string(), "file non trovato o non leggibile (file o cartella inesistente)"},
        {(dir / "cartella.xls").string(), ": il percorso indica una cartella, non un file"},
        {(dir / "cartella.xlsx").string(), "file non leggibile (il percorso indica una cartella, non un file)"},
        {(dir / "troncato.xlsx").string(), "archivio zip danneggiato o troncato (non è un archivio zip)"},
        {testutil::Fixture("xlsx_badcrc.xlsx"),
         "la parte xl/worksheets/sheet1.xml è danneggiata (CRC non corrispondente)"},
        {testutil::Fixture("xlsx_badxml.xlsx"),
         "la parte xl/workbook.xml non è XML valido (tag di apertura non valido alla posizione 323)"},
        // The sheet's name holds U+0005.
        {testutil::Fixture("xls_sheet_past_end.xls"),
         "il foglio \"Dati\\x05Uno\" inizia oltre la fine del flusso (0x7FFFFFF0)"},
    };
    for (const auto &c : cases) {
        SpreadsheetBookPtr book(CreateBookForPath(rtl::Widen(c.path)));
        ASSERT_TRUE(book);
        EXPECT_FALSE(book->LoadFile(rtl::Widen(c.path))) << c.path;
        const std::string error = rtl::Narrow(book->ErrorText());
        EXPECT_TRUE(error.ends_with(c.cause)) << error;
        EXPECT_FALSE(HasControlCharacter(error)) << error;
    }
    fs::remove_all(dir);
}

TEST(ErrorTexts, ASaveThatFailsSaysWhyInItalian)
{
    auto dir = testutil::ScratchDir("error_texts_save");
    fs::create_directories(dir / "occupato.xls");
    fs::create_directories(dir / "occupato.xlsx");
    const struct {
        const char *fixture, *target, *cause;
    } cases[] = {
        {"xls_values.xls", "occupato.xls",
         "impossibile sostituire il file con quello temporaneo (il percorso indica una cartella, non un file)"},
        {"xlsx_kinds.xlsx", "occupato.xlsx",
         "impossibile sostituire il file con quello temporaneo (il percorso indica una cartella, non un file)"},
        {"xls_values.xls", "manca/nuovo.xls", "(file o cartella inesistente)"},
        {"xlsx_kinds.xlsx", "manca/nuovo.xlsx", "(file o cartella inesistente)"},
    };
    for (const auto &c : cases) {
        const std::wstring source = rtl::Widen(testutil::Fixture(c.fixture));
        SpreadsheetBookPtr book(CreateBookForPath(source));
        ASSERT_TRUE(book->LoadFile(source)) << c.fixture;
        EXPECT_FALSE(book->SaveFile(rtl::Widen((dir / c.target).string()))) << c.target;
        const std::string error = rtl::Narrow(book->ErrorText());
        EXPECT_TRUE(error.starts_with("Impossibile salvare il file \"" + (dir / c.target).string() + "\": ")) << error;
        EXPECT_TRUE(error.ends_with(c.cause)) << error;
    }
    fs::remove_all(dir);
}

TEST(ErrorTexts, ASheetNameRefusedIsShownReadably)
{
    SpreadsheetBookPtr book(CreateXlsxBook());
    EXPECT_EQ(book->InsertSheetAt(0, L"Riga\nDue"), nullptr);
    EXPECT_EQ(book->ErrorText(), L"Il nome del foglio \"Riga\\x0ADue\" contiene un carattere non ammesso ([ ] : * ? / \\)");
}

} // namespace
