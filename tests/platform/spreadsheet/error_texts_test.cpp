// What a failed load or save tells the user: the cause in Italian, never the system's or a
// library's English, and the names it quotes without raw control characters.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "xlsx_helpers.h"

namespace {

namespace fs = std::filesystem;

// Looks only at bytes below 0x20 and at 0x7F, so a control character above U+007F in UTF-8 is not
// seen here.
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
    // Half of a valid .xlsx, so the end of the zip archive is missing.
    testutil::WriteFile(dir / "troncato.xlsx", kinds.substr(0, kinds.size() / 2));
    // The .xls cases end with a colon and the cause, the .xlsx ones with a description and the
    // cause in parentheses. Each row therefore holds only the end of the message.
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
        // LoadFile reports failure by returning false and leaves the message for ErrorText.
        EXPECT_FALSE(book->LoadFile(rtl::Widen(c.path))) << c.path;
        const std::string error = rtl::Narrow(book->ErrorText());
        // Only the end is compared, since the text starts with the path of the scratch folder.
        EXPECT_TRUE(error.ends_with(c.cause)) << error;
        // The fixture whose sheet name holds U+0005 gives this check its point, since that
        // character must appear as \x05.
        EXPECT_FALSE(HasControlCharacter(error)) << error;
    }
    fs::remove_all(dir);
}

// Writes every refused content, and then each workbook, under all five names, so the outcome
// depends on the bytes and never on the extension. LoadFile and LoadFileForReading must refuse
// with identical text.
TEST(ErrorTexts, AFileIsRefusedForWhatItsBytesAreWhateverItsName)
{
    // Each kind of bytes under names of either kind, of neither and with a control character:
    // one refusal for all of them; a workbook is read as what it is.
    auto dir = testutil::ScratchDir("error_texts_bytes");
    fs::create_directories(dir / "Export xlsx");
    // Two names with an extension of either kind, one with neither, one without an extension
    // inside a folder whose name mentions xlsx, and one holding U+0001.
    const char *const names[] = {"libro.xls", "libro.xlsx", "libro.txt", "Export xlsx/libro", "libro\x01.xls"};
    const std::string xls = testutil::ReadFile(testutil::Fixture("xls_values.xls"));
    const std::string xlsx = testutil::ReadFile(testutil::Fixture("xlsx_kinds.xlsx"));
    auto fixture = [](const char *name) { return testutil::ReadFile(testutil::Fixture(name)); };
    const char *const noWorkbook = "il file è un archivio zip ma non una cartella di lavoro .xlsx";
    const char *const neither = "il file non è una cartella di lavoro .xls o .xlsx";
    // Both short prefixes of a workbook, four and three bytes, are refused as neither kind, just
    // like text and an empty file.
    const struct {
        const char *what;
        std::string bytes;
        const char *cause;
    } refused[] = {
        {"a word-processing document's package", fixture("zip_document.xlsx"), noWorkbook},
        {"a zip archive of a text file", fixture("zip_plain.xlsx"), noWorkbook},
        {"an .xlsx workbook cut in half", xlsx.substr(0, xlsx.size() / 2),
         "archivio zip danneggiato o troncato (non è un archivio zip)"},
        {"a password-protected workbook", fixture("encrypted_package.xlsx"),
         "il file è un documento protetto da password (cifrato)"},
        {"a compound file without a workbook", fixture("compound_without_workbook.xls"),
         "Il file composto non contiene il flusso Workbook di una cartella di lavoro Excel"},
        {"an .xls workbook cut after its header", xls.substr(0, 512),
         "Il file composto OLE2 è danneggiato o troncato: il suo indice non si legge"},
        {"an Excel 2.x workbook", std::string("\x09\x00\x04\x00\x02\x00\x10\x00", 8),
         "Formato Excel non supportato: file di Excel 2.x-4.x (BIFF2-BIFF4); salvarlo come Excel 97-2003"},
        {"text", "Cliente;Importo\n", neither},
        {"an empty file", "", neither},
        {"the first bytes of an .xls workbook", xls.substr(0, 4), neither},
        {"the first bytes of an .xlsx workbook", xlsx.substr(0, 3), neither},
    };
    for (const auto &c : refused) {
        for (const char *name : names) {
            SCOPED_TRACE(testing::Message() << c.what << " named " << name);
            const fs::path path = dir / name;
            // The same path is written again for each content, so there is one file per name.
            testutil::WriteFile(path, c.bytes);
            const std::wstring wide = rtl::Widen(path.string());
            // Two books for the same file, one per loading call, so the second call cannot see
            // state left by the first.
            SpreadsheetBookPtr book(CreateBookForPath(wide)), reading(CreateBookForPath(wide));
            ASSERT_TRUE(book && reading);
            EXPECT_FALSE(book->LoadFile(wide));
            std::string quoted = path.string();
            // The message shows U+0001 as \x01, so the expected text escapes it the same way.
            if (const size_t control = quoted.find('\x01'); control != std::string::npos)
                quoted.replace(control, 1, "\\x01");
            EXPECT_EQ(rtl::Narrow(book->ErrorText()), "Impossibile leggere il file \"" + quoted + "\": " + c.cause);
            EXPECT_FALSE(reading->LoadFileForReading(wide));
            EXPECT_EQ(reading->ErrorText(), book->ErrorText());
        }
    }
    const struct {
        std::string bytes;
        SpreadsheetBook::Kind kind;
    } workbooks[] = {{xls, SpreadsheetBook::Kind::Xls}, {xlsx, SpreadsheetBook::Kind::Xlsx}};
    for (const auto &w : workbooks) {
        for (const char *name : names) {
            SCOPED_TRACE(testing::Message() << "a workbook of kind " << static_cast<int>(w.kind) << " named " << name);
            const fs::path path = dir / name;
            testutil::WriteFile(path, w.bytes);
            const std::wstring wide = rtl::Widen(path.string());
            SpreadsheetBookPtr book(CreateBookForPath(wide)), reading(CreateBookForPath(wide));
            // The kind is chosen after the file is written and follows its bytes, even for
            // libro.txt and for the name without an extension.
            EXPECT_EQ(book->BookKind(), w.kind);
            EXPECT_TRUE(book->LoadFile(wide)) << rtl::Narrow(book->ErrorText());
            EXPECT_TRUE(reading->LoadFileForReading(wide)) << rtl::Narrow(reading->ErrorText());
        }
    }
    fs::remove_all(dir);
}

// A target that is a folder fails at the final rename, and one inside a missing folder fails when
// the temporary is made. Both messages give the cause in Italian after the quoted path.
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
        // Loading a fixture first gives the book something to save.
        ASSERT_TRUE(book->LoadFile(source)) << c.fixture;
        EXPECT_FALSE(book->SaveFile(rtl::Widen((dir / c.target).string()))) << c.target;
        const std::string error = rtl::Narrow(book->ErrorText());
        // The message begins with the full target path, quoted, followed by a colon.
        EXPECT_TRUE(error.starts_with("Impossibile salvare il file \"" + (dir / c.target).string() + "\": ")) << error;
        EXPECT_TRUE(error.ends_with(c.cause)) << error;
    }
    fs::remove_all(dir);
}

TEST(ErrorTexts, ASheetNameRefusedIsShownReadably)
{
    SpreadsheetBookPtr book(CreateXlsxBook());
    // A sheet name with a newline is refused with nullptr, and the message shows the newline as
    // \x0A.
    EXPECT_EQ(book->InsertSheetAt(0, L"Riga\nDue"), nullptr);
    EXPECT_EQ(book->ErrorText(), L"Il nome del foglio \"Riga\\x0ADue\" contiene un carattere non ammesso ([ ] : * ? / \\)");
}

} // namespace
