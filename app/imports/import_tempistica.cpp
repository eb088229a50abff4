// The working-times import: times and costs per client into the table Tempistica, read
// through the typed cell reader.
#include "app/run/client_code.h"
#include "framework/querybase.h"
#include "framework/sqlite_dbutils.h"
#include "framework/xls_reader.h"
#include "import_support.h"
#include "imports.h"
#include "platform/rtl/format.h"
#include "platform/ui/ui.h"

using namespace imports;

namespace {
constexpr int kSlot = 0;
enum : int { kReadText = 0, kReadInteger = 1, kReadReal = 2 };
enum : int { kColCode = 0, kColName = 2, kColTime = 8, kColDirect = 13, kColCompany = 17 };
} // namespace

WorkingTimesImport::WorkingTimesImport(const ImportSettings &settings, OrvSQLite_DBUtils &db, ImportHost &host)
    : ImportRun(settings, &db, host,
                {.summaryName = L"File con i tempi di lavoro",
                 .logName = L"IMP_Tempistica",
                 .logTitle = L"FASE DI IMPORTAZIONE TEMPI DEDICATI",
                 .slot = kSlot,
                 .table = L"Tempistica",
                 .tables = {{"Tempistica", "tempistica_SQLite", "tim"}},
                 .progressToMaximumAtEnd = false})
{
}

WorkingTimesImport::~WorkingTimesImport() = default;

void WorkingTimesImport::ReleaseSource()
{
    reader_.reset();
    ImportRun::ReleaseSource();
}

ImportRun::Start WorkingTimesImport::FindStart()
{
    // The frame has loaded the workbook; the typed reader reads its sheet 0.
    reader_ = std::make_unique<OrvXLS_Reader>();
    reader_->Attach(Book(), 0);
    timedOrCosted_ = false;
    nRowLimit = reader_->rowLimit;
    SetProgress(0, nRowLimit);
    const int window = 15, start = 3;
    const int first = reader_->FindRow(kColCode, kReadInteger, -1, window, start);
    if (first >= std::min(start + window, nRowLimit)) {
        ui::ShowError(L"Impossibile trovare la riga iniziale nella tabella dei tempi e costi");
        SayNotImported();
        return Start::Failed;
    }
    nRow = first;
    return Start::Rows;
}

void WorkingTimesImport::BeforeRows()
{
    SetProgressPosition(nRow);
    // The page shows this workbook's rows, not those of the previous import.
    ShowTotalRows(nRowLimit);
}

ImportRun::Row WorkingTimesImport::ImportRow()
{
    const int r = ImportTempisticaRow();
    return r < 0 ? Row::Last : r > 0 ? Row::Insert : Row::Skip;
}

void WorkingTimesImport::AfterRows(bool) { ProgressToMaximum(); }

std::wstring WorkingTimesImport::RefusalOfRows(int inserted) const
{
    if (inserted > 0 && timedOrCosted_)
        return {};
    return L"File con i tempi di lavoro: nessuna riga riporta un tempo di lavoro (colonna I, in ore o minuti) "
           L"o un costo: il file non è un file dei tempi di lavoro";
}

int WorkingTimesImport::ImportTempisticaRow()
{
    OrvQueryBase *q = Query();
    const size_t maxLen = static_cast<size_t>(s_.anaMaxLen);

    // A number cell read as text gives its digits; one that is not finite (possible in .xls)
    // would give "NAN" or "INF", which no column may store.
    auto finiteText = [&](int col) {
        return reader_->lastKind != CELLKIND_NUMBER || FiniteOrRejected(reader_->realValue, col);
    };

    // The reader cuts only the blanks after a text; a code is stored without any blank around
    // it, and a code of blanks alone is no code.
    const bool codeRead = reader_->ReadCell(nRow, kColCode, kReadText);
    if (codeRead && !finiteText(kColCode))
        return 0;
    const std::wstring code = codeRead ? run::CodeWithoutBlanks(reader_->BufferText()) : std::wstring();
    if (code.empty()) {
        // The row is skipped, so it is annotated as an error.
        LogRowOutcome(L"Manca il Codice Cliente", true);
        return 0;
    }
    if (Upper(code).find(L"TOTALE") != std::wstring::npos)
        return -1;
    q->AddText(L"Codice", code.c_str(), false);

    if (!reader_->ReadCell(nRow, kColName, kReadText)) {
        LogRowOutcome(L"Manca la Denominazione Soggetto", true);
        return 0;
    }
    if (!finiteText(kColName))
        return 0;
    const std::wstring name = std::wstring(reader_->BufferText());
    if (!Trim(name).empty()) {
        std::wstring shown = name;
        CutToChars(shown, maxLen);
        q->AddText(L"Denominazione", Trim(shown).c_str(), false);
    }
    std::wstring key = NormalizeName(name);
    if (key.empty()) {
        LogRowOutcome(L"In elaborazione del sinonimo soggetto", true);
        return 0;
    }
    CutToChars(key, maxLen);
    q->AddText(L"Sinonimo", key.c_str(), false);

    const bool timeRead = reader_->ReadCell(nRow, kColTime, kReadText);
    if (timeRead && !finiteText(kColTime))
        return 0;
    std::wstring t = timeRead ? std::wstring(reader_->BufferText()) : std::wstring(L"0 ore 0 min");
    if (!Trim(t).empty())
        q->AddText(L"TempoRaw", Trim(t).c_str(), false);
    int64_t hours = 0, minutes = 0;
    const size_t p = Lower(t).find(L"ore");
    if (p != std::wstring::npos) {
        LeadingInteger(t, hours);
        t.erase(0, p + 3);
    }
    const bool hasMinutes = Lower(t).find(L"min") != std::wstring::npos;
    if (hasMinutes)
        LeadingInteger(Trim(t), minutes);
    const int64_t total = hours * 60 + minutes;
    constexpr int64_t kMax = 2147483647;
    if (hours > kMax / 60 || hours < -kMax / 60 || total > kMax || total < -kMax || minutes > kMax ||
        minutes < -kMax) {
        LogRowOutcome(L"Tempo di lavoro fuori dall'intervallo ammesso", true);
        return 0;
    }
    if (p != std::wstring::npos)
        q->AddInt(L"Tempo_HH", static_cast<int32_t>(hours), false);
    if (hasMinutes)
        q->AddInt(L"Tempo_MM", static_cast<int32_t>(minutes), false);
    q->AddInt(L"TotMinuti", static_cast<int32_t>(total), false);

    // Costs: a text is read by the user's decimal separator; what cannot be read counts 0.
    const double direct = reader_->ReadCell(nRow, kColDirect, kReadReal) ? reader_->realValue : 0.0;
    const double company = reader_->ReadCell(nRow, kColCompany, kReadReal) ? reader_->realValue : 0.0;
    if (!FiniteOrRejected(direct, kColDirect) || !FiniteOrRejected(company, kColCompany))
        return 0;
    q->AddReal(L"CostoDiretto", direct, false);
    q->AddReal(L"CostoAziendale", company, false);
    // A time counts only when it reads as some minutes: a label that merely holds "ore" or "min"
    // (a fees listing's "Totale ore commessa") is no time, nor is the "0 ore 0 min" put for a
    // missing one.
    if (total > 0 || direct != 0 || company != 0)
        timedOrCosted_ = true;
    return 1;
}
