#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "framework/sqlite_dbutils.h"
#include "platform/ui/ui.h"

namespace fs = std::filesystem;

namespace {

class PrototypeBoxes : public ui::UserInterface {
public:
    std::vector<std::wstring> texts;
    ui::Answer MessageBox(const std::wstring &caption, const std::wstring &text, ui::Icon, ui::Buttons) override
    {
        EXPECT_EQ(caption, L"Errore!");
        texts.push_back(text);
        return ui::Answer::Ok;
    }
    void ProcessMessages() override {}
    bool ChooseFolder(const std::wstring &, const std::wstring &, std::wstring &) override { return false; }
    bool ChooseFile(const std::wstring &, const std::wstring &, const std::wstring &, std::wstring &) override
    {
        return false;
    }
};

class Prototypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = ui::Install(&boxes_);
        char tmpl[] = "/tmp/zt_proto_XXXXXX";
        dir_ = mkdtemp(tmpl);
        std::string path = (dir_ / "Studio.db").string();
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        sqlite3_exec(raw, "CREATE TABLE Altra(x); CREATE INDEX CMPCodice ON Altra(x)", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        db_ = std::make_unique<OrvSQLite_DBUtils>(3, 0);
        db_->SetDatabase(path.c_str());
        db_->Connect(true);
    }
    void TearDown() override
    {
        db_.reset();
        ui::Install(previous_);
        fs::remove_all(dir_);
    }
    std::string Write(const std::string &name, const std::string &content)
    {
        std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string Fixture(const char *name)
    {
        const char *src = std::getenv("ZT_SOURCE_DIR");
        return (fs::path(src ? src : ".") / "tests/framework/prototypes" / name).string();
    }
    // One query's rows, each row's fields joined by '|'.
    std::vector<std::string> Rows(const std::string &sql)
    {
        std::vector<std::string> out;
        std::string s = sql;
        EXPECT_TRUE(db_->Run(s, 1, true, -1, true)) << sql;
        db::DataSet *ds = db_->ActiveDataSet();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            std::string row;
            for (int i = 0; i < ds->FieldCount(); ++i)
                row += (i ? "|" : "") + ds->Fields(i).AsString();
            out.push_back(row);
        }
        return out;
    }
    std::vector<std::string> Indexes(const char *table)
    {
        return Rows(std::string("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='") + table +
                    "' AND sql IS NOT NULL ORDER BY name");
    }

    PrototypeBoxes boxes_;
    ui::UserInterface *previous_ = nullptr;
    fs::path dir_;
    std::unique_ptr<OrvSQLite_DBUtils> db_;
};

TEST_F(Prototypes, TableIsDroppedAndRecreatedWithItsIndexes)
{
    const std::string proto = Fixture("Competenze.tbl");
    ASSERT_TRUE(db_->CreateTableFromDescriptor("Competenze", proto.c_str(), nullptr));
    EXPECT_TRUE(boxes_.texts.empty());
    EXPECT_STREQ(db_->IndexPrefix(), "CMP");
    EXPECT_EQ(Rows("SELECT sql FROM sqlite_master WHERE name='Competenze'"),
              std::vector<std::string>{"CREATE TABLE Competenze (Codice TEXT NOT NULL, Denominazione TEXT,"
                                       "Sinonimo TEXT, Fatturato REAL,DataAgg TEXT)"});
    // CMPCodice is taken by another table's index, so this one is CMPCodice1;
    // the line without the table marker is not run.
    EXPECT_EQ(Indexes("Competenze"), (std::vector<std::string>{"CMPCodice1", "CMPSinonimo"}));

    std::string insert = "INSERT INTO Competenze(Codice) VALUES('001')";
    ASSERT_TRUE(db_->Run(insert, 0, true, -1, true));
    EXPECT_FALSE(db_->Run(insert, 0, true, -1, true)); // the unique index holds
    boxes_.texts.clear();

    ASSERT_TRUE(db_->CreateTableFromDescriptor("Competenze", proto.c_str(), "NEW"));
    EXPECT_EQ(db_->CountRows("Competenze"), 0);
    EXPECT_EQ(Indexes("Competenze"), (std::vector<std::string>{"NEWCodice", "NEWSinonimo"}));
    EXPECT_TRUE(boxes_.texts.empty());
}

// An import builds its plain indexes after its rows: the table comes with its unique index
// only (it must hold for the rows), the plain index lines checked and kept, and made later
// under the names a plain creation gives.
TEST_F(Prototypes, PlainIndexesCanBeBuiltAfterTheRows)
{
    const std::string proto = Fixture("Competenze.tbl");
    std::vector<std::string> indexes;
    ASSERT_TRUE(db_->CreateTableFromDescriptor("Competenze", proto.c_str(), nullptr, &indexes));
    EXPECT_EQ(Indexes("Competenze"), std::vector<std::string>{"CMPCodice1"});
    std::string insert = "INSERT INTO Competenze(Codice) VALUES('001')";
    ASSERT_TRUE(db_->Run(insert, 0, true, -1, true));
    EXPECT_FALSE(db_->Run(insert, 0, true, -1, true)); // the unique index holds from the start
    boxes_.texts.clear();
    std::string ignored = "INSERT OR IGNORE INTO Competenze(Codice) VALUES('001')";
    ASSERT_TRUE(db_->Run(ignored, 0, true, -1, true));
    ASSERT_TRUE(db_->CreateIndexes("Competenze", indexes));
    EXPECT_EQ(Indexes("Competenze"), (std::vector<std::string>{"CMPCodice1", "CMPSinonimo"}));
    EXPECT_EQ(db_->CountRows("Competenze"), 1);
    EXPECT_TRUE(boxes_.texts.empty());

    // A wrong index line is found when the table is made, before any row.
    indexes.clear();
    std::string wrong = Write("Prova.tbl", "a TEXT\n[\ncreate index x_a %TABLE (a)\n");
    EXPECT_FALSE(db_->CreateTableFromDescriptor("Prova", wrong.c_str(), nullptr, &indexes));
    EXPECT_EQ(boxes_.texts, std::vector<std::wstring>{L"(E) CREAZIONE INDICE: CORREGGI LA SINTASSI"});
    EXPECT_TRUE(indexes.empty());
}

TEST_F(Prototypes, FailuresAreShownAndStopTheCreation)
{
    struct Case {
        const char *content;
        std::vector<std::wstring> boxes; // the database's own message is checked by its start
        bool tableLeft;
        const char *before = nullptr, *after = nullptr; // run on the database around the creation
    } cases[] = {
        {"", {L"errore di sintassi", L"(E) CREAZIONE TABELLA ABORTITA"}, false},
        // A table that cannot be dropped is not created over: the drop's refusal is all there is to
        // say (here a view of that name, then a database that takes no writes).
        {"a TEXT\n", {L"use DROP VIEW to delete view Prova"}, false, "CREATE VIEW Prova AS SELECT 1", "DROP VIEW Prova"},
        {"a TEXT,\nb TEXT\n[\ncreate index x_a %TABLE (a)\n", {L"(E) CREAZIONE INDICE: CORREGGI LA SINTASSI"}, true},
        {"a TEXT\n[\ncreate index on %TABLE (a)\n", {L"(E) CREAZIONE INDICE: CORREGGI LA SINTASSI"}, true},
        {"a TEXT\n[\ncreate index x_b on %TABLE (b)\n",
         {L"colonna inesistente: b", L"(E) QUERY DI CREAZIONE INDICE FALLITA: CORREGGI LA SINTASSI"}, true},
        {"a TEXT\n", {L"il file del database può essere solo letto"}, true, "PRAGMA query_only=1", "PRAGMA query_only=0"},
    };
    for (const auto &c : cases) {
        boxes_.texts.clear();
        std::string proto = Write("Prova.tbl", c.content);
        if (c.before) {
            ASSERT_TRUE(db_->Connection().Execute(c.before)) << db_->Connection().LastError();
        }
        EXPECT_FALSE(db_->CreateTableFromDescriptor("Prova", proto.c_str(), nullptr)) << c.content;
        if (c.after) {
            ASSERT_TRUE(db_->Connection().Execute(c.after)) << db_->Connection().LastError();
        }
        ASSERT_EQ(boxes_.texts.size(), c.boxes.size()) << c.content;
        for (size_t i = 0; i < c.boxes.size(); ++i)
            EXPECT_NE(boxes_.texts[i].find(c.boxes[i]), std::wstring::npos) << c.content;
        EXPECT_EQ(db_->TableExists("Prova"), c.tableLeft) << c.content;
    }

    // A missing prototype shows the file's message and drops nothing.
    boxes_.texts.clear();
    std::string missing = (dir_ / "Manca.tbl").string();
    EXPECT_FALSE(db_->CreateTableFromDescriptor("Altra", missing.c_str(), nullptr));
    ASSERT_EQ(boxes_.texts.size(), 1u);
    EXPECT_NE(boxes_.texts[0].find(L"Manca.tbl"), std::wstring::npos);
    EXPECT_TRUE(db_->TableExists("Altra"));
}

TEST_F(Prototypes, IndexPrefixComesFromTheCallerOrTheHeaderComment)
{
    struct Case {
        const char *content;
        const char *callerPrefix;
        const char *before; // prefix left by an earlier table
        const char *prefix;
    } cases[] = {
        {"; Index Prefix: ana clienti\na TEXT\n", nullptr, nullptr, "ANA"},
        {";index prefix:ana\na TEXT\n", nullptr, nullptr, "NA"},      // no blank: first letter lost
        {"; INDEX PREFIX: ana\na TEXT\n", "USR", nullptr, "USR"},
        {"; nessun prefisso\na TEXT\n", nullptr, "OLD", "OLD"},
        {"a TEXT\n; INDEX PREFIX: ana\n", "USR", "OLD", "OLD"},        // not a header comment
        {"\n; INDEX PREFIX: ana\na TEXT\n", nullptr, "OLD", "OLD"},    // an empty line ends the header
    };
    for (const auto &c : cases) {
        db_->SetIndexPrefix(c.before);
        std::string body = std::string(c.content) + "[\ncreate index %PFXidx on %TABLE (a)\n";
        std::string proto = Write("Pref.tbl", body);
        ASSERT_TRUE(db_->CreateTableFromDescriptor("Pref", proto.c_str(), c.callerPrefix)) << c.content;
        EXPECT_STREQ(db_->IndexPrefix(), c.prefix) << c.content;
        EXPECT_EQ(Indexes("Pref"), std::vector<std::string>{std::string(c.prefix) + "idx"}) << c.content;
    }
    // Without a prefix "%PFX" is removed.
    db_->SetIndexPrefix(nullptr);
    std::string proto = Write("Pref.tbl", "a TEXT\n[\ncreate index %PFXidx on %TABLE (a)\n");
    ASSERT_TRUE(db_->CreateTableFromDescriptor("Pref", proto.c_str(), nullptr));
    EXPECT_EQ(Indexes("Pref"), std::vector<std::string>{"idx"});
}

TEST_F(Prototypes, LongLinesAndByteOrderMarkAreReadWhole)
{
    // Column and index lines far beyond the file object's 514-character pieces, and a
    // CR LF that falls across a piece boundary.
    std::string columns;
    for (int i = 0; i < 60; ++i)
        columns += (i ? ", " : "") + std::string("Colonna") + std::to_string(i) + " TEXT";
    std::string index = "create index lungo on %TABLE (";
    for (int i = 0; i < 60; ++i)
        index += (i ? ", " : "") + std::string("Colonna") + std::to_string(i);
    index += ")";
    std::string crAtCut(513, ' ');
    crAtCut.replace(0, 12, "Extra TEXT, ");
    std::string content = "\xEF\xBB\xBF; index prefix: lng\r\n" + columns + ",\r\n" + crAtCut + "\r\nUltima TEXT\r\n[\r\n" +
                          index + "\r\n";
    std::string proto = Write("Lunga.tbl", content);
    ASSERT_TRUE(db_->CreateTableFromDescriptor("Lunga", proto.c_str(), nullptr));
    EXPECT_TRUE(boxes_.texts.empty());
    EXPECT_EQ(Rows("SELECT count(*) FROM pragma_table_info('Lunga')"), std::vector<std::string>{"62"});
    EXPECT_EQ(Indexes("Lunga"), std::vector<std::string>{"lungo"});
    EXPECT_STREQ(db_->IndexPrefix(), "LNG");
}

} // namespace
