// The frame shared by the imports: workbook, busy state and stop request, progress, the row
// annotations of the run log and the summary that ends a run.
#include "import_frame.h"

#include <chrono>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QPushButton>

#include "framework/logdatev.h"
#include "framework/querybase.h"
#include "framework/xls_reader.h"
#include "framework/sqlite_dbutils.h"
#include "import_support.h"
#include "platform/rtl/filelookup.h"
#include "platform/rtl/format.h"
#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/ui/ui.h"
#include "ui_zt_interface_frm.h"
#include "zt_interface_frm.h"

namespace imports {

void LogLine(TfrmMain &form, const std::wstring &text, int severity)
{
    if (form.pLog)
        form.pLog->WriteString(text, severity);
}

int LogErrors(TfrmMain &form) { return form.pLog ? form.pLog->Errors() : 0; }
int LogWarnings(TfrmMain &form) { return form.pLog ? form.pLog->Warnings() : 0; }

void CloseLog(TfrmMain &form)
{
    if (form.pLog)
        form.pLog->Close();
}

namespace {
// The path of the workbook that PreloadImportWorkbook left in pBook for the run to take.
std::wstring preloadedPath;
} // namespace

bool PreloadImportWorkbook(TfrmMain &form, const std::wstring &path)
{
    if (!OpenImportWorkbook(form, path))
        return false;
    preloadedPath = path;
    return true;
}

bool OpenImportWorkbook(TfrmMain &form, const std::wstring &path)
{
    if (form.pBook && form.pSheet && !preloadedPath.empty() && preloadedPath == path) {
        preloadedPath.clear();
        return true;
    }
    ReleaseImportWorkbook(form);
    form.pBook = CreateBookForPath(path);
    if (form.pBook == nullptr) {
        ui::ShowError(L"Apertura file di importazione fallita");
        return false;
    }
    if (!form.pBook->LoadFile(path) || (form.pSheet = form.pBook->SheetAt(0)) == nullptr) {
        ReleaseImportWorkbook(form);
        ui::ShowError(L"Apertura file di importazione fallita");
        return false;
    }
    return true;
}

void ReleaseImportWorkbook(TfrmMain &form)
{
    preloadedPath.clear();
    form.pSheet = nullptr;
    if (form.pBook) {
        form.pBook->Dispose();
        form.pBook = nullptr;
    }
}

OrvQueryBase *PrepareSlot(TfrmMain &form, int slot, const wchar_t *table)
{
    OrvQueryBase *q = form.pDatabase ? form.pDatabase->Query(slot) : nullptr;
    if (q)
        q->SetTable(table);
    return q;
}

namespace {
// What the busy state locked, to give back exactly that at its end.
struct Locked {
    bool active = false;
    bool pages = true;
    bool act[3] = {true, true, true};
    bool speed = true;
};
Locked g_locked;

void FlushDoneRows(TfrmMain &form);

QAction *StepAction(Ui::TfrmMain &f, int i)
{
    QAction *a[] = {f.act01_FileSource, f.act02_Verify, f.act03_Transform};
    return a[i];
}
} // namespace

void EnterImportLoop(TfrmMain &form)
{
    Ui::TfrmMain &f = *form.Form();
    form.bImportBusy = true;
    form.bStopRequested = false;
    f.act04_End->setText(QStringLiteral("Interrompi"));
    if (!g_locked.active) {
        g_locked.active = true;
        g_locked.pages = f.PageControl->isEnabled();
        for (int i = 0; i < 3; ++i)
            g_locked.act[i] = StepAction(f, i)->isEnabled();
        g_locked.speed = f.SpeedButton1->isEnabled();
    }
    // While rows are pumped only the stop request may reach the form: no second import, no
    // page change, no picker under the running one.
    f.PageControl->setEnabled(false);
    for (int i = 0; i < 3; ++i)
        StepAction(f, i)->setEnabled(false);
    f.SpeedButton1->setEnabled(false);
    f.act04_End->setEnabled(true);
}

void LeaveImportLoop(TfrmMain &form)
{
    FlushDoneRows(form);
    Ui::TfrmMain &f = *form.Form();
    form.bImportBusy = false;
    form.bStopRequested = false;
    // The rows were committed one by one with the log synced only at checkpoints:
    // make the whole import durable now that it is over.
    if (form.pDatabase && form.pDatabase->Connection().IsOpen())
        (void)form.pDatabase->Connection().Checkpoint();
    f.act04_End->setText(QStringLiteral("Fine Programma"));
    if (g_locked.active) {
        f.PageControl->setEnabled(g_locked.pages);
        for (int i = 0; i < 3; ++i)
            StepAction(f, i)->setEnabled(g_locked.act[i]);
        f.SpeedButton1->setEnabled(g_locked.speed);
        g_locked.active = false;
    }
}

bool RowTopStopsRun(TfrmMain &form, bool showRow, bool progressFirst)
{
    if (progressFirst) {
        StepProgress(form);
        if (showRow)
            ShowDoneRows(form, form.nRow);
        ui::ProcessMessages();
    } else {
        ui::ProcessMessages();
        if (showRow)
            ShowDoneRows(form, form.nRow);
        StepProgress(form);
    }
    if (!form.bStopRequested)
        return false;
    FlushDoneRows(form);
    if (ui::Current().MessageBox(L"Richiesta di arresto rilevata", L"Interrompo l'elaborazione?",
                                 ui::Icon::Question, ui::Buttons::YesNo) == ui::Answer::Yes) {
        LeaveImportLoop(form);
        ReleaseImportWorkbook(form);
        return true;
    }
    form.bStopRequested = false;
    return false;
}

bool InsertBuiltRow(TfrmMain &form, int slot)
{
    OrvQueryBase *q = form.pDatabase ? form.pDatabase->Query(slot) : nullptr;
    if (q)
        q->AddNow(L"DataIn", 0);
    if (q && form.pDatabase->RunBuiltStatement(slot))
        return true;
    LogLine(form, rtl::FormatW(L"Errore bloccante sulla query di inserimento alla riga %d", form.nRow + 1), kError);
    return false;
}

void SetProgress(TfrmMain &form, int position, int maximum)
{
    QProgressBar *bar = form.Form()->ProgressBar;
    bar->setRange(0, maximum < 0 ? 0 : maximum);
    bar->setValue(std::min(std::max(position, 0), bar->maximum()));
}

void SetProgressPosition(TfrmMain &form, int position)
{
    QProgressBar *bar = form.Form()->ProgressBar;
    bar->setValue(std::min(std::max(position, 0), bar->maximum()));
}

void StepProgress(TfrmMain &form)
{
    QProgressBar *bar = form.Form()->ProgressBar;
    if (bar->value() < bar->maximum())
        bar->setValue(std::max(bar->value(), 0) + 1);
}

void ProgressToMaximum(TfrmMain &form)
{
    QProgressBar *bar = form.Form()->ProgressBar;
    bar->setValue(bar->maximum());
}

void ShowTotalRows(TfrmMain &form, int rows) { form.Form()->lbeAux_RigheTotali->setText(QString::number(rows)); }

namespace {
// The processed-rows counter of a running import: setting the field's text lays it out
// anew, which costs more than a row's INSERT. While rows are pumped the number is shown
// a few times a second, and exactly whenever the run stops for the user or ends.
constexpr auto kCounterInterval = std::chrono::milliseconds(50);
int g_pendingDoneRows = -1;
std::chrono::steady_clock::time_point g_doneRowsShownAt;

void FlushDoneRows(TfrmMain &form)
{
    if (g_pendingDoneRows >= 0)
        form.Form()->lbeAux_RigheElaborate->setText(QString::number(g_pendingDoneRows));
    g_pendingDoneRows = -1;
}
} // namespace

void ShowDoneRows(TfrmMain &form, int rows)
{
    if (!form.bImportBusy) {
        g_pendingDoneRows = -1;
        form.Form()->lbeAux_RigheElaborate->setText(QString::number(rows));
        return;
    }
    g_pendingDoneRows = rows;
    const auto now = std::chrono::steady_clock::now();
    if (now - g_doneRowsShownAt >= kCounterInterval) {
        g_doneRowsShownAt = now;
        FlushDoneRows(form);
    }
}
void DoneRowsFromTotal(TfrmMain &form)
{
    g_pendingDoneRows = -1;
    form.Form()->lbeAux_RigheElaborate->setText(form.Form()->lbeAux_RigheTotali->text());
}

void EndImportRun(TfrmMain &form, const wchar_t *summaryName, bool progressToMaximum)
{
    if (progressToMaximum)
        ProgressToMaximum(form);
    ReleaseImportWorkbook(form);
    LeaveImportLoop(form);
    form.ReportImportResult(summaryName);
}

RunScope::~RunScope()
{
    if (form_.bImportBusy)
        LeaveImportLoop(form_);
    ReleaseImportWorkbook(form_);
    delete form_.pReader;
    form_.pReader = nullptr;
}

std::wstring ExternalFilePath(TfrmMain &form, int item)
{
    const Ui::TfrmMain &f = *form.Form();
    std::wstring folder = f.lbeExternalTank->text().toStdWString();
    if (!folder.empty() && folder.back() != L'/')
        folder += L'/';
    std::wstring path = folder + f.lbExternalFiles->item(item)->text().toStdWString();
    const std::wstring ext = f.cboExternalExt->currentText().toStdWString();
    if (!ext.empty())
        path += L"." + ext;
    const std::string real = rtl::FindFileIgnoringCase(rtl::Narrow(path));
    return real.empty() ? path : rtl::Widen(real);
}

int NameMaxLen(TfrmMain &form) { return form.Form()->udAnaMaxLen->value(); }

} // namespace imports

using namespace imports;

void TfrmMain::ReportImportResult(const wchar_t *name)
{
    const int errors = LogErrors(*this);
    const int warnings = LogWarnings(*this);
    if (errors > 0 || warnings > 0) {
        std::wstring text = rtl::FormatW(L"Importazione %s CON ERRORI\r\nSi sono verificati Errori (%d) e/o Warnings(%d)",
                                         name, errors, warnings);
        LogLine(*this, text, kInfo);
        text += L"\r\nControlla il file LOG";
        AppendUser(MemoLines(text));
    } else {
        AppendUser(rtl::FormatW(L"%s importato regolarmente", name));
    }
    // A log that lost lines must not pass for a complete account of the run.
    if (pLog && pLog->WriteFailed())
        AppendUser(std::wstring(L"Attenzione: il file LOG è incompleto (scrittura non riuscita)"));
}

namespace {
// The value of a row by its column-0 cell: a number truncated, a text's digits after its
// leading non-digits. False when the cell gives no value at all.
bool RowValue(TfrmMain &form, int row, int64_t &value)
{
    form.nCellKind = form.pSheet->KindOfCell(row, 0);
    if (form.nCellKind == CELLKIND_NUMBER) {
        // A figure that is no sensible code (too large, negative, not finite) is no data row.
        if (!CodeFromNumber(form.pSheet->NumberOfCell(row, 0), value))
            value = 0;
        return true;
    }
    if (form.nCellKind == CELLKIND_TEXT) {
        const std::wstring text = form.pSheet->TextOfCell(row, 0);
        size_t i = 0;
        while (i < text.size() && !(text[i] >= L'0' && text[i] <= L'9'))
            ++i;
        if (i == text.size()) {
            value = -1;
            return true;
        }
        value = WholeInteger(std::wstring_view(text).substr(i), 0);
        return true;
    }
    return false;
}
} // namespace

bool TfrmMain::FindFirstDataRow(bool search)
{
    if (!search) {
        int64_t value = 0;
        return RowValue(*this, nRow, value) && value > 0;
    }
    nFirstCol = pSheet->FirstUsedColumn();
    nFirstRow = pSheet->FirstUsedRow();
    nRowLimit = pSheet->RowLimit();
    nColLimit = pSheet->ColumnLimit();
    const bool fromTop = CurrentPage() == pgExternal || (CurrentPage() == pgImportAux && FileTypeIndex() == 3);
    nRow = fromTop ? 0 : 8;
    int64_t value = 0;
    while (value <= 0 && nRow <= nRowLimit) {
        ++nRow;
        int64_t v = 0;
        if (RowValue(*this, nRow, v))
            value = v;
    }
    if (nRow < nRowLimit)
        return true;
    LogLine(*this, L"ERRORE IRRIMEDIABILE", kError);
    LogLine(*this, L"ERRORE NELLA RICERCA DELLA RIGA INIZIALE DEL FILE", kError);
    ui::ShowError(L"ERRORE NELLA RICERCA DELLA RIGA INIZIALE DEL FILE");
    return false;
}

bool TfrmMain::LogRowOutcome(const std::wstring &text, bool isError)
{
    const std::wstring line = rtl::FormatW(L"Riga %d: %s", nRow + 1, text.c_str());
    if (isError)
        LogLine(*this, L"(E) " + line + L" => Non importata", kError);
    else
        LogLine(*this, L"(W) " + line + L" => Importata ugualmente", kWarning);
    return isError;
}
