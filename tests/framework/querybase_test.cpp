/*
 * Checks statement building through OrvQueryBase as OrvSQLite_Query implements it, and real runs
 * through OrvSQLite_DBUtils on a temporary SQLite file. The order of calls is: set the table,
 * Reset with the update flag, add columns, then read Sql() or call RunBuiltStatement on the same
 * query slot. The run tests install a ui::UserInterface stub that counts or captures message boxes
 * instead of showing them, and put the previous one back at the end. The last test checks that
 * bound runs store the same values their literal text would.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>

#include "framework/sqlite_dbutils.h"
#include "framework/sqlite_query.h"
#include "platform/rtl/text.h"
#include "platform/ui/ui.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

namespace fs = std::filesystem;

namespace {

TEST(QueryBuilder, ComposesInsertAndUpdateTexts)
{
    // Each case resets the one query in insert or update mode, applies its adds and expects the
    // exact text.
    struct Case {
        const char *what;
        bool update;
        std::function<void(OrvQueryBase &)> adds;
        const wchar_t *sql;
    } cases[] = {
        {"insert of every kind", false,
         [](OrvQueryBase &q) {
             q.AddText(L"Nome", L"D'Amico", false);
             q.AddInt(L"Ore", -7, false);
             q.AddReal(L"Importo", 0.5, false);
             q.AddNow(L"Giorno", 0);
             q.AddNow(L"Ora", 1);
             q.AddNow(L"Momento", 2);
         },
         L"INSERT OR IGNORE INTO Clienti (Nome, Ore, Importo, Giorno, Ora, Momento) VALUES('D''Amico', -7, "
         L"0.500000, Date('now'), CURRENT_TIME, DateTime('now'))"},
        {"empty texts are NULL, also first", false,
         [](OrvQueryBase &q) {
             q.PutText(L"Nome", L"", false);
             q.AddText(L"Note", nullptr, false);
         },
         L"INSERT OR IGNORE INTO Clienti (Nome, Note) VALUES(NULL, NULL)"},
        {"skip flags", false,
         [](OrvQueryBase &q) {
             q.AddText(L"Nome", L"", true);
             q.AddInt(L"Ore", 0, true);
             q.PutReal(L"Importo", 0.0, true);
             q.AddText(L"Codice", L"'; DROP TABLE x; --", true);
         },
         L"INSERT OR IGNORE INTO Clienti (Codice) VALUES('''; DROP TABLE x; --')"},
        {"update of every kind", true,
         [](OrvQueryBase &q) {
             q.AddText(L"Nome", L"D'Amico", false);
             q.AddText(L"Note", L"", false);
             q.AddInt(L"Ore", 3, false);
             q.AddReal(L"Importo", -1.25, false);
             q.AddNow(L"Giorno", 0);
         },
         L"UPDATE Clienti SET Nome='D''Amico', Note='', Ore=3, Importo=-1.250000, Giorno=Date('now')"},
        {"nothing added", false, [](OrvQueryBase &) {}, L""},
    };
    // Text values are quoted with doubled single quotes, so D'Amico becomes 'D''Amico'. Reals get
    // six decimals, so 0.5 becomes 0.500000. AddNow modes 0, 1 and 2 give Date('now'),
    // CURRENT_TIME and DateTime('now'). Empty or null text is NULL in an insert but '' in an
    // update. A true skip flag drops empty or zero values but keeps non-empty text.
    OrvSQLite_Query q(false);
    q.SetTable(L"Clienti");
    for (const auto &c : cases) {
        q.Reset(c.update);
        c.adds(q);
        // Asking twice must give the same text, so Sql() builds from the added columns without
        // consuming or growing them.
        EXPECT_STREQ(q.Sql(), c.sql) << c.what;
        EXPECT_STREQ(q.Sql(), c.sql) << c.what << " (second call)";
    }
}

TEST(QueryBuilder, NeedsATableNameAndKeepsItAcrossResets)
{
    OrvSQLite_Query q(false);
    q.Reset(false);
    // With no table name, adds are refused and the text stays empty.
    EXPECT_FALSE(q.AddText(L"Nome", L"x", false));
    EXPECT_FALSE(q.AddNow(L"Giorno", 0));
    EXPECT_STREQ(q.Sql(), L"");

    EXPECT_TRUE(q.Begin(L"Tempistica"));
    q.AddInt(L"Ore", 1, false);
    EXPECT_STREQ(q.Sql(), L"INSERT OR IGNORE INTO Tempistica (Ore) VALUES(1)");
    // Both an explicit "IGNORE" and a null conflict produce OR IGNORE.
    for (const wchar_t *conflict : {L"IGNORE", static_cast<const wchar_t *>(nullptr)}) {
        q.SetConflict(conflict);
        q.Reset(false);
        q.AddInt(L"Ore", 2, false);
        EXPECT_STREQ(q.Sql(), L"INSERT OR IGNORE INTO Tempistica (Ore) VALUES(2)");
    }
    // TableNameA gives the narrow form of the name that Begin set.
    EXPECT_STREQ(q.TableNameA(), "Tempistica");
}

// Counts the message boxes a failed run shows and answers each with Ok. The folder and file
// pickers always decline.
class SilentBoxes : public ui::UserInterface {
public:
    int shown = 0;
    ui::Answer MessageBox(const std::wstring &, const std::wstring &, ui::Icon, ui::Buttons) override
    {
        ++shown;
        return ui::Answer::Ok;
    }
    void ProcessMessages() override {}
    bool ChooseFolder(const std::wstring &, const std::wstring &, std::wstring &) override { return false; }
    bool ChooseFile(const std::wstring &, const std::wstring &, const std::wstring &, std::wstring &) override
    {
        return false;
    }
};

// Built statements run for real and read back exactly what was given.
TEST(QueryBuilder, BuiltStatementsStoreValuesVerbatim)
{
    SilentBoxes boxes;
    ui::UserInterface *previous = ui::Install(&boxes);
    // mkdtemp rewrites the template in place, so the array must be writable.
    char tmpl[] = "/tmp/zt_builder_XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    std::string path = (dir / "Studio.db").string();
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    // Codice is the primary key, so the duplicate "001" row tests OR IGNORE. Table x exists so
    // that later checks can show the injection-like name was stored as text, not run.
    sqlite3_exec(raw,
                 "CREATE TABLE Clienti(Codice TEXT PRIMARY KEY, Nome TEXT, Ore INTEGER, Importo REAL, Giorno TEXT);"
                 "CREATE TABLE x(a)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    {
        OrvSQLite_DBUtils db(3, 0);
        db.SetDatabase(path.c_str());
        db.Connect(true);
        OrvQueryBase *q = db.Query(0);
        q->SetTable(L"Clienti");

        struct Row { const wchar_t *code, *name; int hours; double amount; } rows[] = {
            {L"001", L"D'Amico", -3, 0.5},
            {L"002", L"'; DROP TABLE x; --", 0, 1234.125},
            {L"003", L"", 7, -2},
            {L"004", L"Società Ünïcode 中文", 1, 0},
            {L"001", L"Doppione", 9, 9}, // conflicts with the key: skipped without error
        };
        for (const auto &r : rows) {
            q->Reset(false);
            q->AddText(L"Codice", r.code, false);
            q->AddText(L"Nome", r.name, false);
            q->AddInt(L"Ore", r.hours, false);
            q->AddReal(L"Importo", r.amount, false);
            q->AddNow(L"Giorno", 0);
            ASSERT_TRUE(db.RunBuiltStatement(0)) << q->Sql();
        }
        // RowCount is 0 for the last run, the ignored duplicate, and no box was shown for it.
        EXPECT_EQ(db.RowCount(), 0); // the ignored duplicate
        EXPECT_EQ(boxes.shown, 0);

        std::string check = "SELECT Codice, Nome, Ore, Importo, Giorno = Date('now') AS Oggi, "
                            "Nome IS NULL AS Nullo FROM Clienti ORDER BY Codice";
        ASSERT_TRUE(db.Run(check, 1, true, -1, true));
        db::DataSet *ds = db.ActiveDataSet();
        // ORDER BY Codice returns "001" to "004" in the same order as rows[0..3].
        ASSERT_EQ(ds->RecordCount(), 4);
        for (int i = 0; i < 4; ++i, ds->Next()) {
            EXPECT_EQ(ds->FieldByName("Nome").AsWideString(), rows[i].name);
            // Row "003" had an empty name, which the insert stored as NULL.
            EXPECT_EQ(ds->FieldByName("Nullo").AsInteger(), *rows[i].name ? 0 : 1);
            EXPECT_EQ(ds->FieldByName("Ore").AsInteger(), rows[i].hours);
            EXPECT_DOUBLE_EQ(ds->FieldByName("Importo").AsFloat(), rows[i].amount);
            EXPECT_EQ(ds->FieldByName("Oggi").AsInteger(), 1);
        }
        EXPECT_TRUE(db.TableExists("x"));

        // An UPDATE applies to every row; its empty text is an empty literal.
        q->Reset(true);
        q->AddText(L"Nome", L"O'Neil", false);
        q->AddText(L"Codice", L"", false);
        q->AddNow(L"Giorno", 2);
        // An update has no WHERE clause, so setting every Codice to '' breaks the primary key on
        // the second row. SQLite rejects the statement whole, one box is shown, and no transaction
        // is left open.
        ASSERT_FALSE(db.RunBuiltStatement(0)); // every Codice '' breaks the key: refused whole
        EXPECT_EQ(boxes.shown, 1);
        EXPECT_FALSE(db.InTransaction());
        q->Reset(true);
        q->AddText(L"Nome", L"O'Neil", false);
        q->AddNow(L"Giorno", 2);
        ASSERT_TRUE(db.RunBuiltStatement(0));
        // The update touched all 4 rows. Mode 2 stores DateTime('now'), whose "YYYY-MM-DD
        // HH:MM:SS" form is 19 characters long.
        EXPECT_EQ(db.RowCount(), 4);
        std::string names = "SELECT count(*) AS n FROM Clienti WHERE Nome = 'O''Neil' AND length(Giorno) = 19";
        ASSERT_TRUE(db.Run(names, 1, true, -1, true));
        // The alias is "n" in the query but looked up as "N", so field lookup ignores case.
        EXPECT_EQ(db.ActiveDataSet()->FieldByName("N").AsInteger(), 4);
    }
    ui::Install(previous);
    fs::remove_all(dir);
}

} // namespace

namespace {

// Built statements run prepared with their values bound: a text holding the table marker
// is stored as given, reals are the numbers their six-decimal literals read as, a failure
// shows the statement with its values, and a run row after row keeps working.
TEST(QueryBuilder, BoundRunsStoreWhatTheLiteralTextWould)
{
    SilentBoxes boxes;
    ui::UserInterface *previous = ui::Install(&boxes);
    char tmpl[] = "/tmp/zt_bound_XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    std::string path = (dir / "Studio.db").string();
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "CREATE TABLE Clienti(Codice TEXT UNIQUE NOT NULL, Nome TEXT, Importo REAL, Testo TEXT)", nullptr,
                 nullptr, nullptr);
    sqlite3_close(raw);
    {
        OrvSQLite_DBUtils db(2, 0);
        db.SetDatabase(path.c_str());
        db.Connect(true);
        OrvQueryBase *q = db.Query(0);
        q->SetTable(L"Clienti");
        // 123456789.987654321 has more than six decimals, so equality with its six-decimal literal
        // shows that binding rounds as the literal text would. 1e20 and -0.0 test size and sign.
        const double amounts[] = {0.1, 1234.125, -2.5, 1e20, 123456789.987654321, -0.0, 7};
        int n = 0;
        for (double a : amounts) {
            q->Reset(false);
            q->AddText(L"Codice", std::to_wstring(++n).c_str(), false);
            // The text holds "%TABLE", and the read-back shows it stored as given, with nothing
            // replaced.
            q->AddText(L"Nome", L"%TABLE & Co.", false);
            q->AddReal(L"Importo", a, false);
            // The real bound into the TEXT column Testo must match CAST of the literal AS TEXT.
            q->AddReal(L"Testo", a, false);
            ASSERT_TRUE(db.RunBuiltStatement(0)) << q->Sql();
            std::string literal = "SELECT Importo = " + rtl::Narrow(fmt::format(L"{:.6f}", a)) +
                                  " AS Uguale, Testo = CAST(" + rtl::Narrow(fmt::format(L"{:.6f}", a)) +
                                  " AS TEXT) AS Testuale, Nome FROM Clienti WHERE Codice = '" + std::to_string(n) + "'";
            ASSERT_TRUE(db.Run(literal, 1, true, -1, true));
            db::DataSet *ds = db.ActiveDataSet();
            EXPECT_EQ(ds->FieldByName("Uguale").AsInteger(), 1) << a;
            EXPECT_EQ(ds->FieldByName("Testuale").AsInteger(), 1) << a;
            EXPECT_EQ(ds->FieldByName("Nome").AsString(), "%TABLE & Co.");
        }

        // Keeps the text of the last box shown, so the failure message can be searched.
        struct Box : SilentBoxes {
            std::wstring text;
            ui::Answer MessageBox(const std::wstring &, const std::wstring &t, ui::Icon, ui::Buttons) override
            {
                text = t;
                return ui::Answer::Ok;
            }
        } box;
        ui::Install(&box);
        q->Reset(false);
        q->AddText(L"Codice", L"", false);
        // The empty Codice appears as NULL in the message. The statement fails, and the message
        // shows the values in literal form.
        q->AddText(L"Manca", L"D'Amico", false); // no such column
        EXPECT_FALSE(db.RunBuiltStatement(0));
        EXPECT_NE(box.text.find(L"(Codice, Manca) VALUES(NULL, 'D''Amico')"), std::wstring::npos) << rtl::Narrow(box.text);
        EXPECT_FALSE(db.InTransaction());
        // The failed insert added nothing, so the count stays at the 7 amounts.
        EXPECT_EQ(db.CountRows("Clienti"), static_cast<int>(std::size(amounts)));
    }
    ui::Install(previous);
    fs::remove_all(dir);
}

} // namespace
