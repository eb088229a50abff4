#pragma once
// Shared set-up of the report tests: a database with the tables made from the shipped
// prototypes, a host that records the log and memo lines, a user double that records every
// box, and a small accounting report built in memory.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/report/report.h"
#include "app/run/table_prototypes.h"
#include "framework/sqlite_dbutils.h"
#include "platform/rtl/text.h"
#include "platform/ui/ui.h"
#include "recording_ui.h"

namespace reporttest {

using BoxRecorder = testutil::RecordingUi;

// Keeps the log's lines, each after its severity ("2 text"), and the memo's entries.
class ReportRecordingHost : public RunHost {
public:
    bool OpenLog(const std::wstring &path, const std::wstring &title) override
    {
        logOpen = true;
        logPath = path;
        logTitle = title;
        return true;
    }
    void Log(int severity, const std::wstring &text) override
    {
        if (logOpen)
            log.push_back(std::to_wstring(severity) + L" " + text);
    }
    void CloseLog() override { logOpen = false; }
    void Memo(const std::wstring &line) override { memo.push_back(line); }
    void Progress(int, int) override {}
    bool Logged(const std::wstring &part) const
    {
        for (auto &l : log)
            if (l.find(part) != std::wstring::npos)
                return true;
        return false;
    }
    bool InMemo(const std::wstring &part) const
    {
        for (auto &l : memo)
            if (l.find(part) != std::wstring::npos)
                return true;
        return false;
    }

    bool logOpen = false;
    std::wstring logPath, logTitle;
    std::vector<std::wstring> log, memo;
};

// A temporary folder with an empty database whose tables come from the shipped prototypes.
class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zt-report-XXXXXX").string();
        dir_ = mkdtemp(tmpl.data());
        dbPath_ = dir_ + "/StudioVelmora.db";
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath_.c_str(), &raw), SQLITE_OK);
        sqlite3_close(raw);
        db_ = std::make_unique<OrvSQLite_DBUtils>(3, 0);
        db_->SetDatabase(dbPath_.c_str());
        db_->Connect(true);
        ASSERT_TRUE(db_->IsConnected());
        host_ = std::make_unique<ReportRecordingHost>();
        host_->logOpen = true; // the phases run without the driver, which opens the log
        const char *tables[][3] = {{"Anagrafiche", "anagrafiche_SQLite", "ana"},
                                   {"Competenze", "competenze_SQLite", "cmp"},
                                   {"Tempistica", "tempistica_SQLite", "tim"},
                                   {"DateAggiornamento", "DateAggiornamento_SQLite", "date"}};
        const TablePrototypes prototypes(*db_, PatternFolder());
        for (auto &t : tables)
            ASSERT_TRUE(prototypes.Recreate(t[0], t[1], t[2])) << t[0];
        settings_.destFolder = rtl::Widen(dir_);
        settings_.reportType = L"Contabilita";
        settings_.jobType = kJobAccounting;
        settings_.refMonth = 3;
        settings_.outputDate = L"2024-09-11";
        settings_.patternFolder = PatternFolder();
    }
    void TearDown() override
    {
        host_.reset();
        db_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // The shipped prototypes.
    static std::string PatternFolder()
    {
        const char *src = std::getenv("ZT_SOURCE_DIR");
        return std::string(src ? src : ".") + "/resources/workdir/pattern";
    }

    void Sql(const std::string &sql)
    {
        std::string s = sql;
        ASSERT_TRUE(db_->Run(s, 0, true, -1, true)) << sql;
    }
    // One master-data row, for the obligation 0 (Contabilita) unless told: 1 is "Modello 730",
    // any other n "Adempimento n".
    void Subject(const std::string &denominazione, const std::string &cognomeNome, const std::string &key,
                 const std::string &aliasResp, const std::string &aliasColl, const std::string &mandato,
                 const std::string &responsabile = "", int adempimento = 0, const std::string &keyTwo = "",
                 const std::string &codice = "1")
    {
        auto q = [](const std::string &t) {
            std::string r = "'";
            for (char c : t)
                r += c == '\'' ? std::string("''") : std::string(1, c);
            return r + "'";
        };
        Sql("INSERT INTO Anagrafiche (AdempimentoID, Adempimento, Codice, CognomeNome, Sinonimo, Denominazione, "
            "SinonimoDue, Responsabile, Alias_Resp, Collaboratore, Alias_Coll, Mandato, DataIn) VALUES (" +
            std::to_string(adempimento) + ", " +
            (adempimento == 0   ? "'Contabilita'"
             : adempimento == 1 ? "'Modello 730'"
                                : "'Adempimento " + std::to_string(adempimento) + "'") +
            ", " + q(codice) + ", " +
            (cognomeNome.empty() ? "NULL" : q(cognomeNome)) + ", " + q(key) + ", " + q(denominazione) + ", " +
            (keyTwo.empty() ? "NULL" : q(keyTwo)) + ", " +
            q(responsabile.empty() ? "Nome Resp (" + aliasResp + ")" : responsabile) + ", " + q(aliasResp) +
            ", 'Coll', " + q(aliasColl) + ", " + (mandato.empty() ? "NULL" : mandato) + ", Date('now'))");
    }

    std::string dir_, dbPath_;
    std::unique_ptr<OrvSQLite_DBUtils> db_;
    std::unique_ptr<ReportRecordingHost> host_;
    ReportSettings settings_;
    BoxRecorder boxes_;
};

// Report columns before the three new ones are inserted (the output adds 3 to each).
enum SourceColumn {
    kSrcCodice = 1,
    kSrcName = 2,
    kSrcPeriod = 4,   // 7 in the output
    kSrcNote = 5,     // 8 in the output: "NON ..." drops the row
    kSrcDic = 6,
    kSrcLines = 7,    // 10 in the output
    kSrcDivisor = 18, // 21 in the output
    kSrcHidden = 19,  // 22 (W) in the output; 20 and 21 give X and Y
    kSrcLast = 27,    // the report's last column: appended columns start at 31
};

struct ReportRow {
    ReportRow(std::wstring c, std::wstring n, std::wstring p = {}, std::wstring no = {}, std::wstring l = {},
              double d = 0)
        : code(std::move(c)), name(std::move(n)), period(std::move(p)), note(std::move(no)), lines(std::move(l)),
          divisor(d)
    {
    }
    std::wstring code;     // empty: a number code 1234
    std::wstring name;
    std::wstring period;
    std::wstring note;
    std::wstring lines;    // text; empty: the number 7
    double divisor = 0;
    std::wstring secret = L"riservato";
};

// A report sheet: a title row, the header row 1 and one row per entry.
inline SpreadsheetBook *MakeReport(const std::vector<ReportRow> &rows, bool withName = true, bool withDic = true)
{
    SpreadsheetBook *book = CreateXlsxBook();
    SpreadsheetSheet *s = book->InsertSheetAt(0, L"Report");
    s->StoreText(0, 0, L"REPORT DATEV");
    s->StoreText(1, kSrcCodice, L"Codice ");
    if (withName)
        s->StoreText(1, kSrcName, L"Descrizione");
    s->StoreText(1, kSrcPeriod, L"Periodicità");
    if (withDic)
        s->StoreText(1, kSrcDic, L"DIC");
    s->StoreText(1, kSrcLines, L"Righe");
    s->StoreText(1, kSrcDivisor, L"Divisore");
    s->StoreText(1, kSrcHidden, L"Riservato");
    s->StoreText(1, kSrcLast, L"Fine");
    int r = 2;
    for (const ReportRow &row : rows) {
        if (row.code.empty())
            s->StoreNumber(r, kSrcCodice, 1234);
        else
            s->StoreText(r, kSrcCodice, row.code);
        s->StoreText(r, kSrcName, row.name);
        if (!row.period.empty())
            s->StoreText(r, kSrcPeriod, row.period);
        if (!row.note.empty())
            s->StoreText(r, kSrcNote, row.note);
        if (row.lines.empty())
            s->StoreNumber(r, kSrcLines, 7);
        else
            s->StoreText(r, kSrcLines, row.lines);
        if (row.divisor != 0)
            s->StoreNumber(r, kSrcDivisor, row.divisor);
        for (int c = kSrcHidden; c <= kSrcHidden + 2; ++c)
            s->StoreText(r, c, row.secret);
        ++r;
    }
    return book;
}

} // namespace reporttest
