// The client code: written from a number cell as every run writes it, and compared where codes
// tell clients of one name apart, in C++ and by the database alike.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/run/client_code.h"
#include "platform/rtl/text.h"

using namespace run;

TEST(ClientCode, CodesFromNumbersStayInTheirRange)
{
    struct {
        double value;
        bool ok;
        const wchar_t *padded;
    } cases[] = {
        {1234, true, L"00001234"},
        {1234.9, true, L"00001234"},
        {0, true, L"00000000"},
        {123456789, true, L"123456789"},
        {4294967296.0, true, L"4294967296"}, // beyond 32 bits: no wrap-around
        {999999999999999.0, true, L"999999999999999"},
        {1e15, false, nullptr},
        {1e20, false, nullptr},
        {-5, false, nullptr},
        {-0.5, true, L"00000000"}, // truncated toward zero first
        {std::numeric_limits<double>::quiet_NaN(), false, nullptr},
        {std::numeric_limits<double>::infinity(), false, nullptr},
    };
    for (const auto &c : cases) {
        int64_t code = -1;
        EXPECT_EQ(CodeFromNumber(c.value, code), c.ok) << c.value;
        EXPECT_EQ(CodeOfNumberCell(c.value), c.ok ? c.padded : L"") << c.value;
        if (c.ok) {
            EXPECT_EQ(PaddedCode(code), c.padded) << c.value;
        }
    }
}

namespace {

struct CodePair {
    const char *a, *b;
    bool same;
};

// Codes as the workbooks write them: the master data's own padding, the report's eight digits,
// the working times' bare number, letters in either case.
const CodePair kPairs[] = {
    {"000901", "00000901", true},
    {"000901", "901", true},
    {"0", "0000", true},
    {"0", "", false},
    {"", "", true},
    {"12345678901234567890", "0012345678901234567890", true}, // no number type holds them
    {"000901", "000902", false},
    {"901", "9010", false},
    // Blanks around a code are no part of it; a blank inside is.
    {"0901 ", "901", true},
    {" 00000201 ", "201", true},
    {"\t00000903\xC2\xA0", "000903", true},
    {"C2 ", " c2", true},
    {" ", "", true},
    {"9 01", "901", false},
    {"-5", "-05", false},
    {"1234.0", "1234", false},
    {"C2", "c2", true},
    {"C2", "C02", false},
    {"D'1", "d'1", true},
    {"Àb", "àB", false},        // the database folds ASCII letters only
    {"àb", "àB", true},
};

class Database {
public:
    Database() { sqlite3_open(":memory:", &db_); }
    ~Database() { sqlite3_close(db_); }
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;
    void Exec(const std::string &sql)
    {
        char *err = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << sql << "\n" << (err ? err : "");
        sqlite3_free(err);
    }
    int Count(const std::string &sql)
    {
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK)
            << sql << "\n" << sqlite3_errmsg(db_);
        int n = -1;
        if (st && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    }

private:
    sqlite3 *db_ = nullptr;
};

std::string Literal(const char *text)
{
    std::string r = "'";
    for (const char *p = text; *p; ++p)
        r += *p == '\'' ? std::string("''") : std::string(1, *p);
    return r + "'";
}

} // namespace

TEST(ClientCode, CodesCompareByTheNumberTheirDigitsWrite)
{
    for (const CodePair &p : kPairs) {
        SCOPED_TRACE(std::string(p.a) + " / " + p.b);
        EXPECT_EQ(ClientCodeKey(rtl::Widen(p.a)) == ClientCodeKey(rtl::Widen(p.b)), p.same);
    }
}

// The conditions the statements carry find what the C++ comparison finds: the column against a
// code, and one column against another; a NULL column matches nothing.
TEST(ClientCode, TheDatabaseComparesCodesAlike)
{
    Database db;
    db.Exec("CREATE TABLE Codici (Codice TEXT)");
    db.Exec("CREATE TABLE Coppie (Primo TEXT, Secondo TEXT)");
    auto matches = [&](const char *stored, const char *code) {
        db.Exec("DELETE FROM Codici");
        db.Exec("INSERT INTO Codici VALUES (NULL), (" + Literal(stored) + ")");
        return db.Count("SELECT count(*) FROM Codici WHERE " +
                        rtl::Narrow(ClientCodeCondition(L"Codice", rtl::Widen(code))));
    };
    const std::string columns = rtl::Narrow(SameClientCodeColumns(L"Coppie.Primo", L"Coppie.Secondo"));
    for (const CodePair &p : kPairs) {
        SCOPED_TRACE(std::string(p.a) + " / " + p.b);
        EXPECT_EQ(matches(p.a, p.b), p.same ? 1 : 0);
        EXPECT_EQ(matches(p.b, p.a), p.same ? 1 : 0);
        db.Exec("DELETE FROM Coppie");
        db.Exec("INSERT INTO Coppie VALUES (" + Literal(p.a) + ", " + Literal(p.b) + "), (" + Literal(p.a) +
                ", NULL), (NULL, " + Literal(p.b) + "), (NULL, NULL)");
        EXPECT_EQ(db.Count("SELECT count(*) FROM Coppie WHERE " + columns), p.same ? 1 : 0) << columns;
    }
}

TEST(ClientCode, BlanksAroundACodeAreLeftOut)
{
    EXPECT_EQ(CodeWithoutBlanks(L" \t00000201 \u00A0"), L"00000201");
    EXPECT_EQ(CodeWithoutBlanks(L"C 2"), L"C 2");
    EXPECT_EQ(CodeWithoutBlanks(L"  "), L"");
}

TEST(ClientCode, NoCaseFoldsAsciiLettersOnly)
{
    EXPECT_EQ(NoCaseFolded(L"ImmobiliareSAN Più Ç"), L"immobiliaresan più Ç");
}
