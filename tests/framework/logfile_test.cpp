/*
 * Exercises OrvLogFile and OrvLogDatev against real files in a temporary folder. Each test opens a
 * log with BeginFile or Begin, writes lines at a severity, closes it with Close, SetActive(false)
 * or destruction, and then compares the bytes on disk. Errors and warnings are counted, while
 * information and other severities are only written. Every file starts with the header "FILE DELLE
 * ANNOTAZIONI", followed by the title when one is given, and every line ends in CRLF.
 * FileSizeLimit makes writes fail on purpose, and RecordingUi captures the message boxes the log
 * shows.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "export/zt_movimento.h"
#include "framework/logdatev.h"
#include "framework/logfile.h"
#include "platform/rtl/text.h"
#include "testutil.h"

using testutil::TempDir;

namespace {

// The log API takes wide strings, so narrow test paths and texts are widened here.
std::wstring W(const std::string &s) { return rtl::Widen(s); }

// Lowers the size a file of this process may reach, for as long as the object lives.
class FileSizeLimit {
public:
    // The old limit is saved before the soft limit is lowered, so the destructor can put it back.
    // Only rlim_cur changes and the hard limit stays. Ignoring SIGXFSZ matters because the default
    // action of that signal ends the process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
        rlimit lower = old_;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    // Restores both the limit and the handler, so later tests in the same process can write files
    // of any size.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }

private:
    // The limit found at construction, restored on destruction.
    rlimit old_{};
    // The SIGXFSZ handler that was in place before it was set to ignore.
    sighandler_t oldHandler_{};
};

} // namespace

TEST(OrvLogFile, SeveritiesCountsHeaderAndLineLength)
{
    TempDir dir;
    const std::string path = dir.File("IMP_Competenze.LOG");
    // 1024 is the record length, so the 1500-character line below reaches the file as 1024 'x'.
    OrvLogFile log(1024, OrvFile::ModeCreate);
    ASSERT_TRUE(log.BeginFile(W(path).c_str(), L"Competenze"));
    log.WriteAnsiString("(E) Riga 3: Codice cliente mancante => Non importata", OrvLogFile::SeverityError);
    // The wide à lands in the file as the UTF-8 bytes C3 A0.
    log.WriteWideChars(L"(W) Riga 4: Citt\u00E0 sconosciuta => Importata ugualmente", OrvLogFile::SeverityWarning);
    log.WriteChars("nota", 3);                  // written, not counted
    log.WriteString(L"informazione", OrvLogFile::SeverityInformation);
    // Cut to the record length but still counted, which is why warnings reach 2.
    log.WriteChars(std::string(1500, 'x').c_str(), OrvLogFile::SeverityWarning);
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_EQ(log.Warnings(), 2);
    // Closes the file; the counters stay readable.
    log.SetActive(false);
    EXPECT_EQ(log.Errors(), 1); // still readable after closing
    EXPECT_FALSE(log.WriteFailed());
    // With a title, the header is the fixed text, a blank and the title.
    EXPECT_EQ(testutil::ReadBytes(path),
              "FILE DELLE ANNOTAZIONI Competenze\r\n"
              "(E) Riga 3: Codice cliente mancante => Non importata\r\n"
              "(W) Riga 4: Citt\xC3\xA0 sconosciuta => Importata ugualmente\r\n"
              "nota\r\n"
              "informazione\r\n" +
                  std::string(1024, 'x') + "\r\n");
}

// Close removes a log that holds no error or warning; the header and information lines alone do
// not keep it.
TEST(OrvLogFile, CleanLogIsDeletedWhenClosed)
{
    TempDir dir;
    const std::string path = dir.File("IMP_Tempistica.LOG");
    OrvLogFile log(1024, OrvFile::ModeCreate);
    ASSERT_TRUE(log.BeginFile(W(path).c_str(), nullptr));
    log.WriteString(L"solo informazioni", OrvLogFile::SeverityInformation);
    // Until Close the file is on disk with its header and line.
    EXPECT_EQ(testutil::ReadBytes(path), "FILE DELLE ANNOTAZIONI\r\nsolo informazioni\r\n");
    log.Close();
    EXPECT_FALSE(testutil::Exists(path));

    // The next run on the same object starts from zero and a warning keeps its file.
    ASSERT_TRUE(log.Begin(nullptr));
    // A single warning is enough to keep the file at Close.
    log.WriteString(L"(W) attenzione", OrvLogFile::SeverityWarning);
    log.Close();
    EXPECT_TRUE(testutil::Exists(path));
    // Begin reuses the file name given earlier to BeginFile and resets the counters, so this run
    // writes no line and its file is deleted again.
    ASSERT_TRUE(log.Begin(L"di nuovo"));
    EXPECT_EQ(log.Warnings(), 0);
    log.Close();
    EXPECT_FALSE(testutil::Exists(path));

    // A log destroyed while open closes as a plain file: the header keeps it.
    {
        // Destroyed without Close or any line, yet the file stays with only its header.
        OrvLogFile open(1024, OrvFile::ModeCreate);
        ASSERT_TRUE(open.BeginFile(W(path).c_str(), L"aperto"));
    }
    EXPECT_EQ(testutil::ReadBytes(path), "FILE DELLE ANNOTAZIONI aperto\r\n");
}

TEST(OrvLogFile, BeginningAnotherLogClosesTheOpenOne)
{
    TempDir dir;
    OrvLogFile log(1024, OrvFile::ModeCreate);
    ASSERT_TRUE(log.BeginFile(W(dir.File("a.LOG")).c_str(), L"A"));
    log.WriteString(L"(E) errore", OrvLogFile::SeverityError);
    // Without closing first: the old log keeps its lines, the new one gets its own name.
    ASSERT_TRUE(log.BeginFile(W(dir.File("b.LOG")).c_str(), L"B"));
    log.WriteString(L"(W) avviso", OrvLogFile::SeverityWarning);
    log.Close();
    EXPECT_EQ(testutil::ReadBytes(dir.File("a.LOG")), "FILE DELLE ANNOTAZIONI A\r\n(E) errore\r\n");
    EXPECT_EQ(testutil::ReadBytes(dir.File("b.LOG")), "FILE DELLE ANNOTAZIONI B\r\n(W) avviso\r\n");
}

TEST(OrvLogFile, LogThatCannotBeOpenedStillCounts)
{
    testutil::RecordingUi ui;
    TempDir dir;
    // The "manca" subfolder is never created, so the open fails.
    const std::string path = dir.File("manca/IMP_Anagrafiche.LOG");
    OrvLogFile log(1024, OrvFile::ModeCreate);
    log.WriteString(L"prima del nome", OrvLogFile::SeverityError); // no name yet: nothing at all
    EXPECT_EQ(log.Errors(), 0);
    // A failed open returns false and shows exactly one box whose text names the path.
    EXPECT_FALSE(log.BeginFile(W(path).c_str(), L"Anagrafiche"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, L"ERRORE");
    EXPECT_EQ(ui.boxes[0].icon, ui::Icon::None);
    EXPECT_EQ(ui.boxes[0].buttons, ui::Buttons::Ok);
    EXPECT_EQ(ui.boxes[0].text, L"Apertura di " + W(path) + L"\r\n non riuscita");
    // After a failed open, lines are still counted even though nothing reaches disk.
    log.WriteString(L"(E) riga", OrvLogFile::SeverityError);
    log.WriteString(L"(W) riga", OrvLogFile::SeverityWarning);
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_EQ(log.Warnings(), 1);
    EXPECT_FALSE(testutil::Exists(path));
}

TEST(OrvLogFile, FailedWriteIsReportedAndTheNextRunStartsClean)
{
    TempDir dir;
    const std::string first = dir.File("uno.LOG");
    OrvLogFile log(1024, OrvFile::ModeCreate);
    {
        FileSizeLimit limit(200);
        ASSERT_TRUE(log.BeginFile(W(first).c_str(), L"Prima"));
        for (int i = 0; i < 10; ++i)
            log.WriteString(L"(E) Riga " + std::to_wstring(i) + L": " + std::wstring(30, L'e'),
                            OrvLogFile::SeverityError);
        // The file could not take every line: the run knows it, and still counts them all.
        EXPECT_TRUE(log.WriteFailed());
        // Counting goes on for all ten lines even after writing fails.
        EXPECT_EQ(log.Errors(), 10);
        log.Close();
    }
    // The file is kept because it holds errors, and its size stays within the limit.
    EXPECT_TRUE(testutil::Exists(first));
    EXPECT_LE(testutil::ReadBytes(first).size(), 200u);

    // The next run writes and counts again.
    const std::string second = dir.File("due.LOG");
    // The limit is gone once the block ends; BeginFile clears WriteFailed and both counters.
    ASSERT_TRUE(log.BeginFile(W(second).c_str(), L"Seconda"));
    EXPECT_FALSE(log.WriteFailed());
    log.WriteString(L"(W) avviso", OrvLogFile::SeverityWarning);
    EXPECT_EQ(log.Warnings(), 1);
    EXPECT_EQ(log.Errors(), 0);
    log.Close();
    EXPECT_EQ(testutil::ReadBytes(second), "FILE DELLE ANNOTAZIONI Seconda\r\n(W) avviso\r\n");
}

// OrvLogDatev decorates warnings and errors with fields of the movement it was given. The cases
// show the following: a text that already starts with "(E)" is left alone, information is never
// decorated, and with no movement the text is written bare even at severity 2.
TEST(OrvLogDatev, DecoratesWarningsAndErrorsWithTheMovement)
{
    Orv_ZTMovimento full;
    full.originNumber = 7;
    full.hasDocumentDate = true;
    // Arguments are day, month and year, in that order.
    full.documentDate.Set(15, 3, 2024);
    full.documentNumber = L"A12";
    full.amount = 1234.5;
    full.freeText = L"nota";
    full.description = L"Vendita";
    full.hasTaxCode = true;
    full.taxCode = L"RSSMRA80A01H501U";

    Orv_ZTMovimento registration;
    registration.hasRegistrationDate = true;
    registration.registrationDate.Set(1, 2, 2023);
    registration.hasTaxCode = true; // flag without text: an empty code

    Orv_ZTMovimento empty;

    // Each case gives the movement, the text, a numeric severity and the line expected in the
    // file.
    struct Case {
        Orv_ZTMovimento *movement;
        std::wstring text;
        int severity;
        std::string line;
    } cases[] = {
        {&full, L"conto mancante", 1,
         "(W) Mov.Orig.N. 7: conto mancante [DD=15/03/2024|N.A12|IMP=1234.50|nota|Vendita|CF=RSSMRA80A01H501U]"},
        {&full, L"(E) gi\u00E0 marcata", 2, "(E) gi\xC3\xA0 marcata"},
        {&full, L"informazione", 0, "informazione"},
        {&registration, L"x", 2, "(E) x [DR=01/02/2023|CF=]"},
        {&empty, L"niente", 2, "(E) niente "},
        {&empty, L"", 1, "(W)  "},
        {nullptr, L"senza movimento", 2, "senza movimento"},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const std::string path = dir.File("ECONT.LOG");
        // Each case uses a new log on the same file name, so each case overwrites the previous
        // file.
        OrvLogDatev log(1024, OrvFile::ModeCreate, c.movement);
        ASSERT_TRUE(log.BeginFile(W(path).c_str(), nullptr));
        log.WriteString(c.text, c.severity);
        log.WriteAnsiString(rtl::Narrow(c.text), c.severity); // the narrow road gives the same line
        // Severity 0 is never counted; 1 and 2 each count once per write.
        EXPECT_EQ(log.Errors() + log.Warnings(), c.severity == 0 ? 0 : 2);
        log.SetActive(false);
        // The file is compared only for counted severities.
        if (c.severity != 0) {
            EXPECT_EQ(testutil::ReadBytes(path), "FILE DELLE ANNOTAZIONI\r\n" + c.line + "\r\n" + c.line + "\r\n");
        }
    }

    // A decorated line is cut to the record length.
    OrvLogDatev shortLog(16, OrvFile::ModeCreate, &full);
    // SetFileName followed by SetActive(true) opens the log without BeginFile.
    shortLog.SetFileName(dir.File("corto.LOG"));
    shortLog.SetActive(true);
    shortLog.WriteChars("testo lungo", 2);
    // "(E) " is 4 characters and "Mov.Orig.N. " is 12, so the 16-character record stops before the
    // origin number.
    EXPECT_EQ(shortLog.DecoratedLine(), L"(E) Mov.Orig.N. ");
}

// TaxCodeText gives a fixed absent text while hasTaxCode is false. Once the flag is set, it gives
// the code as stored, empty included.
TEST(Orv_ZTMovimento, TaxCodeAndDescriptionTexts)
{
    Orv_ZTMovimento m;
    EXPECT_STREQ(m.TaxCodeText(), L"Cod.Fisc.Assente");
    // A second call returns the same text.
    EXPECT_STREQ(m.TaxCodeText(), L"Cod.Fisc.Assente");
    EXPECT_STREQ(m.Description(), L"");
    m.hasTaxCode = true;
    EXPECT_STREQ(m.TaxCodeText(), L"");
    m.taxCode = L"01234567890";
    m.description = L"Acquisto";
    EXPECT_STREQ(m.TaxCodeText(), L"01234567890");
    EXPECT_STREQ(m.Description(), L"Acquisto");
}
