/*
 * Runs the Orv_ZTAnagrafica export end to end against a SQLite file built in each test's temporary
 * folder, then reads the written files back through the same record layout. The fixture creates
 * the Clienti and nazioni tables, connects OrvSQLite_DBUtils to them, and wires the client record
 * to that database, a query slot, a log collector, a progress bar and a memo. Each test opens an
 * output file with Output, calls Export or ExportW, closes the file, and compares bytes, fields,
 * boxes shown and log lines. The ExportRecord tests call WriteRecord directly, with no database.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>

#include "export/hypertrack.h"
#include "export/zt_anagrafica.h"
#include "framework/logfile.h"
#include "framework/sqlite_dbutils.h"
#include "framework/testutil.h"
#include "platform/rtl/text.h"

namespace {

using Fields = std::map<std::string, std::string>;

// Keeps only the last position and maximum set. The -1 start tells a test that nothing was ever
// set.
class Progress : public OrvProgressBar {
public:
    void SetPosition(int p) override { position = p; }
    int Position() const override { return position; }
    void SetMaximum(int m) override { maximum = m; }
    int Maximum() const override { return maximum; }
    void Repaint() override {}
    int position = -1, maximum = -1;
};

// Collects every memo line in order, so a test can compare the block messages as one list.
class Memo : public OrvMessageMemo {
public:
    void AddLine(const std::wstring &line) override { lines.push_back(line); }
    std::vector<std::wstring> lines;
};

// A printf template, with the table name in place of %s, for the 18 client columns. The INSERTs
// give values without a column list, so every row must follow this column order exactly.
const char *kClientTable = "CREATE TABLE %s(PersFisica INTEGER, CodDatev TEXT, CodNatGiur INTEGER, RagSociale TEXT,"
                           " DenomGen TEXT, TipoStato INTEGER, CodFiscale TEXT, PIVA TEXT, TipoSogg INTEGER,"
                           " Nome TEXT, Cognome TEXT, Indirizzo TEXT, NumCiv TEXT, CAP TEXT, Comune TEXT, Pv TEXT,"
                           " Nazione TEXT, ISO TEXT);";

class Export : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = dir_.File("Studio.db");
        sqlite3 *raw = nullptr;
        // The data goes in through a raw connection, which is closed before the utility connects.
        ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
        char create[600];
        std::snprintf(create, sizeof create, kClientTable, "Clienti");
        // Five clients: a natural person with a padded code and a surname holding characters the
        // record does not allow; a company; a person with no address; an EU company; and a person
        // whose ISO code ZZ is not in nazioni. In the nazioni table, EU 1 and 0 drive the foreign
        // flags 1 and 2 that the country lookup test expects.
        const std::string sql = std::string(create) +
            "CREATE TABLE nazioni(nazione TEXT, EU INTEGER, ISO TEXT);"
            "INSERT INTO nazioni VALUES('GERMANIA', 1, 'DE'), ('SVIZZERA', 0, 'CH');"
            "INSERT INTO Clienti VALUES"
            "(1, ' 1001 ', NULL, NULL, 'ROSSI MARIO', NULL, 'RSSMRA80A01H501U', NULL, 1, 'MARIO',"
            " 'Rossi;D\xE2\x80\x99" "Am\xC3\xA8', 'VIA ROMA 1', '1', '20121', 'Milano', 'MI', NULL, 'IT'),"
            "(0, '1002', 0, 'Alfa S.r.l.', 'ALFA SRL', 0, '01234567890', '01234567890', 6, NULL, NULL,"
            " 'VIA VERDI 3', NULL, '123', 'Bergamo', 'BG', NULL, 'IT'),"
            "(1, NULL, NULL, NULL, NULL, NULL, 'BNCLRA70B41F205X', '00000000000', 1, 'LAURA', 'BIANCHI',"
            " NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
            "(0, '1004', 2, 'M\xC3\xBCller GmbH', NULL, NULL, NULL, 'DE123456789', 6, NULL, NULL,"
            " 'Hauptstra\xC3\x9F" "e 5', NULL, '80331', 'M\xC3\xBCnchen', NULL, NULL, 'DE'),"
            "(1, NULL, NULL, NULL, NULL, NULL, 'XYZ123', NULL, 1, 'John', 'Doe', NULL, NULL, NULL, NULL, NULL,"
            " NULL, 'ZZ');";
        char *error = nullptr;
        // On failure the message shows SQLite's error text, or nothing when none was given.
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_close(raw);

        db_ = std::make_unique<OrvSQLite_DBUtils>(3, 0);
        db_->SetDatabase(path_.c_str());
        db_->Connect(true);
        ASSERT_TRUE(db_->IsConnected());

        // The record keeps only pointers to the database, progress bar and memo. These members are
        // declared so that the record is destroyed before the database it points to.
        a_.AttachDatabase(db_.get());
        a_.SetQuerySlot(0);
        // Each line is stored as severity, a space, then the text. That is why the expected lines
        // start with 1 for a warning and 0 for the closing count.
        a_.SetLogWriter([this](const std::wstring &line, int severity) {
            log_.push_back(std::to_wstring(severity) + L" " + line);
        });
        a_.SetProgressBar(&progress_);
        a_.SetMessageMemo(&memo_);
    }

    // Opens its own connection so a test can add tables or rows after SetUp, while the utility's
    // connection stays open.
    void Sql(const std::string &sql)
    {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }

    // Opens an output file for the export (block 1).
    std::unique_ptr<OrvHyperTrack> Output(const std::string &name)
    {
        // The record holds only a raw pointer to the file, so the caller must keep the returned
        // file alive until the export ends.
        auto out = Orv_ZTAnagrafica::MakeOutputFile();
        EXPECT_TRUE(out->Open(dir_.File(name).c_str(), OrvFile::ModeCreate));
        a_.SetOutputFile(out.get());
        return out;
    }

    // Every record of a written file, its non-empty fields by name.
    std::vector<Fields> ReadBack(const std::string &name, bool header)
    {
        // Reads with the layout the export writes, so the field names match the AZT_ names the
        // tests expect.
        OrvHyperTrack in(true);
        const OrvRecordDescriptor layout = Orv_ZTAnagrafica::AnagrafLayout();
        in.SetRecordLength(layout.DelimitedLength());
        in.DeclareRecord(layout);
        EXPECT_TRUE(in.Open(dir_.File(name).c_str(), OrvFile::ModeReadOnly)) << name;
        std::vector<Fields> records;
        // Only the first block carries a header, so only that read skips one line.
        if (header) {
            EXPECT_TRUE(in.ReadRecord(-1));
        }
        while (in.ReadRecord(-1)) {
            // No record may be longer than the declared layout.
            EXPECT_FALSE(in.Overflow());
            Fields f;
            const OrvRecord &r = in.CurrentRecord();
            // Only non-empty fields are kept, so the expected maps list only the fields that must
            // hold a value.
            for (int i = 0; i < r.FieldCount(); ++i)
                if (!r.FieldAt(i)->Value().empty())
                    f[r.FieldAt(i)->Name()] = r.FieldAt(i)->Value();
            records.push_back(f);
        }
        return records;
    }

    testutil::TempDir dir_;
    testutil::RecordingUi ui_;
    std::string path_;
    std::unique_ptr<OrvSQLite_DBUtils> db_;
    Orv_ZTAnagrafica a_;
    std::vector<std::wstring> log_;
    Progress progress_;
    Memo memo_;
};

TEST_F(Export, ClientsOfATableIntoBlockFilesReadBackFieldByField)
{
    auto out = Output("CLIENTI.TXT");
    OrvLogFile log(1024, OrvFile::ModeCreate);
    ASSERT_TRUE(log.BeginFile(rtl::Widen(dir_.File("ANAGRAFICHE.LOG")).c_str(), L"Esportazione anagrafiche"));
    a_.SetLog(&log);
    a_.SetWriteHeader(true);
    // A block size of 2 on five clients gives three files: 2, 2 and 1 records.
    a_.SetBlockSize(2);
    // On failure, the first box's text is printed to show why the export stopped.
    ASSERT_TRUE(a_.Export("Clienti", true)) << (ui_.boxes.empty() ? "" : rtl::Narrow(ui_.boxes[0].text));
    out->Close();
    EXPECT_TRUE(ui_.boxes.empty());

    const std::string bytes = testutil::ReadBytes(dir_.File("CLIENTI.TXT"));
    EXPECT_EQ(bytes.substr(0, bytes.find("\r\n")),
              "COD_DATEV;TIPO_SOGG;NAT_GIURIDICA;COGNOME;NOME;RAG_SOCIALE;COD_FISCALE;PIVA;SEX;STATO_CIV;"
              "NASC_DATA;NASC_COMUNE;NASC_CAP;NASC_PV;FOREIGN_FLAG;IP_VIA;IP_NUM_CIV;IP_CAP;IP_COMUNE;IP_PV;"
              "FA_VIA;FA_NUM_CIV;FA_ZIP;FA_COMUNE;FA_NAZIONE;FA_ISO;FA_PIVA;FA_COD_FISCALE");
    // The code is trimmed of its spaces, and each character not allowed in the surname is written
    // as one space.
    EXPECT_NE(bytes.find("\r\n1001;1;;Rossi D Am ;MARIO;;RSSMRA80A01H501U;;;;;;;;0;VIA ROMA 1;1;20121;Milano;MI;"
                         ";;;;;;;;\r\n"),
              std::string::npos)
        << bytes;

    // The first file has a header and the later blocks do not.
    std::vector<Fields> got = ReadBack("CLIENTI.TXT", true);
    for (const auto &block : {"CLIENTI_02.TXT", "CLIENTI_03.TXT"}) {
        const std::vector<Fields> more = ReadBack(block, false);
        got.insert(got.end(), more.begin(), more.end());
    }
    // Alfa reads subject type 9 and legal form 99 whatever the table held, and its zip 123 becomes
    // 00123. Bianchi's all-zero VAT number is not written, and her missing zip reads 00000. The
    // foreign clients fill the FA_ fields instead of IP_, and their tax code is taken from the VAT
    // number or kept as given. ZZ becomes OO, Timor Est.
    const std::vector<Fields> want = {
        {{"AZT_COD_DATEV", "1001"}, {"AZT_TIPO_SOGG", "1"}, {"AZT_COGNOME", "Rossi D Am "}, {"AZT_NOME", "MARIO"},
         {"AZT_COD_FISCALE", "RSSMRA80A01H501U"}, {"AZT_FOREIGN_FLAG", "0"}, {"AZT_IP_VIA", "VIA ROMA 1"},
         {"AZT_IP_NUM_CIV", "1"}, {"AZT_IP_CAP", "20121"}, {"AZT_IP_COMUNE", "Milano"}, {"AZT_IP_PV", "MI"}},
        {{"AZT_COD_DATEV", "1002"}, {"AZT_TIPO_SOGG", "9"}, {"AZT_NAT_GIURIDICA", "99"},
         {"AZT_RAG_SOCIALE", "Alfa S.r.l."}, {"AZT_COD_FISCALE", "01234567890"}, {"AZT_PIVA", "01234567890"},
         {"AZT_FOREIGN_FLAG", "0"}, {"AZT_IP_VIA", "VIA VERDI 3"}, {"AZT_IP_CAP", "00123"},
         {"AZT_IP_COMUNE", "Bergamo"}, {"AZT_IP_PV", "BG"}},
        {{"AZT_TIPO_SOGG", "1"}, {"AZT_COGNOME", "BIANCHI"}, {"AZT_NOME", "LAURA"},
         {"AZT_COD_FISCALE", "BNCLRA70B41F205X"}, {"AZT_FOREIGN_FLAG", "0"}, {"AZT_IP_CAP", "00000"}},
        {{"AZT_COD_DATEV", "1004"}, {"AZT_TIPO_SOGG", "6"}, {"AZT_NAT_GIURIDICA", "2"},
         {"AZT_RAG_SOCIALE", "M ller GmbH"}, {"AZT_PIVA", "DE123456789"}, {"AZT_FOREIGN_FLAG", "1"},
         {"AZT_FA_VIA", "Hauptstra e 5"}, {"AZT_FA_ZIP", "80331"}, {"AZT_FA_COMUNE", "M nchen"},
         {"AZT_FA_NAZIONE", "GERMANIA"}, {"AZT_FA_ISO", "DE"}, {"AZT_FA_PIVA", "DE123456789"},
         {"AZT_FA_COD_FISCALE", "DE123456789"}, {"AZT_COD_FISCALE", "DE123456789"}},
        {{"AZT_TIPO_SOGG", "1"}, {"AZT_COGNOME", "Doe"}, {"AZT_NOME", "John"}, {"AZT_FOREIGN_FLAG", "1"},
         {"AZT_FA_ZIP", "00000"}, {"AZT_FA_NAZIONE", "Timor Est"}, {"AZT_FA_ISO", "OO"},
         {"AZT_FA_COD_FISCALE", "XYZ123"}, {"AZT_COD_FISCALE", "XYZ123"}},
    };
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << "client " << i + 1;
    EXPECT_EQ(ReadBack("CLIENTI_02.TXT", false).size(), 2u);
    EXPECT_EQ(ReadBack("CLIENTI_03.TXT", false).size(), 1u);

    // The unknown country ZZ is the only warning of this run.
    EXPECT_EQ(log.Warnings(), 1);
    log.Close();
    EXPECT_NE(testutil::ReadBytes(dir_.File("ANAGRAFICHE.LOG"))
                  .find("(W) Cod.Fiscale: XYZ123 - Nazione (ZZ) non trovata inserita Timor Est\r\n"),
              std::string::npos);
    // One memo line is written as each block's file begins.
    EXPECT_EQ(memo_.lines, (std::vector<std::wstring>{L"Scrittura file anagrafiche: blocco 1",
                                                      L"Scrittura file anagrafiche: blocco 2",
                                                      L"Scrittura file anagrafiche: blocco 3"}));
    // Both the maximum and the final position equal the five rows read.
    EXPECT_EQ(progress_.maximum, 5);
    EXPECT_EQ(progress_.position, 5);
    // The record keeps the cleaned text.
    EXPECT_STREQ(a_.GetSurname(), L"Doe");
}

TEST_F(Export, BlockSizeZeroKeepsOneFileAndNoRowsWritesOnlyTheHeader)
{
    {
        auto out = Output("ALL.TXT");
        // The fixture never sets a block size, so every client goes into one file and no _02 file
        // appears.
        ASSERT_TRUE(a_.ExportW(L"SELECT * FROM Clienti ORDER BY RowID", false));
        out->Close();
        EXPECT_EQ(ReadBack("ALL.TXT", false).size(), 5u);
        EXPECT_FALSE(testutil::Exists(dir_.File("ALL_02.TXT")));
    }
    auto out = Output("NONE.TXT");
    a_.SetWriteHeader(true);
    // A query with no rows still writes the header, which ends in the file's only CRLF.
    ASSERT_TRUE(a_.ExportW(L"SELECT * FROM Clienti WHERE 0", false));
    out->Close();
    const std::string bytes = testutil::ReadBytes(dir_.File("NONE.TXT"));
    EXPECT_EQ(bytes.find("COD_DATEV;"), 0u);
    EXPECT_EQ(bytes.find("\r\n"), bytes.size() - 2);
}

TEST_F(Export, FailuresEndTheExportBeforeAnythingIsWritten)
{
    char create[600];
    std::snprintf(create, sizeof create, kClientTable, "Ridotta");
    std::string reduced = create;
    // Drops the 10 characters of ", ISO TEXT", so the reduced table has every client column except
    // ISO.
    reduced.replace(reduced.find(", ISO TEXT"), 10, "");
    Sql(reduced);

    struct Case {
        const wchar_t *text;
        bool byTable;
        std::wstring box; // the start of the box shown
    };
    // An empty expected prefix matches any text, since a missing table is reported with the
    // database's own message.
    const Case cases[] = {
        {L"Mancante", true, L""},                                    // the database's own message
        {L"Ridotta", true, L"Colonna ISO assente nei dati da esportare"},
        {L"SELECT Nome FROM Clienti", false, L"Colonna PersFisica assente"},
    };
    for (const auto &c : cases) {
        ui_.boxes.clear();
        auto out = Output("FAIL.TXT");
        a_.SetWriteHeader(true);
        EXPECT_FALSE(a_.ExportW(c.text, c.byTable)) << c.text;
        ASSERT_EQ(ui_.boxes.size(), 1u) << c.text;
        EXPECT_EQ(ui_.boxes[0].caption, L"Errore!");
        // rfind with position 0 tests only whether the text starts with the prefix.
        EXPECT_EQ(ui_.boxes[0].text.rfind(c.box, 0), 0u) << rtl::Narrow(ui_.boxes[0].text);
        // The write-header flag is on, yet the file stays empty: each failure is found before
        // anything is written.
        EXPECT_EQ(out->FileSize(), 0) << c.text;
        out->Close();
    }

    // The export's rows and the country lookup never share a slot.
    ui_.boxes.clear();
    auto out = Output("SLOT.TXT");
    // Rows read on the database's current slot are refused with one box.
    a_.SetQuerySlot(db_->CurrentSlot());
    EXPECT_FALSE(a_.Export("Clienti", true));
    ASSERT_EQ(ui_.boxes.size(), 1u);
    a_.SetQuerySlot(0);
    // A lookup slot equal to the query slot is refused too, and the file is still empty after both
    // attempts.
    a_.SetLookupSlot(0);
    EXPECT_FALSE(a_.Export("Clienti", true));
    EXPECT_EQ(out->FileSize(), 0);
}

TEST_F(Export, ALayoutWithoutTheRecordOrAFieldStopsAtTheFirstClient)
{
    struct Case {
        std::string recordName, dropField;
        std::wstring box;
    };
    const Case cases[] = {
        {"ALTRO", "", L"Nessun record attivo: operazione non valida"},
        {"ANAGRAF", "AZT_IP_PV", L"Campo AZT_IP_PV non previsto sul record ANAGRAF"},
    };
    for (const auto &c : cases) {
        ui_.boxes.clear();
        // Each row renames the record or drops one field from the real layout. The first row drops
        // nothing.
        OrvRecordDescriptor layout = Orv_ZTAnagrafica::AnagrafLayout();
        layout.recordName = c.recordName;
        std::erase_if(layout.fields, [&](const OrvFieldDescriptor &f) { return f.name == c.dropField; });
        OrvHyperTrack out(true);
        out.SetRecordLength(layout.DelimitedLength());
        out.DeclareRecord(layout);
        ASSERT_TRUE(out.Open(dir_.File("LAYOUT.TXT").c_str(), OrvFile::ModeCreate));
        // The file is a local of this iteration, and the record is pointed at it before each
        // export.
        a_.SetOutputFile(&out);
        EXPECT_FALSE(a_.Export("Clienti", true));
        ASSERT_EQ(ui_.boxes.size(), 1u);
        EXPECT_EQ(ui_.boxes[0].text, c.box);
        // The mismatch is found at the first client, before any byte is written.
        EXPECT_EQ(out.FileSize(), 0);
    }
}

TEST_F(Export, BlockNamesNeverReachAnEarlierBlocksFile)
{
    // Block size 1 on five clients gives five files. Each later block appends its number to the
    // full stem, so block 5 becomes CLIENTI_05_05 and never overwrites the first file.
    auto out = Output("CLIENTI_05.TXT");
    a_.SetBlockSize(1);
    ASSERT_TRUE(a_.Export("Clienti", true));
    out->Close();
    EXPECT_EQ(ReadBack("CLIENTI_05.TXT", false).size(), 1u);
    for (const char *name : {"CLIENTI_05_02.TXT", "CLIENTI_05_03.TXT", "CLIENTI_05_04.TXT", "CLIENTI_05_05.TXT"})
        EXPECT_EQ(ReadBack(name, false).size(), 1u) << name;
}

TEST_F(Export, CountryLookup)
{
    struct Case {
        const wchar_t *iso;
        const wchar_t *tax;
        std::wstring code, name;
        int foreign;
        std::wstring warning;
    };
    // An EU country gives foreign flag 1, a non-EU one 2, and IT gives 0 with the name ITALIA. A
    // lower-case code is upper-cased. An unknown code becomes OO, Timor Est, with flag 2. The ZZ
    // and Z' rows also log a warning, which names the tax code when one is set.
    const Case cases[] = {
        {L"de", L"", L"DE", L"GERMANIA", 1, L""},
        {L"CH", L"", L"CH", L"SVIZZERA", 2, L""},
        {L"IT", L"", L"IT", L"ITALIA", 0, L""},
        {L"XX", L"", L"OO", L"Timor Est", 2, L""},
        {L"ZZ", L"K123", L"OO", L"Timor Est", 2, L"1 (W) Cod.Fiscale: K123 - Nazione (ZZ) non trovata inserita Timor Est"},
        {L"Z'", L"", L"OO", L"Timor Est", 2, L"1 (W) Nazione (Z') non trovata inserita Timor Est"},
    };
    for (const auto &c : cases) {
        log_.clear();
        // Clear between rows, so no country, name or flag carries over.
        a_.Clear();
        a_.SetTaxCode(c.tax);
        a_.SetCountryIso(c.iso);
        a_.LookUpCountry();
        EXPECT_EQ(std::wstring(a_.GetCountryIso()), c.code) << c.iso;
        EXPECT_EQ(std::wstring(a_.GetCountryName()), c.name) << c.iso;
        EXPECT_EQ(a_.GetForeignFlag(), c.foreign) << c.iso;
        EXPECT_EQ(log_, c.warning.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.warning});
    }
    EXPECT_TRUE(ui_.boxes.empty()); // the quoted code made no SQL error
}

} // namespace

namespace {

TEST(ExportRecord, BirthDataOnlyWithABirthplaceAndCleanedTextsStayCleaned)
{
    testutil::TempDir dir;
    auto out = Orv_ZTAnagrafica::MakeOutputFile();
    ASSERT_TRUE(out->Open(dir.File("one.txt").c_str(), OrvFile::ModeCreate));
    Orv_ZTAnagrafica a;
    a.SetOutputFile(out.get());
    a.ReferenceDate().Set(1, 6, 2024);

    a.SetNaturalPerson(true);
    a.SetForeignFlag(0);
    // The semicolon and the accented letter each become a space, and the object keeps the cleaned
    // text.
    a.SetSurname(L"Rossi;\u00E8");
    ASSERT_TRUE(a.WriteRecord());
    EXPECT_EQ(std::wstring(a.GetSurname()), L"Rossi  ");

    // Birth fields are written only once a birthplace is set. The second line then carries sex *,
    // civil status 2, the date as year-month-day, and birth zip 00000.
    a.SetBirthPlace(L"Roma");
    a.BirthDate().Set(2, 1, 1980);
    a.SetBirthProvince(L"RM");
    a.SetCivilStatus(2);
    ASSERT_TRUE(a.WriteRecord());
    out->Close();

    const std::string bytes = testutil::ReadBytes(dir.File("one.txt"));
    EXPECT_EQ(bytes,
              ";1;;Rossi  ;;;;;;;;;;;0;;;00000;;;;;;;;;;;\r\n"
              ";1;;Rossi  ;;;;;*;2;1980-01-02;Roma;00000;RM;0;;;00000;;;;;;;;;;;\r\n");
}

TEST(ExportRecord, ValuesAreWrittenWholeOrTheClientIsRefused)
{
    testutil::TempDir dir;
    auto out = Orv_ZTAnagrafica::MakeOutputFile();
    ASSERT_TRUE(out->Open(dir.File("one.txt").c_str(), OrvFile::ModeCreate));
    Orv_ZTAnagrafica a;
    a.SetOutputFile(out.get());
    a.SetForeignFlag(0);
    a.SetNaturalPerson(true);
    a.SetBirthPlace(L"Roma");
    ASSERT_TRUE(a.WriteRecord()); // civil status never given: -1

    a.Clear();
    a.SetForeignFlag(0);
    a.SetCompanyName(L"Holding");
    // Legal forms of 100 and the largest int are written whole, and neither refuses the client.
    for (int form : {100, 2147483647}) {
        a.SetLegalForm(form);
        ASSERT_TRUE(a.WriteRecord()) << form;
        EXPECT_FALSE(a.RecordRefused());
    }
    a.SetForeignFlag(1);
    // An 81-character country name on a foreign client refuses the record, and no line is written
    // for it.
    a.SetCountryName(std::wstring(81, L'Q').c_str());
    EXPECT_FALSE(a.WriteRecord());
    EXPECT_TRUE(a.RecordRefused());
    out->Close();
    EXPECT_EQ(testutil::ReadBytes(dir.File("one.txt")),
              ";1;;;;;;;*;-1;;Roma;00000;;0;;;00000;;;;;;;;;;;\r\n"
              ";9;100;;;Holding;;;;;;;;;0;;;00000;;;;;;;;;;;\r\n"
              ";9;2147483647;;;Holding;;;;;;;;;0;;;00000;;;;;;;;;;;\r\n");
}

// A value longer than its member is cut, replaced or left out as each setter does, and said in
// the log under the client's name; a tax code or VAT number that does not fit would be a wrong
// identifier once cut, and a country code that is no code would leave the client in Italy, so
// they refuse the client.
TEST(ExportRecord, ValuesThatDoNotFitTheirMembersAreSaid)
{
    using A = Orv_ZTAnagrafica;
    const std::wstring x = L"(W) Soggetto=01234567890 - Campo ";
    const std::wstring cut = L" caratteri, il campo ne contiene ";
    struct Case {
        void (A::*set)(const wchar_t *);
        std::wstring text;
        std::wstring line; // the one log line, empty for none
        bool written;
        // The VAT row sets 1, so the VAT number is not treated as Italian.
        int foreign = 0;
    };
    // Each row is a setter, the text it gets, the single log line expected (with severity 1 added
    // when compared), and whether the client is written. Names and addresses are cut and still
    // written. A zip or province that does not fit is replaced or left out. A tax code, VAT number
    // or country code that does not fit refuses the client.
    const Case cases[] = {
        {&A::SetSurname, std::wstring(90, L'x'), x + L"Cognome: 90" + cut + L"80 => Troncato a 80 caratteri", true},
        {&A::SetFirstName, std::wstring(81, L'x'), x + L"Nome: 81" + cut + L"80 => Troncato a 80 caratteri", true},
        {&A::SetCompanyName, std::wstring(85, L'x'),
         x + L"Ragione sociale: 85" + cut + L"80 => Troncato a 80 caratteri", true},
        {&A::SetDisplayName, std::wstring(81, L'x'), x + L"Denominazione: 81" + cut + L"80 => Troncato a 80 caratteri",
         true},
        {&A::SetStreet, std::wstring(100, L'x'), x + L"Indirizzo: 100" + cut + L"80 => Troncato a 80 caratteri", true},
        {&A::SetHouseNumber, std::wstring(41, L'x'), x + L"Numero civico: 41" + cut + L"40 => Troncato a 40 caratteri",
         true},
        {&A::SetTown, std::wstring(81, L'x'), x + L"Comune: 81" + cut + L"80 => Troncato a 80 caratteri", true},
        {&A::SetSurname, std::wstring(80, L'x'), L"", true},
        {&A::SetZip, L"123456789", x + L"CAP: 9" + cut + L"8 => Sostituito da 00000", true},
        {&A::SetZip, L"1234567890123456789", x + L"CAP: 19" + cut + L"8 => Sostituito da 00000", true},
        {&A::SetProvince, L"MILANO", x + L"Provincia: 6" + cut + L"4 => Omesso", true},
        {&A::SetBirthZip, L"123456789", x + L"CAP di nascita: 9" + cut + L"8 => Sostituito da 00000", true},
        {&A::SetBirthProvince, L"Reggio Emilia", x + L"Provincia di nascita: 13" + cut + L"8 => Omesso", true},
        {&A::SetDatevCode, L"123456789", x + L"Codice DATEV: 9" + cut + L"8 => Omesso", true},
        {&A::SetTaxCode, L"RSSMRA80A01H501UXXXXX",
         L"(W) Soggetto=RSSMRA80A01H501UXXXX - Campo Cod.Fiscale: 21 caratteri, il campo ne contiene 20 => "
         L"Non esportata",
         false},
        {&A::SetVatNumber, std::wstring(21, L'1'), x + L"PIVA: 21" + cut + L"20 => Non esportata", false, 1},
        {&A::SetCountryIso, L"GERMANIA", x + L"Codice nazione: 8" + cut + L"6 => Non esportata", false},
    };
    testutil::TempDir dir;
    auto out = Orv_ZTAnagrafica::MakeOutputFile();
    ASSERT_TRUE(out->Open(dir.File("one.txt").c_str(), OrvFile::ModeCreate));
    std::vector<std::wstring> log;
    int written = 0;
    // Shared set-up for each client: the log, the one output file, an Italian flag, and the tax
    // code that names the client in each log line.
    auto client = [&](A &a) {
        a.SetLogWriter([&](const std::wstring &line, int severity) {
            log.push_back(std::to_wstring(severity) + L" " + line);
        });
        a.SetOutputFile(out.get());
        a.SetForeignFlag(0);
        a.SetTaxCode(L"01234567890");
        log.clear();
    };
    for (const auto &c : cases) {
        A a;
        client(a);
        a.SetForeignFlag(c.foreign);
        (a.*c.set)(c.text.c_str());
        const std::string what = rtl::Narrow(c.text);
        EXPECT_EQ(a.WriteRecord(), c.written) << what;
        EXPECT_EQ(a.RecordRefused(), !c.written) << what;
        EXPECT_EQ(log, c.line.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{L"1 " + c.line})
            << what;
        log.clear();
        EXPECT_EQ(a.WriteRecord(), c.written) << what; // said once: a refusal again, a cut not
        EXPECT_EQ(log.size(), c.written ? 0u : 1u) << what;
        // Each written case writes two lines, one per WriteRecord call.
        written += c.written ? 2 : 0;
    }
    // What counts is the tax code and the country code the client holds when it is written.
    A a;
    client(a);
    // The later valid values replace the refused ones, so the client is written with nothing
    // logged.
    a.SetTaxCode(L"RSSMRA80A01H501UXXXXX");
    a.SetTaxCode(L"01234567890");
    a.SetCountryIso(L"SVIZZERA");
    a.SetCountryIso(L"IT");
    EXPECT_TRUE(a.WriteRecord());
    EXPECT_TRUE(log.empty());
    out->Close();
    const std::string bytes = testutil::ReadBytes(dir.File("one.txt"));
    // One more line is counted for this last client.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), written + 1);
}

} // namespace

namespace {

TEST_F(Export, ABlockFileThatCannotBeOpenedStopsTheExport)
{
    // A folder with the second block's name makes that file impossible to open.
    std::filesystem::create_directory(dir_.File("CLIENTI_02.TXT")); // in the way of block 2
    auto out = Output("CLIENTI.TXT");
    a_.SetBlockSize(2);
    EXPECT_FALSE(a_.Export("Clienti", true));
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text.rfind(L"Apertura di ", 0), 0u) << rtl::Narrow(ui_.boxes[0].text);
    // The two clients of block 1 are all there, and the export stops at the second block's file.
    EXPECT_EQ(ReadBack("CLIENTI.TXT", false).size(), 2u); // block 1 is kept whole
}

} // namespace

namespace {

// Clients whose values once came out cut, prefixed twice or in two encodings: the file holds
// every value whole, in Windows-1252, or the client is refused with a word in the log.
TEST_F(Export, OddValuesAreWrittenWholeInOneEncodingOrRefusedWithAWarning)
{
    char create[600];
    std::snprintf(create, sizeof create, kClientTable, "Strani");
    // Gamma has a lower-case VAT number and country code. Andes has a civic-number character
    // outside Windows-1252. Lungo's country name is 81 characters long. Rossi is an ordinary
    // Italian person.
    Sql(std::string(create) +
        "INSERT INTO nazioni VALUES('Per\xC3\xB9', 0, 'PE'), ('" + std::string(81, 'Q') + "', 0, 'QQ');"
        "INSERT INTO Strani VALUES"
        "(0, '2001', 100, 'Gamma Holding', NULL, NULL, NULL, 'de123456789', 6, NULL, NULL, 'Weg 1',"
        " 'n\xC2\xB0 5', '10115', 'Berlin', NULL, NULL, 'de'),"
        "(0, '2002', 2, 'Andes SAC', NULL, NULL, NULL, 'pe2055', 6, NULL, NULL, 'Av Lima 3',"
        " '\xE2\x84\x96 7', '15001', 'Lima', NULL, NULL, 'PE'),"
        "(0, '2003', 2, 'Lungo Srl', NULL, NULL, NULL, 'QQ1', 6, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
        " NULL, 'QQ'),"
        "(1, '2004', NULL, NULL, NULL, NULL, 'RSSMRA80A01H501U', NULL, 1, 'Mario', 'Rossi', NULL, NULL, NULL,"
        " 'Milano', 'MI', NULL, 'IT');");
    auto out = Output("STRANI.TXT");
    // A refused client does not fail the export: it returns true and shows no box.
    ASSERT_TRUE(a_.Export("Strani", true));
    out->Close();
    EXPECT_TRUE(ui_.boxes.empty());

    // The VAT number is upper-cased for the tax-code fields but written as given in the VAT field.
    // Gamma's legal form 100 is written whole. Andes' unsupported character becomes spaces. Lungo
    // has no line at all.
    EXPECT_EQ(testutil::ReadBytes(dir_.File("STRANI.TXT")),
              "2001;9;100;;;Gamma Holding;DE123456789;de123456789;;;;;;;1;;;;;;Weg 1;n\xB0 5;10115;Berlin;"
              "GERMANIA;DE;DE123456789;DE123456789;\r\n"
              "2002;6;2;;;Andes SAC;PE2055;pe2055;;;;;;;1;;;;;;Av Lima 3;  7;15001;Lima;Per\xF9;PE;PE2055;"
              "PE2055;\r\n"
              "2004;1;;Rossi;Mario;;RSSMRA80A01H501U;;;;;;;;0;;;00000;Milano;MI;;;;;;;;;\r\n");
    // Warnings come in client order, and the closing line with both counts comes last.
    EXPECT_EQ(log_, (std::vector<std::wstring>{
                        L"1 (W) Soggetto=pe2055 - Campo AZT_FA_NUM_CIV: caratteri non previsti dalla codifica "
                        L"Windows-1252 sostituiti da spazi",
                        L"1 (W) Soggetto=QQ1 - Campo AZT_FA_NAZIONE: 81 caratteri, il campo ne contiene 80 => "
                        L"Non esportata",
                        L"0 Fine esportazione anagrafiche: esportate 3, non esportate 1",
                    }));
    EXPECT_EQ(a_.RefusedCount(), 1);
}

// A refused client stops nothing: the export runs to its end (true), tells its caller how many
// clients it refused, log or no log, and closes the log with both counts.
TEST_F(Export, RefusedClientsAreCountedAndSaidAtTheEnd)
{
    char create[600];
    std::snprintf(create, sizeof create, kClientTable, "Scarti");
    Sql(std::string(create) +
        "INSERT INTO Scarti VALUES"
        "(1, NULL, NULL, NULL, NULL, 0, 'RSSMRA80A01H501UXXXXX', NULL, 1, 'Mario', 'Rossi', NULL, NULL, NULL,"
        " NULL, NULL, NULL, 'IT'),"
        "(0, NULL, 2, 'Beta Srl', NULL, 0, NULL, '012345678901234567890', 6, NULL, NULL, NULL, NULL, NULL,"
        " NULL, NULL, NULL, 'IT'),"
        "(0, NULL, 2, 'Gamma Srl', NULL, 0, '01234567890', '01234567890', 6, NULL, NULL, NULL, NULL, NULL,"
        " NULL, NULL, NULL, 'IT');");

    // No log writer: the refusals must still be counted.
    a_.SetLogWriter(nullptr);
    {
        auto out = Output("SCARTI.TXT");
        ASSERT_TRUE(a_.Export("Scarti", true));
        out->Close();
    }
    // The 21-character tax code and the 21-digit VAT number are refused, and only Gamma is
    // written.
    EXPECT_EQ(a_.RefusedCount(), 2);
    EXPECT_EQ(ReadBack("SCARTI.TXT", false).size(), 1u);

    a_.SetLogWriter([this](const std::wstring &line, int severity) {
        log_.push_back(std::to_wstring(severity) + L" " + line);
    });
    // The same file is created again, and the count is the same as the run without a log.
    auto out = Output("SCARTI.TXT");
    ASSERT_TRUE(a_.Export("Scarti", true));
    out->Close();
    EXPECT_EQ(a_.RefusedCount(), 2);
    EXPECT_EQ(log_, (std::vector<std::wstring>{
                        L"1 (W) Soggetto=RSSMRA80A01H501UXXXX - Campo Cod.Fiscale: 21 caratteri, il campo ne "
                        L"contiene 20 => Non esportata",
                        L"1 (W) Soggetto=01234567890123456789 - Campo PIVA: 21 caratteri, il campo ne contiene 20 => "
                        L"Non esportata",
                        L"0 Fine esportazione anagrafiche: esportate 1, non esportate 2",
                    }));

    // A foreign client whose country came as a name, not a code, is refused and counted, never
    // written as Italian.
    Sql("INSERT INTO Scarti VALUES (0, NULL, 2, 'Delta GmbH', NULL, NULL, NULL, 'DE123456789', 6, NULL, NULL,"
        " NULL, NULL, NULL, NULL, NULL, NULL, 'GERMANIA'),"
        "(0, NULL, 2, 'Epsilon GmbH', NULL, NULL, NULL, 'DE987654321', 6, NULL, NULL,"
        " NULL, NULL, NULL, NULL, NULL, NULL, 'DE');");
    log_.clear();
    auto foreign = Output("ESTERI.TXT");
    // RowID > 3 selects only the two rows just added.
    ASSERT_TRUE(a_.ExportW(L"SELECT * FROM Scarti WHERE RowID > 3", false));
    foreign->Close();
    EXPECT_EQ(a_.RefusedCount(), 1);
    EXPECT_EQ(log_, (std::vector<std::wstring>{
                        L"1 (W) Soggetto=DE123456789 - Campo Codice nazione: 8 caratteri, il campo ne contiene 6 "
                        L"=> Non esportata",
                        L"0 Fine esportazione anagrafiche: esportate 1, non esportate 1",
                    }));
    const auto records = ReadBack("ESTERI.TXT", false);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].at("AZT_RAG_SOCIALE"), "Epsilon GmbH");
    EXPECT_EQ(records[0].at("AZT_FA_ISO"), "DE");

    // Every export counts afresh.
    log_.clear();
    auto all = Output("TUTTI.TXT");
    // Only Gamma is selected, so the count starts again from zero.
    ASSERT_TRUE(a_.ExportW(L"SELECT * FROM Scarti WHERE RowID = 3", false));
    EXPECT_EQ(a_.RefusedCount(), 0);
    EXPECT_EQ(log_, (std::vector<std::wstring>{L"0 Fine esportazione anagrafiche: esportate 1, non esportate 0"}));
}

} // namespace
