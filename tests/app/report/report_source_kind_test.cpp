// The report's output is its source workbook saved again: of the kind the source was read as,
// whatever the source's name or folder say.
#include "report_support.h"

#include <cstdlib>

using namespace reporttest;

namespace {

// Runs the whole report from a file on disk, through ProduceReport, rather than from a book built
// in memory.
class ReportSourceKind : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        // The full run opens the log itself, so it starts closed here.
        host_->logOpen = false;
        Subject("ALFA SRL", "", "ALFASRL", "RB", "ROSSI", "1234.56", "Rossi Bruno (RB)");
    }
    // The fixture `name` copied to `relative` in the test's folder, as the run's source.
    void Source(const std::string &name, const std::string &relative)
    {
        // Without ZT_FIXTURES set, the fixture is looked for in a relative "fixtures" folder.
        const char *fixtures = std::getenv("ZT_FIXTURES");
        const std::filesystem::path target = std::filesystem::path(dir_) / relative;
        // Creates the folders a relative path names, such as "Report xlsx" in the first case.
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(std::string(fixtures ? fixtures : "fixtures") + "/" + name, target,
                                   std::filesystem::copy_options::overwrite_existing);
        settings_.sourcePath = rtl::Widen(target.string());
    }
};

TEST_F(ReportSourceKind, TheOutputIsOfTheKindTheSourceWasReadAs)
{
    // Each case pairs a fixture's real format with a source name whose extension or folder says
    // the other format.
    const struct {
        const char *fixture, *source, *extension;
        SpreadsheetBook::Kind kind;
    } cases[] = {
        {"report.xls", "Report xlsx/report.xls", "XLS", SpreadsheetBook::Kind::Xls},
        {"report.xls", "report.xlsx", "XLS", SpreadsheetBook::Kind::Xls},
        {"report.xlsx", "report.xls", "XLSX", SpreadsheetBook::Kind::Xlsx},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        Source(c.fixture, c.source);
        ReportRun run(settings_, *db_, *host_);
        ASSERT_TRUE(run.ProduceReport());
        ASSERT_TRUE(run.Succeeded()) << (boxes_.boxes.empty() ? "" : rtl::Narrow(boxes_.boxes.back().text));
        // The name is the report type, the output date and the extension of the kind the source
        // was read as.
        const std::string file = std::string("Contabilita_2024-09-11_CONT_CONT.") + c.extension;
        EXPECT_EQ(rtl::Narrow(run.OutputPath()), dir_ + "/" + file);
        EXPECT_TRUE(host_->InMemo(rtl::Widen(file) + L" Creato nella cartella di output"));
        EXPECT_EQ(KindOfWorkbookFile(run.OutputPath()), c.kind);
        // The first two cases produce the same file name, so each output is removed before the
        // next case runs.
        std::filesystem::remove(run.OutputPath());
    }
}

} // namespace
