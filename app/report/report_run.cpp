// The report run's driver: load, the phases in order while each succeeds, the synoptic phase, the
// save with its checked result, and the closing lines.
#include <fmt/format.h>
#include <fmt/xchar.h>

#include "app/report/report.h"
#include "app/run/database_file.h"
#include "app/run/text_case.h"
#include "framework/sqlite_dbutils.h"
#include "framework/orvdate.h"
#include "platform/rtl/text.h"
#include "platform/ui/ui.h"

std::wstring ReportTrim(const std::wstring &text)
{
    size_t b = text.find_first_not_of(L" \t\r\n");
    if (b == std::wstring::npos)
        return {};
    size_t e = text.find_last_not_of(L" \t\r\n");
    return text.substr(b, e - b + 1);
}

ReportRun::ReportRun(const ReportSettings &settings, OrvSQLite_DBUtils &db, RunHost &host)
    : s_(settings), db_(db), host_(host), lookups_(db, host, settings.anaMaxLen, settings.adempimentoId)
{
}

void ReportRun::Progress(int position, int maximum) { host_.Progress(position, std::max(maximum, 1)); }

ReportRun::~ReportRun() = default;

bool ReportRun::RunSql(const std::wstring &sql, int mode, int slot)
{
    return db_.RunW(sql.c_str(), mode, true, slot, true);
}

void ReportRun::Fail(const std::wstring &boxText, const std::wstring &logText)
{
    ui::ShowError(boxText);
    host_.Log(run::kError, logText.empty() ? boxText : logText);
}

std::wstring ReportRun::OutputExtension() const
{
    // The output is the source workbook saved again, of the kind it was read as.
    const bool xlsx = book_ ? book_->BookKind() == SpreadsheetBook::Kind::Xlsx : PathAsksForXlsx(s_.sourcePath);
    return xlsx ? L"XLSX" : L"XLS";
}

std::wstring ReportRun::OutputBaseName() const
{
    std::wstring date = s_.outputDate;
    if (date.empty()) {
        OrvDate today;
        date = today.FormatW(L"AAAA-MM-GG");
    }
    std::wstring name = fmt::format(L"{}_{}_CONT", s_.reportType, date);
    name += s_.jobType == kJobAccounting ? L"_CONT" : s_.jobType == kJobDeclarations ? L"_DICH" : L"_IGNOTO";
    return name;
}

bool ReportRun::ProduceReport()
{
    succeeded_ = false;
    outputPath_.clear();
    // Every run rebuilds its working table (and copies the costs onto the fees): a database that
    // cannot be written is said once, before anything else is done.
    if (db_.ReadOnly()) {
        ui::ShowError(L"Il database non può essere modificato: il file è in sola lettura.\r\n"
                      L"Il report non è stato elaborato.");
        host_.Memo(L"Report NON elaborato: il database è in sola lettura");
        return false;
    }
    SpreadsheetBookPtr book(CreateBookForPath(s_.sourcePath));
    if (!book) {
        ui::ShowError(L"Apertura file Excel fallita");
        return false;
    }
    Progress(0, 1);

    bool ok = false;
    if (!book->LoadFile(s_.sourcePath)) {
        // Nothing to analyse: no log, no synoptic phase on a workbook that holds no sheet.
        host_.Memo(L"Impossibile leggere il file sorgente: " + book->ErrorText());
    } else if (book->SheetTotal() < 1 || !book->SheetAt(0)) {
        host_.Memo(L"Il file sorgente non contiene fogli di lavoro");
    } else {
        OpenRunLog();
        // The rows read the costs the update copies onto the fees: on the old costs the report
        // would be wrong, so a failed update ends the run before any row is read.
        ok = UpdateCosts() && ProcessBook(book.release());
    }

    if (ok) {
        ok = SaveOutput();
    } else {
        ui::ShowError(L"ERRORI DURANTE L'ELABORAZIONE");
        host_.Log(run::kError, L"PRESENZA DI ERRORI DURANTE L'ELABORAZIONE");
        host_.Memo(L"ERRORE! Elaborazione fallita");
    }
    succeeded_ = ok;
    book_.reset();
    pSheet = pSheetCollab = pSheetResp = nullptr;
    // The tables the run rebuilt or updated reach the database file itself, which an office's
    // backup copies alone, or the user is told that they do not.
    run::UpdateDatabaseFile(db_, host_);
    host_.CloseLog();
    return true;
}

void ReportRun::OpenRunLog()
{
    std::wstring title;
    if (s_.jobType == kJobAccounting)
        title = L"FASE DI ELABORAZIONE DEL REPORT DATEV SU \"CONTABILITA'\"";
    else if (s_.jobType == kJobDeclarations)
        title = L"FASE DI ELABORAZIONE DEL REPORT DATEV SU \"DICHIARATIVI\"";
    const std::wstring logName = (s_.jobType == kJobAccounting ? L"ECONT_" : L"EDICH_") + s_.reportType;
    if (title.empty() || !host_.OpenLog(run::LogPath(s_.destFolder, logName), title))
        ui::ShowWarning(L"Apertura del file LOG fallita: si prosegue senza indicazioni di errore!");
}

bool ReportRun::UpdateCosts()
{
    // Not when the fees were never imported: there is nothing to update.
    if (!s_.timesCostsOn || !db_.TableExists("Competenze") || !db_.TableExists("Tempistica"))
        return true;
    // Clients who share a name key take the costs of their own code's row only.
    std::wstring ownClient;
    bool ok = lookups_.OwnClientCostsCondition(ownClient);
    if (ok) {
        const std::wstring sql = fmt::format(
            L"Update {} SET (CostoAziendale, CostoDiretto)= (SELECT CostoAziendale, CostoDiretto FROM Tempistica "
            L"\t\t\t\t\t\t\t\t\t\t  WHERE {}.Sinonimo = {}.Sinonimo{}) "
            L"WHERE EXISTS (SELECT * FROM {} WHERE {}.Sinonimo = {}.Sinonimo{})",
            L"Competenze", L"Tempistica", L"Competenze", ownClient, L"Tempistica", L"Tempistica", L"Competenze",
            ownClient);
        // Without the database object's own box: one box says what failed, and why.
        ok = db_.RunW(sql.c_str(), 0, false, -1, true);
    }
    if (ok)
        return true;
    // The database's cause is already in the user's words, with its code kept; the statement
    // would only crowd the box and the log line.
    const std::wstring cause = rtl::Widen(db_.Connection().LastCause());
    ui::ShowError(L"Aggiornamento dei costi nella tabella Competenze fallito\r\n" + cause);
    host_.Log(run::kError, L"Aggiornamento dei costi nella tabella Competenze fallito: " + cause);
    host_.Memo(L"ERRORE! Aggiornamento dei costi nella tabella Competenze fallito");
    return false;
}

bool ReportRun::ProcessBook(SpreadsheetBook *book)
{
    book_.reset(book);
    collabs_.clear();
    pSheet = book_ ? book_->SheetAt(0) : nullptr;
    pSheetCollab = pSheetResp = nullptr;
    if (!pSheet)
        return false;
    bool ok = FindHeaderColumns();
    if (ok) {
        MakeFormats();
        ok = InsertNewColumns();
    }
    if (ok)
        ok = DistributeRows();
    // The synoptic sheets, the per-responsible table and the totals are made whatever the
    // analysis gave, as far as it went; the workbook of a failed run is never saved.
    const bool summed = SynopticPhase();
    return ok && summed;
}

static bool LessIgnoringCase(const std::wstring &a, const std::wstring &b)
{
    std::wstring ua = run::Upper(a), ub = run::Upper(b);
    if (ua != ub)
        return ua < ub;
    return a < b;
}

namespace {

// The database's held transaction for the per-responsible table, rolled back unless committed.
class RespTableWriting {
public:
    explicit RespTableWriting(OrvSQLite_DBUtils &db) : db_(db), begun_(db.HoldTransaction()) {}
    ~RespTableWriting()
    {
        if (begun_)
            db_.ReleaseTransaction(false);
    }
    RespTableWriting(const RespTableWriting &) = delete;
    RespTableWriting &operator=(const RespTableWriting &) = delete;

    bool Begun() const { return begun_; }
    bool Commit()
    {
        begun_ = false;
        return db_.ReleaseTransaction(true);
    }

private:
    OrvSQLite_DBUtils &db_;
    bool begun_;
};

} // namespace

bool ReportRun::SynopticPhase()
{
    // The collaborator sheets end up in the order of their aliases.
    std::stable_sort(collabs_.begin(), collabs_.end(),
                     [](const Collaborator &a, const Collaborator &b) { return LessIgnoringCase(a.alias, b.alias); });
    host_.Memo(L"Creazione dei fogli sinottici");
    if (!MakeSynopticSheet(L"Sinottico COLLAB", 1))
        return false;

    // SinotticaResp is dropped, rebuilt and summed in one transaction: a failure or a kill on
    // the way leaves the table of the last report whole, never half a new one.
    RespTableWriting writing(db_);
    if (!writing.Begun()) {
        Fail(L"Tab. Sinottica Resp: Errore in creazione",
             L"Tab. Sinottica Resp: il database non può essere scritto: " + rtl::Widen(db_.Connection().LastError()));
        return false;
    }
    if (!MakeSynopticSheet(L"Sinottico RESP", 2))
        return false;
    for (size_t i = 0; i < collabs_.size(); ++i) {
        SpreadsheetSheet *sheet = collabs_[i].sheet;
        int g = book_->IndexOfSheet(sheet);
        if (g < 0)
            continue;
        int dataEnd = sheet->RowLimit();
        Counts counts = CountPeriodicity(sheet, dataEnd);
        if (!WriteTotalRows(sheet, dataEnd))
            return false;
        if (!AddCollabSynopticRow(sheet, dataEnd, counts))
            return false;
        book_->MoveSheetTo(g, static_cast<int>(i) + 3);
    }
    if (!writing.Commit()) {
        Fail(L"Tab. Sinottica Resp: Errore in creazione",
             L"Tab. Sinottica Resp: salvataggio nel database non riuscito: " +
                 rtl::Widen(db_.Connection().LastError()));
        return false;
    }
    AddCollabTotals();
    if (!WriteTotalRows(pSheet, pSheet->RowLimit()))
        return false;
    FillRespSheet();

    // The listed columns are blanked and hidden once, when every row has been copied and summed.
    if (!s_.showCompet && !s_.hideColumns.empty())
        HideListedColumns();
    return true;
}

int ReportRun::SheetIndexByName(const std::wstring &name)
{
    if (!book_)
        return -1;
    for (int i = 0; i < book_->SheetTotal(); ++i)
        if (SpreadsheetSheet *s = book_->SheetAt(i); s && s->SheetTitle() == name)
            return i;
    return -1;
}

bool ReportRun::SaveOutput()
{
    std::wstring folder = s_.destFolder;
    while (folder.size() > 1 && (folder.back() == L'/' || folder.back() == L'\\'))
        folder.pop_back();
    std::wstring base = OutputBaseName();
    std::wstring file = base + L"." + OutputExtension();
    std::wstring path = folder.empty() ? file : folder + L"/" + file;
    if (!book_->SaveFile(path)) {
        std::wstring error = book_->ErrorText();
        ui::ShowError(fmt::format(L"Salvataggio del report fallito\r\n{}", error));
        host_.Log(run::kError, fmt::format(L"Salvataggio di {} fallito: {}", file, error));
        host_.Memo(L"ERRORE! Salvataggio del report fallito");
        return false;
    }
    outputPath_ = path;
    std::wstring line = fmt::format(L"{} Creato nella cartella di output", file);
    host_.Memo(line);
    host_.Log(run::kInfo, line);
    return true;
}
