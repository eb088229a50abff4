// What an import refuses never costs the office its data: a wrong, declined or unreadable
// workbook, a missing required table, a database that another program holds or that cannot be
// written leave every stored table exactly as it was, the memo and the log say so, and the run
// fails, so that the wizard does not go on as after an import.
#include "app/support/import_runs.h"
#include "framework/sqlite_dbutils.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "readonly_file.h"

using ui::Answer;
using Lines = std::vector<std::string>;

namespace {
const char *const kNotWorkbook = "-";  // a file that is no workbook
const std::string kUnchanged = " NON importato: i dati già memorizzati non sono stati modificati";
const std::string kBusy = "Il database è in uso da un altro programma.";
const std::wstring kNothingChanged = L"Importazione non eseguita: i dati memorizzati non sono stati modificati.";
const std::string kNoTimes = "File con i tempi di lavoro: nessuna riga riporta un tempo di lavoro (colonna I, in ore o "
                             "minuti) o un costo: il file non è un file dei tempi di lavoro";
const std::string kNoDates = "File delle date di aggiornamento: nessuna riga riporta un codice cliente e una data di "
                             "aggiornamento validi: il file non è un file delle date di aggiornamento";

struct Kind {
    AccessoryFile item;
    const char *log;
    const char *title;
    const char *summary;
};
const Kind kMaster{kAccessoryMasterData, "IMP_Anagrafiche", "FASE DI IMPORTAZIONE ANAGRAFICHE", "File delle Anagrafiche"};
const Kind kFees{kAccessoryFees, "IMP_Competenze", "FASE DI IMPORTAZIONE COMPETENZE", "File delle competenze"};
const Kind kTimes{kAccessoryWorkingTimes, "IMP_Tempistica", "FASE DI IMPORTAZIONE TEMPI DEDICATI", "File con i tempi di lavoro"};
const Kind kDates{kAccessoryUpdateDates, "IMP_DateAggiornamento", "FASE DI IMPORTAZIONE DATE DI AGGIORNAMENTO",
                  "File delle date di aggiornamento"};

std::string Header(const Kind &k) { return std::string("FILE DELLE ANNOTAZIONI ") + k.title; }
// What a run says of a workbook it cannot open: the file, and the cause the loader gives for it.
std::string OpenFailed(const fs::path &file, const std::string &separator)
{
    const std::wstring path = rtl::Widen(file.string());
    SpreadsheetBookPtr book(CreateBookForPath(path));
    EXPECT_FALSE(book && book->LoadFileForReading(path));
    return "Apertura file di importazione fallita" + separator + "File: " + file.string() + separator +
           (book ? rtl::Narrow(book->ErrorText()) : std::string());
}
std::string NotImported(const Kind &k) { return k.summary + kUnchanged; }
Lines WithWarnings(const Kind &k, int errors, int warnings)
{
    return {std::string("Importazione ") + k.summary + " CON ERRORI",
            "Si sono verificati Errori (" + std::to_string(errors) + ") e/o Warnings(" + std::to_string(warnings) + ")"};
}
Lines WithErrors(const Kind &k, int errors) { return WithWarnings(k, errors, 0); }
// The working-times workbook read as update dates: column C holds names, not dates.
Lines TimesAsDatesLog()
{
    Lines log{Header(kDates)};
    for (int row = 4; row <= 14; ++row)
        log.push_back("(E) Riga " + std::to_string(row) +
                      (row == 6 ? ": Codice cliente mancante" : ": Manca la data di aggiornamento (oppure non è numerica)") +
                      " => Non importata");
    log.push_back(kNoDates);
    for (const std::string &line : WithErrors(kDates, 12))
        log.push_back(line);
    log.push_back(NotImported(kDates));
    return log;
}
} // namespace

class RefusedImportTest : public ImportRunKindTest {
protected:
    void SetUp() override
    {
        ImportRunKindTest::SetUp();
            // What the office has imported before: the rows at stake.
        RunAccessory(kAccessoryMasterData, Fixture(Name("imp_anagrafiche")));
        RunAccessory(kAccessoryFees, Fixture(Name("imp_competenze")));
        RunAccessory(kAccessoryWorkingTimes, Fixture(Name("imp_tempistica")));
        RunAccessory(kAccessoryUpdateDates, Fixture(Name("imp_date")));
        ASSERT_EQ(Rows("SELECT count(*) FROM Anagrafiche")[0][0], "4");
        ASSERT_EQ(Rows("SELECT count(*) FROM DateAggiornamento")[0][0], "5");
        notWorkbook = root / "in" / "non un foglio.xls";
        Spit(notWorkbook, "non sono un foglio di calcolo\r\n");
    }

    struct Case {
        const char *what;
        const Kind &kind;
        const char *file;                   // a fixture's stem, or kNotWorkbook
        std::function<void()> setup, undo;  // around the run, outside what is compared
        std::vector<std::tuple<std::wstring, Answer, std::wstring>> boxes;
        Lines memo;                         // the memo after the run
        Lines log;                          // the run's log; empty: no log file left
        bool logLeftOpen = false;           // the run stopped short of its end
    };

    void Check(const Case &c)
    {
        SCOPED_TRACE(c.what);
        host.CloseLog(); // as the next run's opening would
        for (const Kind *k : {&kMaster, &kFees, &kTimes, &kDates})
            fs::remove(LogPath(k->log));
        const fs::path file = c.file == kNotWorkbook ? notWorkbook : Fixture(Name(c.file));
        if (c.setup)
            c.setup();
        const auto before = Snapshot();
        for (const auto &[caption, answer, text] : c.boxes)
            user.ExpectBox(caption, answer, text);
        const bool ran = RunAccessory(c.kind.item, file);

        EXPECT_EQ(Snapshot(), before);
        // The memo holds what the run said.
        EXPECT_EQ(Memo(), c.memo);
        if (c.log.empty())
            EXPECT_FALSE(fs::exists(LogPath(c.kind.log)));
        else
            EXPECT_EQ(LogLines(c.kind.log), c.log);
        // Whatever it says, a run that stored nothing does not let the wizard go on; one that
        // reached its end closed its log, a complete account.
        EXPECT_FALSE(ran);
        EXPECT_EQ(host.logOpen, c.logLeftOpen);
        EXPECT_FALSE(host.busy);
        EXPECT_EQ(user.Verify(), "");
        if (c.undo)
            c.undo();
    }

    // Another program writing to the database for longer than the wait for it.
    std::function<void()> HoldDatabase()
    {
        return [this] {
            ASSERT_EQ(sqlite3_open((root / "pattern" / "StudioVelmora.db").string().c_str(), &holder_), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(holder_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
            ASSERT_TRUE(db->Connection().Execute("PRAGMA busy_timeout=50"));
        };
    }
    std::function<void()> ReleaseDatabase()
    {
        return [this] {
            sqlite3_exec(holder_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(holder_);
            holder_ = nullptr;
        };
    }

    // A table prototype of the working folder replaced by another text, and put back.
    std::function<void()> ReplacePrototype(const char *file, std::string text)
    {
        return [this, file, text = std::move(text)] {
            prototype = Slurp(root / "pattern" / file);
            Spit(root / "pattern" / file, text);
        };
    }
    std::function<void()> RestorePrototype(const char *file)
    {
        return [this, file] { Spit(root / "pattern" / file, prototype); };
    }

    Case Busy(const Kind &k, const char *file)
    {
        return {"database in uso", k, file, HoldDatabase(), ReleaseDatabase(),
                {{L"Errore!", Answer::Ok, rtl::Widen(kBusy) + L"\r\n" + kNothingChanged}},
                {NotImported(k)}, {Header(k), kBusy, NotImported(k)}};
    }

    fs::path notWorkbook; // a file that is no workbook, named .xls
    std::string prototype; // a table prototype a case replaces
    sqlite3 *holder_ = nullptr;
};

TEST_P(RefusedImportTest, TheStoredTablesStayAsTheyWere)
{
    const Case cases[] = {
        {"intestazione errata", kMaster, "imp_anagrafiche_intestazioni", {}, {},
         {{L"Errore!", Answer::Ok, L"ERRORE NELLA RILEVAZIONE DELLE INTESTAZIONI"}},
         {WithErrors(kMaster, 1)[0], WithErrors(kMaster, 1)[1], "Controlla il file LOG", NotImported(kMaster)},
         {Header(kMaster), "ERRORE NELLA RILEVAZIONE DELLE INTESTAZIONI", WithErrors(kMaster, 1)[0],
          WithErrors(kMaster, 1)[1], NotImported(kMaster)}},
        {"colonna mancante", kMaster, "imp_anagrafiche_9col", {}, {},
         {{L"Errore!", Answer::Ok, L"COLONNE TROVATE SUL FILE: 9, COLONNE ATTESE 10"}},
         {WithErrors(kMaster, 1)[0], WithErrors(kMaster, 1)[1], "Controlla il file LOG", NotImported(kMaster)},
         {Header(kMaster), "COLONNE TROVATE SUL FILE: 9, COLONNE ATTESE 10", WithErrors(kMaster, 1)[0],
          WithErrors(kMaster, 1)[1], NotImported(kMaster)}},
        // Declined: nothing to log, and no "importato regolarmente" either.
        {"colonne in più, risposta No", kMaster, "imp_anagrafiche_11col", {}, {},
         {{L"Attenzione", Answer::No,
           L"COLONNE TROVATE SUL FILE: 11, COLONNE ATTESE 10\r\nSei sicuro di caricare un file Clienti/Operatori/Mandati?"}},
         {NotImported(kMaster)}, {}},
        {"non è un foglio", kMaster, kNotWorkbook, {}, {},
         {{L"Errore!", Answer::Ok, rtl::Widen(OpenFailed(notWorkbook, "\r\n"))}}, {OpenFailed(notWorkbook, " - ")}, {}},
        {"non è un elenco competenze", kFees, "imp_competenze_errata", {}, {},
         {{L"Errore!", Answer::Ok, L"NON STAI CARICANDO UN FOGLIO COMPETENZE!"}},
         {WithErrors(kFees, 1)[0], WithErrors(kFees, 1)[1], "Controlla il file LOG", NotImported(kFees)},
         {Header(kFees), "(E)Nelle prime righe del foglio in caricamento non compare la parola 'Ordinamento'",
          WithErrors(kFees, 1)[0], WithErrors(kFees, 1)[1], NotImported(kFees)}},
        {"non è un foglio", kFees, kNotWorkbook, {}, {},
         {{L"Errore!", Answer::Ok, rtl::Widen(OpenFailed(notWorkbook, "\r\n"))}}, {OpenFailed(notWorkbook, " - ")}, {}},
        // No start row: the run stops at once, its log left open with what it says.
        {"senza riga iniziale", kTimes, "imp_tempistica_tardi", {}, {},
         {{L"Errore!", Answer::Ok, L"Impossibile trovare la riga iniziale nella tabella dei tempi e costi"}},
         {NotImported(kTimes)}, {Header(kTimes), NotImported(kTimes)}, true},
        {"non è un foglio", kTimes, kNotWorkbook, {}, {},
         {{L"Errore!", Answer::Ok, rtl::Widen(OpenFailed(notWorkbook, "\r\n"))}}, {OpenFailed(notWorkbook, " - ")}, {}},
        {"tabella anagrafica mancante", kDates, "imp_date",
         [this] { Exec("ALTER TABLE Anagrafiche RENAME TO Anagrafiche_altrove"); },
         [this] { Exec("ALTER TABLE Anagrafiche_altrove RENAME TO Anagrafiche"); },
         {{L"Errore!", Answer::Ok, L"Tabella anagrafica inesistente"}}, {NotImported(kDates)},
         {Header(kDates), NotImported(kDates)}, true},
        // Another office workbook given as working times or as update dates: its rows would
        // replace the stored ones with names and figures of another kind, or with nothing.
        {"date come tempi di lavoro", kTimes, "imp_date", {}, {},
         {{L"Errore!", Answer::Ok, rtl::Widen(kNoTimes) + L"\r\n" + kNothingChanged}},
         {WithErrors(kTimes, 2)[0], WithErrors(kTimes, 2)[1], "Controlla il file LOG", NotImported(kTimes)},
         {Header(kTimes), "(E) Riga 7: Manca il Codice Cliente => Non importata", kNoTimes, WithErrors(kTimes, 2)[0],
          WithErrors(kTimes, 2)[1], NotImported(kTimes)}},
        // A fees listing speaks of hours in its labels ("Totale ore commessa"), yet gives no time.
        {"competenze come tempi di lavoro", kTimes, "imp_competenze_commesse", {}, {},
         {{L"Errore!", Answer::Ok, rtl::Widen(kNoTimes) + L"\r\n" + kNothingChanged}},
         {WithErrors(kTimes, 4)[0], WithErrors(kTimes, 4)[1], "Controlla il file LOG", NotImported(kTimes)},
         {Header(kTimes), "(E) Riga 8: Manca il Codice Cliente => Non importata",
          "(E) Riga 12: Manca il Codice Cliente => Non importata",
          "(E) Riga 17: Manca il Codice Cliente => Non importata", kNoTimes, WithErrors(kTimes, 4)[0],
          WithErrors(kTimes, 4)[1], NotImported(kTimes)}},
        {"tempi di lavoro come date", kDates, "imp_tempistica", {}, {},
         {{L"Errore!", Answer::Ok, rtl::Widen(kNoDates) + L"\r\n" + kNothingChanged}},
         {WithErrors(kDates, 12)[0], WithErrors(kDates, 12)[1], "Controlla il file LOG", NotImported(kDates)},
         TimesAsDatesLog()},
        // A workbook without a client code in column A under its first row.
        {"competenze come date", kDates, "imp_competenze_errata", {}, {},
         {{L"Errore!", Answer::Ok, L"ERRORE NELLA RICERCA DELLA RIGA INIZIALE DEL FILE"}},
         {WithErrors(kDates, 2)[0], WithErrors(kDates, 2)[1], "Controlla il file LOG", NotImported(kDates)},
         {Header(kDates), "ERRORE IRRIMEDIABILE", "ERRORE NELLA RICERCA DELLA RIGA INIZIALE DEL FILE",
          WithErrors(kDates, 2)[0], WithErrors(kDates, 2)[1], NotImported(kDates)}},
        {"non è un foglio", kDates, kNotWorkbook, {}, {},
         {{L"Errore!", Answer::Ok, rtl::Widen(OpenFailed(notWorkbook, "\r\n"))}}, {OpenFailed(notWorkbook, " - ")}, {}},
        // The prototype names an index on a column the table lacks: built after the rows, it fails.
        {"indice non costruibile", kDates, "imp_date_estC",
         ReplacePrototype("DateAggiornamento_SQLite.tbl",
                          "; Index prefix: date\r\n Codice TEXT,\r\n Esterno TEXT,\r\n DataAggio TEXT,\r\n DataIn TEXT\r\n"
                          "[INDICI]\r\nCREATE INDEX %PFX_Mancante ON %TABLE (Mancante)\r\n"),
         RestorePrototype("DateAggiornamento_SQLite.tbl"),
         {{L"Errore!", Answer::Ok, L"Mancante"}, {L"Errore!", Answer::Ok, L"(E) QUERY DI CREAZIONE INDICE FALLITA"}},
         {WithErrors(kDates, 1)[0], WithErrors(kDates, 1)[1], "Controlla il file LOG", NotImported(kDates)},
         {Header(kDates),
          "Creazione degli indici della tabella DateAggiornamento non riuscita: colonna inesistente: Mancante (codice "
          "SQLite 1)",
          "Istruzione SQL: CREATE INDEX date_Mancante ON DateAggiornamento (Mancante)", WithErrors(kDates, 1)[0],
          WithErrors(kDates, 1)[1], NotImported(kDates)}},
        // A new obligation the database refuses: without its row in Adempimenti it would be no
        // report type, so the run stops there and stores nothing.
        {"adempimento non memorizzabile", kMaster, "imp_anagrafiche",
         ReplacePrototype("adempimenti_SQLite.tbl", "; Index prefix: adm\r\n AdempimentoID INTEGER NOT NULL,\r\n"
                                                    " Adempimento TEXT CHECK (Adempimento NOT LIKE '730%')\r\n"),
         RestorePrototype("adempimenti_SQLite.tbl"),
         {{L"Errore!", Answer::Ok, L"valore non ammesso dal controllo"},
          {L"Errore!", Answer::Ok, L"Errore inserendo un nuovo adempimento"}},
         {WithWarnings(kMaster, 1, 1)[0], WithWarnings(kMaster, 1, 1)[1], "Controlla il file LOG", NotImported(kMaster)},
         {Header(kMaster), "(W) Riga 3: Manca il nome del responsabile => Importata ugualmente",
          "Errore bloccante sulla query di inserimento alla riga 4", WithWarnings(kMaster, 1, 1)[0],
          WithWarnings(kMaster, 1, 1)[1], NotImported(kMaster)}},
        Busy(kMaster, "imp_anagrafiche"),
        Busy(kFees, "imp_competenze"),
        Busy(kTimes, "imp_tempistica"),
        Busy(kDates, "imp_date"),
        {"database in sola lettura", kMaster, "imp_anagrafiche",
         [this] { ASSERT_TRUE(db->Connection().Execute("PRAGMA query_only=1")); },
         [this] { ASSERT_TRUE(db->Connection().Execute("PRAGMA query_only=0")); },
         {{L"Errore!", Answer::Ok, L"Il database non può essere modificato: il file è in sola lettura.\r\n" + kNothingChanged}},
         {NotImported(kMaster)},
         {Header(kMaster), "Il database non può essere modificato: il file è in sola lettura.", NotImported(kMaster)}},
    };
    for (const Case &c : cases)
        Check(c);
}

// A run whose rows cannot be written at its commit (a full disk, an I/O error) stores nothing and
// fails, as a refused one does: the box and the log give the cause, the memo says the file was not
// imported, and the log, a complete account, is closed.
TEST_P(RefusedImportTest, ARunWhoseCommitFailsStoresNothingAndFails)
{
    const struct {
        const Kind &kind;
        const char *file;
    } cases[] = {
        {kMaster, "imp_anagrafiche"}, {kFees, "imp_competenze"}, {kTimes, "imp_tempistica"}, {kDates, "imp_date"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind.summary);
        host.CloseLog();
        const auto before = Snapshot();
        // The run's few rows stay in the connection's cache until the commit writes them into
        // the write-ahead log: that file refuses them from the first row on.
        std::unique_ptr<ReadOnlyFile> guard;
        host.onPump = [&] {
            if (!guard)
                guard = std::make_unique<ReadOnlyFile>(DatabasePath().string() + "-wal");
        };
        user.ExpectBox(L"Errore!", Answer::Ok, L"Salvataggio nel database non riuscito:\r\n");
        const bool ran = RunAccessory(c.kind.item, Fixture(Name(c.file)));
        host.onPump = {};
        ASSERT_TRUE(guard);
        if (!guard->Immutable())
            GTEST_SKIP() << "a handle opened before still writes the file here";
        guard.reset();

        EXPECT_FALSE(ran);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_TRUE(user.Boxes().back().text.ends_with(kNothingChanged));
        const Lines log = LogLines(c.kind.log);
        ASSERT_GE(log.size(), 5u);
        EXPECT_NE(std::find(log.begin(), log.end(), "Salvataggio nel database non riuscito:"), log.end());
        EXPECT_EQ(log.back(), NotImported(c.kind));
        EXPECT_EQ(Memo().front(), WithErrors(c.kind, 0)[0]);
        EXPECT_EQ(MemoTail(2), (Lines{"Controlla il file LOG", NotImported(c.kind)}));
        EXPECT_FALSE(host.logOpen);
        EXPECT_FALSE(host.busy);
    }
}

// A workbook that cannot be opened (chosen, then renamed; or no workbook at all) is named with the
// loader's cause in the box and in the memo; in a list, in the list's log as well.
TEST_P(RefusedImportTest, AWorkbookThatCannotBeOpenedIsNamedWithItsCause)
{
    const fs::path renamed = root / "in" / Name("tempi_2024");
    fs::rename(Fixture(Name("imp_tempistica")), renamed);
    const fs::path gone = root / "in" / Name("imp_tempistica");
    const struct {
        const Kind &kind;
        fs::path file;
    } cases[] = {{kMaster, gone}, {kFees, notWorkbook}, {kTimes, gone}, {kDates, notWorkbook}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind.summary);
        const auto before = Snapshot();
        user.ExpectBox(L"Errore!", Answer::Ok, rtl::Widen(OpenFailed(c.file, "\r\n")));
        EXPECT_FALSE(RunAccessory(c.kind.item, c.file));
        EXPECT_EQ(Memo(), Lines{OpenFailed(c.file, " - ")});
        EXPECT_EQ(Snapshot(), before);
    }

    ImportSettings list = ExternalSettings({{rtl::Widen(Fixture(Name("imp_date_estA")).string()), L"aPN"},
                                            {rtl::Widen(notWorkbook.string()), L"bPN"}});
    host.memo.clear();
    user.ExpectBox(L"Errore!", Answer::Ok, rtl::Widen(OpenFailed(notWorkbook, "\r\n")));
    user.ExpectBox(L"Errore!", Answer::Ok, L"Importazione fallita! File: bPN");
    EXPECT_FALSE(UpdateDatesImport(list, *db, host).ImportDateAggiornamento(false));
    EXPECT_EQ(Memo(), (Lines{"File delle date di aggiornamento 'aPN' importato regolarmente",
                             OpenFailed(notWorkbook, " - ")}));
    EXPECT_EQ(LinesOf(root / "IMP_DateAggiornamento_Esterni.LOG"),
              (Lines{"FILE DELLE ANNOTAZIONI FASE DI IMPORT. DATE DI AGGIORNAM. CLIENTI ESTERNI",
                     OpenFailed(notWorkbook, " - "), "Importazione fallita! File: bPN"}));
}

// A database whose file can only be read takes nothing: every import says so once, in Italian,
// before it writes anything, and the external dates list once for all its files.
TEST_P(RefusedImportTest, AReadOnlyDatabaseIsSaidOnceBeforeAnythingIsWritten)
{
    db->Connect(false);
    ReadOnlyFile guard(DatabasePath().string());
    if (!guard.Made())
        GTEST_SKIP() << "the database file cannot be made read-only here";
    db->Connect(true);
    ASSERT_TRUE(db->ReadOnly());
    const std::string readOnly = "Il database non può essere modificato: il file è in sola lettura.";
    ImportSettings list = ExternalSettings({{rtl::Widen(Fixture(Name("imp_date_estA")).string()), L"aPN"},
                                            {rtl::Widen(Fixture(Name("imp_date_estB")).string()), L"bPN"}});
    const struct {
        const Kind &kind;
        std::function<bool()> run;
        fs::path log;
        std::string title;
    } cases[] = {
        {kMaster, [&] { return RunAccessory(kAccessoryMasterData, Fixture(Name("imp_anagrafiche"))); },
         LogPath(kMaster.log), kMaster.title},
        {kFees, [&] { return RunAccessory(kAccessoryFees, Fixture(Name("imp_competenze"))); }, LogPath(kFees.log),
         kFees.title},
        {kTimes, [&] { return RunAccessory(kAccessoryWorkingTimes, Fixture(Name("imp_tempistica"))); },
         LogPath(kTimes.log), kTimes.title},
        {kDates, [&] { return RunAccessory(kAccessoryUpdateDates, Fixture(Name("imp_date"))); }, LogPath(kDates.log),
         kDates.title},
        {kDates,
         [&] {
             host.memo.clear();
             return UpdateDatesImport(list, *db, host).ImportDateAggiornamento(false);
         },
         root / "IMP_DateAggiornamento_Esterni.LOG", "FASE DI IMPORT. DATE DI AGGIORNAM. CLIENTI ESTERNI"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.log.filename().string());
        fs::remove(c.log);
        const auto before = Snapshot();
        const size_t boxes = user.Boxes().size();
        user.ExpectBox(L"Errore!", Answer::Ok, rtl::Widen(readOnly) + L"\r\n" + kNothingChanged);
        EXPECT_FALSE(c.run());
        EXPECT_EQ(user.Boxes().size(), boxes + 1);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(Memo(), Lines{NotImported(c.kind)});
        EXPECT_EQ(LinesOf(c.log), (Lines{"FILE DELLE ANNOTAZIONI " + c.title, readOnly, NotImported(c.kind)}));
        EXPECT_FALSE(host.busy);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RefusedImportTest, ::testing::Values("xlsx", "xls"));
