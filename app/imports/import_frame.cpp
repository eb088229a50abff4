// The frame shared by the imports: the protocol of a run, the workbook, busy state and stop
// request, progress, the writing of the run's tables in one transaction, the row annotations of
// the run log and the summary that ends a run.
#include "import_frame.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/run/client_code.h"
#include "app/run/database_file.h"
#include "app/run/table_prototypes.h"
#include "framework/querybase.h"
#include "framework/setsyn.h"
#include "framework/sqlite_dbutils.h"
#include "import_support.h"
#include "platform/database/database.h"
#include "platform/rtl/format.h"
#include "platform/rtl/text.h"
#include "platform/ui/ui.h"

using namespace imports;
using run::kError;
using run::kInfo;
using run::kWarning;

namespace {
const wchar_t *const kNothingChanged = L"Importazione non eseguita: i dati memorizzati non sono stati modificati.";
const wchar_t *const kStopped = L"Importazione interrotta dall'utente";
const wchar_t *const kOpenFailed = L"Apertura file di importazione fallita";
const wchar_t *const kReadOnly = L"Il database non può essere modificato: il file è in sola lettura.";
} // namespace

ImportRun::ImportRun(const ImportSettings &settings, OrvSQLite_DBUtils *db, ImportHost &host, Procedure procedure)
    : s_(settings), db_(db), host_(host), procedure_(std::move(procedure))
{
}

ImportRun::~ImportRun()
{
    // A run left by an exception takes nothing with it: its rows are rolled back and the window
    // is given back.
    if (writing_)
        AbandonWriting();
    LeaveImportLoop();
}

// ---- the protocol ----

bool ImportRun::Run() { return procedure_.overList ? RunList() : RunOne(); }

bool ImportRun::OpenRunLog()
{
    return host_.OpenLog(run::LogPath(s_.logFolder, procedure_.logName), procedure_.logTitle);
}

bool ImportRun::RunOne()
{
    errorsBefore_ = warningsBefore_ = 0;
    // A database that cannot be written is said before the workbook is read: nothing could come
    // of reading it.
    if (DatabaseReadOnly()) {
        if (OpenRunLog()) {
            SayReadOnly();
            host_.CloseLog();
        }
        return false;
    }
    // The workbook is read before anything is written: a file that is no workbook leaves the
    // stored data, and the log of the last run, alone. The memo keeps which file it was and why.
    if (!OpenSource(s_.path)) {
        Memo(OpenFailure(s_.path, L" - "));
        return false;
    }
    if (!OpenRunLog()) {
        ReleaseSource();
        return false;
    }
    if (!Ready()) {
        ReleaseSource();
        return false;
    }
    const Outcome outcome = RunSource();
    // A run that failed or was stopped leaves its log open, as far as it went: the lines are in
    // the file already, and the next run's opening closes it.
    if (outcome == Outcome::Done || outcome == Outcome::NotWritten)
        host_.CloseLog();
    return outcome == Outcome::Done;
}

bool ImportRun::RunList()
{
    if (s_.externalFiles.empty()) {
        ui::ShowError(L"Non ci sono file da importare nella lista");
        return false;
    }
    if (!OpenRunLog())
        return false;
    // One database for the whole list: that it cannot be written is said once, not per file.
    const bool readOnly = DatabaseReadOnly();
    if (readOnly)
        SayReadOnly();
    if (readOnly || !BeforeList()) {
        host_.CloseLog();
        return false;
    }
    bool ok = true;
    for (const ImportSettings::ExternalFile &file : s_.externalFiles) {
        listFile_ = &file;
        // Each file's summary counts its own lines, not those of the files before it.
        errorsBefore_ = host_.LogErrors();
        warningsBefore_ = host_.LogWarnings();
        Outcome outcome = Outcome::Failed;
        if (Ready()) {
            if (OpenSource(file.path)) {
                outcome = RunSource();
            } else {
                // The file is named with the cause. One that is no workbook costs only itself
                // where the files are skipped: the others go on.
                const std::wstring text =
                    procedure_.skipUnreadable
                        ? rtl::FormatW(L"File %s: non leggibile (%s) => saltato, le sue righe non sono state accodate",
                                       file.path.c_str(), openError_.c_str())
                        : OpenFailure(file.path, L" - ");
                LogLine(text, kError);
                Memo(text);
                if (procedure_.skipUnreadable)
                    continue;
            }
        }
        if (outcome == Outcome::Stopped)
            break; // the stop has been said; the files after it are not read
        if (outcome != Outcome::Done) {
            const std::wstring text = rtl::FormatW(L"Importazione fallita! File: %s", file.name.c_str());
            LogLine(text, kError);
            ui::ShowError(text);
            ok = false;
            break;
        }
    }
    ok = AfterList(ok) && !stopped_;
    host_.CloseLog();
    return ok;
}

ImportRun::Outcome ImportRun::RunSource()
{
    SetProgressPosition(0);
    inserted_ = 0;
    if (OrvQueryBase *q = Query())
        q->SetTable(procedure_.table);

    const Start start = FindStart();
    if (start == Start::Failed) {
        ReleaseSource();
        return Outcome::Failed;
    }
    const bool looped = start == Start::Rows || start == Start::Built;
    if (looped) {
        if (db_ && !writing_ && !BeginWriting(procedure_.tables)) {
            WritingRefused();
            return Outcome::NotWritten;
        }
        Outcome rows = Outcome::Done;
        if (start == Start::Built && BuiltRow() == Row::Insert && !InsertBuiltRow())
            rows = Outcome::Failed;
        if (rows == Outcome::Done) {
            BeforeRows();
            EnterImportLoop();
            rows = RunRows();
            if (rows == Outcome::Stopped)
                return Outcome::Stopped;
        }
        if (rows == Outcome::Failed)
            AbandonWriting();
    }
    AfterRows(looped);
    // A workbook refused by its checks, a row that could not be written or a commit that failed
    // ends the run regularly, with its whole account in the log, yet stores nothing: the window
    // must not go on as after an import.
    return EndImportRun() ? Outcome::Done : Outcome::NotWritten;
}

ImportRun::Outcome ImportRun::RunRows()
{
    while (nRow < nRowLimit) {
        if (RowTopStopsRun())
            return Outcome::Stopped;
        if (OrvQueryBase *q = Query())
            q->Reset(false);
        const Row row = ImportRow();
        if (row == Row::Last)
            break;
        if (row == Row::Failed) {
            LogBlockingRow();
            return Outcome::Failed;
        }
        if (row == Row::Insert && !InsertBuiltRow())
            return Outcome::Failed;
        ++nRow;
    }
    return Outcome::Done;
}

// ---- workbook ----

bool ImportRun::OpenImportWorkbook(const std::wstring &path)
{
    ReleaseWorkbook();
    written_ = false;
    openError_.clear();
    book_.reset(CreateBookForPath(path));
    if (!book_) {
        openError_ = L"cartella di lavoro non creata";
        ui::ShowError(OpenFailure(path, L"\r\n"));
        return false;
    }
    // An import never saves the workbook it reads: it is loaded without what a save would need.
    if (!book_->LoadFileForReading(path) || (sheet_ = book_->SheetAt(0)) == nullptr) {
        openError_ = book_->ErrorText();
        if (openError_.empty())
            openError_ = L"la cartella di lavoro non ha fogli";
        ReleaseWorkbook();
        ui::ShowError(OpenFailure(path, L"\r\n"));
        return false;
    }
    return true;
}

std::wstring ImportRun::OpenFailure(const std::wstring &path, const wchar_t *separator) const
{
    return kOpenFailed + std::wstring(separator) + L"File: " + path + separator + openError_;
}

void ImportRun::ReleaseWorkbook()
{
    cachedRow_ = -1;
    cachedCells_ = {};
    sheet_ = nullptr;
    book_.reset();
}

const spreadsheet::Cell *ImportRun::CellAt(int row, int col) const
{
    if (row != cachedRow_) {
        cachedCells_ = sheet_->CellsInRow(row);
        cachedRow_ = row;
    }
    for (const spreadsheet::Cell &cell : cachedCells_)
        if (static_cast<int>(cell.col) >= col)
            return static_cast<int>(cell.col) == col ? &cell : nullptr;
    return nullptr;
}

int ImportRun::CellKindAt(int row, int col) const
{
    const spreadsheet::Cell *cell = CellAt(row, col);
    return cell ? static_cast<int>(cell->kind) : CELLKIND_EMPTY;
}

std::wstring ImportRun::CellText(int row, int col) const
{
    const spreadsheet::Cell *cell = CellAt(row, col);
    if (!cell || cell->kind != spreadsheet::CellKind::Text)
        return {};
    std::wstring text = sheet_->TextOf(*cell);
    std::replace(text.begin(), text.end(), L'\0', L' ');
    return text;
}

double ImportRun::CellNumber(int row, int col) const
{
    const spreadsheet::Cell *cell = CellAt(row, col);
    return cell && (cell->kind == spreadsheet::CellKind::Number || cell->kind == spreadsheet::CellKind::Boolean)
               ? cell->number
               : 0;
}

// ---- writing ----

bool ImportRun::BeginWriting(const std::vector<Table> &tables)
{
    indexes_.clear();
    written_ = false;
    if (!db_->HoldTransaction()) {
        ShowWriteFailure(true);
        return false;
    }
    writing_ = true;
    const TablePrototypes prototypes(*db_, s_.patternFolder);
    for (const Table &t : tables) {
        std::vector<std::string> lines;
        if (!prototypes.Recreate(t.name, t.prototype, t.prefix, &lines)) {
            AbandonWriting();
            return false;
        }
        indexes_.emplace_back(t.name, std::move(lines));
    }
    return true;
}

bool ImportRun::FinishWriting()
{
    if (!writing_)
        return false;
    // A replacing run whose rows are not of the kind it imports must not take the place of what
    // is stored (a master-data workbook given as working times, say).
    if (!procedure_.tables.empty()) {
        const std::wstring refusal = RefusalOfRows(inserted_);
        if (!refusal.empty()) {
            AbandonWriting();
            LogLine(refusal, kError);
            ui::ShowError(refusal + L"\r\n" + kNothingChanged);
            return false;
        }
    }
    writing_ = false;
    bool ok = true;
    for (const auto &[table, lines] : indexes_)
        if (!(ok = db_->CreateIndexes(table.c_str(), lines))) {
            // Its boxes are shown; the log keeps why the run stored nothing.
            LogLine(rtl::FormatW(L"Creazione degli indici della tabella %s non riuscita: %s", rtl::Widen(table).c_str(),
                                 rtl::Widen(db_->Connection().LastError()).c_str()),
                    kError);
            break;
        }
    indexes_.clear();
    if (!ok) {
        db_->ReleaseTransaction(false);
        return false;
    }
    if (!db_->ReleaseTransaction(true)) {
        ShowWriteFailure(false);
        return false;
    }
    written_ = true;
    return true;
}

std::wstring ImportRun::RefusalOfRows(int inserted) const
{
    if (inserted > 0)
        return {};
    return rtl::FormatW(L"%s: nessuna riga del file è stata importata", procedure_.summaryName);
}

void ImportRun::AbandonWriting()
{
    if (!writing_)
        return;
    writing_ = false;
    indexes_.clear();
    db_->ReleaseTransaction(false);
}

void ImportRun::ShowWriteFailure(bool atStart)
{
    const db::Connection &conn = db_->Connection();
    switch (conn.LastErrorCode()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        SayCannotWrite(L"Il database è in uso da un altro programma.");
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        SayCannotWrite(kReadOnly);
        break;
    default:
        SayCannotWrite((atStart ? L"Impossibile scrivere nel database:\r\n" : L"Salvataggio nel database non riuscito:\r\n") +
                       rtl::Widen(conn.LastError()));
        break;
    }
}

void ImportRun::SayCannotWrite(const std::wstring &cause)
{
    LogLine(cause, kError);
    ui::ShowError(cause + L"\r\n" + kNothingChanged);
}

bool ImportRun::DatabaseReadOnly() const { return db_ && db_->ReadOnly(); }

void ImportRun::SayReadOnly()
{
    SayCannotWrite(kReadOnly);
    SayNotImported();
}

void ImportRun::WritingRefused()
{
    LeaveImportLoop();
    ReleaseSource();
    SayNotImported();
}

void ImportRun::SayNotImported()
{
    const std::wstring line = rtl::FormatW(L"%s NON importato: i dati già memorizzati non sono stati modificati",
                                           SummaryName().c_str());
    LogLine(line, kInfo);
    Memo(line);
}

std::wstring ImportRun::SummaryName() const
{
    // A file of a list is named, so that the user knows which one each line speaks of.
    return !listFile_ ? std::wstring(procedure_.summaryName)
                      : rtl::FormatW(L"%s '%s'", procedure_.summaryName, listFile_->name.c_str());
}

OrvQueryBase *ImportRun::Query() const { return db_ && procedure_.slot >= 0 ? db_->Query(procedure_.slot) : nullptr; }

bool ImportRun::InsertBuiltRow()
{
    OrvQueryBase *q = Query();
    if (q)
        q->AddNow(L"DataIn", 0);
    if (q && db_->RunBuiltStatement(procedure_.slot)) {
        ++inserted_;
        return true;
    }
    LogBlockingRow();
    return false;
}

void ImportRun::LogBlockingRow()
{
    LogLine(rtl::FormatW(L"Errore bloccante sulla query di inserimento alla riga %d", nRow + 1), kError);
}

// ---- log ----

bool ImportRun::LogRowOutcome(const std::wstring &text, bool isError)
{
    const std::wstring line = rtl::FormatW(L"Riga %d: %s", nRow + 1, text.c_str());
    if (isError)
        LogLine(L"(E) " + line + L" => Non importata", kError);
    else
        LogLine(L"(W) " + line + L" => Importata ugualmente", kWarning);
    return isError;
}

void ImportRun::ReportImportResult(const wchar_t *name)
{
    const int errors = host_.LogErrors() - errorsBefore_;
    const int warnings = host_.LogWarnings() - warningsBefore_;
    const bool stored = Stored();
    if (errors > 0 || warnings > 0) {
        std::wstring text = rtl::FormatW(L"Importazione %s CON ERRORI\r\nSi sono verificati Errori (%d) e/o Warnings(%d)",
                                         name, errors, warnings);
        LogLine(text, kInfo);
        text += L"\r\nControlla il file LOG";
        SummaryEntry(MemoLines(text), false);
    } else if (stored) {
        SummaryEntry(rtl::FormatW(L"%s importato regolarmente", name), true);
    }
    if (!stored)
        SayNotImported();
    // A log that lost lines must not pass for a complete account of the run.
    if (host_.LogIncomplete())
        Memo(L"Attenzione: il file LOG è incompleto (scrittura non riuscita)");
}

// ---- busy state and progress ----

void ImportRun::EnterImportLoop()
{
    inLoop_ = true;
    host_.EnterLoop();
}

void ImportRun::LeaveImportLoop()
{
    if (inLoop_) {
        inLoop_ = false;
        host_.LeaveLoop();
    }
}

bool ImportRun::RowTopStopsRun()
{
    if (procedure_.progressFirst) {
        StepProgress();
        if (procedure_.showRow)
            ShowDoneRows(nRow);
        host_.ProcessMessages();
    } else {
        host_.ProcessMessages();
        if (procedure_.showRow)
            ShowDoneRows(nRow);
        StepProgress();
    }
    if (!host_.TakeStopRequest())
        return false;
    const bool stop = ui::Current().MessageBox(L"Richiesta di arresto rilevata", L"Interrompo l'elaborazione?",
                                               ui::Icon::Question, ui::Buttons::YesNo) == ui::Answer::Yes;
    host_.StopAnswered(stop);
    if (!stop)
        return false;
    // A stopped run stores none of its rows: half a table in place of the whole one stored
    // before would pass for the office's data. Files of a list finished before stay written.
    stopped_ = true;
    AbandonWriting();
    DropFileAtHand();
    LeaveImportLoop();
    ReleaseSource();
    std::wstring line = listFile_ ? listFile_->name + L": " + kStopped : std::wstring(kStopped);
    line += db_ ? L": i dati già memorizzati non sono stati modificati" : L": le sue righe non sono state accodate";
    // A warning, so that the log that tells of it is kept.
    LogLine(line, kWarning);
    Memo(line);
    return true;
}

bool ImportRun::EndImportRun()
{
    if (procedure_.progressToMaximumAtEnd)
        ProgressToMaximum();
    ReleaseSource();
    // The window is given back before a box may say why the rows are not kept.
    LeaveImportLoop();
    if (writing_)
        FinishWriting();
    ReportImportResult(SummaryName().c_str());
    // Committed rows may sit in the write-ahead log until far later; the database file alone
    // must hold them, or the user is told that it does not.
    if (written_)
        run::UpdateDatabaseFile(*db_, host_);
    return Stored();
}

void ImportRun::SetProgress(int position, int maximum)
{
    progressMax_ = std::max(maximum, 0);
    progress_ = std::clamp(position, 0, progressMax_);
    host_.Progress(position, progressMax_);
}

void ImportRun::SetProgressPosition(int position)
{
    if (progressMax_ >= 0)
        progress_ = std::clamp(position, 0, progressMax_);
    host_.Progress(position, -1);
}

void ImportRun::StepProgress()
{
    if (progressMax_ < 0 || progress_ >= progressMax_)
        return;
    host_.Progress(++progress_, -1);
}

void ImportRun::ProgressToMaximum()
{
    if (progressMax_ >= 0)
        progress_ = progressMax_;
    host_.Progress(progressMax_ >= 0 ? progressMax_ : INT_MAX, -1);
}

// ---- first data row, names, numbers ----

bool ImportRun::FindFirstDataRow(bool search)
{
    // The value of row r by its column-0 cell: a number truncated, a text's digits after its
    // leading non-digits (-1 when it has none). False when the cell gives no value at all.
    auto rowValue = [this](int r, int64_t &value) {
        nCellKind = CellKindAt(r, 0);
        if (nCellKind == CELLKIND_NUMBER) {
            // A figure that is no sensible code (too large, negative, not finite) is no data row.
            if (!CodeFromNumber(CellNumber(r, 0), value))
                value = 0;
            return true;
        }
        if (nCellKind == CELLKIND_TEXT) {
            // Blanks after a code are no part of it: the first client's row is a data row with
            // them too.
            const std::wstring text = run::CodeWithoutBlanks(CellText(r, 0));
            size_t i = 0;
            while (i < text.size() && !(text[i] >= L'0' && text[i] <= L'9'))
                ++i;
            value = i == text.size() ? -1 : WholeInteger(std::wstring_view(text).substr(i), 0);
            return true;
        }
        return false;
    };
    if (!search) {
        int64_t value = 0;
        return rowValue(nRow, value) && value > 0;
    }
    nFirstCol = sheet_->FirstUsedColumn();
    nFirstRow = sheet_->FirstUsedRow();
    nRowLimit = sheet_->RowLimit();
    nColLimit = sheet_->ColumnLimit();
    nRow = s_.firstDataRowFromTop ? 0 : 8;
    int64_t value = 0;
    while (value <= 0 && nRow <= nRowLimit) {
        ++nRow;
        int64_t v = 0;
        if (rowValue(nRow, v))
            value = v;
    }
    if (nRow < nRowLimit)
        return true;
    LogLine(L"ERRORE IRRIMEDIABILE", kError);
    LogLine(L"ERRORE NELLA RICERCA DELLA RIGA INIZIALE DEL FILE", kError);
    ui::ShowError(L"ERRORE NELLA RICERCA DELLA RIGA INIZIALE DEL FILE");
    return false;
}

std::wstring ImportRun::NormalizeName(const std::wstring &name)
{
    return OrvSetSyn::BuildKey(FoldItalianVowels(name));
}

bool ImportRun::FiniteOrRejected(double value, int col)
{
    if (std::isfinite(value))
        return true;
    LogRowOutcome(rtl::FormatW(L"Numero non valido (infinito o indefinito) nella colonna %d", col + 1), true);
    return false;
}
